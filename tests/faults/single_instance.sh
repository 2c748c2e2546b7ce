#!/usr/bin/env bash
# One copy at a time through the real program.
#   load:  copies started at once leave exactly one running and the others end with 0, also
#          right after the running one was killed outright.
#   users: (needs root, to switch users) another user's copy is neither stopped by the first
#          user's nor able to reach it; another user's folders in the shared places where the lock
#          would fall back to never keep a game from starting, and are left as they are.
#   stopped: a first copy stopped (SIGSTOP) once it is up, and while it starts, and one that holds
#          the lock but never answers: a second start shows a message box, never a main window,
#          ends with a non-zero status within 10 s (beyond its start-up) and leaves both files as
#          they were; after SIGCONT the stopped copy plays on.
#   folder: the first copy plays a game to a result in the list; a second copy of the same user
#          in the same folder, with another runtime folder or none: a box, no main window, a
#          non-zero status, the list untouched with the result in it.
#   folder_users: (needs root) the same between two users in a folder both may write; and
#          another user who may not write the list, locking the folder, neither keeps the player
#          (root, and nobody) out nor lets a second copy of the player's play beside the first;
#          his file in the place of the player's own lock file stays, and the game says so.
# Usage: single_instance.sh [load|users|stopped|folder|folder_users]   (KERBONA_EXE the game, KERBONA_CONNECT the socket
#                                           probe; KERBONA_FAULT_ROUNDS rounds of 20 copies, 3)
source "$(dirname "$0")/lib.sh"

CONNECT="$(reachable_copy "${KERBONA_CONNECT:?the path of fault_connect}")" || exit 1
ROUNDS="${KERBONA_FAULT_ROUNDS:-3}"
COPIES=20
PART="${1:-load}"

ended() { ! kill -0 "$1" 2> /dev/null; }
alive() { local n=0 p; for p in "$@"; do kill -0 "$p" 2> /dev/null && n=$((n + 1)); done; echo $n; }

# Starts COPIES copies at once as user in dir; sets SURVIVOR, and fails unless exactly one is
# left running and every other ended with status 0.
start_at_once() { # user dir runtime
  local pids=() p i status
  as_user "$1"
  for ((i = 0; i < COPIES; i++)); do
    "${AS_USER[@]}" env -C "$2" XDG_RUNTIME_DIR="$3" QT_QPA_PLATFORM=offscreen "$GAME" \
      > /dev/null 2>&1 &
    pids+=($!)
  done
  at_most_one() { [ "$(alive "${pids[@]}")" -le 1 ]; }
  wait_for 60 at_most_one
  # The one left stays: it is the one that listens, and it answers.
  local socket="$3/kerbona/kerbona.socket" last
  last_answers() {
    kill -0 "$last" 2> /dev/null || return 0
    "$CONNECT" "$socket" > /dev/null
  }
  for p in "${pids[@]}"; do kill -0 "$p" 2> /dev/null && last=$p; done
  [ -n "${last:-}" ] && { wait_for 30 last_answers || fail "$1: the copy left running does not answer"; }
  SURVIVOR=""
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2> /dev/null; then
      [ -n "$SURVIVOR" ] && fail "$1: copies $SURVIVOR and $p both run"
      SURVIVOR=$p
    else
      wait "$p"; status=$?
      [ "$status" -eq 0 ] || fail "$1: a later copy ended with status $status"
    fi
  done
  [ -n "$SURVIVOR" ] || fail "$1: no copy was left running"
  STARTED=$((STARTED + COPIES))
}

# Rounds of copies started at once as this user; leaves the last survivor running as FIRST.
load_rounds() {
  local work runtime round

  work="$(new_dir work)"
  runtime="$(new_runtime "$(id -un)")"
  local socket="$runtime/kerbona/kerbona.socket"
  for ((round = 1; round <= ROUNDS; round++)); do
    start_at_once "$(id -un)" "$work" "$runtime"
    # The one left is the one listening.
    "$CONNECT" "$socket" > /dev/null || fail "round $round: the running copy does not answer"
    # Killed outright, it leaves its lock and socket behind for the next round to take over.
    [ "$round" -lt "$ROUNDS" ] && { kill -KILL "$SURVIVOR"; wait "$SURVIVOR" 2> /dev/null; }
  done
  FIRST=$SURVIVOR
}

