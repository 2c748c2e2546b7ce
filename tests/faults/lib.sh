# Shared helpers of the fault tests: fixtures in temporary directories, a private X server, the
# game started as the user running the test or (by root) as nobody, and byte images of the two
# data files.
# shellcheck shell=bash
set -uo pipefail
# The dialogs' titles are Hungarian: xdotool matches them only in a UTF-8 locale, which a bare
# environment (a CI user's, say) does not set.
export LC_ALL=C.UTF-8

GAME="${KERBONA_EXE:?the path of the game}"
SETTINGS_IMAGE="${KERBONA_SETTINGS_IMAGE:?the path of the tool that prints settings files from the table}"
FAILURES=0
# The scratch area, with the home and XDG folders of everything the test starts; under /tmp,
# where nobody reaches it whatever the runner's TMPDIR.
source "$(dirname "${BASH_SOURCE[0]}")/../scratch.sh"
kt_scratch /tmp
SCRATCH="$KT_SCRATCH"
chmod 755 "$SCRATCH"  # nobody must reach the directories made under it
chmod 1777 "$TMPDIR"  # and write its temporary files, as in /tmp

now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

# Polls the command (every POLL seconds, 0.05 unless set) until it succeeds, for at most the
# seconds given; the limits are set for two busy cores under the sanitizers, where a start-up
# takes seconds.
wait_for() { # seconds command...
  local end=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep "${POLL:-0.05}"
  done
}

# The processes this script started, and theirs, but not zombies, nor the one asking (or the one
# given) and its own.
descendants() { # [pid]
  local self=${1:-$BASHPID}
  ps -e -o pid= -o ppid= -o stat= | awk -v root=$$ -v self="$self" '
    { parent[$1] = $2; state[$1] = $3 }
    END {
      n = 1; todo[1] = root
      while (n > 0) {
        p = todo[n--]
        for (c in parent)
          if (parent[c] == p && c != self) { todo[++n] = c; if (state[c] !~ /^Z/) print c }
      }
    }'
}
# Ends everything the test started: SIGTERM first, on which the X and sound servers remove their
# lock files and sockets, a stopped copy woken to take it; SIGKILL for what still runs.
end_descendants() {
  local pids
  pids="$(descendants)"
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086
  kill -TERM $pids 2> /dev/null
  # shellcheck disable=SC2086
  kill -CONT $pids 2> /dev/null
  gone() { [ -z "$(descendants)" ]; }
  wait_for 10 gone || { pids="$(descendants)"; [ -n "$pids" ] && kill -KILL $pids 2> /dev/null; }
}
# What the test started ends, its X server with its lock file, and the scratch area goes.
cleanup() {
  trap - EXIT TERM INT HUP
  end_descendants
  wait 2> /dev/null
  kt_cleanup
}
trap cleanup EXIT
trap 'echo "FAIL: stopped by a signal"; exit 143' TERM INT HUP
# CTest ends a test past its TIMEOUT with SIGKILL, which no trap sees, and the X server's lock
# file and the scratch area would stay: the test stops itself a little before that. A script run
# from another stops before it, so that the outer one is free to clean up in turn.
KERBONA_TEST_DEPTH=$((${KERBONA_TEST_DEPTH:--1} + 1))
export KERBONA_TEST_DEPTH
if [ -n "${KERBONA_TEST_TIMEOUT:-}" ]; then
  : "${KERBONA_TEST_DEADLINE_MS:=$(($(now_ms) + KERBONA_TEST_TIMEOUT * 1000))}"
  export KERBONA_TEST_DEADLINE_MS
  (
    trap - TERM INT HUP
    watchdog=$BASHPID
    margin=$((KERBONA_TEST_TIMEOUT / 4 < 15 ? KERBONA_TEST_TIMEOUT / 4 : 15))
    stop_at=$((KERBONA_TEST_DEADLINE_MS - (margin + 5 * KERBONA_TEST_DEPTH) * 1000))
    while [ "$(now_ms)" -lt "$stop_at" ]; do sleep 1; done
    echo "FAIL: not done $(((KERBONA_TEST_DEADLINE_MS - stop_at) / 1000)) s before the test's limit of ${KERBONA_TEST_TIMEOUT} s: stopped"
    # Everything the test started first, so that a command it waits on returns and its trap runs.
    pids="$(descendants "$watchdog")"
    # shellcheck disable=SC2086
    [ -n "$pids" ] && kill -TERM $pids 2> /dev/null
    kill -TERM $$
  ) &
  disown  # a bare wait of the test's own is not for this one
