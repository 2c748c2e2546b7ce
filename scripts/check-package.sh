#!/usr/bin/env bash
# Builds the release, installs it into a scratch root, checks every installed file, starts the
# installed game under Xvfb from a home directory, then builds the .deb and checks it.
# Usage: scripts/check-package.sh [--chroot]
#   --chroot (or KERBONA_CHECK_CHROOT=1) also installs the .deb into a fresh Debian 12 chroot and
#   starts the game there; it downloads about 130 MB, so it is off by default.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
source_dir="$PWD"

chroot_check="${KERBONA_CHECK_CHROOT:-0}"
for arg in "$@"; do
    case "$arg" in
    --chroot) chroot_check=1 ;;
    *) echo "usage: $0 [--chroot]" >&2; exit 2 ;;
    esac
done

scripts/install-deps.sh test

build="$source_dir/build/package"
app_id=org.kerbona.Kerbona
icon_sizes=(16 24 32 48 64 128 256)
kb_scratch
work="$KB_SCRATCH"

step() { printf '\n== %s\n' "$*"; }
fail() {
    echo "check-package: FAILED: $*" >&2
    exit 1
}

# Every file the install must put down, below the prefix; nothing more, nothing less.
expected_files() {
    echo "bin/kerbona"
    echo "lib/kerbona/kerbona_sound.so"
    echo "share/applications/$app_id.desktop"
    echo "share/metainfo/$app_id.metainfo.xml"
    echo "share/icons/hicolor/scalable/apps/$app_id.svg"
    local size
    for size in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
}

# Compares the files below $1 (relative to it) with expected_files below prefix $2.
check_file_list() {
    local tree="$1" prefix="$2" what="$3"
    local want have
    want="$(expected_files | sed "s|^|$prefix/|" | sort)"
    have="$(cd "$tree" && find . -type f -o -type l | sed 's|^\./||' | sort)"
    if [ "$want" != "$have" ]; then
        diff <(echo "$want") <(echo "$have") >&2 || true
        fail "$what does not hold the expected files (- missing, + unexpected); if a new file" \
            "is meant to be installed, add it to expected_files in scripts/check-package.sh"
    fi
}

step "Building the release into $build"
cmake --preset release -B "$build" >/dev/null
cmake --build "$build"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

step "Installing into a scratch root"
dest="$work/root"
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
check_file_list "$dest" usr "the install"
usr="$dest/usr"

step "Checking the installed files"
[ -x "$usr/bin/kerbona" ] || fail "bin/kerbona is not executable"
file -b "$usr/bin/kerbona" | grep -q '^ELF .* executable' ||
    fail "bin/kerbona is not an ELF executable: $(file -b "$usr/bin/kerbona")"
desktop-file-validate "$usr/share/applications/$app_id.desktop"
grep -qx "Icon=$app_id" "$usr/share/applications/$app_id.desktop" || fail "the menu entry names another icon"
grep -qx "Exec=kerbona" "$usr/share/applications/$app_id.desktop" || fail "the menu entry starts another program"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"
# The tree check also finds the menu entry and the icons that the metadata refers to.
appstreamcli validate-tree --no-net "$dest"
newest_release="$(grep -o '<release [^>]*version="[^"]*"' "$usr/share/metainfo/$app_id.metainfo.xml" |
    head -n1 | sed 's/.*version="\([^"]*\)"/\1/')"
[ "$newest_release" = "$version" ] ||
    fail "the newest release in the metadata is '$newest_release', the project is $version"
cmp -s "$source_dir/resources/art/knight.svg" "$usr/share/icons/hicolor/scalable/apps/$app_id.svg" ||
    fail "the scalable icon is not resources/art/knight.svg"
for size in "${icon_sizes[@]}"; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    got="$(identify -format '%m %wx%h' "$png")"
    [ "$got" = "PNG ${size}x${size}" ] || fail "$png is '$got', not a ${size}x${size} PNG"
    # An SVG that Qt cannot draw gives a fully transparent picture of the right size.
    opaque="$(convert "$png" -alpha extract -format '%[fx:maxima]' info:)"
    [ "$opaque" != 0 ] || fail "$png is fully transparent"
done
echo "all installed files are valid"