# Starts the game as user in a fresh working directory, with no runtime or cache directory but
# the assignments given; sets GAME_PID, WORK and LOG.
start_as() { # user [VAR=value...]
  local user=$1
  shift
  WORK="$(new_dir work)"
  [ "$user" = nobody ] && chown nobody:nogroup "$WORK"
  LOG="$(mktemp "$SCRATCH/log.XXXXXX")"
  as_user "$user"
  "${AS_USER[@]}" env -C "$WORK" -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME "$@" \
    QT_QPA_PLATFORM=offscreen "$GAME" > "$LOG" 2>&1 &
  GAME_PID=$!
}

# The game came up: its first game wrote the best list, and it still runs.
came_up() {
  list_or_gone() {
    [ "$(stat -c %s "$WORK/HISCORE.DAT" 2> /dev/null)" = 280 ] || ! kill -0 "$GAME_PID" 2> /dev/null
  }
  wait_for 60 list_or_gone
  [ "$(stat -c %s "$WORK/HISCORE.DAT" 2> /dev/null)" = 280 ] && kill -0 "$GAME_PID" 2> /dev/null
}

# Starts the game as user with the assignments given and checks that it comes up and either
# keeps to one copy (a second copy ends with 0) or says on standard error why it cannot.
# expect: "one" or a pattern of the reason it gives for running alone.
check_start() { # case user expect [VAR=value...]
  local name=$1 user=$2 expect=$3 first status
  shift 3
  start_as "$user" "$@"
  first=$GAME_PID
  if ! came_up; then
    fail "$name: the game did not come up: $(tr '\n' ' ' < "$LOG")"
  elif [ "$expect" = one ]; then
    start_as "$user" "$@"
    wait_for 30 ended "$GAME_PID"
    if kill -0 "$GAME_PID" 2> /dev/null; then
      fail "$name: a second copy runs beside the first"
      kill -KILL "$GAME_PID"
    fi
    wait "$GAME_PID"; status=$?
    [ "$status" -eq 0 ] || fail "$name: the second copy ended with status $status"
  else
    grep -q "^kerbona: starting without the one-copy check: .*$expect" "$LOG" ||
      fail "$name: no word of why it runs alone (expected \"$expect\"): $(tr '\n' ' ' < "$LOG")"
  fi
  kill -KILL "$first" 2> /dev/null
  wait "$first" 2> /dev/null
}

# Owner and mode of a path, to show that the game left another's folder as it found it.
owner_mode() { stat -c '%U %a' "$1"; }
expect_owner_mode() { # case path "owner mode"
  [ "$(owner_mode "$2")" = "$3" ] || fail "$1: $2 is now $(owner_mode "$2"), was $3"
}

# A HOME and a TMPDIR that every user may write to, as on a machine whose accounts share them.
shared_dirs() {
  SHARED_HOME="$(new_dir home)"; chmod 1777 "$SHARED_HOME"
  SHARED_TMP="$(new_dir tmp)"; chmod 1777 "$SHARED_TMP"
}