fi

# Copies the program $1, and the files given after it, into the scratch area, where another user
# can run them wherever the clone is (a home directory is usually closed to others); prints
# the copy's path.
reachable_copy() {
  local bin="$SCRATCH/bin" f
  mkdir -p "$bin" && chmod 755 "$bin" || exit 1
  for f in "$@"; do
    install -m 755 "$f" "$bin/" || exit 1
  done
  echo "$bin/$(basename "$1")"
}
# The game with its sound module, which it loads from beside itself.
GAME="$(reachable_copy "$GAME" "$(dirname "$GAME")"/kerbona_sound*.so)" || exit 1

fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}
# Ends the whole test as skipped (CTest's skip code 77), giving the real reason.
skip_test() {
  echo "SKIPPED: $*"
  exit 77
}
finish() {
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES failure(s)"
    exit 1
  fi
  echo "all passed"
  exit 0
}

# Bytes as a hex string, for comparing file images.
hexof() { od -An -v -tx1 "$1" | tr -d ' \n'; }
# Writes hex (spaces allowed) as bytes to a file.
unhex() { echo "$1" | tr -d ' \n' | sed 's/../\\x&/g' | xargs -0 printf '%b' > "$2"; }
zeros() { local n=$1 s=""; for ((i = 0; i < n; i++)); do s+="00"; done; echo "$s"; }

# The settings file the game writes from its built-in values, and the record's size.
DEFAULT_SET="$("$SETTINGS_IMAGE")" && [ -n "$DEFAULT_SET" ] || { echo "$SETTINGS_IMAGE failed"; exit 1; }
SET_SIZE=$((${#DEFAULT_SET} / 2))
# The best-results list the game creates when it has none.
default_list() {
  local out="" i score
  for i in 1 2 3 4 5 6 7 8 9 10; do
    score=$((1100 - 100 * i))
    out+="052d202d202d$(zeros 15)010a0000 00 $(printf '%02x%02x' $((score & 255)) $((score >> 8)))"
  done
  echo "$out" | tr -d ' '
}
DEFAULT_LIST="$(default_list)"
# A list of our own: ten players "A".."J" with falling scores and set non-significant bytes.
custom_list() {
  local out="" i
  for i in 0 1 2 3 4 5 6 7 8 9; do
    out+="01$(printf '%02x' $((65 + i)))$(printf 'ee%.0s' $(seq 19))0305$(printf '%02x' "$i")07 5a $(printf '%02x' $((200 - i)))07"
  done
  echo "$out" | tr -d ' '
}
CUSTOM_LIST="$(custom_list)"
# Settings of our own: M 7, N 3, the player opens, sound off, hints on, no picture, "Zoli", and
# 0xab in the rest of the name's field; a setting not named here has its built-in value.
CUSTOM_SET="$("$SETTINGS_IMAGE" --held ab RemoveInterval=7 RemoveCount=3 StartMode=0 Sound=0 \
  Hints=1 Background=0 DefaultName=Zoli)" && [ -n "$CUSTOM_SET" ] ||
  { echo "$SETTINGS_IMAGE failed"; exit 1; }

new_dir() { # a fresh directory under the scratch area
  mktemp -d "$SCRATCH/$1.XXXXXX"
}
new_runtime() { # a fresh runtime directory for the given user
  local d
  d="$(mktemp -d "$SCRATCH/run.XXXXXX")"
  chmod 700 "$d"
  [ "${1:-root}" = nobody ] && chown nobody:nogroup "$d"
  echo "$d"
}

# The command that runs what follows as nobody for "nobody" (which only root can switch to), and
# for any other word ("root", "self") as the user running the test; it execs, so a process
# started with it in the background has the pid that $! gives.
as_user() {
  # Run by nobody itself, "nobody" is the user running the test.
  if [ "$1" = nobody ] && [ "$(id -u)" -eq 0 ]; then
    AS_USER=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all --)
  else
    AS_USER=()
  fi
}

start_xvfb() { # a private X server without access control, so nobody can use it too
  # -noreset: the server would otherwise reset as each game leaves, refusing the next one meanwhile
  kt_start_xvfb -screen 0 1024x768x24 -noreset -ac
  XVFB_PID=$KT_X_PID
}

# The top-level windows titled "Kerbona" of process pid: "main" for the main window, "box" for
# a dialog. A window of a copy just ended can still be listed for a moment, hence the pid.
window_kinds() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Kerbona$' 2> /dev/null); do
    xprop -id "$id" _NET_WM_PID 2> /dev/null | grep -q "= $1$" || continue
    if xprop -id "$id" _NET_WM_WINDOW_TYPE 2> /dev/null | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG'; then
      echo "box $id"
    else
      echo "main $id"
    fi
  done
}

window_gone() { ! xdotool search --onlyvisible --name '^Kerbona$' 2> /dev/null | grep -qx "$1"; }

# Starts the game in dir as user under the X server (through the command in GAME_WRAP, when set,
# such as a tracer, and with the arguments in GAME_ARGS), answers every error box with Return until the main window is up. Sets
# GAME_PID (the game's own process), MAIN_ID, BOXES (boxes answered) and GAME_END ("up" when the
# main window came and the game was still running, else what went wrong).
start_game() {
  local user=$1 dir=$2 runtime kind id
  runtime="$(new_runtime "$user")"
  as_user "$user"
  "${AS_USER[@]}" env -C "$dir" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    ${GAME_WRAP[@]+"${GAME_WRAP[@]}"} "$GAME" ${GAME_ARGS[@]+"${GAME_ARGS[@]}"} > "$SCRATCH/game.log" 2>&1 &
  GAME_PID=$!
  LAUNCHED_PID=$GAME_PID
  BOXES=0
  GAME_END="no main window within a minute"
  MAIN_ID=""
  local end=$(($(now_ms) + 60000))
  while [ "$(now_ms)" -lt "$end" ]; do
    if ! kill -0 "$LAUNCHED_PID" 2> /dev/null; then
      wait "$LAUNCHED_PID"
      GAME_END="ended by itself with status $?: $(tail -c 400 "$SCRATCH/game.log" | tr '\n' ' ')"
      return
    fi
    # A wrapper runs the game as its child.
    [ -n "${GAME_WRAP[*]:-}" ] && GAME_PID="$(pgrep -n -P "$LAUNCHED_PID" || echo "$LAUNCHED_PID")"
    read -r kind id < <(window_kinds "$GAME_PID" | sort | head -1)
    if [ "${kind:-}" = box ]; then
      BOXES=$((BOXES + 1))
      xdotool windowfocus --sync "$id" key Return 2> /dev/null
      # Count each box once: wait until it is really gone, however loaded the machine is.
      wait_for 20 window_gone "$id"
    elif [ "${kind:-}" = main ]; then
      GAME_END=up
      MAIN_ID=$id
      return
    fi
    kind=""
    sleep 0.05
  done
}

# Ends the game started by start_game with SIGTERM (a tracer ends with the signal it passed on).
end_game() {
  kill -TERM "$GAME_PID" 2> /dev/null
  wait "$LAUNCHED_PID"
  local status=$?
  [ "$GAME_END" = up ] && [ "$status" -ne 143 ] && GAME_END="status $status at SIGTERM"
}

# Starts the game in dir as user and ends it once its main window is up.
run_game() { # user dir
  start_game "$@"
  case "$GAME_END" in "ended by itself"*) return ;; esac
  end_game
}

