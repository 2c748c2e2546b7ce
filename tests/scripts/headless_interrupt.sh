#!/usr/bin/env bash
# Ctrl+C on the game run headless, as scripts/run.sh --headless runs it: SIGINT to the whole
# process group, as a terminal sends it, at moments of the start (right after it, once the X
# server is there, once the game's process is) and once the game is playing. The
# game must go before its X server (no broken connection), the command ends with status 130, and
# nothing is left: no process, no temporary folder, no X lock or socket.
# Usage: headless_interrupt.sh kerbona rounds. Exits 77 (skipped) where Xvfb or xauth is missing.
set -euo pipefail
exe="$(realpath "$1")"
rounds="${2:-5}"
repo="$(realpath "$(dirname "$0")/../..")"
for tool in Xvfb xauth mcookie setsid; do
  command -v "$tool" > /dev/null || {
    echo "SKIPPED: $tool is not installed"
    exit 77
  }
done

# A home and XDG folders of the test's own, removed with what it started also when it is killed.
source "$repo/tests/scratch.sh"
kt_scratch
work="$KT_SCRATCH"
# Whatever a failing round left running goes too.
trap 'for p in $(started); do kill -KILL "$p"; done 2> /dev/null; kt_cleanup' EXIT
mkdir "$work/play-tmp" "$work/play"
# What run.sh does once the game is built, with its temporary files in a folder of this test.
cat > "$work/play.sh" << PLAY
source "$repo/scripts/lib.sh"
kb_scratch
cd "$work/play"
kb_run_headless "$exe"
PLAY

# The processes the command started, known by a variable they all inherit.
started() {
  local p
  for p in /proc/[0-9]*; do
    grep -sqzxF "KB_HEADLESS_TEST=$work" "$p/environ" && echo "${p#/proc/}"
  done
  return 0
}
# The value of variable $2 in the environment of process $1.
env_of() { tr '\0' '\n' 2> /dev/null < "/proc/$1/environ" | sed -n "s/^$2=//p"; }
deadline() { [ $((SECONDS - $1)) -lt 60 ]; }

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Whether one of the started processes runs the program named $1 (a path, or a file name).
running() {
  local p
  for p in $(started); do
    case "$1" in
    */*) [ "$(readlink "/proc/$p/exe")" = "$1" ] && return 0 ;;
    *) [ "$(basename "$(readlink "/proc/$p/exe")")" = "$1" ] && return 0 ;;
    esac
  done
  return 1
}

# One round: start, wait for what $1 says, press Ctrl+C, check.
round() { # when: start (right after it), server (once Xvfb runs), game (once the game's process
  # runs) or playing (once the game has written its list)
  local start=$SECONDS pid status=0 game="" display="" x_server="" socket_id="" p lock
  rm -f "$work/play/HISCORE.DAT"
  find "$work/play-tmp" -mindepth 1 -delete # one round's leftovers count once
  # set -m: a process group of its own, with Ctrl+C not ignored, as a terminal's foreground job.
  set -m
  env KB_HEADLESS_TEST="$work" TMPDIR="$work/play-tmp" XDG_RUNTIME_DIR="$work/runtime" \
    bash "$work/play.sh" > "$work/out" 2>&1 &
  pid=$!
  set +m
  if [ "$1" = start ]; then
    while [ "$(started | wc -l)" -lt 2 ] && kill -0 "$pid" 2> /dev/null && deadline "$start"; do
      sleep 0.01
    done
  elif [ "$1" = server ] || [ "$1" = game ]; then
    local program=Xvfb
    [ "$1" = server ] || program="$exe"
    while ! running "$program" && kill -0 "$pid" 2> /dev/null && deadline "$start"; do
      sleep 0.01
    done
    running "$program" || fail "$1: $program did not start: $(cat "$work/out")"
  else
    while [ "$(stat -c %s "$work/play/HISCORE.DAT" 2> /dev/null)" != 280 ] && kill -0 "$pid" 2> /dev/null &&
      deadline "$start"; do
      sleep 0.05
    done
    for p in $(started); do
      [ "$(readlink "/proc/$p/exe")" = "$exe" ] && game=$p
      [ "$(basename "$(readlink "/proc/$p/exe")")" = Xvfb ] && x_server=$p
    done
    [ -n "$game" ] || fail "$1: the game did not start: $(cat "$work/out")"
    [ -n "$x_server" ] || fail "$1: no X server"
    display="$(env_of "$game" DISPLAY)"
    # Its lock file goes with the test, should the test be killed before the server ends.
    [ -z "$x_server" ] || echo "$x_server ${display#:}" >> "$work/.x-servers"
    # Known by its inode and change time: another server may take the same display, and the same
    # inode number with it, the moment this one has gone.
    socket_id="$(stat -c '%i %.9Z' "/tmp/.X11-unix/X${display#:}" 2> /dev/null)"
  fi
  kill -INT -- "-$pid"
  start=$SECONDS
  while kill -0 "$pid" 2> /dev/null && deadline "$start"; do sleep 0.05; done
  if kill -0 "$pid" 2> /dev/null; then
    fail "$1: still running a minute after Ctrl+C"
    kill -KILL -- "-$pid"
  fi
  wait "$pid" || status=$?

  [ "$status" = 130 ] || fail "$1: status $status, not 130"
  # Anything said is a fault: a broken connection, xvfb-run's errors, a shell's "Terminated".
  if [ -s "$work/out" ]; then
    fail "$1: it said:"
    sed 's/^/    /' "$work/out"
  fi
  [ -z "$(started)" ] || fail "$1: still running: $(started | tr '\n' ' ')"
  [ -z "$(ls -A "$work/play-tmp")" ] || fail "$1: left in the temporary folder: $(ls -A "$work/play-tmp")"
  if [ -n "$display" ]; then
    lock="/tmp/.X${display#:}-lock"
    [ "$(tr -d ' ' 2> /dev/null < "$lock")" != "$x_server" ] || fail "$1: $lock is left"
    [ -z "$socket_id" ] || [ "$(stat -c '%i %.9Z' "/tmp/.X11-unix/X${display#:}" 2> /dev/null)" != "$socket_id" ] ||
      fail "$1: the server's socket /tmp/.X11-unix/X${display#:} is left"
  fi
  echo "$1: status $status${display:+, display $display}"
}

moments=(start server game)
for ((i = 0; i < rounds; i++)); do
  round "${moments[i % 3]}"
  round playing
done
[ $failures -eq 0 ] || exit 1
echo "Ctrl+C ended the game and its X server cleanly in $((2 * rounds)) rounds"
