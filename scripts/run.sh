#!/usr/bin/env bash
# The one command to play: installs what building and running need, builds the release and starts
# the game in play/, the folder where it keeps its two files (git ignores it).
# Usage: scripts/run.sh [--headless]   (root, or a user with sudo; --headless runs the game inside
#   a virtual X server, installed first, for a machine with no display; Ctrl+C ends it)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

usage() { sed -n "${1:-4},5s/^# \\{0,1\\}//p" "$0"; } # from line $1: with what it does
headless=0
case "${1:-}" in
"") ;;
--headless) headless=1 ;;
-h | --help)
  usage 2
  exit 0
  ;;
*)
  usage >&2
  exit 2
  ;;
esac
if [ $headless = 0 ] && ! kb_has_display; then
  echo "$KB_NO_DISPLAY" >&2
  exit 2
fi

sets=(run)
[ $headless = 1 ] && sets+=(headless)
scripts/install-deps.sh "${sets[@]}"
cmake --preset release > /dev/null
cmake --build --preset release

game="$PWD/build/release/app/kerbona"
mkdir -p play
# F1 opens KERBONA.HTM from the folder the game plays in: the page of this build.
kb_link_help_page "$PWD/build/release/share/kerbona/KERBONA.HTM" play
cd play
echo "run.sh: the game keeps its files in $PWD"
if [ $headless = 1 ]; then
  echo "run.sh: the game runs inside a virtual X server, where nothing shows; Ctrl+C ends it"
  kb_scratch
  status=0
  kb_run_headless "$game" || status=$?
  exit $status
fi
exec "$game"
