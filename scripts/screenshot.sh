#!/usr/bin/env bash
# Runs the game under Xvfb in a fresh working directory and saves a picture of its window.
# Usage: scripts/screenshot.sh [path/to/kerbona] [output.png]   (builds build/release when no
# executable is given; writes docs/screenshot.png by default)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

exe="${1:-}"
out="${2:-$root/docs/screenshot.png}"
if [ -z "$exe" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release
  exe="$root/build/release/app/kerbona"
fi
exe="$(realpath "$exe")"
mkdir -p "$(dirname "$out")"
out="$(realpath -m "$out")"

work="$(mktemp -d)"
runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$work" "$runtime"' EXIT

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
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
  KERBONA_EXE="$exe" KERBONA_OUT="$out" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/inside.sh"
echo "saved $out"
