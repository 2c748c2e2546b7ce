#!/usr/bin/env bash
# The data folder of a start from the menu (--data-folder) through the real program: where the
# game plays and with which list, when the data folder cannot be built whole.
# Usage: data_folder.sh fulldisk|links   (KERBONA_EXE names the game)
#   fulldisk  the data home on a small full file system, in a private mount namespace
#   links     (needs root, to act as two users) another user's link on the way to the data folder
source "$(dirname "$0")/lib.sh"

HI=HISCORE.DAT
SET=KERBONA.SET

expect_bytes() { # path hex
  if [ ! -f "$1" ]; then
    fail "$CASE: $1 is missing"
  elif [ "$(hexof "$1")" != "$2" ]; then
    fail "$CASE: $1 holds $(hexof "$1" | cut -c1-120)..."
  fi
}
expect_listing() { # folder names...: what the folder holds, in any order
  local got want
  got="$(ls -A "$1" | LC_ALL=C sort | tr '\n' ' ')"
  shift
  want="$(printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' ')"
  [ "$got" = "$want" ] || fail "$CASE: $1 holds: $got"
}

# A home folder of user $1's holding the player's own list and settings, of an earlier start.
new_home() {
  local home
  home="$(new_dir home)"
  unhex "$CUSTOM_LIST" "$home/$HI"
  unhex "$CUSTOM_SET" "$home/$SET"
  [ "$1" = nobody ] && chown -R nobody:nogroup "$home"
  echo "$home"
}

# Starts the game from the menu as user $1 with HOME $2 and XDG_DATA_HOME $3 (none when empty),
# from a folder of its own, under the X server, and waits until its main window is up: the list
# is loaded and shown by then. Sets PLAYS_IN (the game's working folder) and SAID (what it wrote
# on standard error), and ends the game.
menu_start() {
  local user=$1 home=$2 data=$3 runtime start
  runtime="$(new_runtime "$user")"
  start="$(new_dir start)"
  chmod 755 "$start"
  GAME_WRAP=(env -u XDG_DATA_HOME HOME="$home" XDG_CACHE_HOME="$runtime")
  [ -n "$data" ] && GAME_WRAP+=(XDG_DATA_HOME="$data")
  GAME_ARGS=(--data-folder)
  start_game "$user" "$start"
  PLAYS_IN="$(readlink "/proc/$GAME_PID/cwd" 2> /dev/null)"
  [ "$GAME_END" = up ] && end_game
  [ "$GAME_END" = up ] || fail "$CASE: $GAME_END"
  [ "$BOXES" -eq 0 ] || fail "$CASE: $BOXES error box(es)"
  SAID="$(cat "$SCRATCH/game.log")"
  echo "case: $CASE: plays in $PLAYS_IN; said: $(echo "$SAID" | grep -v propagateSizeHints | tr '\n' ' ')"
  [ -z "$(ls -A "$start")" ] || fail "$CASE: the game wrote where it was started"
}

# The data home on a full file system: the first start plays in the home folder with the player's
# list and says why; once there is room, a start puts the data folder in place with that list.
full_disk_case() { # user
  CASE="full disk, as $1"
  local home data
  home="$(new_home "$1")"
  data="$(new_dir data)"
  mount -t tmpfs -o size=64k,mode=755 kerbona-faults "$data" || { fail "$CASE: no tmpfs"; return; }
  [ "$1" = nobody ] && chown nobody:nogroup "$data"
  head -c 1M /dev/zero > "$data/fill" 2> /dev/null

  menu_start "$1" "$home" "$data"
  [ "$PLAYS_IN" = "$home" ] || fail "$CASE: with the disk full the game plays in $PLAYS_IN"
  expect_bytes "$home/$HI" "$CUSTOM_LIST"
  expect_bytes "$home/$SET" "$CUSTOM_SET"
  expect_listing "$data" fill
  echo "$SAID" | grep -q "^kerbona: the data folder cannot be used (.*); the game keeps its files in the home folder, $home\$" ||
    fail "$CASE: no reason on standard error"

  rm "$data/fill"
  CASE="room again, as $1"
  menu_start "$1" "$home" "$data"
  [ "$PLAYS_IN" = "$data/kerbona" ] || fail "$CASE: the game plays in $PLAYS_IN"
  expect_bytes "$data/kerbona/$HI" "$CUSTOM_LIST"
  expect_bytes "$data/kerbona/$SET" "$CUSTOM_SET"
  expect_listing "$data" kerbona
  umount "$data"
}

# What a folder of another user's holds, and how: a change to any of it shows.
state_of() { find "$1" -printf '%p %y %m %U %G %s %T@ %l\n' | LC_ALL=C sort; }

