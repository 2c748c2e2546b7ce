#!/usr/bin/env bash
# The game's cost while nobody plays: CPU time (utime + stime) and wake-ups (context switches
# of its main thread) over a window, with a game set up but not started (the player opens: no
# timer runs) and with a game running (the computer opens, then a click: clock and check).
# Usage: bench/idle.sh GAME [SECONDS]   (60 s by default; needs an X server in DISPLAY)
set -euo pipefail
game="$1"
seconds="${2:-60}"
hz=$(getconf CLK_TCK)
scratch="$(mktemp -d)"
trap 'kill "${pid:-}" 2> /dev/null || true; rm -rf "$scratch"' EXIT

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The main thread's, where the timers wake the game; pooled threads come and go.
switches() { awk '/ctxt_switches/ {n += $2} END {print n}' "/proc/$1/task/$1/status"; }

measure() { # label settings-hex click?
  local work="$scratch/$1" runtime="$scratch/run-$1" id t0 t1 s0 s1
  mkdir -p "$work" "$runtime"
  chmod 700 "$runtime"
  echo "$2" | sed 's/../\\x&/g' | xargs -0 printf '%b' > "$work/KERBONA.SET"
  env -C "$work" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb "$game" > /dev/null 2>&1 &
  pid=$!
  id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kerbona$' | head -1)
  if [ "$3" = click ]; then
    # Any click on a square starts the clock; the square at the top left will do.
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + 8 + 20)) $((Y + 18 + 7 + 20)) click 1
  fi
  sleep 2  # past the first frames
  t0=$(cpu_ticks "$pid"); s0=$(switches "$pid")
  sleep "$seconds"
  t1=$(cpu_ticks "$pid"); s1=$(switches "$pid")
  local syscalls
  syscalls=$(timeout 10 strace -c -f -p "$pid" 2>&1 | awk '/total$/ {print $4}' || true)
  kill "$pid"; wait "$pid" 2> /dev/null || true
  awk -v l="$1" -v t=$((t1 - t0)) -v hz="$hz" -v s="$seconds" -v w=$((s1 - s0)) -v sc="${syscalls:-0}" \
    'BEGIN { printf "idle.%s.cpu_percent %.3f\nidle.%s.wakeups_per_s %.1f\nidle.%s.syscalls_in_10s %s\n",
             l, 100 * t / hz / s, l, w / s, l, sc }'
}

# M 10, N 1, the player opens, sound, hints and picture on, "Vendég".
measure set_up "0a010001010106$(printf '56656e64e967%028d' 0)" no
# The same with the computer opening, and a click: the clock and the check run.
measure running "0a010101010106$(printf '56656e64e967%028d' 0)" click
