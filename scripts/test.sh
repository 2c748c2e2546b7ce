#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the game and its tests, and runs every test headless.
# Usage: scripts/test.sh [preset]   (ci by default; asan for the sanitizers; noqt without Qt)
#   Root, or a user with sudo (or with the packages of `scripts/install-deps.sh test` already
#   there). CTEST_PARALLEL_LEVEL caps the tests run at once (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
usage() { sed -n "${1:-3},5s/^# \\{0,1\\}//p" "$0"; } # from line $1: with what it does
case "${1:-}" in
-h | --help)
  usage 2
  exit 0
  ;;
-*)
  usage >&2
  exit 2
  ;;
esac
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

# CTest's own last line counts a skipped test among the passed: list each skip with its reason
# (from the fault scripts, GoogleTest or QtTest), then say each count.
count() { # the attribute $1 of the results' testsuite element
  awk -v name="$1" -F'"' '$1 ~ "^[[:space:]]*" name "=$" { print $2; exit } /^[[:space:]]*>/ { exit }' "$results"
}
skip_reasons() {
  awk '
    function text(s) { sub(/^[[:space:]]*<system-out>/, "", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
                       gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s); return s }
    function say(why) { if (!said) printf "  %s: %s\n", name, why; said = 1 }
    /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
                   skip = /status="notrun"/; said = 0; next_line = 0; next }
    /<\/testcase>/ { if (skip && !said) say("(no reason given)"); skip = 0; next }
    !skip { next }
    next_line { say(text($0)); next_line = 0; next }
    { line = text($0) }
    line ~ /: Skipped$/ { next_line = 1; next }
    line ~ /^SKIPPED: / { sub(/^SKIPPED: /, "", line); say(line); next }
    line ~ /^SKIP   : / { sub(/^SKIP   : /, "", line); say(line); next }' "$results"
}
if [ -s "$results" ]; then
  total="$(count tests)" failed="$(count failures)" skipped="$(count skipped)"
  if [ "$skipped" -gt 0 ]; then
    echo "Skipped, because they cannot run here:"
    skip_reasons
  fi
  echo "test.sh: $total tests: $((total - failed - skipped)) passed, $skipped skipped, $failed failed"
fi
exit $status
