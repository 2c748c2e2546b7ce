#!/usr/bin/env bash
# Both data files through the real program, case by case: what it finds, what it shows (an error
# box or none), what the files hold afterwards, and that nothing else in the directory changed.
# Usage: file_matrix.sh   (KERBONA_EXE names the game)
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

HI=HISCORE.DAT
SET=KERBONA.SET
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

  start_case "a read-only best-results file is never read nor written" nobody
  unhex "$LONG_LIST" "$D/$HI"; chmod 444 "$D/$HI"; chown nobody "$D/$HI"
  run_game nobody "$D"; expect_run 0; expect_bytes $HI "$LONG_LIST"; expect_listing "$HI"

  start_case "in a directory we cannot write, no best-results file is created" nobody
  chown root "$D"; chmod 755 "$D"
  run_game nobody "$D"; expect_run 0; expect_listing ""

  start_case "in a directory we cannot write, a writable best-results file is rewritten in place" nobody
  unhex "$LONG_LIST" "$D/$HI"; chown nobody "$D/$HI"; chown root "$D"; chmod 755 "$D"
  run_game nobody "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"; expect_listing "$HI"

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

  start_case "a leftover of an interrupted rewrite is removed at start, other files stay"
  unhex "$CUSTOM_LIST" "$D/$HI"; unhex "${CUSTOM_LIST:0:100}" "$D/$HI.Qx7bZ2"
  echo keep > "$D/$HI.bak"
  run_game root "$D"; expect_run 0; expect_bytes $HI "$CUSTOM_LIST"; expect_listing "$HI $HI.bak"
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

  start_case "a settings file of 27 to 53 bytes is loaded and its tail kept"
  unhex "${CUSTOM_SET}0102030405" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "${CUSTOM_SET}0102030405"

  start_case "a settings file of two records gets the built-in values over its first, tail kept"
  unhex "$CUSTOM_SET$CUSTOM_SET" "$D/$SET"
  run_game root "$D"; expect_run 0; expect_bytes $SET "$(echo "$DEFAULT_SET" | tr -d ' ')$CUSTOM_SET"

  start_case "a read-only settings file is never read nor written" nobody
  unhex "${CUSTOM_SET:0:20}" "$D/$SET"; chmod 444 "$D/$SET"; chown nobody "$D/$SET"
  run_game nobody "$D"; expect_run 0; expect_bytes $SET "${CUSTOM_SET:0:20}"

  start_case "in a directory we cannot write, a writable short settings file is filled in place" nobody
  unhex "${CUSTOM_SET:0:20}" "$D/$SET"; chown nobody "$D/$SET"; chown root "$D"; chmod 755 "$D"
  run_game nobody "$D"; expect_run 0; expect_bytes $SET "$DEFAULT_SET"; expect_listing "$SET"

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

if [ "${1:-}" = --full-disk ]; then
  start_xvfb
  full_disk_case "$2"
  finish
fi

start_xvfb
best_results_cases
settings_cases
if unshare -m true 2> /dev/null; then
  for which in exact-list no-list empty-settings; do
    unshare -m --propagation private bash "$0" --full-disk "$which" | grep -v '^all passed$' ||
      true
    [ "${PIPESTATUS[0]}" -eq 0 ] || FAILURES=$((FAILURES + 1))
  done
else
  echo "SKIP: full-disk cases: no private mount namespace here (unshare -m is not permitted)"
fi
finish
