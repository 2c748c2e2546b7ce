#!/usr/bin/env bash
# Kills the real game with SIGKILL at random moments of its start-up, many times over.
#   files: when it rewrites both data files: each file is afterwards its old content or its new
#          one, never torn, and what a kill leaves beside them is cleared at the next start.
#   lock:  around the moment it takes its single-instance lock and begins to listen: the lock file
#          is never replaced nor written, and whatever a kill leaves in the lock folder, the next
#          normal start comes up at once with its main window, without a word, and leaves nothing
#          of the killed copies there.
# Usage: kills.sh [files|lock]   (KERBONA_EXE names the game; KERBONA_FAULT_KILLS the most kills,
#                                 400, of which a machine too slow for all within the test's
#                                 limit does fewer, never under 100; KERBONA_CONNECT the socket
#                                 probe, for lock)
source "$(dirname "$0")/lib.sh"

PART="${1:-files}"

KILLS="${KERBONA_FAULT_KILLS:-400}"
# The least that still shows something: a kill in every hundredth of the span, from the exec to
# the end of what is watched, however slow the machine. Fewer fail the test.
FLOOR=100
[ "$KILLS" -ge "$FLOOR" ] || KILLS=$FLOOR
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
# The images as files, copied and compared in each round at the cost of one process each.
IMAGES="$(new_dir images)"
unhex "$OLD_HI" "$IMAGES/old.hi"; unhex "$NEW_HI" "$IMAGES/new.hi"
unhex "$OLD_SET" "$IMAGES/old.set"; unhex "$NEW_SET" "$IMAGES/new.set"
put_old() { cp "$IMAGES/old.hi" "$1/$HI" && cp "$IMAGES/old.set" "$1/$SET"; }

start_offscreen() { # dir runtime
  env -C "$1" XDG_RUNTIME_DIR="$2" QT_QPA_PLATFORM=offscreen "$GAME" > /dev/null 2>&1 &
  GAME_PID=$!
}
sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

# Milliseconds from the start until every copy is ready by the test given (a function of the
# copy's folder and runtime folder), with as many copies starting at once as there are workers,
# so the span fits the load the kills will meet. Each copy starts on the old files.
calibrate() { # ready_test
  local i t0 took pids=() dirs=() rs=() d r
  t0=$(now_ms)
  for ((i = 0; i < WORKERS; i++)); do
    d="$(new_dir calibrate)"; r="$(new_runtime)"
    put_old "$d"
    start_offscreen "$d" "$r"
    pids+=("$GAME_PID"); dirs+=("$d"); rs+=("$r")
  done
  all_ready() {
    for ((i = 0; i < WORKERS; i++)); do "$1" "${dirs[$i]}" "${rs[$i]}" || return 1; done
  }
  POLL=0.002 wait_for 60 all_ready "$1"
  local ready=$?
  took=$(($(now_ms) - t0))
  for i in "${pids[@]}"; do
    kill -KILL "$i"; wait "$i" 2> /dev/null
  done
  [ "$ready" -eq 0 ] || { echo "not ready after $took ms"; return 1; }
  echo "$took"
}
# Both files hold their new content.
files_written() { cmp -s "$1/$HI" "$IMAGES/new.hi" && cmp -s "$1/$SET" "$IMAGES/new.set"; }
# The copy has taken its lock and listens.
listening() { [ -S "$2/kerbona/kerbona.socket" ]; }

# The moment of kill k of n spread over span ms: somewhere in the k-th of n equal slices, so
# that the kills of a pass cover the whole span evenly whatever their number.
moment() { # k n span
  echo $((($1 * $3 + ((RANDOM << 15) | RANDOM) % $3) / $2))
}

# Each worker has its folders for all its rounds.
WORK=() RUN=()
make_workers() {
  local w
  for ((w = 0; w < WORKERS; w++)); do
    WORK+=("$(new_dir worker)"); RUN+=("$(new_runtime)")
  done
}

# Kills k = w, w + WORKERS, ... < n of a pass, each in a round of its own.
file_rounds() { # worker n span
  local d=${WORK[$1]} r=${RUN[$1]} k delay
  for ((k = $1; k < $2; k += WORKERS)); do
    put_old "$d"
    delay=$(moment "$k" "$2" "$3")
    start_offscreen "$d" "$r"
    sleep_ms "$delay"
    kill -KILL "$GAME_PID"; wait "$GAME_PID" 2> /dev/null
    judge hi "$d/$HI" "$delay"
    judge set "$d/$SET" "$delay"
    ls -A "$d" | grep -qv -e "^$HI\$" -e "^$SET\$" && echo leftovers
  done >> "$SCRATCH/seen.$1"
}
# Whether a file holds its old image, its new one, or something else: torn.
judge() { # hi|set file delay
  if cmp -s "$2" "$IMAGES/old.$1"; then
    echo "$1-old"
  elif cmp -s "$2" "$IMAGES/new.$1"; then
    echo "$1-new"
  else
    echo "torn: $(basename "$2") after a kill at $3 ms: $(stat -c %s "$2" 2> /dev/null || echo no) bytes"
  fi
}
cleared() { [ "$(ls -A "$1" | tr '\n' ' ')" = "$HI $SET " ] && cmp -s "$1/$HI" "$IMAGES/new.hi"; }
# A start left to finish clears whatever the kills left behind.
file_final() { # worker
  local d=${WORK[$1]} r=${RUN[$1]}
  start_offscreen "$d" "$r"
  wait_for 60 cleared "$d"
  kill -KILL "$GAME_PID"; wait "$GAME_PID" 2> /dev/null
  [ "$(ls -A "$d" | tr '\n' ' ')" = "$HI $SET " ] ||
    echo "not cleared: $(ls -A "$d" | tr '\n' ' ')" >> "$SCRATCH/seen.$1"
}

