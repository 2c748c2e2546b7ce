#!/usr/bin/env bash
# The help page is one well-formed page (xmllint) in Hungarian that fetches nothing from outside,
# with real headings, and a key table holding every key of the game's key table
# (resources/help/keys.tsv); it names every setting and where the files are.
# Usage: page.sh KERBONA.HTM keys.tsv
set -uo pipefail
export LC_ALL=C.UTF-8
page="$1"
keys="$2"
command -v xmllint >/dev/null || { echo "SKIPPED: xmllint (libxml2-utils) is not installed"; exit 77; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
xpath() { xmllint --nonet --xpath "$1" "$page" 2>/dev/null; }

if ! out="$(xmllint --noout --nonet "$page" 2>&1)"; then
  echo "FAIL: the page is not well-formed:"
  echo "$out"
  exit 1  # nothing else can be read of it
fi
[ "$(head -1 "$page")" = '<!DOCTYPE html>' ] || fail "the page does not begin as an HTML page"
[ "$(xpath 'string(/html/@lang)')" = hu ] || fail "the page does not say it is Hungarian"
[ "$(xpath 'string(/html/head/meta/@charset)')" = utf-8 ] || fail "the page does not name its encoding"
iconv -f UTF-8 -t UTF-8 "$page" >/dev/null 2>&1 || fail "the page is not UTF-8"
[ -n "$(xpath 'string(/html/head/title)')" ] || fail "the page has no title"
[ "$(xpath 'count(//h1)')" = 1 ] || fail "the page has not one main heading"
[ "$(xpath 'count(//h2)')" -ge 8 ] || fail "the page has too few headings to find its parts by"

# Nothing from outside: no script, picture, frame or style sheet of its own, links only within it.
for what in script img iframe object embed link video audio source; do
  [ "$(xpath "count(//$what)")" = 0 ] || fail "the page has a <$what>"
done
[ "$(xpath 'count(//@src)')" = 0 ] || fail "the page loads something by src"
while read -r href; do
  case "$href" in \#*) ;; *) fail "the page links outside itself: $href" ;; esac
done < <(xpath '//@href' | sed -n 's/^ *href="\(.*\)"$/\1/p')
grep -qiE 'url\(|@import' "$page" && fail "the page's style fetches something"
[ "$(xpath 'count(//style)')" = 1 ] || fail "the page has not its one style of its own"

# Every key the game answers, in a table.
table_keys="$(xpath '//table//td/kbd' | sed -n 's|^<kbd>\(.*\)</kbd>$|\1|p')"
[ -n "$(xpath 'string(//table[.//td/kbd]//th)')" ] || fail "the key table has no headings"
count=0
while IFS=$'\t' read -r label _; do
  case "$label" in '#'* | '') continue ;; esac
  count=$((count + 1))
  grep -qxF -- "$label" <<<"$table_keys" || fail "the key $label is not on the page's key table"
done <"$keys"
[ "$count" -ge 20 ] || fail "the key table $keys holds only $count keys"

# What the page must tell: every setting by its caption in the game, and where the files are.
text="$(xpath 'string(/html/body)' | tr -s ' \n' ' ')"
for words in "Nehézségi szint" "mező eltüntetése" "másodpercenként" "Könnyű" "Nehéz" \
  "Lehetséges mezők automatikus felderítése és jelölése" "Kezdő lépés" "Játékos" "Számítógép" \
  "Hang" "Háttérkép" "Alapértelmezett játékosnév" "Vendég" "Alapértelmezés" \
  "N + a lépés sorszáma + 11 − M" "PAUSE" "Gratula!" "Vége a játéknak" "Lista törlése..." \
  "Legjobbak listájának törlése..." "KERBONA.SET" "HISCORE.DAT" "~/.local/share/kerbona" \
  "\$XDG_DATA_HOME/kerbona" "play/" "/usr/share/kerbona/KERBONA.HTM" \
  "Lehetséges lépések felolvasása"; do
  grep -qF -- "$words" <<<"$text" || fail "the page does not say \"$words\""
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "the help page is well-formed, fetches nothing and holds all $count keys"
