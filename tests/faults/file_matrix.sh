#!/usr/bin/env bash
# Both data files through the real program, case by case: what it finds, what it shows (an error
# box or none), what the files hold afterwards, and that nothing else in the directory changed.
# Usage: file_matrix.sh [any|users|fulldisk]   (KERBONA_EXE names the game)
#   any       the cases any user can run (as root the permission cases run as nobody)
#   users     the cases that need root: files of another user or group, device nodes
#   links     (needs root, to act as two users) another user's links in the data files' places
#   fulldisk  the cases on a full file system, which need a private mount namespace
#   (none)    all three in turn; skipped parts are named and make the run count as skipped
source "$(dirname "$0")/lib.sh"

expect_bytes() { # file hex
  if [ ! -f "$D/$1" ]; then
    fail "$CASE: $1 is missing"
  elif [ "$(hexof "$D/$1")" != "$(echo "$2" | tr -d ' ')" ]; then
    fail "$CASE: $1 holds $(hexof "$D/$1" | cut -c1-120)..."
  fi
}
expect_absent() { [ ! -e "$D/$1" ] || fail "$CASE: $1 was created"; }
expect_listing() { # the names the directory holds afterwards, nothing more
  local got
  got="$(ls -A "$D" | tr '\n' ' ')"
  [ "$got" = "$1 " ] || [ "$got" = "$1" ] || fail "$CASE: the directory holds: $got"
}
expect_run() { # boxes expected
  echo "case: $CASE ($BOXES error box(es), game $GAME_END)"
  [ "$GAME_END" = up ] || fail "$CASE: $GAME_END"
  [ "$BOXES" -eq "$1" ] || fail "$CASE: $BOXES error box(es), $1 expected"
}
start_case() { # name [dir owner]
  CASE=$1
  D="$(new_dir case)"
  [ "${2:-root}" = nobody ] && chown nobody:nogroup "$D"
}
expect_names() { # the names the directory holds afterwards, in any order
  local got want
  got="$(ls -A "$D" | LC_ALL=C sort | tr '\n' ' ')"
  want="$(printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' ')"
  [ "$got" = "$want" ] || fail "$CASE: the directory holds: $got"
}
expect_link() { # name target: name is still a symbolic link to target
  [ -L "$D/$1" ] && [ "$(readlink "$D/$1")" = "$2" ] || fail "$CASE: $1 is no longer a link to $2"
}
expect_owner() { # file user:group mode
  local got
  got="$(stat -c '%U:%G %a' "$D/$1")"
  [ "$got" = "$2 $3" ] || fail "$CASE: $1 is $got, $2 $3 expected"
}

# Whom permissions bite: as root the game runs as nobody, otherwise as the user running the test,
# for whom a read-only file or an unwritable directory of its own is just as closed.
if [ "$(id -u)" -eq 0 ]; then PLAIN=nobody; else PLAIN=self; fi
give_plain() { # hands files to the unprivileged player
  [ "$PLAIN" = nobody ] && chown nobody:nogroup "$@"
  true
}
close_dir() { # makes the case's directory unwritable for the unprivileged player
  if [ "$PLAIN" = nobody ]; then
    chown root "$D"; chmod 755 "$D"
  else
    chmod 555 "$D"
  fi
}
open_dir() { chmod u+w "$D"; }  # so the scratch area can be removed

HI=HISCORE.DAT
SET=KERBONA.SET

