#!/usr/bin/env bash
# The real game under Xvfb at 1024 x 768, with or without a window manager: the main window and
# every dialog open with their outer frame in the middle of the screen (of the part a manager's
# panel leaves free), and the small-screen warning in the middle of a 1024 x 480 screen; under a
# manager that reads the dialogs' hints (jwm), it offers no minimising, maximising or closing on
# any of them. Usage: look_under_x.sh kerbona none|openbox|jwm [folder for screenshots].
# Exits 77 (skipped) where the X tools or the manager are missing.
set -euo pipefail
# The dialogs' titles are Hungarian: xdotool matches them only in a UTF-8 locale, which a bare
# environment (a CI user's, say) does not set.
export LC_ALL=C.UTF-8
exe="$(realpath "$1")"
wm="$2"
shots="${3:-}"
for tool in xvfb-run Xvfb xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
if [ "$wm" != none ]; then
  command -v "$wm" >/dev/null || { echo "SKIPPED: the window manager $wm is not installed"; exit 77; }
fi
[ -z "$shots" ] || { mkdir -p "$shots"; shots="$(realpath "$shots")"; }
# Openbox draws its buttons whatever a window asks, so only the others are held to the hints.
honours_hints=0
[ "$wm" = jwm ] && honours_hints=1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -uo pipefail
failures=0
if [ "$WM" != none ]; then
  "$WM" >/dev/null 2>&1 &
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
  # A manager with a panel says what the panel leaves free just after it announces itself.
  for _ in $(seq 20); do xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && break; sleep 0.1; done
fi

# The part of the screen a window is centred in: what the manager's panels leave free, else all.
work_area() {
  local area
  if area="$(xprop -root _NET_WORKAREA 2>/dev/null | grep -o '[0-9]*, [0-9]*, [0-9]*, [0-9]*' | head -1)"; then
    tr -d , <<<"$area"
  else
    echo "0 0 $(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
  fi
}

# The window's outer frame: its client area grown by the frame the manager says it drew.
frame_of() {
  local id="$1" x y w h l=0 r=0 t=0 b=0
  x="$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print $4}')"
  y="$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $4}')"
  w="$(xwininfo -id "$id" | awk '/Width:/ {print $2}')"
  h="$(xwininfo -id "$id" | awk '/Height:/ {print $2}')"
  if ext="$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9]*, [0-9]*, [0-9]*, [0-9]*')"; then
    IFS=', ' read -r l r t b <<<"$ext"
  fi
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b)) $x $y $w $h"
}

check_centred() {
  local name="$1" id="$2" fx fy fw fh cx cy cw ch ax ay aw ah dx dy settled=0
  # A loaded machine maps a window before its manager and the game have finished placing it:
  # the place counts once two readings a little apart agree, within a few seconds.
  for _ in $(seq 25); do
    sleep 0.2
    read -r fx fy fw fh cx cy cw ch <<<"$(frame_of "$id")"
    read -r ax ay aw ah <<<"$(work_area)"
    dx=$(( (2 * fx + fw) - (2 * ax + aw) )) dy=$(( (2 * fy + fh) - (2 * ay + ah) ))
    if [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]; then
      settled=$((settled + 1))
      [ "$settled" -ge 2 ] && break
    else
      settled=0
    fi
  done
  if [ "$settled" -ge 2 ]; then
    echo "ok: $name frame ${fw}x${fh}+${fx}+${fy} is centred on ${aw}x${ah}+${ax}+${ay}"
  else
    echo "FAIL: $name frame ${fw}x${fh}+${fx}+${fy} is off the centre of ${aw}x${ah}+${ax}+${ay} by ($((dx / 2)), $((dy / 2)))"
    failures=$((failures + 1))
  fi
  # The main window and the credit box, a message box, keep their buttons; the dialogs have none.
  case "$name" in
  "the main window" | "the credit box") ;;
  *) [ "$HONOURS_HINTS" = 0 ] || check_no_buttons "$name" "$id" ;;
  esac
  if [ -n "$SHOTS" ]; then
    import -window root -crop "${cw}x${ch}+${cx}+${cy}" +repage "$SHOTS/$3.png"
  fi
}

# What the manager lets the user do to the window, as it says in the window's allowed actions.
allowed_actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -o '_NET_WM_ACTION_[A-Z_]*' | sort -u | tr '\n' ' '; }

# A title-bar button is an action the manager allows: none of minimising, maximising or closing.
check_no_buttons() {
  local name="$1" actions
  actions="$(allowed_actions "$2")"
  if grep -qE '_NET_WM_ACTION_(MINIMIZE|MAXIMIZE_HORZ|MAXIMIZE_VERT|CLOSE) ' <<<"$actions"; then
    echo "FAIL: the manager offers buttons on $name: $actions"
    failures=$((failures + 1))
  else
    echo "ok: $name offers no minimising, maximising or closing: $actions"
  fi
}

