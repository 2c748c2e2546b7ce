#!/usr/bin/env bash
# Kills the real game with SIGKILL at random moments of its start-up, when it rewrites both data
# files, many times over: each file is afterwards its old content or its new one, never torn,
# and what a kill leaves beside them is cleared at the next start.
# Usage: kills.sh   (KERBONA_EXE names the game; KERBONA_FAULT_KILLS the number of kills, 400)
source "$(dirname "$0")/lib.sh"

KILLS="${KERBONA_FAULT_KILLS:-400}"
# No more workers than cores: on a small machine more would only stretch the start-up.
WORKERS=$(($(nproc) < 4 ? $(nproc) : 4))
HI=HISCORE.DAT
SET=KERBONA.SET
# Old and new: a list of 300 bytes is cut to its 280; two settings records get the built-in
# values over the first, the second kept.
OLD_HI="$CUSTOM_LIST$(printf 'cd%.0s' $(seq 20))"
NEW_HI="$CUSTOM_LIST"
OLD_SET="$CUSTOM_SET$CUSTOM_SET"
NEW_SET="$DEFAULT_SET$CUSTOM_SET"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

start_offscreen() { # dir runtime
  env -C "$1" XDG_RUNTIME_DIR="$2" QT_QPA_PLATFORM=offscreen "$GAME" > /dev/null 2>&1 &
  GAME_PID=$!
}

# Milliseconds from the start until both files hold their new content, with as many copies
# starting at once as there are workers, so the window fits the load the kills will meet.
calibrate() {
  local i t0 done_count d r pids=() dirs=()
  t0=$(now_ms)
  for ((i = 0; i < WORKERS; i++)); do
    d="$(new_dir calibrate)"; r="$(new_runtime)"
    unhex "$OLD_HI" "$d/$HI"; unhex "$OLD_SET" "$d/$SET"
    start_offscreen "$d" "$r"
    pids+=("$GAME_PID"); dirs+=("$d")
  done
  for _ in $(seq 4000); do
    done_count=0
    for d in "${dirs[@]}"; do
      [ "$(hexof "$d/$HI")" = "$NEW_HI" ] && [ "$(hexof "$d/$SET")" = "$NEW_SET" ] &&
        done_count=$((done_count + 1))
    done
    [ "$done_count" -eq "$WORKERS" ] && break
    sleep 0.005
  done
  echo $(($(now_ms) - t0))
  for i in "${pids[@]}"; do
    kill -KILL "$i"; wait "$i" 2> /dev/null
  done
}

worker() { # index rounds window_ms
  local d r i delay hi set seen="$SCRATCH/seen.$1"
  d="$(new_dir worker)"; r="$(new_runtime)"
  for ((i = 0; i < $2; i++)); do
    unhex "$OLD_HI" "$d/$HI"; unhex "$OLD_SET" "$d/$SET"
    delay=$((RANDOM % ($3 + 1)))
    start_offscreen "$d" "$r"
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -KILL "$GAME_PID"; wait "$GAME_PID" 2> /dev/null
    hi="$(hexof "$d/$HI")"; set="$(hexof "$d/$SET")"
    case "$hi" in
      "$OLD_HI") echo hi-old ;; "$NEW_HI") echo hi-new ;;
      *) echo "torn: $HI after a kill at $delay ms: ${#hi} hex digits" ;;
    esac
    case "$set" in
      "$OLD_SET") echo set-old ;; "$NEW_SET") echo set-new ;;
      *) echo "torn: $SET after a kill at $delay ms: ${#set} hex digits" ;;
    esac
    ls -A "$d" | grep -qv -e "^$HI\$" -e "^$SET\$" && echo leftovers
  done > "$seen"
  # A start left to finish clears whatever the kills left behind.
  start_offscreen "$d" "$r"
  for _ in $(seq 2000); do
    [ "$(ls -A "$d" | tr '\n' ' ')" = "$HI $SET " ] && [ "$(hexof "$d/$HI")" = "$NEW_HI" ] && break
    sleep 0.01
  done
  kill -KILL "$GAME_PID"; wait "$GAME_PID" 2> /dev/null
  [ "$(ls -A "$d" | tr '\n' ' ')" = "$HI $SET " ] ||
    echo "not cleared: $(ls -A "$d" | tr '\n' ' ')" >> "$seen"
}

window=$(calibrate)
# Kills spread over the whole start-up, and well past the last write.
window=$((window + window / 2 + 5))
echo "start-up writes both files within about $window ms; $KILLS kills in $WORKERS workers"
per=$(((KILLS + WORKERS - 1) / WORKERS))
for ((w = 0; w < WORKERS; w++)); do
  worker "$w" "$per" "$window" &
done
wait
cat "$SCRATCH"/seen.* > "$SCRATCH/all"
count() { grep -c "^$1" "$SCRATCH/all"; }
echo "kills: $((per * WORKERS)); $HI old $(count hi-old), new $(count hi-new);" \
  "$SET old $(count set-old), new $(count set-new); rounds with leftovers $(count leftovers)"
while read -r line; do
  fail "$line"
done < <(grep -E '^(torn|not cleared)' "$SCRATCH/all" | sort | uniq -c)
# Kills that all fell before or after the writes would prove nothing.
[ "$(count hi-old)" -gt 0 ] && [ "$(count hi-new)" -gt 0 ] ||
  fail "the kills never fell on both sides of the best-results rewrite"
[ "$(count set-old)" -gt 0 ] && [ "$(count set-new)" -gt 0 ] ||
  fail "the kills never fell on both sides of the settings rewrite"
finish