# The settings dialog of the running game opened with F9 and closed with OK (Return); a box the
# OK shows before the dialog closes is answered and counted in BOXES.
save_settings() {
  local id="" kind box
  xdotool windowfocus --sync "$MAIN_ID" key F9 2> /dev/null
  dialog_open() {
    id="$(xdotool search --onlyvisible --name '^Beállítások$' 2> /dev/null | head -1)"
    [ -n "$id" ]
  }
  wait_for 30 dialog_open || { fail "$CASE: the settings dialog did not open"; return 1; }
  xdotool windowfocus --sync "$id" key Return 2> /dev/null
  # Closed, or a box to answer first.
  dialog_closed() {
    xdotool search --onlyvisible --name '^Beállítások$' 2> /dev/null | grep -qx "$id" || return 0
    read -r kind box < <(window_kinds "$GAME_PID" | grep '^box' | head -1)
    if [ "${kind:-}" = box ]; then
      xdotool windowfocus --sync "$box" key Return 2> /dev/null
      BOXES=$((BOXES + 1))
      wait_for 20 window_gone "$box"
    fi
    kind=""
    return 1
  }
  wait_for 30 dialog_closed || fail "$CASE: the settings dialog did not close"
}
# n new games (F2) in the running game, each of which rewrites the list.
new_games() { # n
  local i
  for ((i = 0; i < $1; i++)); do
    xdotool windowfocus --sync "$MAIN_ID" key F2 2> /dev/null
  done
}
expect_mode() { # file mode: and makes it readable for the checks that follow
  [ "$(stat -c %a "$D/$1")" = "$2" ] || fail "$CASE: $1 is mode $(stat -c %a "$D/$1"), $2 expected"
  chmod u+r "$D/$1"
}
LONG_LIST="$CUSTOM_LIST$(printf 'cd%.0s' $(seq 20))"

