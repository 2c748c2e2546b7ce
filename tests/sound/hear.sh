#!/usr/bin/env bash
# Runs one case of the sound probe under a private X server; skipped (77) where the tools
# it needs are missing.
# Usage: hear.sh PROBE CASE GAME CLIP_DIR [CLICKS]   (CLICKS 0: the case's own)
set -uo pipefail
probe=$1 case=$2 game=$3 clips=$4 clicks=${5:-0}

# The server is PulseAudio, or PipeWire where KERBONA_HEAR_SERVER says so.
if [ "${KERBONA_HEAR_SERVER:-}" = pipewire ]; then
  tools="pipewire wireplumber pipewire-pulse dbus-daemon pactl paplay Xvfb"
else
  tools="pulseaudio pactl paplay Xvfb"
fi
for tool in $tools; do
  command -v "$tool" > /dev/null || {
    echo "SKIPPED: no $tool here (scripts/install-deps.sh test installs it)"
    exit 77
  }
done

# The events case times the gap between a game's end and its dialog's clip, which under the
# sanitizers' several-fold slowdown is long enough for the first clip to be heard before the second
# cuts it: that is the sanitizer's gap, not the player's.
if [ "$case" = events ] && [ -n "${KERBONA_SANITIZED:-}" ]; then
  echo "SKIPPED: the events case judges clip timing, which the sanitizer build slows (run it in the ci build)"
  exit 77
fi

# Everything the probe starts (the sound server, paplay, the game, the X server) writes only
# under the scratch folder: its own home and XDG folders, and its temporary files.
scratch="$(mktemp -d /tmp/kerbona-hear.XXXXXX)"
home="$scratch/home"
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.local/state" \
  "$scratch/run" "$scratch/tmp"
chmod 700 "$scratch/run"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
  XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp"

# Running, and still the program it was (a zombie left to an init that reaps late is not).
alive() { # PID NAME
  [ "$(ps -o stat=,comm= -p "$1" 2> /dev/null | awk '!/^ *Z/ { print $2 }')" = "$2" ]
}
# Ends what the test started, whose pids are in $scratch/pids ("pid name" a line), and removes
# the scratch folder and the X server's socket (and lock, where it makes one), which a killed
# Xvfb leaves behind; only while they are still the ones it made.
cleanup() { # SCRATCH
  local scratch=$1 pid name left display xvfb socket
  while read -r pid name; do
    alive "$pid" "$name" && kill -TERM "$pid" 2> /dev/null
  done < "$scratch/pids"
  for _ in $(seq 100); do
    left=""
    while read -r pid name; do alive "$pid" "$name" && left=yes; done < "$scratch/pids"
    [ -z "$left" ] && break
    sleep 0.05
  done
  while read -r pid name; do
    alive "$pid" "$name" && kill -KILL "$pid" 2> /dev/null
  done < "$scratch/pids"
  display=$(head -1 "$scratch/display" 2> /dev/null)
  xvfb=$(awk '$2 == "Xvfb" { print $1 }' "$scratch/pids")
  if [ -n "$display" ] && [ -n "$xvfb" ]; then
    socket="/tmp/.X11-unix/X$display"
    # Only while it is still this server's own file: the next server on the display may get the
    # same inode number the moment this one's socket has gone, so its change time counts too.
    [ -S "$socket" ] && [ -O "$socket" ] &&
      [ "$(stat -c '%i:%.9Z' "$socket")" = "$(cat "$scratch/socket" 2> /dev/null)" ] &&
      rm -f "$socket"
    [ -O "/tmp/.X$display-lock" ] && [ "$(tr -d " " 2> /dev/null < "/tmp/.X$display-lock")" = "$xvfb" ] &&
      rm -f "/tmp/.X$display-lock"
  fi
  rm -rf "$scratch"
}
: > "$scratch/pids"
# A keeper outside the test's process tree does it when the test is killed (a timeout's
# SIGKILL reaches the whole tree, and no trap runs): it waits for this shell to end.
keeper="$(
  setsid bash -c "$(declare -f alive cleanup)"'
    while kill -0 "$1" 2> /dev/null; do sleep 0.2; done
    cleanup "$2"' _ "$$" "$scratch" < /dev/null > /dev/null 2>&1 &
  echo $!
)"
trap 'kill "$keeper" 2> /dev/null; cleanup "$scratch"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$scratch/display" > /dev/null 2>&1 &
echo "$! Xvfb" >> "$scratch/pids"
# Up to a minute: a busy machine can be slow to start it.
for ((i = 0; i < 1200; i++)); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"
stat -c '%i:%.9Z' "/tmp/.X11-unix/X${DISPLAY#:}" > "$scratch/socket" 2> /dev/null
args=("$case" "$game" "$clips")
[ "$clicks" != 0 ] && args+=("$clicks")
"$probe" "${args[@]}" &
probe_pid=$!
echo "$probe_pid $(basename "$probe" | cut -c1-15)" >> "$scratch/pids"
wait "$probe_pid"
