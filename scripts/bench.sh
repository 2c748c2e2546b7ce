#!/usr/bin/env bash
# Builds the benchmarks and runs them all: start-up against its floor (the window's content as
# plain widgets) and a bare Qt window, an everyday start and a first start apart, with peak
# memory; idle cost, one click with its repaint, a click to its sound at the sound server,
# each dialog's key to its first frame under each window manager, the
# core's hot paths and a soak of the core; prints one table.
# Usage: scripts/bench.sh [ROUNDS] [IDLE_SECONDS] [SOAK_GAMES] [SOUND_CLICKS]
#        (30, 60, 100000 and 200 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
pairs="${1:-30}"
idle="${2:-60}"
games="${3:-100000}"
sound_clicks="${4:-200}"

source scripts/lib.sh

scripts/install-deps.sh test
cmake --preset bench > /dev/null
cmake --build --preset bench --target kerbona startup_probe startup_bare startup_files click_probe \
  click_bench core_bench soak sound_probe dialog_probe kerbona_settings_image
dir=build/bench

kb_use_runtime_dir
kb_use_scratch_home
out="$KB_SCRATCH/results"
# The server ends before the scratch area goes, and takes its lock file with it.
kb_at_exit 'kill "${xvfb:-}" 2> /dev/null && wait "$xvfb" 2> /dev/null'

# A private X server, with no window manager: the map is the game's own.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$KB_SCRATCH/display" > /dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$KB_SCRATCH/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$KB_SCRATCH/display")"

game="$PWD/$dir/app/kerbona"
probe() { # NAME [--files DIR]
  local name=$1
  shift
  "$dir/bench/startup/startup_probe" "$@" "$pairs" "$game" "$PWD/$dir/bench/startup/startup_floor" \
    "$PWD/$dir/bench/startup/startup_bare" | sed "s/^startup\./startup.$name./" | tee -a "$out"
}
# The everyday start finds both files as a start leaves them, and writes nothing; the first start
# finds none, and writes and syncs the list before its window shows.
files="$KB_SCRATCH/files"
mkdir "$files"
"$dir/bench/startup/startup_files" "$files"
echo "== start-up, everyday (both files present and current), $pairs rounds"
probe everyday --files "$files"
echo "== start-up, first (no files), $pairs rounds"
probe first
echo "== idle, $idle s each"
KERBONA_SETTINGS_IMAGE="$PWD/$dir/tools/kerbona_settings_image" bench/idle.sh "$game" "$idle" |
  tee -a "$out"
echo "== a click"
# CSV: name, iterations, real and CPU time, unit, five more, then the counters, found by name.
QT_QPA_PLATFORM=offscreen "$dir/bench/click_bench" --benchmark_format=csv 2> /dev/null |
  awk -F, 'function v(n) {return n in at ? $at[n] : "?"}
    NR == 1 {for (i = 1; i <= NF; ++i) {gsub(/"/, "", $i); at[$i] = i}}
    NR > 1 && $1 ~ /^"?BM_/ {gsub(/"/, "", $1)
    if (v("error_occurred") == "true") {printf "click.%s_us failed: %s\n", $1, v("error_message"); next}
    if (v("pixels_painted_late") != 0) {printf "click.%s_us failed: repainted after the timed loop\n", $1; next}
    printf "click.%s_us %.1f (widgets repainted %s: squares %s, others %s; %d pixels)\n", $1,
      $3 / 1000, v("widgets_repainted"), v("squares_repainted"), v("others_repainted"),
      v("pixels_painted")}' |
  tee -a "$out"
# The same from outside: the X server's mouse release to the clicked square drawn.
"$dir/bench/startup/click_probe" 200 "$game" | tee -a "$out"
echo "== a click to its sound, $sound_clicks clicks"
# A private sound server of its own, with its own X server: XTest release to the clip's first
# sample written by the server's sink.
heard="$(bash tests/sound/hear.sh "$dir/bench/sound/sound_probe" latency "$game" \
  "$PWD/$dir/resources/sounds" "$sound_clicks" 2>&1)" || true
grep '^sound\.' <<< "$heard" | tee -a "$out" ||
  echo "sound.click_to_sink not measured: $(tail -1 <<< "$heard")" | tee -a "$out"
echo "== each dialog's key to its first frame, under each window manager"
SETTLE=1.5 bench/dialogs.sh "$game" "$dir/bench/startup/dialog_probe" "$pairs" | tee -a "$out"
echo "== the core"
# The console form: its CSV form refuses counters that only some of the benchmarks have.
"$dir/bench/core_bench" 2> /dev/null |
  awk '$3 == "ns" && $5 == "ns" {printf "core.%s_ns %.0f%s\n", $1, $2, (NF > 6 ? " (" $7 ")" : "")}' |
  tee -a "$out"
echo "== soak, $games games"
"$dir/bench/soak" "$games" | tee -a "$out"

echo
echo "== $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
printf '%-44s %s\n' measure value
grep -v '^round ' "$out" | awk '{printf "%-44s %s\n", $1, substr($0, length($1) + 2)}'