# The best-results file; no settings file, so the built-in settings are in force.
best_results_cases() {
  start_case "no best-results file: the default list is written"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$DEFAULT_LIST"; expect_listing "$HI"

  start_case "an empty best-results file: an error box, then all ten places written empty"
  : > "$D/$HI"
  run_game root "$D"; expect_run 1; expect_bytes $HI "$(zeros 280)"; expect_listing "$HI"

  start_case "a short best-results file: an error box, the whole records read are kept"
  unhex "${CUSTOM_LIST:0:200}" "$D/$HI"  # three records and 16 bytes
  run_game root "$D"; expect_run 1; expect_bytes $HI "${CUSTOM_LIST:0:168}$(zeros 196)"

  start_case "an exact best-results file is read and written back byte for byte"
  unhex "$CUSTOM_LIST" "$D/$HI"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"; expect_listing "$HI"

  start_case "a long best-results file is cut to its ten records"
  unhex "$LONG_LIST" "$D/$HI"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"; expect_listing "$HI"

  start_case "a read-only best-results file is never read nor written" $PLAIN
  unhex "$LONG_LIST" "$D/$HI"; chmod 444 "$D/$HI"; give_plain "$D/$HI"
  run_game $PLAIN "$D"; expect_run 0; expect_bytes $HI "$LONG_LIST"; expect_listing "$HI"

  start_case "a best-results file we may write but not read is made anew with the default list" $PLAIN
  unhex "$LONG_LIST" "$D/$HI"; chmod 200 "$D/$HI"; give_plain "$D/$HI"
  run_game $PLAIN "$D"; expect_run 0; expect_mode $HI 200; expect_bytes $HI "$DEFAULT_LIST"
  expect_listing "$HI"

  start_case "the same in a directory we cannot write" $PLAIN
  unhex "$LONG_LIST" "$D/$HI"; chmod 200 "$D/$HI"; give_plain "$D/$HI"; close_dir
  run_game $PLAIN "$D"; expect_run 0; expect_mode $HI 200; expect_bytes $HI "$DEFAULT_LIST"
  expect_listing "$HI"; open_dir

  start_case "a start with a current list neither rewrites nor syncs it, nor anything there"
  unhex "$CUSTOM_LIST" "$D/$HI"; unhex "$CUSTOM_SET" "$D/$SET"; touch -d 2001-01-01 "$D/$HI"
  GAME_WRAP=(strace -f -q -y -e trace=fsync,fdatasync,sync,syncfs,sync_file_range -o "$SCRATCH/syncs")
  run_game root "$D"; unset GAME_WRAP; expect_run 0
  grep -q '+++ killed by SIGTERM +++' "$SCRATCH/syncs" || fail "$CASE: strace did not follow the game"
  expect_bytes $HI "$CUSTOM_LIST"; expect_bytes $SET "$CUSTOM_SET"; expect_names "$HI" "$SET"
  [ "$(stat -c %Y "$D/$HI")" = "$(date -d 2001-01-01 +%s)" ] || fail "$CASE: $HI was rewritten"
  grep -q "<$D" "$SCRATCH/syncs" && fail "$CASE: synced: $(grep "<$D" "$SCRATCH/syncs" | head -3 | tr '\n' ' ')"

  start_case "in a directory we cannot write, no best-results file is created" $PLAIN
  close_dir
  run_game $PLAIN "$D"; expect_run 0; expect_listing ""; open_dir

  start_case "in a directory we cannot write, a writable best-results file is rewritten in place" $PLAIN
  unhex "$LONG_LIST" "$D/$HI"; give_plain "$D/$HI"; close_dir
  run_game $PLAIN "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"; expect_listing "$HI"; open_dir

  start_case "a directory named like the best-results file is left alone"
  mkdir "$D/$HI"
  run_game root "$D"; expect_run 0; [ -d "$D/$HI" ] && [ -z "$(ls -A "$D/$HI")" ] ||
    fail "$CASE: the directory changed"; expect_listing "$HI"

  # Name length bytes 21, 128 and 255 in the first three places.
  local damaged="15${CUSTOM_LIST:2:54}80${CUSTOM_LIST:58:54}ff${CUSTOM_LIST:114}"
  start_case "name length bytes of 21 to 255 are read within the field and kept as they were"
  unhex "$damaged" "$D/$HI"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$damaged"

  # 0x81 0x83 0x88 0x90 0x98: bytes that Windows-1250 leaves undefined.
  local odd="058183889098${CUSTOM_LIST:12}"
  start_case "a name of bytes Windows-1250 does not define is shown and written back unchanged"
  unhex "$odd" "$D/$HI"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$odd"

  # Only ".HISCORE.DAT.kerbona-" or ".KERBONA.SET.kerbona-" and six letters or digits, a
  # regular file of this user, is a leftover; the player's own copies and look-alikes stay.
  local keep=("$HI.backup" "$HI.200101" "$HI.AbC123" "$SET.a1B2c3" "$HI.kerbona-a1B2c3"
    ".$HI.kerbona-a1B2c" ".$HI.kerbona-a1B2c3d" ".$HI.kerbona-a1_2c3" ".$HI.kerbona-a1B2c3.old"
    ".hiscore.dat.kerbona-a1B2c3" ".${HI}Xkerbona-a1B2c3" ".$HI.Kerbona-a1B2c3")
  start_case "leftovers of an interrupted rewrite are removed at start, look-alikes stay"
  unhex "$CUSTOM_LIST" "$D/$HI"; unhex "${CUSTOM_LIST:0:100}" "$D/.$HI.kerbona-Qx7bZ2"
  unhex "$CUSTOM_SET" "$D/.$SET.kerbona-0aZ9yB"
  local name
  for name in "${keep[@]}"; do echo keep > "$D/$name"; done
  mkdir "$D/.$HI.kerbona-dir123"; ln -s "$HI" "$D/.$HI.kerbona-lnk123"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"
  expect_names "$HI" "${keep[@]}" ".$HI.kerbona-dir123" ".$HI.kerbona-lnk123"
  for name in "${keep[@]}"; do [ "$(cat "$D/$name")" = keep ] || fail "$CASE: $name changed"; done

  start_case "a pipe named like the best-results file is never read: the default list, no box"
  mkfifo "$D/$HI"
  run_game root "$D"; expect_run 0; [ -p "$D/$HI" ] || fail "$CASE: the pipe went"
  expect_listing "$HI"

  start_case "a link to a device named like the best-results file is never written"
  ln -s /dev/zero "$D/$HI"
  run_game root "$D"; expect_run 0; expect_link $HI /dev/zero; expect_listing "$HI"

  start_case "a dangling link named like the best-results file: the list is created where it leads"
  ln -s scores.bin "$D/$HI"
  run_game root "$D"; expect_run 0; expect_link $HI scores.bin; expect_bytes scores.bin "$DEFAULT_LIST"
  expect_names "$HI" scores.bin

  start_case "a link leading into a missing folder stays as it is, nothing reported"
  ln -s gone/scores.bin "$D/$HI"
  run_game root "$D"; expect_run 0; expect_link $HI gone/scores.bin; expect_listing "$HI"
}

