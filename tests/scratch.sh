# A test's own scratch area, and the end of all it started. The area holds a home, the XDG folders,
# a runtime directory and a TMPDIR, exported for everything the test starts, so that window
# managers, settings daemons and the game write there and never into the home of whoever runs the
# test; no one's session bus is reachable (a test that needs one starts its own). The process
# groups and X servers the test records are ended, the servers' lock files gone, and the area
# removed when the test exits, and also when it is killed outright: CTest ends a test past its
# time with SIGKILL to it and all its children, which runs no trap, so a guard outside the test's
# process tree does the same once the test is gone.
# shellcheck shell=bash

KT_LIB="$(realpath "${BASH_SOURCE[0]}")"

# Whether the process runs (a zombie does not).
kt_alive() {
  local state
  # The state follows the name in parentheses, which may hold spaces.
  state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# The running processes of process group $1.
kt_group_members() {
  ps -eo pid=,pgid=,stat= 2>/dev/null | awk -v g="$1" '$2 == g && $3 !~ /^[ZX]/ { print $1 }'
}

# Ends process group $1: TERM, then KILL to what is left after five seconds; returns once none of
# it runs.
kt_end_group() {
  local i
  [ -n "$(kt_group_members "$1")" ] || return 0
  kill -TERM -- "-$1" 2>/dev/null
  for ((i = 0; i < 100; i++)); do
    [ -n "$(kt_group_members "$1")" ] || return 0
    sleep 0.05
  done
  kill -KILL -- "-$1" 2>/dev/null
  for ((i = 0; i < 100; i++)); do
    [ -n "$(kt_group_members "$1")" ] || return 0
    sleep 0.05
  done
}

# The identity of a file: its inode and its change time. The inode alone is not enough: the next
# server on the display may get the same inode number the moment this one's socket has gone.
kt_file_id() { stat -c '%i:%.9Z' "$1" 2>/dev/null; }

# Ends X server $1 of display number $2, and removes the lock file and socket a server killed
# outright leaves (only while they are still its own: the lock holds its process id, the socket
# is the file $3 names by kt_file_id, and both are this user's).
kt_end_x_server() {
  local pid=$1 display=$2 inode=${3:-} i socket
  if kt_alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do kt_alive "$pid" || break; sleep 0.05; done
    kt_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    for ((i = 0; i < 100; i++)); do kt_alive "$pid" || break; sleep 0.05; done
  fi
  wait "$pid" 2>/dev/null || true
  [ -n "$display" ] || return 0
  socket="/tmp/.X11-unix/X$display"
  if [ -O "/tmp/.X$display-lock" ] && [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$display-lock")" = "$pid" ]; then
    rm -f "/tmp/.X$display-lock" 2>/dev/null
  fi
  if [ -n "$inode" ] && [ -S "$socket" ] && [ -O "$socket" ] && [ "$(kt_file_id "$socket")" = "$inode" ]; then
    rm -f "$socket" 2>/dev/null
  fi
}

# Ends everything recorded under scratch area $1, and removes it.
kt_cleanup_area() {
  local area=$1 pid display
  [ -d "$area" ] || return 0
  if [ -f "$area/.groups" ]; then
    while read -r pid; do [ -z "$pid" ] || kt_end_group "$pid"; done <"$area/.groups"
  fi
  if [ -f "$area/.x-servers" ]; then
    while read -r pid display inode; do
      [ -z "$pid" ] || kt_end_x_server "$pid" "$display" "$inode"
    done <"$area/.x-servers"
  fi
  rm -rf --one-file-system "$area"
}

# Ends the script's own background jobs still running: TERM, then KILL after five seconds.
kt_end_jobs() {
  local pids pid i
  pids="$(jobs -p)"
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086 # one process id a word
  kill -TERM $pids 2>/dev/null
  for ((i = 0; i < 100; i++)); do
    for pid in $pids; do kt_alive "$pid" && { sleep 0.05; continue 2; }; done
    break
  done
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null
  wait 2>/dev/null
}

# Everything the test started ends, and its scratch area goes; the guard is no longer needed.
kt_cleanup() {
  set +e  # all of it, whatever fails
  kt_end_jobs
  kt_cleanup_area "$KT_SCRATCH"
  [ -z "${KT_GUARD:-}" ] || kill "$KT_GUARD" 2>/dev/null
}

kt_exit() {
  local status=$?
  trap - EXIT
  kt_cleanup
  exit "$status"
}

# Makes KT_SCRATCH (under $1, by default TMPDIR or /tmp) with its home, XDG folders, runtime
# directory and TMPDIR, exports them, and arranges the clean-up (kt_cleanup, for a script that
# sets its own trap on EXIT). Call it in the script itself, not inside $(...).
kt_scratch() {
  local base="${1:-${TMPDIR:-/tmp}}"
  KT_SCRATCH="$(mktemp -d "$base/kerbona-test.XXXXXX")"
  local s=$KT_SCRATCH
  mkdir -p "$s/home/.config" "$s/home/.cache" "$s/home/.local/share" "$s/home/.local/state" "$s/tmp"
  mkdir -m 700 "$s/runtime"
  : >"$s/.groups"
  : >"$s/.x-servers"
  export HOME="$s/home" XDG_CONFIG_HOME="$s/home/.config" XDG_CACHE_HOME="$s/home/.cache" \
    XDG_DATA_HOME="$s/home/.local/share" XDG_STATE_HOME="$s/home/.local/state" \
    XDG_RUNTIME_DIR="$s/runtime" TMPDIR="$s/tmp"
  # A bus address where no bus listens: the runner's session bus and its services stay out of
  # reach, and none is started on demand for the display.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$s/no-session-bus"
  unset DBUS_SYSTEM_BUS_ADDRESS AT_SPI_BUS_ADDRESS SESSION_MANAGER
  trap kt_exit EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  # The guard: a grandchild, so that it is outside the test's process tree once its parent has
  # gone, in a session of its own; it holds none of the test's output open.
  KT_GUARD="$(bash -c 'setsid bash -c '\''
      source "$0"
      owner=$1 area=$2
      while kt_alive "$owner" && [ -d "$area" ]; do sleep 0.2; done
      kt_alive "$owner" || kt_cleanup_area "$area"
    '\'' "$0" "$1" "$2" </dev/null >/dev/null 2>&1 & echo $!' "$KT_LIB" "$$" "$s")"
}

# Records process group $1 (a process started with setsid) to be ended with the test.
kt_track_group() {
  echo "$1" >>"$KT_SCRATCH/.groups"
}

# Starts a private X server with the given arguments (its screen, say) in a session of its own,
# records it, and exports DISPLAY once it accepts clients; KT_X_PID is its process.
kt_start_xvfb() {
  local fd_file i
  command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
  fd_file="$(mktemp "$KT_SCRATCH/display.XXXXXX")"
  # -displayfd: the server picks a free display and says which once it is ready.
  setsid Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$fd_file" >"$fd_file.log" 2>&1 &
  KT_X_PID=$!
  echo "$KT_X_PID" >>"$KT_SCRATCH/.x-servers"
  for ((i = 0; i < 1200; i++)); do
    [ -s "$fd_file" ] && break
    kt_alive "$KT_X_PID" || break
    sleep 0.05
  done
  [ -s "$fd_file" ] || { echo "FAIL: Xvfb did not start: $(tail -c 400 "$fd_file.log")"; exit 1; }
  DISPLAY=":$(head -1 "$fd_file")"
  export DISPLAY
  # Now the display is known: its socket (a server given -displayfd makes no lock file) goes
  # with the server.
  KT_X_SOCKET_INODE="$(kt_file_id "/tmp/.X11-unix/X${DISPLAY#:}" || true)"
  sed -i "s/^$KT_X_PID\$/$KT_X_PID ${DISPLAY#:} $KT_X_SOCKET_INODE/" "$KT_SCRATCH/.x-servers"
}

# Ends the X server started last and forgets it.
kt_stop_xvfb() {
  local display="${DISPLAY#:}"
  kt_end_x_server "$KT_X_PID" "$display" "$KT_X_SOCKET_INODE"
  sed -i "/^$KT_X_PID /d" "$KT_SCRATCH/.x-servers"
  unset DISPLAY
}
