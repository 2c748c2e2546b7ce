#!/usr/bin/env bash
# Builds the release, installs it into a scratch root, checks every installed file and the manual
# page, starts the installed game under Xvfb from a home directory and through its menu entry,
# then builds the .deb and checks it, with lintian among others.
# Usage: scripts/check-package.sh [--chroot]
#   --chroot (or KERBONA_CHECK_CHROOT=1) also installs the .deb into a fresh Debian 12 chroot,
#   starts the game there from /usr/games and through its menu entry, and opens its manual page;
#   it downloads about 130 MB, so it is off by default.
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

# Every file the install ($1 = install) or the package ($1 = package) must put down, below the
# prefix; nothing more, nothing less.
expected_files() {
    echo "games/kerbona"
    echo "lib/games/kerbona/kerbona_sound.so"
    echo "share/man/man6/kerbona.6.gz"
    echo "share/doc/kerbona/copyright"
    if [ "$1" = package ]; then
        echo "share/doc/kerbona/changelog.Debian.gz"
        echo "share/lintian/overrides/kerbona"
    fi
    echo "share/applications/$app_id.desktop"
    echo "share/metainfo/$app_id.metainfo.xml"
    echo "share/kerbona/KERBONA.HTM"
    echo "share/icons/hicolor/scalable/apps/$app_id.svg"
    local size
    for size in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"; done
}

# Compares the files below $1 (relative to it) with expected_files $4 below prefix $2.
check_file_list() {
    local tree="$1" prefix="$2" what="$3" kind="$4"
    local want have
    want="$(expected_files "$kind" | sed "s|^|$prefix/|" | sort)"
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
check_file_list "$dest" usr "the install" install
usr="$dest/usr"
game=/usr/games/kerbona

step "Checking the installed files"
[ -x "$dest$game" ] || fail "$game is not executable"
file -b "$dest$game" | grep -q '^ELF .* executable' ||
    fail "$game is not an ELF executable: $(file -b "$dest$game")"
desktop-file-validate "$usr/share/applications/$app_id.desktop"
grep -qx "Icon=$app_id" "$usr/share/applications/$app_id.desktop" || fail "the menu entry names another icon"
# The game by its full path, with no shell, keeping its files in the user's data folder; and no
# Path= sending it to a folder of its own.
grep -qx "Exec=$game --data-folder" "$usr/share/applications/$app_id.desktop" ||
    fail "the menu entry does not start '$game --data-folder': $(grep '^Exec=' "$usr/share/applications/$app_id.desktop")"
! grep -q '^Path=' "$usr/share/applications/$app_id.desktop" || fail "the menu entry sets a folder to start in"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"
# The tree check also finds the menu entry and the icons that the metadata refers to.
appstreamcli validate-tree --no-net "$dest"
newest_release="$(grep -o '<release [^>]*version="[^"]*"' "$usr/share/metainfo/$app_id.metainfo.xml" |
    head -n1 | sed 's/.*version="\([^"]*\)"/\1/')"
[ "$newest_release" = "$version" ] ||
    fail "the newest release in the metadata is '$newest_release', the project is $version"
cmp -s "$source_dir/resources/help/KERBONA.HTM" "$usr/share/kerbona/KERBONA.HTM" ||
    fail "the installed help page is not resources/help/KERBONA.HTM"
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

# Fails unless the compressed manual page $1 formats without a warning, tells whatis what it is,
# and names the project's version.
check_man_page() {
    local page="$1" warnings
    warnings="$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)" ||
        fail "man cannot format $page: $warnings"
    [ -z "$warnings" ] || fail "the manual page has faults:"$'\n'"$warnings"
    lexgrog "$page" | grep -qF ": \"kerbona - a timed knight's tour\"" ||
        fail "lexgrog finds no whatis line in $page: $(lexgrog "$page" 2>&1)"
    zcat "$page" | grep -q "^\.TH KERBONA 6 [^ ]* \"Kerbona $version\"" ||
        fail "the manual page is not that of Kerbona $version: $(zcat "$page" | grep '^\.TH')"
    # Every option of --help is in the page.
    local option
    for option in $(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dest$game" --help |
        grep -o -- '--[a-z-]*'); do
        zcat "$page" | grep -qF -- "${option//-/\\-}" || fail "the manual page does not explain $option"
    done
}
check_man_page "$usr/share/man/man6/kerbona.6.gz"
echo "the manual page formats without a warning and explains every option of --help"

# With no display the installed game gives the advice without the source folder, which it lacks.
status=0
said="$(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$dest$game" 2>&1)" || status=$?
[ "$status" = 2 ] && [ "$said" = "$KB_NO_DISPLAY_INSTALLED" ] ||
    fail "the installed game with no display gave status $status and said: $said"
