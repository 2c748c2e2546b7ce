#!/usr/bin/env bash
# Runs the game under Xvfb in a fresh working directory and saves a picture of its window.
# Usage: scripts/screenshot.sh [--scale F] [path/to/kerbona] [output.png]   (builds build/release
# when no executable is given; writes docs/screenshot.png by default, docs/screenshot@2x.png at
# --scale 2, docs/screenshot@<F>x.png at other scales). The scale is the desktop's scaling
# factor (1.5 is 150 %), passed to Qt as QT_SCALE_FACTOR on a screen made that much larger.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
root="$PWD"
scripts/install-deps.sh test

scale=1
if [ "${1:-}" = "--scale" ]; then
  scale="${2:?--scale needs a factor such as 1.5 or 2}"
  shift 2
fi
if ! [[ "$scale" =~ ^[0-9]+(\.[0-9]+)?$ ]]; then
  echo "screenshot.sh: the scale must be a number such as 1.5 or 2, not '$scale'" >&2
  exit 2
fi
suffix=""
if [ "$scale" != 1 ]; then
  suffix="@${scale}x"
fi
screen_w="$(awk -v s="$scale" 'BEGIN { printf "%d", 1024 * s }')"
screen_h="$(awk -v s="$scale" 'BEGIN { printf "%d", 768 * s }')"

exe="${1:-}"
out="${2:-$root/docs/screenshot${suffix}.png}"
if [ -z "$exe" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release
  exe="$root/build/release/app/kerbona"
fi
exe="$(realpath "$exe")"
mkdir -p "$(dirname "$out")"
out="$(realpath -m "$out")"

kb_scratch
kb_use_scratch_home
work="$(kb_scratch_dir work)"
runtime="$(kb_runtime_dir)"

# Inside the virtual display: start the game, wait for its window, let it draw, take the
# picture of the whole screen cropped to the window, then close the game.
cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -euo pipefail
"$KERBONA_EXE" &
game=$!
win="$(timeout 20 xdotool search --sync --onlyvisible --name '^Kerbona$' | head -n1)"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$KERBONA_OUT"
kill "$game"
wait "$game" 2>/dev/null || true
INSIDE
chmod +x "$work/inside.sh"

cd "$work"
scaling=(-u QT_SCALE_FACTOR)
if [ "$scale" != 1 ]; then
  scaling=(QT_SCALE_FACTOR="$scale")
fi
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_SCREEN_SCALE_FACTORS "${scaling[@]}" \
  XDG_RUNTIME_DIR="$runtime" KERBONA_EXE="$exe" KERBONA_OUT="$out" \
  xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" "$work/inside.sh"
echo "saved $out"