# The settings file; the best-results file is absent and becomes the default list.
settings_cases() {
  start_case "no settings file: none is created at start"
  run_game root "$D"; expect_run 0; expect_absent $SET; expect_listing "$HI"

  start_case "an empty settings file becomes the built-in values"
  : > "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "$DEFAULT_SET"

  start_case "a short settings file becomes the built-in values"
  unhex "${CUSTOM_SET:0:20}" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "$DEFAULT_SET"

  start_case "an exact settings file is loaded and left as it is"
  unhex "$CUSTOM_SET" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "$CUSTOM_SET"

  start_case "a settings file of one record and less than two is loaded and its tail kept"
  unhex "${CUSTOM_SET}0102030405" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "${CUSTOM_SET}0102030405"

  start_case "a settings file of two records gets the built-in values over its first, tail kept"
  unhex "$CUSTOM_SET$CUSTOM_SET" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "$(echo "$DEFAULT_SET" | tr -d ' ')$CUSTOM_SET"

  start_case "a read-only settings file is never read nor written" $PLAIN
  unhex "${CUSTOM_SET:0:20}" "$D/$SET"; chmod 444 "$D/$SET"; give_plain "$D/$SET"
  run_game $PLAIN "$D"; expect_run 0; expect_bytes $SET "${CUSTOM_SET:0:20}"

  start_case "a settings file we may write but not read: never read, made anew at OK" $PLAIN
  unhex "${CUSTOM_SET}0102030405060708090a0b0c0d" "$D/$SET"; chmod 200 "$D/$SET"; give_plain "$D/$SET"
  start_game $PLAIN "$D"
  [ "$(stat -c %s "$D/$SET")" = $((SET_SIZE + 13)) ] || fail "$CASE: the start wrote it"
  [ "$GAME_END" = up ] && save_settings
  end_game; expect_run 0; expect_mode $SET 200; expect_bytes $SET "$DEFAULT_SET"
  expect_names "$HI" "$SET"

  start_case "in a directory we cannot write, a writable short settings file is filled in place" $PLAIN
  unhex "${CUSTOM_SET:0:20}" "$D/$SET"; give_plain "$D/$SET"; close_dir
  run_game $PLAIN "$D"; expect_run 0; expect_bytes $SET "$DEFAULT_SET"; expect_listing "$SET"; open_dir

  start_case "a directory named like the settings file is left alone"
  mkdir "$D/$SET"
  run_game root "$D"; expect_run 0; [ -d "$D/$SET" ] || fail "$CASE: the directory went"
  expect_listing "$HI $SET"

  local damaged="070300000100ff${CUSTOM_SET:14}"
  start_case "a settings name length byte of 255 is read within its field and kept"
  unhex "$damaged" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "$damaged"

  local odd="070300000100058183889098${CUSTOM_SET:24}"
  start_case "a settings name of bytes Windows-1250 does not define is kept unchanged"
  unhex "$odd" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "$odd"

  start_case "a pipe named like the settings file is never read nor written, no box"
  mkfifo "$D/$SET"
  run_game root "$D"; expect_run 0; [ -p "$D/$SET" ] || fail "$CASE: the pipe went"
  expect_names "$HI" "$SET"

  start_case "a link to a device named like the settings file is never written, no box"
  ln -s /dev/full "$D/$SET"
  run_game root "$D"; expect_run 0; expect_link $SET /dev/full; expect_names "$HI" "$SET"
}

