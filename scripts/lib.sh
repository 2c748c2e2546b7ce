# Shared by the scripts: clean-up on exit, a scratch area, private runtime directories, the
# no-display advice, and fresh Debian 12 roots for the checks that need a new machine.
# shellcheck shell=bash

# What the game says when started with no display: the installed game, then the one in a build
# tree of the source and scripts/run.sh, which add what the source folder has. The README says both.
KB_NO_DISPLAY_INSTALLED="kerbona: the game needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set. Run it inside a virtual X server: as root, apt-get install xvfb xauth, then xvfb-run -a kerbona"
KB_NO_DISPLAY="$KB_NO_DISPLAY_INSTALLED (from the source folder, scripts/run.sh --headless does both)"

# The same test the game makes before it opens a window.
kb_has_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]
}

# Puts KERBONA.HTM in folder $2 as a link to the help page $1, which the game's help command
# opens there, or turns the game's own link of that name (this user's, to a page the game ships,
# .../kerbona/KERBONA.HTM) to it. A KERBONA.HTM of the player's (a file, or a link of his own) stays
# as it is. The new link takes the old one's place by a rename, so the name never stands empty;
# a failure is said on standard error and stops nothing.
kb_link_help_page() {
  local page="$1" folder="$2" link="$2/KERBONA.HTM" target new
  [ -e "$page" ] || { echo "kerbona: no help page in $folder: $page is missing" >&2; return 0; }
  # Links that a run stopped between making one and putting it in place left.
  for new in "$folder"/.KERBONA.HTM.kerbona-??????; do
    [ -L "$new" ] && [ "$(stat -c %u "$new")" = "$(id -u)" ] && rm -f "$new"
  done
  if [ ! -e "$link" ] && [ ! -L "$link" ]; then
    ln -s "$page" "$link" 2>/dev/null || [ -L "$link" ] ||
      echo "kerbona: no help page in $folder: $link cannot be made" >&2
    return 0
  fi
  [ -L "$link" ] && [ "$(stat -c %u "$link")" = "$(id -u)" ] || return 0
  target="$(readlink "$link")"
  case "$target" in /*/kerbona/KERBONA.HTM) ;; *) return 0 ;; esac
  [ "$target" != "$page" ] || return 0
  # Only a name: ln makes the link there, and fails if anything took the name meanwhile.
  new="$(mktemp -u "$folder/.KERBONA.HTM.kerbona-XXXXXX")"
  if ! { ln -s "$page" "$new" && mv -T "$new" "$link"; } 2>/dev/null; then
    rm -f "$new"
    echo "kerbona: no help page in $folder: $link cannot be turned to $page" >&2
  fi
  return 0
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

# Whether the shell's child $1 still runs, by the shell's own list: its number may be reused at once.
kb_child_running() {
  local p
  for p in $(jobs -rp); do [ "$p" != "$1" ] || return 0; done
  return 1
}

# Waits until the shell's child $1 has ended, through the signals that kb_run_headless traps
# (counted in its $signals) meanwhile.
kb_wait_child() {
  local seen
  while seen=$signals; ! wait "$1" && [ "$signals" != "$seen" ]; do :; done
}

# Runs the game ($1, with the rest as its arguments) inside a virtual X server until it ends, and
# returns its status. Ctrl+C (or SIGTERM, SIGHUP) stops the game first, then the server, and
# returns 130 (143, 129), with nothing said and nothing left. The server and the game run in
# sessions of their own, where a terminal's Ctrl+C reaches neither: a server ended under the game
# makes it fail on its broken connection. Call it in the script itself, after kb_scratch.
#
# Not xvfb-run: its clean-up after a command that failed (as one ended by Ctrl+C does) can take
# that failure for its own rm's when the server's signal that it has reset, sent as the game
# disconnects, arrives meanwhile (dash's traps); it then says so and exits with the server still
# running and its lock left. Xvfb -displayfd also takes a free display itself, with no race
# against other servers and no lock file.
kb_run_headless() {
  local - dir signal="" signals=0 name cookie="" server="" display="" game="" status=0
  set +m # without job control each setsid below becomes the process it starts: $! is that one
  dir="$(kb_scratch_dir headless)"
  for name in INT TERM HUP; do
    # shellcheck disable=SC2064 # each trap keeps its own signal's name
    trap "signal=$name; signals=\$((signals + 1))" "$name"
  done
  # The server takes every cookie in its file, whatever display an entry names; the game looks for
  # its own display's, added once the server has said which one it took.
  : > "$dir/Xauthority"
  cookie="$(mcookie)" && xauth -q -f "$dir/Xauthority" add :0 . "$cookie" || true
  if [ -z "$signal" ]; then
    setsid Xvfb -displayfd 3 -auth "$dir/Xauthority" -screen 0 1280x1024x24 -nolisten tcp \
      3> "$dir/display" > "$dir/server.log" 2>&1 &
    server=$!
  fi
  # The server writes its display, then a new line, once it takes connections.
  while [ -z "$signal" ] && [ -n "$server" ] && ! read -r display 2> /dev/null < "$dir/display"; do
    display=""
    kb_child_running "$server" || break
    sleep 0.05
  done
  if [ -z "$signal" ] && [ -n "$display" ] && xauth -q -f "$dir/Xauthority" add ":$display" . "$cookie"; then
    # A command a script starts in the background ignores SIGINT; env gives it back, and the
    # file says when that is done, so that Ctrl+C is passed on only once it ends the game.
    setsid env --default-signal=INT -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$display" \
      XAUTHORITY="$dir/Xauthority" sh -c ': > "$0" && exec "$@"' "$dir/game-started" "$@" &
    game=$!
    [ -n "$signal" ] || wait "$game" || status=$?
    if [ -n "$signal" ]; then
      # Interrupted: Ctrl+C goes on to the game, which ends it as the terminal's would, with
      # nothing said.
      while [ ! -e "$dir/game-started" ] && kb_child_running "$game"; do sleep 0.05; done
      ! kb_child_running "$game" || kill -INT "$game" 2> /dev/null || true
      kb_wait_child "$game"
    fi
  elif [ -z "$signal" ]; then
    echo "kerbona: the virtual X server (Xvfb) did not start:" >&2
    sed 's/^/  /' "$dir/server.log" >&2
    status=1
  fi
  # The game has gone: now the server, which removes its socket as it ends.
  if [ -n "$server" ]; then
    ! kb_child_running "$server" || kill -TERM "$server" 2> /dev/null || true
    kb_wait_child "$server"
  fi
  trap - INT TERM HUP
  rm -rf "$dir"
  [ -z "$signal" ] || status=$((128 + $(kill -l "$signal")))
  return "$status"
}
