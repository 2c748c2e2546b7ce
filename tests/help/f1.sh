#!/usr/bin/env bash
# F1 through the real game under Xvfb, with the desktop's opener recorded by a stand-in first on
# the PATH: after a start from the menu (--data-folder) it opens the page the build ships, through
# the link the game put in its data folder, and again after that link was left pointing at
# another build's page; in run.sh's play/ it opens the built page; in a folder with a KERBONA.HTM
# of the player's own (a file, or a link of his) it opens that one and leaves it as it was.
# Usage: f1.sh kerbona page   (the page the build ships, beside the game's build tree)
# Exits 77 (skipped) where Xvfb or xdotool is missing.
set -uo pipefail
export LC_ALL=C.UTF-8
repo="$(realpath "$(dirname "$0")/../..")"
exe="$(realpath "$1")"
page="$(realpath "$2")"
source "$repo/tests/scratch.sh"
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
kt_scratch
work="$KT_SCRATCH/work"
mkdir -p "$work/opener"
failures=0
fail() { echo "FAIL: $CASE: $*"; failures=$((failures + 1)); }
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
# Polls the command until it succeeds, for at most the seconds given: a limit for a start-up on
# two busy cores under the sanitizers, never what decides.
wait_for() {
  local end=$(($(now_ms) + $1 * 1000))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# The desktop's opener as Qt finds it on the PATH: it records what it was asked to open, where
# that leads and what it held at that moment, and opens nothing.
record="$work/opened"
cat >"$work/opener/xdg-open" <<OPENER
#!/usr/bin/env bash
url="\$1"
path="\${url#file://}"
path="\$(printf '%b' "\${path//%/\\\\x}")"  # the URL's %XX as bytes
{
  echo "url \$url"
  echo "path \$path"
  echo "real \$(realpath -e "\$path" 2>/dev/null)"
  echo "sum \$(sha256sum <"\$path" 2>/dev/null | cut -d' ' -f1)"
} >"$record.new" && mv "$record.new" "$record"
OPENER
chmod 755 "$work/opener/xdg-open"

# -noreset: the server would reset as its last client leaves (each look for the window is one),
# and refuse a game connecting meanwhile.
kt_start_xvfb -screen 0 1024x768x24 -noreset
opened() { [ -s "$record" ]; }
said_of() { sed -n "s/^$1 //p" "$record"; }

main_window() { # pid: the game's main window, once it is on view
  local id
  for id in $(xdotool search --onlyvisible --name '^Kerbona$' 2>/dev/null); do
    xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $1\$" && { echo "$id"; return 0; }
  done
  return 1
}
window_up() { MAIN="$(main_window "$GAME")"; }
# Starts the game in folder $1 with the arguments after it, presses F1 once its main window is
# up, waits for the opener's record and ends the game.
press_f1_in() {
  local dir="$1"
  shift
  rm -f "$record"
  mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
  env -C "$dir" PATH="$work/opener:$PATH" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    "$exe" "$@" >"$work/game.log" 2>&1 &
  GAME=$!
  if ! wait_for 60 window_up; then
    fail "no main window within a minute: $(tail -c 400 "$work/game.log")"
  else
    # Menu keys reach the window once it has the keyboard.
    xdotool windowfocus --sync "$MAIN" key F1 2>/dev/null
    wait_for 60 opened || fail "F1 opened nothing within a minute"
  fi
  kill -TERM "$GAME" 2>/dev/null
  wait "$GAME" 2>/dev/null
}
state_of() { stat -c '%F %i %s %Y %U' "$1"; readlink "$1"; sha256sum <"$1" | cut -d' ' -f1; }

shipped_sum="$(sha256sum <"$repo/resources/help/KERBONA.HTM" | cut -d' ' -f1)"
expect_shipped() { # folder: F1 opened its KERBONA.HTM, the link to the page the build ships
  [ "$(said_of path)" = "$1/KERBONA.HTM" ] || fail "F1 opened $(said_of url), not $1/KERBONA.HTM"
  [ -L "$1/KERBONA.HTM" ] || fail "$1/KERBONA.HTM is no link"
  [ "$(readlink "$1/KERBONA.HTM")" = "$page" ] || fail "$1/KERBONA.HTM leads to $(readlink "$1/KERBONA.HTM")"
  [ "$(said_of real)" = "$page" ] || fail "the page opened is $(said_of real), not $page"
  [ "$(said_of sum)" = "$shipped_sum" ] || fail "the page opened is not resources/help/KERBONA.HTM"
}

# A start from the menu: a new data folder is made with the link, and F1 opens the shipped page.
CASE="a first start from the menu"
export HOME="$KT_SCRATCH/home" XDG_DATA_HOME="$KT_SCRATCH/home/.local/share"
data="$XDG_DATA_HOME/kerbona"
mkdir -p "$work/start"
press_f1_in "$work/start" --data-folder
expect_shipped "$data"
[ -z "$(ls -A "$work/start")" ] || fail "the game wrote where it was started"
echo "case: $CASE: F1 opened $(said_of url) -> $(said_of real)"

# A later start after the game ran from another build: its link is turned to this build's page.
CASE="a later start from the menu, the link left by another build"
other="$KT_SCRATCH/other/share/kerbona/KERBONA.HTM"
mkdir -p "$(dirname "$other")" && echo '<p>another build</p>' >"$other"
ln -sfn "$other" "$data/KERBONA.HTM"
press_f1_in "$work/start" --data-folder
expect_shipped "$data"
[ -f "$other" ] || fail "the other build's page went"
echo "case: $CASE: F1 opened $(said_of url) -> $(said_of real)"

# run.sh's play/: what run.sh does once the game is built, with this build's page.
CASE="run.sh's play/"
grep -qxF 'kb_link_help_page "$PWD/build/release/share/kerbona/KERBONA.HTM" play' "$repo/scripts/run.sh" ||
  fail "scripts/run.sh no longer links its build's page into play/ as this test does"
play="$work/clone/play"
mkdir -p "$play"
# In the clone, under run.sh's shell options.
link_as_run_sh() {
  (cd "$work/clone" && bash -c 'set -euo pipefail; source "$1/scripts/lib.sh"; kb_link_help_page "$2" play' \
    link "$repo" "$page") 2>"$work/link.log" || fail "linking the page as run.sh does ended with status $?"
  [ ! -s "$work/link.log" ] || fail "linking the page said: $(cat "$work/link.log")"
}
link_as_run_sh
press_f1_in "$play"
expect_shipped "$play"
echo "case: $CASE: F1 opened $(said_of url) -> $(said_of real)"

CASE="run.sh's play/, the link left by another build"
ln -sfn "$other" "$play/KERBONA.HTM"
link_as_run_sh
press_f1_in "$play"
expect_shipped "$play"
[ -z "$(find "$play" -name '.KERBONA.HTM.*')" ] || fail "a new link was left beside it"
echo "case: $CASE: F1 opened $(said_of url) -> $(said_of real)"

# The player's own page comes first, wherever the game sets up its folder, and stays as it was.
own_case() { # folder how, then the game's arguments
  local dir="$1" how="$2" before mine="$KT_SCRATCH/mine/sugo.html"
  shift 2
  CASE="$dir with the player's own KERBONA.HTM ($how)"
  rm -f "$dir/KERBONA.HTM"
  mkdir -p "$(dirname "$mine")"
  echo "<p>the player's own notes: $how</p>" >"$mine"
  if [ "$how" = file ]; then
    cp "$mine" "$dir/KERBONA.HTM"
  else
    ln -s "$mine" "$dir/KERBONA.HTM"
  fi
  before="$(state_of "$dir/KERBONA.HTM")"
  [ "$dir" = "$play" ] && link_as_run_sh
  press_f1_in "$@"
  [ "$(said_of path)" = "$dir/KERBONA.HTM" ] || fail "F1 opened $(said_of url)"
  [ "$(said_of sum)" = "$(sha256sum <"$mine" | cut -d' ' -f1)" ] || fail "F1 opened another page"
  [ "$(state_of "$dir/KERBONA.HTM")" = "$before" ] || fail "the player's KERBONA.HTM changed"
  [ -z "$(find "$dir" -name '.KERBONA.HTM.*')" ] || fail "a new link was left beside it"
  echo "case: $CASE: F1 opened $(said_of url), unchanged"
}
own_case "$data" file "$work/start" --data-folder
own_case "$data" link "$work/start" --data-folder
own_case "$play" file "$play"
own_case "$play" link "$play"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "F1 opened the shipped page, the built page and the player's own, which stayed as it was"