# Cases that need root: files of another user or group, and device nodes.
users_cases() {
  start_case "root's rewrite of a list shared by a group keeps its group and mode"
  unhex "$CUSTOM_LIST" "$D/$HI"; chgrp users "$D/$HI"; chmod 664 "$D/$HI"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"; expect_owner $HI root:users 664
  expect_listing "$HI"

  start_case "root's rewrite of another user's list keeps it his"
  unhex "$LONG_LIST" "$D/$HI"; chown nobody:nogroup "$D/$HI"; chmod 644 "$D/$HI"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"
  expect_owner $HI nobody:nogroup 644; expect_listing "$HI"

  start_case "another user's file of a leftover's exact form stays"
  unhex "$CUSTOM_LIST" "$D/$HI"; echo his > "$D/.$HI.kerbona-n0b0dy"
  chown nobody "$D/.$HI.kerbona-n0b0dy"
  run_game root "$D"; expect_run 0; expect_names "$HI" ".$HI.kerbona-n0b0dy"
  [ "$(cat "$D/.$HI.kerbona-n0b0dy")" = his ] || fail "$CASE: it changed"

  start_case "a device node named like the best-results file is never read nor written"
  mknod "$D/$HI" c 1 5  # /dev/zero's numbers
  run_game root "$D"; expect_run 0; [ -c "$D/$HI" ] || fail "$CASE: the device went"
  expect_listing "$HI"

  start_case "a device node named like the settings file is never read nor written"
  mknod "$D/$SET" c 1 7  # /dev/full's numbers
  run_game root "$D"; expect_run 0; [ -c "$D/$SET" ] || fail "$CASE: the device went"
  expect_names "$HI" "$SET"
}