# The manager writes each window's allowed actions itself: the main window can be closed.
check_manager_lists_actions() {
  [ "$HONOURS_HINTS" = 1 ] || return 0
  if grep -q '_NET_WM_ACTION_CLOSE ' <<<"$(allowed_actions "$1")"; then
    echo "ok: the manager lists the windows' allowed actions"
  else
    echo "FAIL: the manager lists no closing on the main window, so it tells nothing of the dialogs"
    failures=$((failures + 1))
  fi
}

wait_for() {  # a visible window with this exact title, other than the ones given
  local title="$1"; shift
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
      local known=0
      for other in "$@"; do [ "$id" = "$other" ] && known=1; done
      [ "$known" = 0 ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  echo "FAIL: no window \"$title\" appeared"
  return 1
}
missing() { failures=$((failures + 1)); }

focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; sleep 0.2; }

if [ "$SMALL" = 1 ]; then
  "$KERBONA_EXE" 2>/dev/null &
  game=$!
  warning="$(wait_for Hiba)" || exit 1
  check_centred "the warning \"Hiba\"" "$warning" screenerr
  focus "$warning"; xdotool key Return  # "&Nem" has the focus and ends the program
  wait "$game"
  exit "$failures"
fi

# A list of ten empty places, so the game's first points earn one.
head -c 280 /dev/zero >HISCORE.DAT
"$KERBONA_EXE" 2>>"${LOG:-/dev/null}" &
game=$!
main="$(wait_for Kerbona)" || exit 1
check_centred "the main window" "$main" main
check_manager_lists_actions "$main"

focus "$main"; xdotool key F9
if d="$(wait_for 'Beállítások')"; then check_centred "the settings" "$d" options; focus "$d"; xdotool key Return; else missing; fi
focus "$main"; xdotool key alt+s n
if d="$(wait_for 'Kerbona névjegye')"; then
  check_centred "About" "$d" about
  # Shift with the right button on the word-mark: the credit box.
  eval "$(xdotool getwindowgeometry --shell "$d")"
  xdotool mousemove $((X + 120 * SCALE)) $((Y + 30 * SCALE)) keydown shift click 3 keyup shift
  if c="$(wait_for Kerbona "$main")"; then check_centred "the credit box" "$c" credits; focus "$c"; xdotool key Return; else missing; fi
  focus "$d"; xdotool key Return
else
  missing
fi
focus "$main"; xdotool key alt+e t
if d="$(wait_for 'Lista törlése')"; then check_centred "the clear-list question" "$d" delhisco; focus "$d"; xdotool key Escape; else missing; fi
focus "$main"; xdotool key F10
if d="$(wait_for 'Vége a játéknak')"; then check_centred "the game-over dialog" "$d" gameover; focus "$d"; xdotool key Return; else missing; fi
# A move earns points, and points a place: click the squares until the knight has moved.
eval "$(xdotool getwindowgeometry --shell "$main")"
focus "$main"
for row in 2 3 4 5 6 7 8; do
  for col in 2 3 4 5 6 7 8; do
    xdotool mousemove $((X + (8 + (col - 1) * 40 + 20) * SCALE)) \
      $((Y + HEIGHT - (410 - 7 - (row - 1) * 40 - 20) * SCALE)) click 1
  done
done
xdotool key F10
if d="$(wait_for 'Gratula!')"; then
  focus "$d"; xdotool type --delay 20 'ŐŰÁÉÚŐŰÁÉÚŐŰÁÉÚŐŰÁÉ'
  check_centred "the name entry" "$d" listinput
  xdotool key Return
else
  missing
fi
sleep 0.5
[ -z "$SHOTS" ] || import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/main-after-game.png"
kill "$game" 2>/dev/null
wait "$game" 2>/dev/null
exit "$failures"
INSIDE
chmod +x "$work/inside.sh"

cd "$work"
status=0
# SCALE=2 takes the pictures at 200 % on a screen twice the size.
scale="${SCALE:-1}"
sizes=(1024x768 1024x480)
[ "$scale" = 1 ] || sizes=(1024x768)  # device pixels: a larger screen needs no warning
for size in "${sizes[@]}"; do
  small=0; [ "$size" = 1024x480 ] && small=1
  size="$((${size%x*} * scale))x$((${size#*x} * scale))"
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QT_SCALE_FACTOR="$scale" XDG_RUNTIME_DIR="$work/runtime" \
    KERBONA_EXE="$exe" WM="$wm" HONOURS_HINTS="$honours_hints" SHOTS="$shots" SMALL="$small" SCALE="$scale" \
    xvfb-run -a -s "-screen 0 ${size}x24" "$work/inside.sh" || status=1
done
exit "$status"
