#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the game need; skips what is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # the build
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev # widgets, sound, artwork
  libqt6svg6                                  # drawing SVG at run time
  googletest libgtest-dev libbenchmark-dev    # tests and benchmarks
  clang clang-format libclang-rt-14-dev       # formatting check and libFuzzer
  xvfb xauth xdotool x11-utils imagemagick    # a display for the game without one, screenshots
  fonts-dejavu-core fonts-liberation          # metric-friendly stand-ins for MS Sans Serif
  desktop-file-utils appstream file dpkg-dev  # checking the install and building the .deb
  debootstrap wget                            # a fresh Debian 12 to install the .deb into
  libx11-dev strace                           # the start-up probe (Xlib), the idle system-call count
  libxdamage-dev                              # the start-up probe's clock to the first frame
  pulseaudio pulseaudio-utils                 # a null-sink sound server for the quit test
  qt6-wayland                                 # the game on a Wayland desktop, natively
  weston                                      # a headless Wayland compositor for the tests
  at-spi2-core dbus-daemon python3-pyatspi    # a private accessibility bus, read as a screen reader
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
