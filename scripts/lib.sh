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