# Another user who may write the game's folder plants links in the data files' places: nothing
# they lead to is read, written, cut or created; the player's own links (and root's) are followed.
# The folder is open to all but not sticky, where the kernel's protected_symlinks does not help.
links_cases() { # player planter
  local player=$1 planter=$2 home secret="" i
  home="$(new_dir home)"; chown "$player" "$home"; chmod 700 "$home"
  for ((i = 0; i < 125; i++)); do secret+="5345435245543a20"; done  # "SECRET: " over 1000 bytes
  plant() { # target name: a link of the planter's
    ln -s "$1" "$D/$2" && chown -h "$planter" "$D/$2"
  }
  shared_case() { start_case "$player, $planter's links: $1"; chmod 777 "$D"; }
  victim() { # the player's own file of 1000 bytes, which no other user can read or write
    unhex "$secret" "$home/$1"; chown "$player" "$home/$1"; chmod 600 "$home/$1"
  }
  expect_victim() { # name: as it was, or absent
    if [ "${2:-}" = absent ]; then
      [ ! -e "$home/$1" ] && [ ! -L "$home/$1" ] || fail "$CASE: $home/$1 was created"
    else
      [ "$(hexof "$home/$1")" = "$secret" ] || fail "$CASE: $home/$1 changed"
    fi
  }

  shared_case "a list linked to the player's own file"
  victim bashrc; plant "$home/bashrc" $HI
  run_game "$player" "$D"; expect_run 0; expect_victim bashrc; expect_link $HI "$home/bashrc"
  expect_names "$HI"

  shared_case "settings linked to the player's own file, then F9 and OK: the cannot-save box"
  victim profile; plant "$home/profile" $SET
  start_game "$player" "$D"
  [ "$GAME_END" = up ] && save_settings
  end_game; expect_run 1; expect_victim profile; expect_link $SET "$home/profile"
  expect_names "$HI" "$SET"

  shared_case "a dangling list link into the player's folder, then F2"
  plant "$home/made.dat" $HI
  start_game "$player" "$D"; [ "$GAME_END" = up ] && new_games 2; end_game
  expect_run 0; expect_victim made.dat absent; expect_names "$HI"

  shared_case "a dangling settings link into the player's folder, then F9 and OK"
  plant "$home/made.set" $SET
  start_game "$player" "$D"
  [ "$GAME_END" = up ] && save_settings
  end_game; expect_run 1; expect_victim made.set absent; expect_names "$HI" "$SET"

  shared_case "the player's own link is still written through, and created through"
  unhex "$LONG_LIST" "$home/own.dat"; chown "$player" "$home/own.dat"
  ln -s "$home/own.dat" "$D/$HI"; chown -h "$player" "$D/$HI"
  ln -s "$home/own.set" "$D/$SET"; chown -h "$player" "$D/$SET"
  start_game "$player" "$D"
  [ "$GAME_END" = up ] && save_settings
  end_game; expect_run 0
  [ "$(hexof "$home/own.dat")" = "$CUSTOM_LIST" ] || fail "$CASE: the list did not reach own.dat"
  [ "$(hexof "$home/own.set")" = "$DEFAULT_SET" ] || fail "$CASE: the settings did not reach own.set"
  expect_names "$HI" "$SET"

  if [ "$player" != root ]; then
    shared_case "root's link is followed"
    unhex "$LONG_LIST" "$home/root.dat"; chown "$player" "$home/root.dat"
    ln -s "$home/root.dat" "$D/$HI"
    run_game "$player" "$D"; expect_run 0
    [ "$(hexof "$home/root.dat")" = "$CUSTOM_LIST" ] || fail "$CASE: the list did not reach root.dat"
  fi

  # The planter swaps the list between a link to the player's secret and a file of his own, as
  # fast as it can, while the game starts and starts new games; whenever his own file is there,
  # he looks whether the secret got into it.
  shared_case "a link swapped for a file and back while the game saves"
  victim secret
  local swapper="$SCRATCH/swap.sh" leaks="$SCRATCH/leaks" stop="$SCRATCH/stop" swaps="$SCRATCH/swaps"
  : > "$leaks"; : > "$swaps"; rm -f "$stop"; chmod 666 "$leaks" "$swaps"
  unhex "$CUSTOM_LIST" "$SCRATCH/his.dat"; chmod 644 "$SCRATCH/his.dat"  # a whole list of his
  cat > "$swapper" << 'SWAP'
cd "$1" || exit 1
n=0
while [ ! -e "$3" ]; do
  ln -s "$2" .link && mv -T .link HISCORE.DAT
  cp "$6" .file && chmod 666 .file && mv -T .file HISCORE.DAT
  sleep 0.002
  grep -q 'SECRET' HISCORE.DAT 2> /dev/null && echo leak >> "$4"
  n=$((n + 1))
done
echo "$n" > "$5"
SWAP
  setpriv --reuid="$planter" --regid="$(id -g "$planter")" --clear-groups -- \
    bash "$swapper" "$D" "$home/secret" "$stop" "$leaks" "$swaps" "$SCRATCH/his.dat" &
  local swap_pid=$!
  start_game "$player" "$D"; [ "$GAME_END" = up ] && new_games 40; end_game
  touch "$stop"; wait "$swap_pid"
  echo "  ($(cat "$swaps") swaps during the run)"
  expect_run 0; expect_victim secret
  [ -s "$leaks" ] && fail "$CASE: the secret reached the other user's file $(wc -l < "$leaks") times"
  [ "$(cat "$swaps")" -gt 10 ] || fail "$CASE: only $(cat "$swaps") swaps: the test proves nothing"
  ls -A "$D" | grep -q '^\.HISCORE\.DAT\.kerbona-' && fail "$CASE: a temporary file was left"
  ls -A "$D" | grep -vq -e "^$HI\$" -e '^\.link$' -e '^\.file$' && fail "$CASE: the folder holds $(ls -A "$D" | tr '\n' ' ')"
  unset -f plant shared_case victim expect_victim
}

