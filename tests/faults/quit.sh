#!/usr/bin/env bash
# Quitting is at once: with a clip playing through a sound server (a PulseAudio null sink, its
# monitor being recorded), Ctrl+Q ends the process within half a second and with status 0.
# Usage: quit.sh   (KERBONA_EXE the game; KERBONA_QUIT_ROUNDS rounds, 10)
source "$(dirname "$0")/lib.sh"

ROUNDS="${KERBONA_QUIT_ROUNDS:-10}"
LIMIT_MS=500

for tool in pulseaudio pactl parec Xvfb xdotool; do
  command -v "$tool" > /dev/null || skip_test "no $tool here (scripts/install-deps.sh installs it)"
done

# A private sound server: its own runtime directory and socket, no shared memory, no D-Bus.
# It, its clients and the game keep their files (PulseAudio's cookie, caches) in the scratch
# folder.
RUNTIME="$(new_runtime)"
export XDG_RUNTIME_DIR="$RUNTIME" HOME="$SCRATCH" PULSE_SERVER="unix:$RUNTIME/pulse.socket"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" \
  XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
  --load="module-null-sink sink_name=quit_test" \
  --load="module-native-protocol-unix socket=$RUNTIME/pulse.socket auth-anonymous=1" \
  > "$SCRATCH/pulse.log" 2>&1 &
PULSE_PID=$!
server_up_or_gone() { pactl info > /dev/null 2>&1 || ! kill -0 "$PULSE_PID" 2> /dev/null; }
wait_for 30 server_up_or_gone
pactl info > /dev/null 2>&1 ||
  skip_test "no sound server could start: $(tail -c 300 "$SCRATCH/pulse.log" | tr '\n' ' ')"
parec -d quit_test.monitor > /dev/null 2>&1 &
REC_PID=$!

start_xvfb

for ((round = 1; round <= ROUNDS; round++)); do
  dir="$(new_dir quit)"
  # A keeper reaps the game the moment it ends and notes its status and the time.
  rm -f "$SCRATCH/pid" "$SCRATCH/end"
  (
    env -C "$dir" QT_QPA_PLATFORM=xcb "$GAME" > "$SCRATCH/game.log" 2>&1 &
    echo $! > "$SCRATCH/pid"
    wait $!
    echo "$? $(now_ms)" > "$SCRATCH/end.new"
    mv "$SCRATCH/end.new" "$SCRATCH/end"
  ) &
  keeper=$!
  wait_for 30 test -s "$SCRATCH/pid" || { fail "round $round: the game was not started"; break; }
  pid="$(cat "$SCRATCH/pid")"
  window=""
  main_window() {
    window="$(window_kinds "$pid" | awk '$1 == "main" { print $2; exit }')"
    [ -n "$window" ]
  }
  wait_for 60 main_window
  if [ -z "$window" ]; then
    fail "round $round: no main window: $(tail -c 300 "$SCRATCH/game.log" | tr '\n' ' ')"
    kill -KILL "$pid" 2> /dev/null
    wait "$keeper"
    continue
  fi
  # Clicks along the top row: whatever the computer's opening, a clip starts (refused or a
  # step), and its stream stays on the server.
  eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/WIN_/')"
  xdotool windowfocus --sync "$window"
  click_until_heard() {
    for col in 0 1 2; do
      xdotool mousemove $((WIN_X + 30 + 40 * col)) $((WIN_Y + 60)) click 1
    done
    pactl list short sink-inputs | grep -q .
  }
  if ! wait_for 30 click_until_heard; then
    fail "round $round: no clip reached the sound server"
    kill -KILL "$pid" 2> /dev/null
    wait "$keeper"
    continue
  fi

  start=$(now_ms)
  xdotool key ctrl+q
  for _ in $(seq $((2 * LIMIT_MS / 5))); do
    [ -e "$SCRATCH/end" ] && break
    sleep 0.005
  done
  if [ ! -e "$SCRATCH/end" ]; then
    fail "round $round: still running $(($(now_ms) - start)) ms after Ctrl+Q"
    kill -KILL "$pid" 2> /dev/null
    wait "$keeper"
    continue
  fi
  wait "$keeper"
  read -r status ended < "$SCRATCH/end"
  took=$((ended - start))
  TOOK+=" $took"
  [ "$took" -le "$LIMIT_MS" ] || fail "round $round: the process took ${took} ms to end"
  [ "$status" -eq 0 ] ||
    fail "round $round: status $status at quit: $(tail -c 300 "$SCRATCH/game.log" | tr '\n' ' ')"
done
echo "from Ctrl+Q to the end, in ms:${TOOK:- none}"

finish