users_part() {
  [ "$(id -u)" -eq 0 ] ||
    skip_test "the cases with another user need root to switch users (running as $(id -un))"
  command -v setpriv > /dev/null || skip_test "setpriv (util-linux) is not installed"
  # The probe is run by nobody: a copy where nobody can reach it.
  local probe="$SCRATCH/fault_connect" said status
  cp "$CONNECT" "$probe" && chmod 755 "$probe"
  as_user nobody
  "${AS_USER[@]}" test -x "$GAME" || { fail "user nobody cannot run the game at $GAME"; finish; }

  # A first copy of root's, and another user's copies beside it.
  local first_runtime first other_work other_runtime
  first_runtime="$(new_runtime root)"
  start_as root XDG_RUNTIME_DIR="$first_runtime"
  first=$GAME_PID
  FIRST_SOCKET="$first_runtime/kerbona/kerbona.socket"
  came_up || fail "root's first copy did not come up: $(tr '\n' ' ' < "$LOG")"
  other_work="$(new_dir other)"; chown nobody:nogroup "$other_work"
  other_runtime="$(new_runtime nobody)"
  STARTED=0
  start_at_once nobody "$other_work" "$other_runtime"
  kill -0 "$first" 2> /dev/null || fail "the first user's copy went when another user started"
  as_user nobody
  said="$("${AS_USER[@]}" "$probe" "$FIRST_SOCKET")"; status=$?
  echo "another user's connection to the first user's copy: status $status, \"$said\""
  # Only the probe's own word that the system refused it counts; a probe that did not run
  # proves nothing.
  if [ "$status" -eq 0 ]; then
    fail "another user reached the first user's copy"
  elif [ "$status" -ne 1 ] || { [ "$said" != "Permission denied" ] && [ "$said" != "Connection refused" ]; }; then
    fail "the probe as another user did not run as it should: status $status, \"$said\""
  fi
  "$CONNECT" "$FIRST_SOCKET" > /dev/null || fail "the first user's copy stopped answering"
  kill -KILL "$first" "$SURVIVOR" 2> /dev/null
  wait 2> /dev/null

  # With no runtime directory, another user has made the places the lock falls back to first.
  local run cache
  shared_dirs
  install -d -o root -m 700 "$SHARED_TMP/runtime-nobody"
  install -d -o root -m 755 "$SHARED_HOME/.cache"
  install -d -o root -m 700 "$SHARED_HOME/.cache/kerbona"
  check_start "nobody, root has both fallbacks" nobody "belongs to another user" \
    HOME="$SHARED_HOME" TMPDIR="$SHARED_TMP"
  expect_owner_mode "nobody, root has both fallbacks" "$SHARED_HOME/.cache/kerbona" "root 700"

  shared_dirs
  install -d -o root -m 700 "$SHARED_TMP/runtime-nobody"
  check_start "nobody, root has the runtime fallback" nobody one \
    HOME="$SHARED_HOME" TMPDIR="$SHARED_TMP"
  [ -S "$SHARED_HOME/.cache/kerbona/kerbona.socket" ] ||
    fail "nobody, root has the runtime fallback: the lock is not in nobody's cache folder"

  # root as the one kept out: nobody's folder open to all, with a folder in the lock's place.
  shared_dirs
  install -d -o nobody -m 700 "$SHARED_TMP/runtime-root"
  install -d -o nobody -m 777 "$SHARED_HOME/.cache" "$SHARED_HOME/.cache/kerbona"
  install -d -o nobody -m 700 "$SHARED_HOME/.cache/kerbona/kerbona.lock" \
    "$SHARED_HOME/.cache/kerbona/kerbona.lock/x"
  check_start "root, nobody has both fallbacks" root "belongs to another user" \
    HOME="$SHARED_HOME" TMPDIR="$SHARED_TMP"
  expect_owner_mode "root, nobody has both fallbacks" "$SHARED_HOME/.cache/kerbona" "nobody 777"
  [ -d "$SHARED_HOME/.cache/kerbona/kerbona.lock/x" ] ||
    fail "root, nobody has both fallbacks: nobody's folder was emptied"

  # An ordinary user's own lock folder that it cannot write: the lock goes to the cache folder.
  run="$(new_runtime nobody)"
  install -d -o nobody -m 500 "$run/kerbona"
  cache="$(new_dir cache)"; chown nobody:nogroup "$cache"; chmod 700 "$cache"
  check_start "nobody, its lock folder unwritable" nobody one \
    XDG_RUNTIME_DIR="$run" XDG_CACHE_HOME="$cache"
  expect_owner_mode "nobody, its lock folder unwritable" "$run/kerbona" "nobody 500"
  [ -S "$cache/kerbona/kerbona.socket" ] ||
    fail "nobody, its lock folder unwritable: the lock is not in the cache folder"

  # What looks like Qt's socket folder but is another user's stays.
  run="$(new_runtime root)"
  install -d -o root -m 700 "$run/kerbona"
  install -d -o nobody -m 700 "$run/kerbona/.AbCdEf"
  install -d -o root -m 700 "$run/kerbona/.GhIjKl"
  check_start "root, another user's look-alike socket folder" root one XDG_RUNTIME_DIR="$run"
  [ -d "$run/kerbona/.AbCdEf" ] || fail "another user's folder .AbCdEf was removed"
  [ -d "$run/kerbona/.GhIjKl" ] && fail "root's own socket folder left by a killed copy stays"
}

# Whether process pid holds a flock on the file, as the kernel lists it.
holds_lock() { # file pid
  local inode
  inode="$(stat -c %i "$1" 2> /dev/null)" || return 1
  grep -qE "^[0-9]+: FLOCK +ADVISORY +WRITE +$2 [0-9a-f]+:[0-9a-f]+:$inode " /proc/locks
}

