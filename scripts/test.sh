#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the game and its tests, and runs every test.
# Usage: scripts/test.sh [preset]   (ci by default; asan for the sanitizers; noqt without Qt)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"

scripts/install-deps.sh

# The windows are tested on Qt's offscreen platform with a private runtime directory.
export QT_QPA_PLATFORM=offscreen
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"

cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