# In a shared home (sticky and open to all, like /tmp, with ~/.local/share open to all), user $2
# puts a link of his on the way to the data folder of user $1: $3 names the step, the data folder,
# its folder or the data home. The game plays in the home folder with the player's list, says why
# in one line, and leaves his folder and his link as they were.
foreign_link_case() { # player planter step
  local player=$1 planter=$2 step=$3 home theirs link data="" target planter_group
  CASE="$step as $planter's link, playing as $player"
  planter_group="$(id -gn "$planter")"
  home="$(new_home "$player")"
  chown root:root "$home"
  chmod 1777 "$home"
  mkdir -p "$home/.local"
  chmod 755 "$home/.local"
  [ "$player" = nobody ] && chown nobody:nogroup "$home/.local"
  theirs="$(new_dir theirs)"
  chown "$planter:$planter_group" "$theirs"
  chmod 777 "$theirs"  # so that the game could write there if it went in
  case "$step" in
    "the data folder")
      mkdir "$home/.local/share"
      chmod 777 "$home/.local/share"
      [ "$player" = nobody ] && chown nobody:nogroup "$home/.local/share"
      link="$home/.local/share/kerbona"
      ;;
    "its folder") link="$home/.local/share" ;;
    "the data home")
      link="$home/data"
      data="$link"
      ;;
  esac
  # Planted by the other user himself where the shared folders let him; in ~/.local, which is the
  # player's alone, as if it had been open to him once.
  if [ "$step" = "its folder" ]; then
    ln -s "$theirs" "$link" && chown -h "$planter:$planter_group" "$link"
  else
    setpriv --reuid="$planter" --regid="$planter_group" --clear-groups -- ln -s "$theirs" "$link"
  fi || { fail "$CASE: the link could not be planted"; return; }
  target="$(readlink "$link")"
  local before
  before="$(state_of "$theirs")"

  menu_start "$player" "$home" "$data"
  [ "$PLAYS_IN" = "$home" ] || fail "$CASE: the game plays in $PLAYS_IN"
  expect_bytes "$home/$HI" "$CUSTOM_LIST"
  expect_bytes "$home/$SET" "$CUSTOM_SET"
  [ "$(state_of "$theirs")" = "$before" ] || fail "$CASE: his folder changed: $(state_of "$theirs" | tr '\n' ' ')"
  [ -L "$link" ] && [ "$(readlink "$link")" = "$target" ] && [ "$(stat -c %U "$link")" = "$planter" ] ||
    fail "$CASE: his link is no longer as it was"
  [ "$(echo "$SAID" | grep -c '^kerbona: the data folder cannot be used')" -eq 1 ] ||
    fail "$CASE: not one line on standard error"
}

if [ "${1:-}" = --full-disk ]; then
  if [ -n "${KERBONA_PRIVATE_MOUNT:-}" ]; then
    mount --make-rprivate "$(findmnt -n -o TARGET -T "$SCRATCH")" || { echo "FAIL: private mounts"; exit 1; }
  fi
  start_xvfb
  full_disk_case "$2"
  finish
fi

case "${1:-}" in
  fulldisk)
    find_private_mounts ||
      skip_test "no private mount namespace for a small full file system here ($WHY_NO_MOUNTS)"
    # In a user namespace of its own every folder of root's outside, "/" among them, shows as the
    # overflow user's: the way to any data folder rightly looks like another user's.
    [ "${PRIVATE_MOUNTS[1]}" != -U ] ||
      skip_test "only a user namespace gives a private mount here, in which / and /tmp show as another user's, so no data folder can be trusted; root runs these cases, as root and as nobody"
    users=(self)
    # As root, the player is also an ordinary user.
    [ "$(id -u)" -eq 0 ] && id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null &&
      users+=(nobody)
    for user in "${users[@]}"; do
      "${PRIVATE_MOUNTS[@]}" bash "$0" --full-disk "$user" | grep -v '^all passed$'
      [ "${PIPESTATUS[0]}" -eq 0 ] || FAILURES=$((FAILURES + 1))
    done
    ;;
  links)
    [ "$(id -u)" -eq 0 ] ||
      skip_test "needs root: another user plants the links, and the game runs as root and as nobody; running as $(id -un)"
    id nobody > /dev/null 2>&1 && id daemon > /dev/null 2>&1 && command -v setpriv > /dev/null ||
      skip_test "needs the users nobody and daemon and setpriv, which this system lacks"
    start_xvfb
    for step in "the data folder" "its folder" "the data home"; do
      foreign_link_case root nobody "$step"
      foreign_link_case nobody daemon "$step"
    done
    ;;
  *)
    echo "unknown part: ${1:-}"
    exit 2
    ;;
esac
finish