# Waits up to a minute for a main window of process pid.
main_window_of() { # pid
  up_or_ended() { ended "$1" || window_kinds "$1" | grep -q '^main'; }
  wait_for 60 up_or_ended "$1" && ! ended "$1"
}

start_x() { # dir runtime log: the game on the X server; sets GAME_PID
  env -C "$1" XDG_RUNTIME_DIR="$2" QT_QPA_PLATFORM=xcb "$GAME" > "$3" 2>&1 &
  GAME_PID=$!
}

# Starts a second copy beside a first that does not answer: it shows a message box and never a
# main window, ends with a non-zero status within 10 s beyond the time a copy takes to come up here
# (the box answered at once) and leaves both files as they were.
second_kept_out() { # name work runtime
  local name=$1 work=$2 runtime=$3 second hi set t0 t_box kind id status elapsed main=""
  hi="$(hexof "$work/HISCORE.DAT")"; set="$(hexof "$work/KERBONA.SET")"
  t0=$(now_ms)
  start_x "$work" "$runtime" "$SCRATCH/second.log"
  second=$GAME_PID
  t_box=""
  box_or_ended() {
    ended "$second" && return 0
    window_kinds "$second" | grep -q '^main' && main=yes
    read -r kind id < <(window_kinds "$second" | grep '^box' | head -1)
    [ "${kind:-}" = box ]
  }
  wait_for 60 box_or_ended
  if [ "${kind:-}" = box ]; then
    t_box=$(($(now_ms) - t0))
    xdotool windowfocus --sync "$id" key Return 2> /dev/null
  fi
  wait_for 30 ended "$second"
  kill -0 "$second" 2> /dev/null && { fail "$name: the second copy still runs"; kill -KILL "$second"; }
  wait "$second"; status=$?
  elapsed=$(($(now_ms) - t0))
  echo "$name: the second copy's box after ${t_box:-no box} ms, its end after $elapsed ms, status $status"
  [ -n "$t_box" ] || fail "$name: the second copy showed no message box: $(tr '\n' ' ' < "$SCRATCH/second.log")"
  [ -z "$main" ] || fail "$name: the second copy opened a main window"
  [ "$status" -ne 0 ] || fail "$name: the second copy ended with status 0"
  [ "$((elapsed - STARTUP_MS))" -lt 10000 ] ||
    fail "$name: the second copy ended only after $elapsed ms, where a copy comes up in $STARTUP_MS ms"
  grep -q '^kerbona: the running copy (lock .*) does not answer$' "$SCRATCH/second.log" ||
    fail "$name: the second copy said: $(tr '\n' ' ' < "$SCRATCH/second.log")"
  [ "$(hexof "$work/HISCORE.DAT")" = "$hi" ] || fail "$name: HISCORE.DAT changed"
  [ "$(hexof "$work/KERBONA.SET")" = "$set" ] || fail "$name: KERBONA.SET changed"
}

stopped_case() { # up|starting
  local name="first copy stopped $1" work runtime first third lock status
  work="$(new_dir work)"; runtime="$(new_runtime "$(id -un)")"
  lock="$runtime/kerbona/kerbona.lock"
  unhex "$CUSTOM_LIST" "$work/HISCORE.DAT"; unhex "$CUSTOM_SET" "$work/KERBONA.SET"
  start_x "$work" "$runtime" "$SCRATCH/first.log"
  first=$GAME_PID
  if [ "$1" = up ]; then
    local t0
    t0=$(now_ms)
    main_window_of "$first" || { fail "$name: the first copy did not come up"; kill -KILL "$first"; return; }
    # What this machine takes to start a copy, which the limits of the later starts add to theirs.
    STARTUP_MS=$(($(now_ms) - t0))
    echo "a copy comes up in $STARTUP_MS ms"
  else
    # As soon as the kernel lists its lock: before it listens, or just after.
    lock_or_ended() { holds_lock "$lock" "$first" || ended "$first"; }
    POLL=0.002 wait_for 60 lock_or_ended
    holds_lock "$lock" "$first" || { fail "$name: the first copy took no lock"; kill -KILL "$first"; return; }
  fi
  kill -STOP "$first"

  second_kept_out "$name" "$work" "$runtime"

  # Let go, the first copy plays on: it comes up and raises itself for a third start, which ends.
  kill -CONT "$first"
  main_window_of "$first" || fail "$name: the first copy did not come up after SIGCONT"
  start_x "$work" "$runtime" "$SCRATCH/third.log"
  third=$GAME_PID
  wait_for 30 ended "$third"
  kill -0 "$third" 2> /dev/null && { fail "$name: a third copy runs beside the first"; kill -KILL "$third"; }
  wait "$third"; status=$?
  [ "$status" -eq 0 ] || fail "$name: the third copy ended with status $status, not raising the first"
  kill -0 "$first" 2> /dev/null || fail "$name: the first copy went"
  kill -KILL "$first" 2> /dev/null; wait "$first" 2> /dev/null
}

