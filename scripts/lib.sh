# Shared by the scripts: clean-up on exit, a scratch area, private runtime directories, the
# no-display advice, and fresh Debian 12 roots for the checks that need a new machine.
# shellcheck shell=bash

# What the game says when started with no display; the README says the same.
KB_NO_DISPLAY="kerbona: the game needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set. Run it inside a virtual X server: as root, apt-get install xvfb xauth, then xvfb-run -a kerbona (from the source folder, scripts/run.sh --headless does both)"

# The same test the game makes before it opens a window.
kb_has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]
}

# Commands run on exit, newest first, so a mount made inside a directory goes before the directory.
KB_EXIT_HOOKS=()
kb_at_exit() { KB_EXIT_HOOKS+=("$1"); }
kb_run_exit_hooks() {
  local i
  for ((i = ${#KB_EXIT_HOOKS[@]} - 1; i >= 0; i--)); do
    eval "${KB_EXIT_HOOKS[i]}" || true
  done
}
trap kb_run_exit_hooks EXIT

# Makes KB_SCRATCH, a private temporary directory removed on exit. Call it in the script itself,
# not inside $(...), whose subshell would keep the name to itself.
kb_scratch() {
  [ -n "${KB_SCRATCH:-}" ] && return
  KB_SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/kerbona.XXXXXX")"
  kb_at_exit 'rm -rf --one-file-system "$KB_SCRATCH"'
}

# A fresh directory under the scratch area (kb_scratch first).
kb_scratch_dir() {
  mktemp -d "${KB_SCRATCH:?call kb_scratch first}/$1.XXXXXX"
}

# A fresh runtime directory, 0700 as a desktop session gives each user (kb_scratch first).
kb_runtime_dir() {
  local d
  d="$(kb_scratch_dir runtime)"
  chmod 700 "$d"
  echo "$d"
}

# Points XDG_RUNTIME_DIR at a fresh runtime directory for everything this script starts.
kb_use_runtime_dir() {
  kb_scratch
  XDG_RUNTIME_DIR="$(kb_runtime_dir)"
  export XDG_RUNTIME_DIR
}

# Gives everything this script starts from now on (the game, an X server, a window manager) a
# home, XDG folders and a TMPDIR in the scratch area, and no session bus, so that nothing it runs
# writes into the home of whoever runs it or reaches their desktop's services.
kb_use_scratch_home() {
  kb_scratch
  local home
  home="$(kb_scratch_dir home)"
  mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.local/state" "$home/tmp"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" TMPDIR="$home/tmp"
  # An address where no bus listens: none is reached, and none is started for the display.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus"
  unset AT_SPI_BUS_ADDRESS SESSION_MANAGER
}

KB_DEBIAN_MIRROR=http://deb.debian.org/debian

# Makes a fresh Debian 12 (minbase, plus the comma-separated packages in $2) at $1, with /proc and
# /dev bound into it until exit. The first call per package list downloads it into
# ~/.cache/kerbona; later ones in the same week unpack that in seconds (run apt-get update in the
# root before installing). Needs root, debootstrap and the mirror.
kb_debian_root() {
  local root="$1" include="${2:-}" cache tarball log
  cache="${XDG_CACHE_HOME:-$HOME/.cache}/kerbona"
  tarball="$cache/bookworm-minbase${include:+-${include//,/-}}.tgz"
  log="$(dirname "$root")/debootstrap.log"
  local opts=(--variant=minbase)
  [ -n "$include" ] && opts+=(--include="$include")
  mkdir -p "$cache"
  if [ ! -s "$tarball" ] || [ -n "$(find "$tarball" -mtime +6)" ]; then
    rm -rf --one-file-system "$root.download"
    debootstrap "${opts[@]}" --make-tarball="$tarball.part" bookworm "$root.download" \
      "$KB_DEBIAN_MIRROR" > "$log" 2>&1 || {
      tail -n 20 "$log" >&2
      return 1
    }
    rm -rf --one-file-system "$root.download"
    mv "$tarball.part" "$tarball"
  fi
  debootstrap "${opts[@]}" --unpack-tarball="$tarball" bookworm "$root" "$KB_DEBIAN_MIRROR" \
    > "$log" 2>&1 || {
    tail -n 20 "$log" >&2
    return 1
  }
  local m
  for m in proc dev; do
    mount --bind "/$m" "$root/$m"
    kb_at_exit "umount -l '$root/$m'"
  done
  # sudo looks the host name up; a fresh root knows none.
  echo "127.0.1.1 $(uname -n)" >> "$root/etc/hosts"
}

# Runs the game ($1, with the rest as its arguments) inside a virtual X server until it ends, and
# returns its status. Ctrl+C (or SIGTERM, SIGHUP) stops the game first, then the server, and
# returns 130 (143, 129). xvfb-run and its server run in a session of their own, where a
# terminal's Ctrl+C reaches neither: a server ended under the game makes it fail on its broken
# connection, and an xvfb-run ended by the signal leaves its temporary folder. Call it in the
# script itself, after kb_scratch.
kb_run_headless() {
  local ids="$KB_SCRATCH/headless.pids" job status=0 signal="" name game="" x_server="" i
  : > "$ids"
  for name in INT TERM HUP; do
    # shellcheck disable=SC2064 # each trap keeps its own signal's name
    trap "signal=$name" "$name"
  done
  # The wrapper writes its own process id (the game's, once it has become the game) and the
  # server's (from the display's lock file, where the X server keeps it).
  set -m # a process group of its own, where the job's Ctrl+C is not ignored as it is under set +m
  setsid -w env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    'echo "$$ $(tr -d " " 2> /dev/null < "/tmp/.X${DISPLAY#:}-lock")" > "$0"; exec "$@"' "$ids" "$@" &
  job=$!
  set +m
  [ -n "$signal" ] || wait "$job" || status=$?
  if [ -n "$signal" ]; then
    # Interrupted: pass Ctrl+C on to the game (once it has started, if it has not yet), which
    # ends it as the terminal's would, with nothing said; xvfb-run then ends the server and
    # removes its folder.
    while [ ! -s "$ids" ] && kill -0 "$job" 2> /dev/null; do sleep 0.05; done
    read -r game x_server < "$ids" || true
    [ -z "$game" ] || kill -INT "$game" 2> /dev/null || true
    while kill -0 "$job" 2> /dev/null; do wait "$job" || true; done
    status=$((128 + $(kill -l "$signal")))
  fi
  trap - INT TERM HUP
  [ -n "$x_server" ] || read -r game x_server < "$ids" || true
  # xvfb-run only signals its server: wait until the server has removed its lock and socket.
  for ((i = 0; i < 100; i++)); do
    [ -n "$x_server" ] && kill -0 "$x_server" 2> /dev/null || break
    sleep 0.05
  done
  return "$status"
}