echo "with no display the installed game says how to run it, with no word of a source folder"

# Once in a user's own prefix, where the game goes to bin (no games folder is on the PATH there)
# and the menu entry names that.
own="$work/own"
DESTDIR="$own" cmake --install "$build" --prefix /home/player/.local >/dev/null
[ -x "$own/home/player/.local/bin/kerbona" ] || fail "an install to ~/.local puts no bin/kerbona"
grep -qx "Exec=/home/player/.local/bin/kerbona --data-folder" \
    "$own/home/player/.local/share/applications/$app_id.desktop" ||
    fail "the menu entry of an install to ~/.local does not start its bin/kerbona"
echo "an install to ~/.local puts the game in ~/.local/bin"

# Runs inside xvfb-run: starts the game from the current directory, waits for its main window,
# checks that it set up its files there, takes a screenshot and ends it.
run_game_under_display() {
    local out="$1"
    shift
    "$@" >"$out/game.log" 2>&1 &
    local pid=$! wid="" geometry i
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
    # F1, with the desktop's opener a stand-in that writes down what it was asked to open.
    if [ -n "${KB_OPENED:-}" ]; then
        xdotool windowfocus --sync "$wid" key F1 2>/dev/null
        for ((i = 0; i < 300; i++)); do
            [ -s "$KB_OPENED" ] && break
            sleep 0.1
        done
    fi
    import -window "$wid" "$out/screenshot.png" 2>/dev/null || true
    # The sound module comes in after the first frame, from beside the installed game.
    for ((i = 0; i < 100; i++)); do
        grep -q '/kerbona_sound\.so$' "/proc/$pid/maps" 2>/dev/null && break
        sleep 0.1
    done
    grep '/kerbona_sound\.so$' "/proc/$pid/maps" 2>/dev/null | awk '{ print $NF }' | sort -u >"$out/module"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# The script that xvfb-run runs: the function above, called with the script's arguments.
game_script() {
    echo 'set -uo pipefail'
    declare -f run_game_under_display
    echo 'run_game_under_display "$@"'
}

# Starts the command after $3 the way a desktop menu does: in the home directory $2, with the
# user's own runtime directory, on a display of the game's size, waiting for its window in $1.
start_from_home() {
    local out="$1" home="$2"
    shift 2
    mkdir -p "$home" "$out"
    local runtime
    runtime="$(kb_runtime_dir)"
    # xvfb-run is a dash script, and dash drops exported bash functions: hand over a file.
    game_script >"$out/run-game.sh"
    (
        cd "$home"
        env -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$runtime" \
            xvfb-run -a -s "-screen 0 1280x1024x24" bash "$out/run-game.sh" "$out" "$@"
    ) || fail "the game did not start (see above)"
}

# Fails unless $1 is a 280-byte list.
check_list() {
    [ -f "$1" ] || fail "the game wrote no $1"
    [ "$(stat -c %s "$1")" = 280 ] || fail "$1 is $(stat -c %s "$1") bytes, not 280"
}

# The words of the menu entry $1's Exec line, one a line, as a desktop that runs no shell splits
# them: this entry has no quotes and no field codes.
exec_words() {
    local line
    line="$(sed -n 's/^Exec=//p' "$1")"
    case "$line" in *[\"\'\\%\$\`]*) fail "the menu entry's Exec line needs a shell or field codes: $line" ;; esac
    tr ' ' '\n' <<<"$line" | grep -v '^$'
}

# The checks after a start through the menu entry in home $1: the files went to the data folder,
# a private one, as copies of those an earlier start left in the home folder, which are unchanged;
# the folder holds KERBONA.HTM as a link to the installed page $3.
check_menu_start() {
    local home="$1" before="$2" page="$3" data="$1/.local/share/kerbona"
    check_list "$data/HISCORE.DAT"
    [ "$(stat -c %a "$data")" = 700 ] || fail "the data folder $data is $(stat -c %a "$data"), not 700"
    cmp -s "$home/HISCORE.DAT" "$data/HISCORE.DAT" ||
        fail "the data folder's list is not a copy of the one the earlier start left at home"
    [ "$(stat -c '%s %Y %i' "$home/HISCORE.DAT")" = "$before" ] ||
        fail "the list in the home folder changed"
    [ -L "$data/KERBONA.HTM" ] && [ "$(readlink "$data/KERBONA.HTM")" = "$page" ] ||
        fail "the data folder's KERBONA.HTM is no link to $page: $(ls -l "$data/KERBONA.HTM" 2>&1)"
}

step "Starting the installed game from a home directory under Xvfb"
start_from_home "$work/run" "$work/home" "$dest$game"
check_list "$work/home/HISCORE.DAT"
[ "$(cat "$work/run/module")" = "$dest/usr/lib/games/kerbona/kerbona_sound.so" ] ||
    fail "the installed game did not load its sound module from /usr/lib/games/kerbona: '$(cat "$work/run/module")'"
# Menus and docks tie the window to its menu entry by the class half of WM_CLASS.
wm_class="$(cat "$work/run/wm_class")"
wm_startup="$(sed -n 's/^StartupWMClass=//p' "$usr/share/applications/$app_id.desktop")"
echo "WM_CLASS $wm_class"
[[ "$wm_class" == *", \"$wm_startup\"" ]] ||
    fail "the window's WM_CLASS is $wm_class; the menu entry says StartupWMClass=$wm_startup"
# packaging/screenshots/game.png, which the metadata shows, is a copy of this one.
cp "$work/run/screenshot.png" "$build/screenshot.png" 2>/dev/null &&
    echo "screenshot of the installed game: $build/screenshot.png"
echo "the installed game opened its window, loaded its sound and wrote HISCORE.DAT in its home directory"

step "Starting the installed game through its menu entry"
mapfile -t words < <(exec_words "$usr/share/applications/$app_id.desktop")
before="$(stat -c '%s %Y %i' "$work/home/HISCORE.DAT")"
mkdir -p "$work/opener"
cat >"$work/opener/xdg-open" <<OPENER
#!/bin/sh
echo "\$1" >"$work/opened.new" && mv "$work/opened.new" "$work/opened"
OPENER
chmod 755 "$work/opener/xdg-open"
PATH="$work/opener:$PATH" KB_OPENED="$work/opened" \
    start_from_home "$work/menu-run" "$work/home" "$dest${words[0]}" "${words[@]:1}"
check_menu_start "$work/home" "$before" "$usr/share/kerbona/KERBONA.HTM"
[ "$(cat "$work/opened" 2>/dev/null)" = "file://$work/home/.local/share/kerbona/KERBONA.HTM" ] ||
    fail "F1 after the menu's start opened '$(cat "$work/opened" 2>/dev/null)', not the data folder's KERBONA.HTM"
echo "the menu entry's start copied the list into ~/.local/share/kerbona, 0700, and plays there;"
echo "F1 opens its KERBONA.HTM there, the installed page"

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
for lib in libqt6widgets6 libpulse0 libqt6svg6; do
    grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "the package does not depend on $lib"
done
# The copies meet on plain sockets: Qt Network, with its Kerberos libraries, is not loaded.
! grep -Eq "(^|, )libqt6network6( |,|$)" <<<"$depends" || fail "the package depends on libqt6network6"
[ "$(field Recommends)" = qt6-wayland ] || fail "the package recommends '$(field Recommends)', not qt6-wayland"
# The package must hold exactly what cmake --install puts down, stripped.
unpacked="$work/deb"
dpkg-deb -x "$deb" "$unpacked"
check_file_list "$unpacked" usr "the package" package
file -b "$unpacked$game" | grep -q ', stripped' || fail "the packaged executable is not stripped"
# The description as written in packaging/description.txt: no CMake list separators, short lines.
description="$(field Description)"
[ "$(sed 1d <<<"$description" | sed 's/^ //')" = "$(cat packaging/description.txt)" ] ||
    fail "the package's description is not packaging/description.txt:"$'\n'"$description"
awk 'length($0) >= 80 { long = 1 } END { exit long }' <<<"$description" ||
    fail "a line of the description has 80 characters or more"
# No maintainer scripts: nothing in the package needs one.
scripts="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vxE '|control|md5sums' || true)"
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"
changelog_version="$(zcat "$unpacked/usr/share/doc/kerbona/changelog.Debian.gz" | sed -n '1s/^kerbona (\([^)]*\)).*/\1/p')"
[ "$changelog_version" = "$version-1" ] || fail "the changelog's newest entry is '$changelog_version', not $version-1"
check_man_page "$unpacked/usr/share/man/man6/kerbona.6.gz"
# Every declared dependency must exist in Debian 12 and be installable together with the game.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    fail "apt cannot install the package"
}
echo "the package is complete and installable"

step "Checking the Debian package with lintian"
# No error and no warning; the informational tags and the overrides that stay are each named in
# the README with the reason.
lintian_status=0
# (--show-overrides would count the overridden tags as failures.)
# Its temporary files (its unpacked copy of the package, its caches) in a folder of this run,
# removed on exit: left to itself it leaves some in /tmp.
lintian_tmp="$(kb_scratch_dir lintian)"
TMPDIR="$lintian_tmp" lintian --display-info --pedantic --fail-on error,warning "$deb" \
    >"$build/lintian.txt" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$build/lintian.txt" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors or warnings (status $lintian_status)"
for tag in $(grep -E '^I: ' "$build/lintian.txt" | awk '{ print $3 }') \
    $(grep -v '^#' packaging/lintian-overrides | awk '{ print $2 }'); do
    grep -qF "| \`$tag\` |" README.md || fail "lintian's $tag is not explained in the README"
done
echo "lintian reports no error and no warning"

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
        "/tmp/$(basename "$deb")" xvfb xauth xdotool x11-utils imagemagick man-db >>"$work/chroot-apt.log" 2>&1 || {
        tail -n 30 "$work/chroot-apt.log" >&2
        fail "the package does not install in a fresh Debian 12"
    }
    game_script >"$root/tmp/run-game.sh"
    mkdir -p "$root/tmp/home" "$root/tmp/out" "$root/tmp/runtime"
    chmod 700 "$root/tmp/runtime"
    in_chroot() {
        chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime \
            bash -c 'cd /tmp/home && xvfb-run -a -s "-screen 0 1280x1024x24" bash /tmp/run-game.sh "$@"' \
            run-game "$@"
    }
    in_chroot /tmp/out "$game" || fail "the packaged game did not start from $game in the chroot"
    check_list "$root/tmp/home/HISCORE.DAT"
    [ "$(cat "$root/tmp/out/module")" = /usr/lib/games/kerbona/kerbona_sound.so ] ||
        fail "the packaged game loaded no sound module from /usr/lib/games/kerbona"
    echo "the package installs into a fresh Debian 12 and the game starts there from $game"

    mapfile -t words < <(exec_words "$root/usr/share/applications/$app_id.desktop")
    before="$(stat -c '%s %Y %i' "$root/tmp/home/HISCORE.DAT")"
    mkdir -p "$root/tmp/menu-out"
    in_chroot /tmp/menu-out "${words[@]}" || fail "the menu entry did not start the game in the chroot"
    check_menu_start "$root/tmp/home" "$before" /usr/share/kerbona/KERBONA.HTM
    echo "the menu entry starts it there in ~/.local/share/kerbona"

    local page
    page="$(chroot "$root" env -i PATH=/usr/bin:/bin MANWIDTH=80 man 6 kerbona 2>&1)" ||
        fail "man 6 kerbona fails in the chroot: $page"
    grep -q "kerbona - a timed knight's tour" <<<"$page" || fail "man 6 kerbona shows another page: $page"
    echo "man 6 kerbona opens the game's manual page there"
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
