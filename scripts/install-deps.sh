#!/usr/bin/env bash
# Installs the Debian 12 packages of the named sets, skipping what is there.
# Usage: scripts/install-deps.sh SET...        installs the sets (root, or a user with sudo)
#        scripts/install-deps.sh --list SET... prints their packages, one a line
# Sets: run       building the release and playing it
#       headless  a virtual X server, for playing with no display (scripts/run.sh --headless)
#       test      run and headless, and what the tests, benchmarks, fuzzing and packaging need
# The README's dependency table lists the same packages with the reason for each.
set -euo pipefail

run=(
  cmake ninja-build g++                       # the build
  qt6-base-dev qt6-svg-dev                    # widgets, artwork
  libpulse-dev                                # the sound effects, on one PulseAudio stream
  libqt6svg6                                  # drawing SVG at run time
  fonts-dejavu-core fonts-liberation          # metric-friendly stand-ins for MS Sans Serif
  qt6-wayland                                 # the game on a Wayland desktop, natively
)
headless=(
  xvfb xauth # a display for the game without one
)
test=(
  "${run[@]}" "${headless[@]}"
  googletest libgtest-dev                     # the tests of the rules and the stored data
  xdotool x11-utils                           # the fault tests find and answer the game's windows
  libbenchmark-dev libx11-dev strace          # benchmarks: Google Benchmark, the start-up probe, system calls
  clang clang-format libclang-rt-14-dev       # formatting check and libFuzzer
  imagemagick                                 # screenshots, checking the icons
  desktop-file-utils appstream file dpkg-dev  # checking the install and building the .deb
  lintian man-db                              # checking the .deb and its manual page (man, lexgrog)
  libxml2-utils                               # xmllint: the help page well-formed, its key table read
  debootstrap wget                            # a fresh Debian 12 to install the .deb into
  libxdamage-dev                              # the start-up probe's clock to the first frame
  libxtst-dev                                 # the click probe presses and releases the mouse
  pulseaudio pulseaudio-utils                 # private sound servers: the quit and sound tests
  pipewire pipewire-pulse wireplumber         # the sound tests on PipeWire, run privately
  weston                                      # a headless Wayland compositor for the tests
  at-spi2-core dbus-daemon python3-pyatspi    # a private accessibility bus, read as a screen reader
  orca speech-dispatcher                      # the screen reader the game is heard through, and its
  speech-dispatcher-espeak-ng                 #   speech server with the espeak-ng voice (Hungarian)
  jwm openbox                                 # window managers the windows are checked under
  xfwm4                                       # and Xfce's, which frames windows its own way
  fluxbox icewm                               # and two that write their frame only once a window is on view
  sudo                                        # this script's answers to users sudo may or may not let in
)

usage() {
  sed -n '3,7s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
[ $# -gt 0 ] || usage
packages=()
for set in "$@"; do
  case "$set" in
  run) packages+=("${run[@]}") ;;
  headless) packages+=("${headless[@]}") ;;
  test) packages+=("${test[@]}") ;;
  *) usage ;;
  esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')
if [ $list = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The command that installs what is missing, for root to run (a fresh root has no package lists).
apt_line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"

# Says what is missing and how to get it, for a user who cannot install it.
cannot_install() {
  {
    echo "install-deps: $1, and these Debian 12 packages are missing:"
    echo "  ${missing[*]}"
    echo "install-deps: ask someone with root to install them, then run this command again:"
    echo "  $apt_line"
  } >&2
  exit 1
}

# Whether sudo may let this user in, found out without asking for a password (sudo -n answers
# "a password is required" to everyone alike). Debian's rules let in the group sudo alone, and
# only root can read them: a local rule, in /etc/sudoers.d or in an /etc/sudoers changed since
# its package put it there, may name the user too.
may_use_sudo() {
  local f
  [[ " $(id -Gn) " != *" sudo "* ]] || return 0
  [ -r /etc/sudoers.d ] && [ -x /etc/sudoers.d ] || return 0
  for f in /etc/sudoers.d/*; do
    [ ! -e "$f" ] || [ "${f##*/}" = README ] || return 0
  done
  [ /etc/sudoers -nt /var/lib/dpkg/info/sudo.list ] # or no such list: another sudo package's
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo > /dev/null || cannot_install "installing packages needs root, sudo is not installed"
  # sudo without a password first (a rule that needs none, or one given a moment ago); a password
  # is asked for only on a terminal, only after saying what it is for, and only of a user sudo
  # may let in.
  if sudo -n true 2> /dev/null; then
    echo "install-deps: installing ${missing[*]} with sudo"
  elif ! may_use_sudo; then
    cannot_install "installing packages needs root, and you may not use sudo (you are not in the group sudo, and no other sudo rule is set here)"
  elif (: < /dev/tty) 2> /dev/null; then
    {
      echo "install-deps: these Debian 12 packages are missing:"
      echo "  ${missing[*]}"
      echo "install-deps: installing them with sudo, which asks for your password; without sudo"
      echo "rights, press Ctrl+C and ask someone with root to run:"
      echo "  $apt_line"
    } >&2
    sudo true || cannot_install "installing packages needs root, and sudo refused"
  else
    cannot_install "installing packages needs root, and sudo needs a password, with no terminal to ask for it"
  fi
  sudo=(sudo)
fi

# Debian's pipewire, pipewire-pulse and wireplumber enable their user units for every user when
# first installed (deb-systemd-helper, as `systemctl --global enable`): at the next login PipeWire
# would take the sound of a desktop that runs PulseAudio. The tests run PipeWire privately, so
# the units keep the state they had: those that were not enabled are disabled again, which their
# packages' later upgrades respect.
user_units=(pipewire.socket pipewire.service pipewire-pulse.socket pipewire-pulse.service
  wireplumber.service)
enabled_links() { # UNIT
  find /etc/systemd/user -path "*.wants/$1" 2> /dev/null
}
was_off=()
for u in "${user_units[@]}"; do
  [ -n "$(enabled_links "$u")" ] || was_off+=("$u")
done

# The window and session managers a desktop without a choice of its own starts: in auto mode the
# highest priority wins, and a window manager the tests use (openbox's 90) outranks a desktop's
# own (Xfce's 60, say). Each keeps the one it had.
desktop_choices=(x-window-manager x-session-manager)
declare -A chosen_before
for name in "${desktop_choices[@]}"; do
  chosen_before[$name]="$(update-alternatives --query "$name" 2> /dev/null | sed -n 's/^Value: //p')"
done
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
for name in "${desktop_choices[@]}"; do
  before="${chosen_before[$name]}"
  now="$(update-alternatives --query "$name" 2> /dev/null | sed -n 's/^Value: //p')"
  if [ -n "$before" ] && [ "$before" != none ] && [ "$now" != "$before" ] && [ -e "$before" ]; then
    echo "install-deps: $name stays $before (the new packages would have made it $now)"
    "${sudo[@]}" update-alternatives --quiet --set "$name" "$before"
  fi
done

for u in "${was_off[@]}"; do
  [ -n "$(enabled_links "$u")" ] || continue
  echo "install-deps: $u was not enabled for users' sessions before; disabling it again"
  if command -v systemctl > /dev/null; then
    "${sudo[@]}" systemctl --global --quiet disable "$u"
  else
    mapfile -t links < <(enabled_links "$u")
    "${sudo[@]}" rm -f "${links[@]}"
  fi
done
