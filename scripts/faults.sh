#!/usr/bin/env bash
# The long forms of the fault tests: thousands of kills, many rounds of copies started at once,
# 10,000 games in the real window, and the file matrix once more.
# Usage: scripts/faults.sh [KILLS] [ROUNDS] [GAMES]   (2000, 20 and 10000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=build/faults-long
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$dir" --target kerbona fault_connect tst_longplay

runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export KERBONA_EXE="$PWD/$dir/app/kerbona"
export KERBONA_CONNECT="$PWD/$dir/tests/faults/fault_connect"

KERBONA_FAULT_KILLS="${1:-2000}" bash tests/faults/kills.sh
KERBONA_FAULT_ROUNDS="${2:-20}" bash tests/faults/single_instance.sh
bash tests/faults/file_matrix.sh
KERBONA_LONGPLAY_GAMES="${3:-10000}" QT_QPA_PLATFORM=offscreen "$dir/tests/faults/tst_longplay"