# Runs inside xvfb-run: starts the game from the current directory, waits for its main window,
# checks that it set up its files there, takes a screenshot and ends it.
run_game_under_display() {
    local bin="$1" out="$2"
    "$bin" >"$out/game.log" 2>&1 &
    local pid=$! wid="" geometry
    wid="$(timeout 30 xdotool search --sync --onlyvisible --name '^Kerbona$' 2>/dev/null | head -n1)" || true
    if [ -z "$wid" ] || ! kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        echo "no window titled Kerbona appeared within 30 s; the game said:" >&2
        cat "$out/game.log" >&2
        return 1
    fi
    # The main window, not a message box that happens to carry the same title.
    geometry="$(xdotool getwindowgeometry --shell "$wid")"
    eval "$(echo "$geometry" | grep -E '^(WIDTH|HEIGHT)=[0-9]+$')"
    echo "window $wid, ${WIDTH}x${HEIGHT}"
    if [ "$WIDTH" -lt 400 ] || [ "$HEIGHT" -lt 300 ]; then
        echo "the window titled Kerbona is only ${WIDTH}x${HEIGHT}: a message box?" >&2
        cat "$out/game.log" >&2
        kill "$pid"
        return 1
    fi
    xprop -id "$wid" WM_CLASS | sed 's/.*= //' >"$out/wm_class"
    import -window "$wid" "$out/screenshot.png" 2>/dev/null || true
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# The script that xvfb-run runs: the function above, called with the script's arguments.
game_script() {
    echo 'set -uo pipefail'
    declare -f run_game_under_display
    echo 'run_game_under_display "$@"'
}

# Starts $1 the way a desktop menu does: in the home directory, with the user's own runtime
# directory, on a display of the game's size.
start_from_home() {
    local bin="$1" out="$2" home="$3"
    mkdir -p "$home" "$out"
    local runtime
    runtime="$(kb_runtime_dir)"
    # xvfb-run is a dash script, and dash drops exported bash functions: hand over a file.
    game_script >"$out/run-game.sh"
    (
        cd "$home"
        env -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$runtime" \
            xvfb-run -a -s "-screen 0 1280x1024x24" bash "$out/run-game.sh" "$bin" "$out"
    ) || fail "the game did not start (see above)"
    [ -f "$home/HISCORE.DAT" ] || fail "the game wrote no HISCORE.DAT in its working directory"
    [ "$(stat -c %s "$home/HISCORE.DAT")" = 280 ] ||
        fail "HISCORE.DAT is $(stat -c %s "$home/HISCORE.DAT") bytes, not 280"
}

step "Starting the installed game from a home directory under Xvfb"
start_from_home "$usr/bin/kerbona" "$work/run" "$work/home"
# Menus and docks tie the window to its menu entry by the class half of WM_CLASS.
wm_class="$(cat "$work/run/wm_class")"
wm_startup="$(sed -n 's/^StartupWMClass=//p' "$usr/share/applications/$app_id.desktop")"
echo "WM_CLASS $wm_class"
[[ "$wm_class" == *", \"$wm_startup\"" ]] ||
    fail "the window's WM_CLASS is $wm_class; the menu entry says StartupWMClass=$wm_startup"
# packaging/screenshots/game.png, which the metadata shows, is a copy of this one.
cp "$work/run/screenshot.png" "$build/screenshot.png" 2>/dev/null &&
    echo "screenshot of the installed game: $build/screenshot.png"
echo "the installed game opened its window and wrote HISCORE.DAT in its home directory"

step "Building the Debian package"
rm -f "$build"/kerbona_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/kerbona_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single kerbona_*.deb"
deb="${debs[0]}"
echo "$deb"
dpkg-deb -c "$deb"
dpkg-deb -I "$deb"

step "Checking the Debian package"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kerbona ] || fail "the package is named '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "the package version is '$(field Version)', not $version-1"
[ "$(field Section)" = games ] || fail "the package section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "the architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "the maintainer field '$(field Maintainer)' has no address"
depends="$(field Depends)"
echo "Depends: $depends"
for lib in libqt6widgets6 libpulse0 libqt6svg6 libqt6network6; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "the package does not depend on $lib"
done
[ "$(field Recommends)" = qt6-wayland ] || fail "the package recommends '$(field Recommends)', not qt6-wayland"
# The package must hold exactly what cmake --install puts down, stripped.
unpacked="$work/deb"
dpkg-deb -x "$deb" "$unpacked"
check_file_list "$unpacked" usr "the package"
file -b "$unpacked/usr/bin/kerbona" | grep -q ', stripped' || fail "the packaged executable is not stripped"
# Every declared dependency must exist in Debian 12 and be installable together with the game.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt cannot install the package"
}
echo "the package is complete and installable"

# A fresh Debian 12 with only the package (and a virtual display) installed: proves that the
# declared dependencies are enough to start the game.
check_in_chroot() {
    local mirror="$KB_DEBIAN_MIRROR" root="$work/chroot"
    if ! command -v debootstrap >/dev/null; then
        echo "SKIPPED: debootstrap is not installed"
        return 0
    fi
    if ! timeout 20 wget -q --spider "$mirror/dists/bookworm/Release"; then
        echo "SKIPPED: the Debian mirror $mirror cannot be reached"
        return 0
    fi
    kb_debian_root "$root" || fail "debootstrap could not make a Debian 12 chroot"
    cp "$deb" "$root/tmp/"
    chroot "$root" apt-get update -q >"$work/chroot-apt.log" 2>&1 || {
        tail -n 30 "$work/chroot-apt.log" >&2
        fail "apt-get update failed in the fresh Debian 12"
    }
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "/tmp/$(basename "$deb")" xvfb xauth xdotool x11-utils imagemagick >>"$work/chroot-apt.log" 2>&1 || {
        tail -n 30 "$work/chroot-apt.log" >&2
        fail "the package does not install in a fresh Debian 12"
    }
    game_script >"$root/tmp/run-game.sh"
    mkdir -p "$root/tmp/home" "$root/tmp/out" "$root/tmp/runtime"
    chmod 700 "$root/tmp/runtime"
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime \
        bash -c 'cd /tmp/home && xvfb-run -a -s "-screen 0 1280x1024x24" bash /tmp/run-game.sh /usr/bin/kerbona /tmp/out' ||
        fail "the packaged game did not start in the chroot"
    [ "$(stat -c %s "$root/tmp/home/HISCORE.DAT" 2>/dev/null)" = 280 ] ||
        fail "the packaged game wrote no 280-byte HISCORE.DAT in the chroot"
    echo "the package installs into a fresh Debian 12 and the game starts there"
}

if [ "$chroot_check" = 1 ]; then
    step "Installing the package into a fresh Debian 12 chroot"
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIPPED: making a chroot needs root"
    else
        check_in_chroot
    fi
fi

echo
echo "Package check passed: $deb"