# Finds how this machine gives a private mount namespace in which a tmpfs can be mounted, and sets
# PRIVATE_MOUNTS to that command; on failure WHY_NO_MOUNTS holds each way's own error.
find_private_mounts() {
  local probe err
  probe="$(new_dir probe)"
  WHY_NO_MOUNTS=""
  # Where root may not make "/" private (a chroot: "/" is no mount point), the mount that holds
  # the scratch area can be made private instead.
  local ways=("unshare -m --propagation private" "unshare -U -r -m --propagation private"
    "unshare -m --propagation unchanged env KERBONA_PRIVATE_MOUNT=1")
  local way
  for way in "${ways[@]}"; do
    # shellcheck disable=SC2086
    if err="$($way bash -c '
        if [ -n "${KERBONA_PRIVATE_MOUNT:-}" ]; then
          point="$(findmnt -n -o TARGET -T "$1")" ||
            { echo "no mount point visible here holds $1 (in a chroot / is none)"; exit 1; }
          mount --make-rprivate "$point" || exit 1
        fi
        mount -t tmpfs -o size=16k kerbona-probe "$1" && umount "$1"' probe "$probe" 2>&1)"; then
      read -ra PRIVATE_MOUNTS <<< "$way"
      return 0
    fi
    WHY_NO_MOUNTS+="${WHY_NO_MOUNTS:+; }$way: $(echo "$err" | tr '\n' ' ' | sed 's/ *$//')"
  done
  return 1
}
