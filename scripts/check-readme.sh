#!/usr/bin/env bash
# Fails when the README and the scripts disagree: the packages of each install set in the
# dependency table, the advice for a missing display that scripts/run.sh and the installed game
# give, the keys of the game's key table (resources/help/keys.tsv), and the settings file's size
# that the README and the manual page give, against the record's in the table of settings.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
failed=0

# The packages that the README's dependency table puts in set $1, one a line.
readme_set() {
  awk -v set="$1" '
    /^## / { on = ($0 == "## Dependencies"); next }
    on && /^\| `/ {
      split($0, cell, "|"); gsub(/ /, "", cell[3])
      if (cell[3] == set) { n = split(cell[2], w, "`"); for (i = 2; i <= n; i += 2) print w[i] }
    }' README.md | sort
}
script_set() { scripts/install-deps.sh --list "$@" | sort; }
compare_set() { # set, then the script's packages of that set on standard input
  local want
  want="$(cat)"
  if [ "$(readme_set "$1")" != "$want" ]; then
    echo "check-readme: the README's '$1' packages differ from scripts/install-deps.sh (< README, > script):"
    diff <(readme_set "$1") <(echo "$want") || true
    failed=1
  fi
}
compare_set run < <(script_set run)
compare_set headless < <(script_set headless)
compare_set test < <(comm -23 <(script_set test) <(script_set run headless))

# Every key of the game's key table is in the README's table of keys, under How to play.
readme_keys="$(awk '
    /^## / { on = ($0 == "## How to play"); next }
    on && /^\| `/ { split($0, cell, "|"); n = split(cell[2], w, "`"); for (i = 2; i <= n; i += 2) print w[i] }
  ' README.md)"
while IFS=$'\t' read -r key _; do
  case "$key" in '#'* | '') continue ;; esac
  if ! grep -qxF -- "$key" <<<"$readme_keys"; then
    echo "check-readme: the key $key of resources/help/keys.tsv is not in the README's table of keys"
    failed=1
  fi
done <resources/help/keys.tsv

for advice in "$KB_NO_DISPLAY" "$KB_NO_DISPLAY_INSTALLED"; do
  if ! grep -qxF "$advice" README.md; then
    echo "check-readme: the README does not give the no-display advice of scripts/lib.sh:"
    echo "  $advice"
    failed=1
  fi
done
status=0
said="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM scripts/run.sh 2>&1)" || status=$?
if [ "$status" -eq 0 ] || [ "$said" != "$KB_NO_DISPLAY" ]; then
  echo "check-readme: scripts/run.sh with no display gave status $status and said:"
  echo "  $said"
  failed=1
fi
# The settings record's size as the code has it: the table of settings alone, no build needed.
kb_scratch
printf '%s\n' '#include <cstdio>' '#include "data/settingstable.h"' \
  'int main() { std::printf("%zu\n", kerbona::data::kSettingsRecSize); }' |
  "${CXX:-c++}" -std=c++20 -I. -x c++ - -o "$KB_SCRATCH/settings_size"
settings_size="$("$KB_SCRATCH/settings_size")"
# "The settings, N bytes": once in the README's table of files, once in the manual page's FILES.
for doc in README.md packaging/kerbona.6; do
  said="$(grep -oiE 'the settings, [0-9]+ bytes' "$doc" | grep -oE '[0-9]+' || true)"
  if [ -z "$said" ]; then
    echo "check-readme: $doc gives no size of KERBONA.SET (\"the settings, N bytes\")"
    failed=1
  fi
  for n in $said; do
    if [ "$n" != "$settings_size" ]; then
      echo "check-readme: $doc says KERBONA.SET is $n bytes; the settings record is $settings_size"
      failed=1
    fi
  done
done

[ $failed -eq 0 ] && echo "The README agrees with the scripts"
exit $failed
