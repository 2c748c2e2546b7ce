#!/usr/bin/env bash
# The game's cost while nobody plays: CPU time (utime + stime) and wake-ups (context switches
# of its main thread) over a window, with a game set up but not started (the player opens: no
# timer runs) and with a game running (the computer opens, then a click: clock and check).
# Usage: KERBONA_SETTINGS_IMAGE=TOOL bench/idle.sh GAME [SECONDS]
#        (60 s by default; needs an X server in DISPLAY; TOOL is the build's kerbona_settings_image)
set -euo pipefail
game="$1"
seconds="${2:-60}"
settings_image="${KERBONA_SETTINGS_IMAGE:?the path of the tool that prints settings files from the table}"
hz=$(getconf CLK_TCK)
scratch="$(mktemp -d)"
trap 'kill "${pid:-}" 2> /dev/null || true; rm -rf "$scratch"' EXIT

# The settings file the game writes with these settings (SETTING=VALUE), the others at their
# built-in values, from the table of settings.
write_settings() { # FILE [SETTING=VALUE]...
  local file=$1 hex
  shift
  hex="$("$settings_image" "$@")"
  echo "$hex" | sed 's/../\\x&/g' | xargs -0 printf '%b' > "$file"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The main thread's, where the timers wake the game; pooled threads come and go.
switches() { awk '/ctxt_switches/ {n += $2} END {print n}' "/proc/$1/task/$1/status"; }

measure() { # label start-mode click?
  local work="$scratch/$1" runtime="$scratch/run-$1" id t0 t1 s0 s1
  mkdir -p "$work" "$runtime"
  chmod 700 "$runtime"
  write_settings "$work/KERBONA.SET" StartMode="$2"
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

# The built-in settings (M 10, N 1, sound, hints and picture on, "Vendég") with the player opening.
measure set_up 0 no
# The same with the computer opening, and a click: the clock and the check run.
measure running 1 click

# The sound server's own wake-ups (context switches of all its threads) while the game is open
# and idle, against the same server alone: a stream that is never corked keeps the server's
# graph running, and its device awake. A private server as a desktop runs it, its default set-up,
# with a null sink for want of a device; PulseAudio, and PipeWire where it is installed.
server_switches() { # PID...   "thread count" a line
  local pid
  for pid in "$@"; do
    grep -H ctxt_switches /proc/"$pid"/task/*/status 2> /dev/null |
      awk -F'[/:]' '{n[$5] += $NF} END {for (t in n) print t, n[t]}'
  done
}
# The switches between two counts, of the threads in both and those that came meanwhile.
switched() { # BEFORE AFTER
  awk 'NR == FNR {was[$1] = $2; next} {n += $2 - ($1 in was ? was[$1] : 0)} END {print n + 0}' "$1" "$2"
}
server_pids=()
stop_server() {
  local pid
  for pid in "${server_pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for pid in "${server_pids[@]}"; do wait "$pid" 2> /dev/null || true; done
  server_pids=()
}
trap 'kill "${pid:-}" 2> /dev/null || true; stop_server; rm -rf "$scratch"' EXIT
start_server() { # KIND DIR
  local dir=$2
  mkdir -p "$dir/home/.config" "$dir/run"
  chmod 700 "$dir/run"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_STATE_HOME="$dir/home/.state" \
    XDG_RUNTIME_DIR="$dir/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/run/bus"
  export PULSE_SERVER="unix:$dir/run/pulse/native"
  if [ "$1" = pulseaudio ]; then
    env -u DISPLAY pulseaudio --daemonize=no --exit-idle-time=-1 --log-target=stderr \
      > "$dir/log" 2>&1 &
    server_pids+=($!)
  else
    mkdir -p "$dir/home/.config/wireplumber/main.lua.d" "$dir/home/.config/wireplumber/bluetooth.lua.d"
    printf 'alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n' \
      > "$dir/home/.config/wireplumber/main.lua.d/51-no-devices.lua"
    echo 'bluez_monitor.enabled = false' > "$dir/home/.config/wireplumber/bluetooth.lua.d/51-no-devices.lua"
    dbus-daemon --session --nofork --nosyslog --address="$DBUS_SESSION_BUS_ADDRESS" > "$dir/log" 2>&1 &
    server_pids+=($!)
    for _ in $(seq 200); do [ -S "$dir/run/bus" ] && break; sleep 0.05; done
    for p in pipewire wireplumber pipewire-pulse; do
      env -u DISPLAY "$p" >> "$dir/log" 2>&1 &
      server_pids+=($!)
      [ "$p" = pipewire ] && for _ in $(seq 200); do [ -S "$dir/run/pipewire-0" ] && break; sleep 0.05; done
    done
  fi
  for _ in $(seq 200); do [ -S "$dir/run/pulse/native" ] && break; sleep 0.05; done
  [ "$1" = pulseaudio ] || pactl load-module module-null-sink sink_name=idle > /dev/null
}
measure_server() { # KIND
  local dir="$scratch/server-$1" work="$scratch/server-$1/game" alone open
  start_server "$1" "$dir"
  # The server's own processes, not the session bus.
  local own=("${server_pids[@]}")
  [ "$1" = pulseaudio ] || own=("${server_pids[@]:1}")
  sleep 8  # past the servers' suspend-on-idle (5 s)
  server_switches "${own[@]}" > "$dir/s0"; sleep "$seconds"; server_switches "${own[@]}" > "$dir/s1"
  alone=$(switched "$dir/s0" "$dir/s1")
  mkdir -p "$work"
  write_settings "$work/KERBONA.SET" StartMode=0
  env -C "$work" QT_QPA_PLATFORM=xcb "$game" > /dev/null 2>&1 &
  pid=$!
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kerbona$' | head -1)
  sleep 1  # the sound player loads after the first frame
  # A move and its clip, then a new game (silent): the game is open and idle, after a clip.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + 8 + 20)) $((Y + 18 + 7 + 20)) click 1
  sleep 1
  xdotool key --window "$id" F2
  sleep 10  # past the cork (3 s after the clip) and the servers' suspend-on-idle (5 s)
  server_switches "${own[@]}" > "$dir/s0"; sleep "$seconds"; server_switches "${own[@]}" > "$dir/s1"
  open=$(switched "$dir/s0" "$dir/s1")
  # The game's stream as the server sees it: corked, or kept playing.
  local stream
  stream=$(pactl list sink-inputs 2> /dev/null | awk '/^Sink Input/ {c = ""} /Corked:/ {c = $2}
    /application.name = "Kerbona"/ {s = (c == "yes" ? "corked" : "playing")} END {print s ? s : "none"}')
  kill "$pid"; wait "$pid" 2> /dev/null || true
  stop_server
  awk -v l="$1" -v a="$alone" -v o="$open" -v s="$seconds" -v st="$stream" \
    'BEGIN { printf "idle.%s.server_wakeups_per_s.alone %.1f\nidle.%s.server_wakeups_per_s.game_open %.1f (after a clip; the game'"'"'s stream %s)\n",
             l, a / s, l, o / s, st }'
}
for kind in pulseaudio pipewire; do
  case $kind in
  pulseaudio) command -v pulseaudio > /dev/null || { echo "idle.pulseaudio: not installed"; continue; } ;;
  pipewire) command -v pipewire-pulse > /dev/null && command -v wireplumber > /dev/null &&
    command -v dbus-daemon > /dev/null || { echo "idle.pipewire: not installed"; continue; } ;;
  esac
  (measure_server "$kind")
done