# Runs rounds_fn (worker n span) in all workers at once, then final_fn (worker) in each.
in_workers() { # fn [n span]
  local w pids=()
  for ((w = 0; w < WORKERS; w++)); do
    "$1" "$w" "${@:2}" &
    pids+=($!)
  done
  wait "${pids[@]}"  # not the X server
}

# The kills, in passes that each cover the whole span evenly: the floor first, then as many more
# as the time this test is given leaves, up to KILLS in all. The time a round takes here is
# measured, so a slow machine does fewer kills, but never fewer than the floor, and a machine
# that cannot do even those in time fails.
kill_passes() { # rounds_fn span
  local fn=$1 span=$2 t0 took estimate extra=0 per_kill budget_end="" left
  # Kills at the exec itself, one per worker: the cost of a round beside its wait.
  t0=$(now_ms)
  in_workers "$fn" "$WORKERS" 1
  took=$(($(now_ms) - t0))
  DONE=$WORKERS
  # Every pass must be over by 3/5 of the test's limit, leaving time for what follows.
  if [ -n "${KERBONA_TEST_DEADLINE_MS:-}" ]; then
    budget_end=$((KERBONA_TEST_DEADLINE_MS - KERBONA_TEST_TIMEOUT * 400))
    estimate=$(((FLOOR + WORKERS - 1) / WORKERS * (span / 2 + took)))
    if [ $(($(now_ms) + estimate)) -gt "$budget_end" ]; then
      fail "the floor of $FLOOR kills over $span ms would take about $((estimate / 1000)) s here (a round $took ms beside its wait), more than the $(((budget_end - $(now_ms)) / 1000)) s left for them within the test's limit of $KERBONA_TEST_TIMEOUT s"
      return 1
    fi
  fi
  t0=$(now_ms)
  in_workers "$fn" "$FLOOR" "$span"
  took=$(($(now_ms) - t0))
  DONE=$((DONE + FLOOR))
  echo "the floor: $FLOOR kills from the exec to $span ms, one in each $((span / FLOOR + 1)) ms, in $((took / 1000)).$((took % 1000 / 100)) s"
  per_kill=$((took / FLOOR + 1))
  extra=$((KILLS - FLOOR))
  if [ -n "$budget_end" ]; then
    left=$((budget_end - $(now_ms)))
    [ $((left / per_kill)) -lt "$extra" ] && extra=$((left > 0 ? left / per_kill / WORKERS * WORKERS : 0))
  fi
  if [ "$extra" -gt 0 ]; then
    t0=$(now_ms)
    in_workers "$fn" "$extra" "$span"
    took=$(($(now_ms) - t0))
    DONE=$((DONE + extra))
    echo "then $extra kills more over the same span, in $((took / 1000)).$((took % 1000 / 100)) s"
  fi
  [ "$extra" -ge $((KILLS - FLOOR)) ] ||
    echo "(of the $KILLS kills asked for, $((KILLS - FLOOR - extra)) did not fit in this test's time on this machine)"
}

files_part() {
  local span
  span=$(calibrate files_written) || { fail "the copies did not write both files: $span"; return; }
  # Kills spread over the whole start-up, from the exec to well past the first game's rewrite of
  # both files, by when the game is up.
  echo "start-up writes both files within about $span ms with $WORKERS copies at once"
  span=$((span + span / 2 + 5))
  make_workers
  kill_passes file_rounds "$span" || return
  in_workers file_final
  cat "$SCRATCH"/seen.* > "$SCRATCH/all"
  count() { grep -c "^$1" "$SCRATCH/all"; }
  echo "kills: $DONE from the exec to $span ms in $WORKERS workers; $HI old $(count hi-old), new $(count hi-new);" \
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

lock_rounds() { # worker n span
  local d=${WORK[$1]} r=${RUN[$1]} k delay socket lock
  for ((k = $1; k < $2; k += WORKERS)); do
    delay=$(moment "$k" "$2" "$3")
    socket="$(stat -c %i "$r/kerbona/kerbona.socket" 2> /dev/null || echo none)"
    lock="$(stat -c %i "$r/kerbona/kerbona.lock" 2> /dev/null)"
    start_offscreen "$d" "$r"
    sleep_ms "$delay"
    kill -KILL "$GAME_PID"; wait "$GAME_PID" 2> /dev/null
    lock_state "$r" "$socket" "$lock"
  done >> "$SCRATCH/seen.$1"
}
# A normal start after all those kills, in the same folders.
lock_final() { # worker
  local d=${WORK[$1]} r=${RUN[$1]} pid kinds="" seen="$SCRATCH/seen.$1"
  env -C "$d" XDG_RUNTIME_DIR="$r" QT_QPA_PLATFORM=xcb "$GAME" > "$SCRATCH/final.$1" 2>&1 &
  pid=$!
  up_or_ended() {
    kill -0 "$pid" 2> /dev/null || return 0
    kinds="$(window_kinds "$pid")"
    [[ "$kinds" == main* ]]
  }
  wait_for 60 up_or_ended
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
  local span
  CONNECT="${KERBONA_CONNECT:?the path of fault_connect}"
  start_xvfb
  span=$(calibrate listening) || { fail "the copies did not listen: $span"; return; }
  echo "the game listens within about $span ms with $WORKERS copies at once"
  # Kills from the very start until the slowest copy has its lock and listens.
  span=$((span + 5))
  make_workers
  kill_passes lock_rounds "$span" || return
  in_workers lock_final
  cat "$SCRATCH"/seen.* > "$SCRATCH/all"
  count() { grep -c "^$1" "$SCRATCH/all"; }
  echo "kills: $DONE from the exec to $span ms in $WORKERS workers; the socket afterwards: as before $(count socket-same)," \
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