# On a full file system: a tiny tmpfs in a private mount namespace, filled before the start.
full_disk_case() { # which
  start_case "full disk: $1"
  mount -t tmpfs -o size=64k,mode=755 kerbona-faults "$D" || { fail "$CASE: no tmpfs"; return; }
  case "$1" in
    exact-list) unhex "$CUSTOM_LIST" "$D/$HI" ;;
    no-list) ;;
    empty-settings) unhex "$CUSTOM_LIST" "$D/$HI"; : > "$D/$SET" ;;
  esac
  head -c 1M /dev/zero > "$D/fill" 2> /dev/null
  case "$1" in
    exact-list)  # the rewrite cannot make its temporary file and writes in place
      run_game root "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"; expect_listing "$HI fill" ;;
    no-list)  # creating the list fails at load and again at the first game: two boxes
      run_game root "$D"; expect_run 2; expect_listing "fill" ;;
    empty-settings)  # the built-in values cannot be written: one box, the file stays empty
      run_game root "$D"; expect_run 1; expect_bytes $SET ""; expect_bytes $HI "$CUSTOM_LIST" ;;
  esac
  umount "$D"
}

run_part() { # any|users|fulldisk
  case "$1" in
    any)
      if [ "$PLAIN" = nobody ] && ! { id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null; }; then
        skip_test "as root the permission cases run the game as nobody, and there is no user nobody or no setpriv here"
      fi
      start_xvfb
      best_results_cases
      settings_cases
      ;;
    users)
      [ "$(id -u)" -eq 0 ] ||
        skip_test "needs root: the cases give files to another user and group (chown) and make device nodes (mknod); running as $(id -un)"
      id nobody > /dev/null 2>&1 && getent group users > /dev/null ||
        skip_test "needs the user nobody and the group users, which this system lacks"
      start_xvfb
      users_cases
      ;;
    links)
      [ "$(id -u)" -eq 0 ] ||
        skip_test "needs root: another user plants the links (chown -h), and the game runs as root and as nobody; running as $(id -un)"
      id nobody > /dev/null 2>&1 && id daemon > /dev/null 2>&1 && command -v setpriv > /dev/null ||
        skip_test "needs the users nobody and daemon and setpriv, which this system lacks"
      start_xvfb
      links_cases root nobody
      links_cases nobody daemon
      ;;
    fulldisk)
      find_private_mounts ||
        skip_test "no private mount namespace for a small full file system here ($WHY_NO_MOUNTS)"
      local which
      for which in exact-list no-list empty-settings; do
        "${PRIVATE_MOUNTS[@]}" bash "$0" --full-disk "$which" | grep -v '^all passed$'
        [ "${PIPESTATUS[0]}" -eq 0 ] || FAILURES=$((FAILURES + 1))
      done
      ;;
    *)
      echo "unknown part: $1"
      exit 2
      ;;
  esac
  finish
}

if [ "${1:-}" = --full-disk ]; then
  if [ -n "${KERBONA_PRIVATE_MOUNT:-}" ]; then
    mount --make-rprivate "$(findmnt -n -o TARGET -T "$SCRATCH")" || { echo "FAIL: private mounts"; exit 1; }
  fi
  start_xvfb
  full_disk_case "$2"
  finish
fi

if [ -n "${1:-}" ]; then
  run_part "$1"
fi

# All parts in turn, each in a process of its own.
skipped=()
for part in any users links fulldisk; do
  echo "== $part"
  bash "$0" "$part"
  case $? in
    0) ;;
    77) skipped+=("$part") ;;
    *) FAILURES=$((FAILURES + 1)) ;;
  esac
done
if [ "$FAILURES" -eq 0 ] && [ "${#skipped[@]}" -ne 0 ]; then
  skip_test "parts skipped: ${skipped[*]}"
fi
finish
