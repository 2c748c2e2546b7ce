#!/usr/bin/env bash
# Kills the real game with SIGKILL at random moments of its start-up, many times over.
#   files: when it rewrites both data files: each file is afterwards its old content or its new
#          one, never torn, and what a kill leaves beside them is cleared at the next start.
#   lock:  around the moment it takes its single-instance lock and begins to listen: the lock file
#          is never replaced nor written, and whatever a kill leaves in the lock folder, the next
#          normal start comes up at once with its main window, without a word, and leaves nothing
#          of the killed copies there.
# Usage: kills.sh [files|lock]   (KERBONA_EXE names the game; KERBONA_FAULT_KILLS the number of
#                                 kills, 400; KERBONA_CONNECT the socket probe, for lock)
source "$(dirname "$0")/lib.sh"

PART="${1:-files}"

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

# Milliseconds from the start until every copy is ready by the test given (a function of the
# copy's folder and runtime folder), with as many copies starting at once as there are workers,
# so the window fits the load the kills will meet. Each copy starts on the old files.
calibrate() { # ready_test
  local i t0 ready d r pids=() dirs=() rs=()
  t0=$(now_ms)
  for ((i = 0; i < WORKERS; i++)); do
    d="$(new_dir calibrate)"; r="$(new_runtime)"
    unhex "$OLD_HI" "$d/$HI"; unhex "$OLD_SET" "$d/$SET"
    start_offscreen "$d" "$r"
    pids+=("$GAME_PID"); dirs+=("$d"); rs+=("$r")
  done
  for _ in $(seq 4000); do
    ready=0
    for ((i = 0; i < WORKERS; i++)); do
      "$1" "${dirs[$i]}" "${rs[$i]}" && ready=$((ready + 1))
    done
    [ "$ready" -eq "$WORKERS" ] && break
    sleep 0.002
  done
  echo $(($(now_ms) - t0))
  for i in "${pids[@]}"; do
    kill -KILL "$i"; wait "$i" 2> /dev/null
  done
}
# Both files hold their new content.
files_written() { [ "$(hexof "$1/$HI")" = "$NEW_HI" ] && [ "$(hexof "$1/$SET")" = "$NEW_SET" ]; }
# The copy has taken its lock and listens.
listening() { [ -S "$2/kerbona/kerbona.socket" ]; }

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

files_part() {
  local window per w
  window=$(calibrate files_written)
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
}

# What a kill left at the lock: the lock file written to or replaced by another (both faults),
# and the socket as it was before the start (killed before the copy took its lock or cleared the
# path), none (killed between), or a new one (killed once it listened); and whether Qt's socket
# folder (a dot and six letters) was left beside it.
lock_state() { # runtime socket_before lock_inode_before
  local lock="$1/kerbona/kerbona.lock" socket now
  [ -s "$lock" ] && echo lock-written
  [ -n "$3" ] && [ "$(stat -c %i "$lock" 2> /dev/null)" != "$3" ] && echo lock-replaced
  now="$(stat -c %i "$1/kerbona/kerbona.socket" 2> /dev/null || echo none)"
  if [ "$now" = none ]; then
    echo socket-none
  elif [ "$now" = "$2" ]; then
    echo socket-same
  else
    echo socket-new
  fi
  ls -A "$1/kerbona" 2> /dev/null | grep -q '^\.[A-Za-z]\{6\}$' && echo socket-folder
}

lock_worker() { # index rounds window_ms
  local d r i delay pid kinds socket lock seen="$SCRATCH/seen.$1"
  d="$(new_dir worker)"; r="$(new_runtime)"
  for ((i = 0; i < $2; i++)); do
    delay=$((RANDOM % ($3 + 1)))
    socket="$(stat -c %i "$r/kerbona/kerbona.socket" 2> /dev/null || echo none)"
    lock="$(stat -c %i "$r/kerbona/kerbona.lock" 2> /dev/null)"
    start_offscreen "$d" "$r"
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -KILL "$GAME_PID"; wait "$GAME_PID" 2> /dev/null
    lock_state "$r" "$socket" "$lock"
  done > "$seen"
  # A normal start after all those kills, in the same folders.
  env -C "$d" XDG_RUNTIME_DIR="$r" QT_QPA_PLATFORM=xcb "$GAME" > "$SCRATCH/final.$1" 2>&1 &
  pid=$!
  kinds=""
  for _ in $(seq 400); do
    kill -0 "$pid" 2> /dev/null || break
    kinds="$(window_kinds "$pid")"
    [[ "$kinds" == main* ]] && break
    sleep 0.05
  done
  if [[ "$kinds" != main* ]]; then
    echo "no window after the kills: $(tail -c 300 "$SCRATCH/final.$1" | tr '\n' ' ')" >> "$seen"
  elif [ "$(ls -A "$r/kerbona" | tr '\n' ' ')" != "kerbona.lock kerbona.socket " ]; then
    echo "left in the lock folder: $(ls -A "$r/kerbona" | tr '\n' ' ')" >> "$seen"
  elif grep -q '^kerbona:' "$SCRATCH/final.$1"; then
    echo "the start after the kills said: $(grep '^kerbona:' "$SCRATCH/final.$1" | tr '\n' ' ')" >> "$seen"
  fi
  kill -KILL "$pid" 2> /dev/null; wait "$pid" 2> /dev/null
}

lock_part() {
  local window per w
  CONNECT="${KERBONA_CONNECT:?the path of fault_connect}"
  start_xvfb
  window=$(calibrate listening)
  # Kills from the very start until the slowest copy has its lock and listens.
  window=$((window + 5))
  echo "the game listens within about $window ms; $KILLS kills in $WORKERS workers"
  per=$(((KILLS + WORKERS - 1) / WORKERS))
  local workers=()
  for ((w = 0; w < WORKERS; w++)); do
    lock_worker "$w" "$per" "$window" &
    workers+=($!)
  done
  wait "${workers[@]}"  # not the X server
  cat "$SCRATCH"/seen.* > "$SCRATCH/all"
  count() { grep -c "^$1" "$SCRATCH/all"; }
  echo "kills: $((per * WORKERS)); the socket afterwards: as before $(count socket-same)," \
    "none $(count socket-none), a new one $(count socket-new);" \
    "a socket folder left $(count socket-folder) times"
  while read -r line; do
    fail "$line"
  done < <(grep -E '^(no window|left in|the start after)' "$SCRATCH/all")
  [ "$(count lock-written)" -eq 0 ] || fail "the lock file was written to $(count lock-written) times"
  [ "$(count lock-replaced)" -eq 0 ] || fail "the lock file was replaced $(count lock-replaced) times"
  # Kills that all fell before or after the copy began to listen would prove nothing.
  [ "$(count socket-new)" -gt 0 ] && [ "$(($(count socket-same) + $(count socket-none)))" -gt 0 ] ||
    fail "the kills never fell on both sides of taking the lock and listening"
}

case "$PART" in
  files) files_part ;;
  lock) lock_part ;;
  *) echo "usage: kills.sh [files|lock]"; exit 2 ;;
esac
finish
