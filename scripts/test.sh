#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the game and its tests, and runs every test headless.
# Usage: scripts/test.sh [preset]   (ci by default; asan for the sanitizers; noqt without Qt)
#   Root, or a user with sudo (or with the packages of `scripts/install-deps.sh test` already
#   there). CTEST_PARALLEL_LEVEL caps the tests run at once (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
preset="${1:-ci}"

scripts/install-deps.sh test

# The windows are tested on Qt's offscreen platform with a private runtime directory.
export QT_QPA_PLATFORM=offscreen
kb_use_runtime_dir

cmake --preset "$preset"
cmake --build --preset "$preset"
results="$KB_SCRATCH/results.xml"
status=0
ctest --preset "$preset" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --output-junit "$results" || status=$?

# CTest's own last line counts a skipped test among the passed; say each count.
count() { # the attribute $1 of the results' testsuite element
  awk -v name="$1" -F'"' '$1 ~ "^[[:space:]]*" name "=$" { print $2; exit } /^[[:space:]]*>/ { exit }' "$results"
}
if [ -s "$results" ]; then
  total="$(count tests)" failed="$(count failures)" skipped="$(count skipped)"
  echo "test.sh: $total tests: $((total - failed - skipped)) passed, $skipped skipped, $failed failed"
fi
exit $status