# A holder of the lock that runs but never answers, as a hung copy: here a process that only
# holds the flock.
hung_case() {
  local work runtime holder
  work="$(new_dir work)"; runtime="$(new_runtime "$(id -un)")"
  unhex "$CUSTOM_LIST" "$work/HISCORE.DAT"; unhex "$CUSTOM_SET" "$work/KERBONA.SET"
  install -d -m 700 "$runtime/kerbona"
  # One process that holds the flock and then only sleeps. The kernel lists the flock under the
  # pid of the flock command that took it, gone at once, so the lock is seen taken by trying it;
  # the holder waits for the lock, which that probe holds for a moment each time.
  (exec 9> "$runtime/kerbona/kerbona.lock" && flock 9 && exec sleep infinity) &
  holder=$!
  taken() { ! flock -n "$runtime/kerbona/kerbona.lock" true; }
  wait_for 30 taken || { fail "the holder took no lock"; kill "$holder"; return; }
  second_kept_out "a hung first copy" "$work" "$runtime"
  # flock runs its command as a child: both go, or the sleep would hold the test's output open.
  kill $(pgrep -P "$holder") "$holder" 2> /dev/null; wait "$holder" 2> /dev/null
}

stopped_part() {
  command -v xdotool > /dev/null || skip_test "xdotool is not installed: the boxes are found and answered with it"
  command -v flock > /dev/null || skip_test "flock (util-linux) is not installed"
  start_xvfb
  STARTUP_MS=0
  stopped_case up
  stopped_case starting
  hung_case
}

# What a game's arrival must not change of a file: its bytes, its inode, its time.
file_state() { echo "$(hexof "$1") $(stat -c '%i %.9Y' "$1")"; }

