#!/usr/bin/env bash
# The long forms of the fault tests: thousands of kills, many rounds of copies started at once,
# 10,000 games in the real window, and the file matrix once more.
# Usage: scripts/faults.sh [KILLS] [ROUNDS] [GAMES]   (2000, 20 and 10000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
scripts/install-deps.sh test
# The tests' own build: the long forms run the very programs that ctest runs.
cmake --preset ci > /dev/null
cmake --build --preset ci --target kerbona fault_connect tst_longplay
dir=build/ci

kb_use_runtime_dir
export KERBONA_EXE="$PWD/$dir/app/kerbona"
export KERBONA_CONNECT="$PWD/$dir/tests/faults/fault_connect"

# Each to the end, whatever the one before gave; a test that cannot run here says why and skips.
status=0
long_form() { # name command...
  local s=0
  "${@:2}" || s=$?
  case $s in
  0) ;;
  77) echo "faults.sh: $1 skipped" ;;
  *) echo "faults.sh: $1 FAILED (status $s)"; status=1 ;;
  esac
}
long_form kills env KERBONA_FAULT_KILLS="${1:-2000}" bash tests/faults/kills.sh
long_form single_instance env KERBONA_FAULT_ROUNDS="${2:-20}" bash tests/faults/single_instance.sh
long_form file_matrix bash tests/faults/file_matrix.sh
long_form longplay env KERBONA_LONGPLAY_GAMES="${3:-10000}" QT_QPA_PLATFORM=offscreen \
  "$dir/tests/faults/tst_longplay"
exit $status
