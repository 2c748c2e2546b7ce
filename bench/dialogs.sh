#!/usr/bin/env bash
# The time from the key to each dialog's first frame under each window manager installed, and
# with none: the game on a private 1024 x 768 X server, the dialog probe pressing the keys.
# Usage: bench/dialogs.sh GAME DIALOG_PROBE [ROUNDS] [SILENTWM]
#        (ROUNDS 10 by default; SILENTWM, the tests' manager that never answers the frame
#        question, adds a row of its own). SETTLE=SECONDS lets the game stand that long before
#        the first key, as a player's would: a key within half a second of the start may find a
#        dialog's frame question to a silent manager not yet given up.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../tests/scratch.sh"
export LC_ALL=C.UTF-8
game="$(realpath "$1")"
probe="$(realpath "$2")"
rounds="${3:-10}"
silentwm="${4:-}"
kt_scratch

managers=(none)
for m in openbox icewm jwm fluxbox xfwm4; do command -v "$m" >/dev/null && managers+=("$m"); done
[ -z "$silentwm" ] || managers+=(silentwm)
[ -z "${MANAGERS:-}" ] || read -ra managers <<<"$MANAGERS"
for wm in "${managers[@]}"; do
  kt_start_xvfb -screen 0 1024x768x24 -ardelay 30000 -arinterval 30000
  work="$(mktemp -d "$KT_SCRATCH/$wm.XXXXXX")"
  # As the window tests start each manager, in a process group ended with the round.
  cat >"$work/run.sh" <<RUN
#!/usr/bin/env bash
cd "$work"
export HOME="$work"
case "$wm" in
none) ;;
fluxbox) mkdir -p .fluxbox; echo 'background: none' >.fluxbox/overlay; fluxbox >/dev/null 2>&1 & ;;
xfwm4) dbus-run-session --config-file="$work/bus.conf" -- xfwm4 --compositor=off --sm-client-disable >/dev/null 2>&1 & ;;
silentwm) "$silentwm" never >/dev/null 2>&1 & ;;
*) "$wm" >/dev/null 2>&1 & ;;
esac
if [ "$wm" != none ]; then
  for _ in \$(seq 1200); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.05; done
fi
"$game" >/dev/null 2>&1 &
[ -z "${SETTLE:-}" ] || sleep "$SETTLE"
"$probe" "$rounds" | sed "s/^dialog\./dialog.$wm./"
RUN
  mkdir -m 700 "$work/bus"
  cat >"$work/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=$work/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow own="*"/></policy></busconfig>
BUS
  chmod +x "$work/run.sh"
  setsid env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/run.sh" &
  round=$!
  kt_track_group "$round"
  wait "$round" || echo "dialog.$wm not measured"
  kt_end_group "$round"
  kt_stop_xvfb
done