# A list a played result enters in second place: the custom list's first record over nine empty
# places (score 0), each of 28 bytes.
RANKING_LIST="${CUSTOM_LIST:0:56}"
for ((i = 1; i < 10; i++)); do RANKING_LIST+="052d202d202d$(zeros 15)010a000000""0000"; done
# The record of a place (1-10) in a list file, as hex.
record_hex() { local hex; hex="$(hexof "$1")"; echo "${hex:$((($2 - 1) * 56)):56}"; }
# The name and score of a place in a list file, decoded: a length byte and up to 20 bytes of
# name, five bytes, and the score low byte first.
record_of() { # file place
  local rec len name
  rec="$(record_hex "$1" "$2")"
  [ "${#rec}" -eq 56 ] || { echo "(no record)"; return; }
  len=$((16#${rec:0:2}))
  [ "$len" -le 20 ] || { echo "(bad name length $len)"; return; }
  name="$(printf '%b' "$(echo "${rec:2:$((len * 2))}" | sed 's/../\\x&/g')")"
  echo "$name $((16#${rec:54:2}${rec:52:2}))"
}
# The list in the file is the ranking list with the result of RESULT_NAME in second place: the
# first record as it was, the empty places moved down one, and the new one with a score.
holds_result() { # file
  local hex name score
  hex="$(hexof "$1")"
  [ "${#hex}" -eq 560 ] && [ "${hex:0:56}" = "${RANKING_LIST:0:56}" ] &&
    [ "${hex:112}" = "${RANKING_LIST:56:448}" ] || return 1
  read -r name score <<< "$(record_of "$1" 2)"
  [ "$name" = "$RESULT_NAME" ] && [ "$score" -gt 0 ]
}
RESULT_NAME=RESULTA

# Plays a real game in the first copy's main window to a result that enters the list, and enters
# a name for it: the player opens (the custom settings), so the first move may go anywhere, and
# the next ones are knight's moves down the board from the top left corner; each scores more
# than the clock takes away in seconds. Fails unless the list on disk then holds the result.
play_to_result() { # name pid list-file
  local name=$1 pid=$2 kind id box="" i
  read -r kind id < <(window_kinds "$pid" | grep '^main' | head -1)
  [ "${kind:-}" = main ] || { fail "$name: the first copy has no main window to play in"; return 1; }
  xdotool windowfocus --sync "$id" 2> /dev/null
  # To the top left corner, whichever square the focus starts on; then a move, and three more.
  for ((i = 0; i < 10; i++)); do xdotool key Up Left; done
  xdotool key space
  for ((i = 0; i < 3; i++)); do xdotool key Down Down Right space; done
  xdotool key F10
  name_box() {
    ended "$pid" && return 0
    box="$(xdotool search --onlyvisible --name '^Gratula!$' 2> /dev/null | while read -r w; do
      xprop -id "$w" _NET_WM_PID 2> /dev/null | grep -q "= $pid$" && echo "$w"; done | head -1)"
    [ -n "$box" ]
  }
  wait_for 60 name_box
  [ -n "$box" ] ||
    { fail "$name: the game ended with no name box (no result that enters the list): $(window_kinds "$pid" | tr '\n' ' ')"; return 1; }
  xdotool windowfocus --sync "$box" 2> /dev/null
  # The box's field holds the last name, selected: typing replaces it.
  xdotool type --delay 20 "$RESULT_NAME"
  xdotool key Return
  on_disk() { holds_result "$WORK_LIST" || ended "$pid"; }
  WORK_LIST="$3" wait_for 60 on_disk
  if ! holds_result "$3"; then
    fail "$name: the result is not in the list on disk: place 2 is \"$(record_of "$3" 2)\""
    return 1
  fi
  echo "$name: the first copy's result on disk: place 2 is \"$(record_of "$3" 2)\""
}

# A second copy, of another environment or user, tries the folder where the first plays: it
# shows a box and no main window, ends with a non-zero status once the box is answered, and
# changes nothing, while the first plays on with its result in the list.
second_tries() { # name work first-pid first-user second-user second env...
  local name=$1 work=$2 first=$3 user1=$4 user2=$5 second kind id status main="" t_box="" before
  shift 5
  before="$(file_state "$work/HISCORE.DAT")"
  as_user "$user2"
  "${AS_USER[@]}" env -C "$work" -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME "$@" \
    QT_QPA_PLATFORM=xcb "$GAME" > "$SCRATCH/second.log" 2>&1 &
  second=$!
  local end=$(($(now_ms) + 60000))
  while [ "$(now_ms)" -lt "$end" ]; do
    kill -0 "$second" 2> /dev/null || break
    # A main window is the failure itself: no box will come.
    window_kinds "$second" | grep -q '^main' && { main=yes; break; }
    read -r kind id < <(window_kinds "$second" | grep '^box' | head -1)
    if [ "${kind:-}" = box ]; then
      t_box=yes
      xdotool windowfocus --sync "$id" key Return 2> /dev/null
      break
    fi
    sleep 0.05
  done
  second_gone() { ! kill -0 "$second" 2> /dev/null; }
  [ -z "$main" ] && wait_for 30 second_gone
  kill -0 "$second" 2> /dev/null && { fail "$name: the second copy still runs"; kill -KILL "$second"; }
  wait "$second"; status=$?
  echo "$name: the second copy's box: ${t_box:-none}, status $status"
  [ -n "$t_box" ] || fail "$name: the second copy showed no message box: $(tr '\n' ' ' < "$SCRATCH/second.log")"
  [ -z "$main" ] || fail "$name: the second copy opened a main window"
  [ "$status" -ne 0 ] || fail "$name: the second copy ended with status 0"
  grep -q "^kerbona: process $first of user $(id -u "$user1") plays in $work\$" "$SCRATCH/second.log" ||
    fail "$name: the second copy said: $(tr '\n' ' ' < "$SCRATCH/second.log")"
  [ "$(file_state "$work/HISCORE.DAT")" = "$before" ] || fail "$name: HISCORE.DAT changed"
  holds_result "$work/HISCORE.DAT" ||
    fail "$name: the first copy's result is gone: place 2 is \"$(record_of "$work/HISCORE.DAT" 2)\""
  [ "$(hexof "$work/KERBONA.SET")" = "$CUSTOM_SET" ] || fail "$name: KERBONA.SET changed"
  window_kinds "$first" | grep -q '^main' || fail "$name: the first copy's main window went"
}

# Starts the first copy in work as user with the custom settings and the ranking list, in the
# mode given, and plays a game to a result in it; sets FIRST_PID, or fails.
first_plays() { # name work user mode env...
  local name=$1 work=$2 user=$3 mode=$4
  shift 4
  FIRST_PID=""
  unhex "$RANKING_LIST" "$work/HISCORE.DAT"; unhex "$CUSTOM_SET" "$work/KERBONA.SET"
  chmod "$mode" "$work/HISCORE.DAT" "$work/KERBONA.SET"
  [ "$user" = nobody ] && chown nobody:nogroup "$work/HISCORE.DAT" "$work/KERBONA.SET"
  as_user "$user"
  "${AS_USER[@]}" env -C "$work" -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME "$@" \
    QT_QPA_PLATFORM=xcb "$GAME" > "$SCRATCH/first.log" 2>&1 &
  local first=$!
  main_window_of "$first" ||
    { fail "$name: the first copy did not come up: $(tr '\n' ' ' < "$SCRATCH/first.log")"; kill -KILL "$first"; return 1; }
  play_to_result "$name" "$first" "$work/HISCORE.DAT" || { kill -KILL "$first"; wait "$first" 2> /dev/null; return 1; }
  FIRST_PID=$first
}

# A first copy plays in work to a result in the list; a second copy, of another environment or
# user, tries the same folder and is kept out, writing nothing.
same_folder_case() { # name work first-user second-user -- first env... -- second env...
  local name=$1 work=$2 user1=$3 user2=$4
  shift 4
  local env1=() env2=()
  shift  # --
  while [ "$1" != -- ]; do env1+=("$1"); shift; done
  shift
  env2=("$@")
  first_plays "$name" "$work" "$user1" 666 "${env1[@]}" || return
  second_tries "$name" "$work" "$FIRST_PID" "$user1" "$user2" "${env2[@]}"
  kill -KILL "$FIRST_PID" 2> /dev/null; wait "$FIRST_PID" 2> /dev/null
}

folder_part() {
  command -v xdotool > /dev/null || skip_test "xdotool is not installed: the boxes are found and answered with it"
  start_xvfb
  local me work
  me="$(id -un)"
  work="$(new_dir work)"
  same_folder_case "another runtime folder" "$work" "$me" "$me" \
    -- XDG_RUNTIME_DIR="$(new_runtime "$me")" -- XDG_RUNTIME_DIR="$(new_runtime "$me")"
  work="$(new_dir work)"
  same_folder_case "no runtime folder" "$work" "$me" "$me" \
    -- XDG_RUNTIME_DIR="$(new_runtime "$me")" -- HOME="$(new_dir home)"
}

folder_users_part() {
  [ "$(id -u)" -eq 0 ] ||
    skip_test "the cases with another user need root to switch users (running as $(id -un))"
  command -v setpriv > /dev/null || skip_test "setpriv (util-linux) is not installed"
  command -v xdotool > /dev/null || skip_test "xdotool is not installed: the boxes are found and answered with it"
  command -v flock > /dev/null || skip_test "flock (util-linux) is not installed"
  as_user nobody
  "${AS_USER[@]}" test -x "$GAME" || { fail "user nobody cannot run the game at $GAME"; finish; }
  start_xvfb
  local work home holder
  # A folder every user may write, with a list they all may write.
  work="$(new_dir shared)"; chmod 1777 "$work"
  home="$(new_dir home)"; chown nobody:nogroup "$home"
  same_folder_case "root plays, nobody tries the shared folder" "$work" root nobody \
    -- XDG_RUNTIME_DIR="$(new_runtime root)" -- XDG_RUNTIME_DIR="$(new_runtime nobody)" HOME="$home"
  work="$(new_dir shared)"; chmod 777 "$work"
  same_folder_case "nobody plays, root tries the shared folder" "$work" nobody root \
    -- XDG_RUNTIME_DIR="$(new_runtime nobody)" HOME="$home" -- XDG_RUNTIME_DIR="$(new_runtime root)"

  # Another user who may read the player's folder but not write the list locks it: root's, with
  # nobody as the other user, and nobody's, with daemon.
  stranger_case root nobody
  if id -u daemon > /dev/null 2>&1; then
    stranger_case nobody daemon
    planted_case
  else
    echo "no user daemon on this machine to lock nobody's folder: those cases are left out"
  fi
}

# In a sticky folder open to all, another user has put a file of his in the place of the player's
# own lock file, and locks the folder: the player plays, and says that his own copies are not kept
# apart there; the other user's file stays as it was.
planted_case() {
  local name="daemon's lock file in nobody's place" work lock holder
  work="$(new_dir sticky)"; chmod 1777 "$work"
  lock="$work/.kerbona-$(id -u nobody).lock"
  setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups --inh-caps=-all -- \
    install -m 644 /dev/null "$lock"
  setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups --inh-caps=-all -- \
    flock -n "$work" sleep infinity &
  holder=$!
  wait_for 30 holds_lock "$work" "$holder"
  if first_plays "$name" "$work" nobody 644 XDG_RUNTIME_DIR="$(new_runtime nobody)"; then
    grep -q "^kerbona: process [0-9]* of user $(id -u daemon) holds a lock on $work but may not write the list there; it is not counted; this user's own copies are not kept apart there: $lock is not this user's alone, and cannot be replaced: Operation not permitted\$" "$SCRATCH/first.log" ||
      fail "$name: the game said: $(tr '\n' ' ' < "$SCRATCH/first.log")"
    kill -KILL "$FIRST_PID" 2> /dev/null; wait "$FIRST_PID" 2> /dev/null
  fi
  expect_owner_mode "$name" "$lock" "daemon 644"
  kill $(pgrep -P "$holder") "$holder" 2> /dev/null; wait "$holder" 2> /dev/null
}

# Another user who may read the player's folder but not write the list locks it: the player
# plays all the same, and says so; a second copy of the player's, of another environment, is
# still kept out, and so is one after the other user lets go.
stranger_case() { # player stranger
  local player=$1 stranger=$2 name="$2's lock on a folder of $1's" work holder first home
  work="$(new_dir work)"; chmod 755 "$work"
  home="$(new_dir home)"
  [ "$player" = nobody ] && chown nobody:nogroup "$work" "$home"
  setpriv --reuid="$stranger" --regid="$(id -g "$stranger")" --clear-groups --inh-caps=-all -- \
    flock -n "$work" sleep infinity &
  holder=$!
  wait_for 30 holds_lock "$work" "$holder"
  holds_lock "$work" "$holder" || fail "$name: $stranger's flock on the folder was never listed"
  if first_plays "$name" "$work" "$player" 644 XDG_RUNTIME_DIR="$(new_runtime "$player")" HOME="$home"; then
    first=$FIRST_PID
    grep -q "^kerbona: process [0-9]* of user $(id -u "$stranger") holds a lock on $work but may not write the list there; it is not counted\$" "$SCRATCH/first.log" ||
      fail "$name: the game said: $(tr '\n' ' ' < "$SCRATCH/first.log")"
    second_tries "$name, another runtime folder" "$work" "$first" "$player" "$player" \
      XDG_RUNTIME_DIR="$(new_runtime "$player")" HOME="$home"
    second_tries "$name, no runtime folder" "$work" "$first" "$player" "$player" HOME="$home"
    # What the copies meet at: a file no other user may open, so none can take its lock.
    expect_owner_mode "$name" "$work/.kerbona-$(id -u "$player").lock" "$player 600"
    # flock runs its command as a child: both go, or the sleep would hold the test's output open.
    kill $(pgrep -P "$holder") "$holder" 2> /dev/null; wait "$holder" 2> /dev/null
    second_tries "$name, once it let go" "$work" "$first" "$player" "$player" \
      XDG_RUNTIME_DIR="$(new_runtime "$player")" HOME="$home"
    kill -KILL "$first" 2> /dev/null; wait "$first" 2> /dev/null
  fi
  kill $(pgrep -P "$holder") "$holder" 2> /dev/null; wait "$holder" 2> /dev/null
}

case "$PART" in
  load)
    STARTED=0
    load_rounds
    kill -KILL "$FIRST" 2> /dev/null
    wait 2> /dev/null
    echo "copies started: $STARTED in $ROUNDS rounds of $COPIES"
    ;;
  users) users_part ;;
  stopped) stopped_part ;;
  folder) folder_part ;;
  folder_users) folder_users_part ;;
  *) echo "usage: single_instance.sh [load|users|stopped|folder|folder_users]"; exit 2 ;;
esac
finish
