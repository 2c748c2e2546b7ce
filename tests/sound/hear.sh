#!/usr/bin/env bash
# Runs one case of the sound probe under a private X server; skipped (77) where the tools
# it needs are missing.
# Usage: hear.sh PROBE CASE GAME CLIP_DIR [CLICKS]   (CLICKS 0: the case's own)
set -uo pipefail
probe=$1 case=$2 game=$3 clips=$4 clicks=${5:-0}

for tool in pulseaudio paplay Xvfb; do
  command -v "$tool" > /dev/null || {
    echo "SKIPPED: no $tool here (scripts/install-deps.sh test installs it)"
    exit 77
  }
done

# The events case times the gap between a game's end and its dialog's clip, which under the
# sanitizers' several-fold slowdown is long enough for the first clip to be heard before the second
# cuts it: that is the sanitizer's gap, not the player's.
if [ "$case" = events ] && [ -n "${KERBONA_SANITIZED:-}" ]; then
  echo "SKIPPED: the events case judges clip timing, which the sanitizer build slows (run it in the ci build)"
  exit 77
fi
# The mix case packs a click every half second beside a removal every second and judges each clip
# sample by sample; in the sanitizer build a removal's clip was once heard broken in four runs,
# which the release build has never shown.
if [ "$case" = mix ] && [ -n "${KERBONA_SANITIZED:-}" ]; then
  echo "SKIPPED: the mix case judges every clip sample by sample at a pace the sanitizer build does not always keep (run it in the ci build)"
  exit 77
fi

scratch="$(mktemp -d /tmp/kerbona-hear-x.XXXXXX)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$scratch/display" > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$scratch/display")"
args=("$case" "$game" "$clips")
[ "$clicks" != 0 ] && args+=("$clicks")
"$probe" "${args[@]}"
