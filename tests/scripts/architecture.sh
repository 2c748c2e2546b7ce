#!/usr/bin/env bash
# Holds ARCHITECTURE.md to the tree: every unit of core/, data/, ui/ and app/ is named there, and
# every #include of the product follows the map's table of which folder may include which. A
# unit is a source file's path without .h or .cpp; the map names it as `path.*`, `path.h` or
# `path.cpp`. A file belongs to the table's longest folder its path starts with.
# Usage: architecture.sh REPOSITORY
set -euo pipefail
cd "${1:?usage: architecture.sh REPOSITORY}"
map=ARCHITECTURE.md
failed=0
fail() {
  echo "architecture: $*" >&2
  failed=1
}

# The table's rows: | `folder/` | `folder/`, `folder/` ... |, after the heading that names it.
declare -A may
folders=()
while IFS= read -r line; do
  folder=$(sed -E 's/^\| `([a-z/]+)` \|.*/\1/' <<< "$line")
  rest=$(sed -E 's/^\| `[a-z/]+` \|//' <<< "$line")
  may[$folder]=" $({ grep -oE '`[a-z/]+`' <<< "$rest" || true; } | tr -d '`' | tr '\n' ' ')"
  folders+=("$folder")
done < <(sed -n '/^## Which folder includes which/,/^## /p' "$map" | grep -E '^\| `[a-z/]+` \|')
[ ${#folders[@]} -ge 4 ] || {
  fail "no table of folders under \"## Which folder includes which\" in $map"
  exit 1
}

folder_of() { # path: the longest folder of the table the path lies in, or nothing
  local best="" f
  for f in "${folders[@]}"; do
    if [[ "$1" == "$f"* && ${#f} -gt ${#best} ]]; then best=$f; fi
  done
  printf '%s' "$best"
}

mapfile -t sources < <(find core data ui app -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
[ ${#sources[@]} -gt 0 ] || fail "no sources found"
for file in "${sources[@]}"; do
  from=$(folder_of "$file")
  if [ -z "$from" ]; then
    fail "$file lies in no folder of the table"
    continue
  fi
  while IFS= read -r included; do
    [[ "$included" == */* ]] || continue # a unit's own header beside it
    to=$(folder_of "$included")
    [ -n "$to" ] || continue # generated headers (resources/), not the product's folders
    [ "$to" = "$from" ] || [[ "${may[$from]}" == *" $to "* ]] ||
      fail "$file includes $included: $from may include only${may[$from]}"
  done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
done

units=$(printf '%s\n' "${sources[@]}" | sed -E 's/\.(h|cpp)$//' | sort -u)
for unit in $units; do
  grep -qE "\`$unit\.(\*|h|cpp)\`" "$map" || fail "$unit is named nowhere in $map"
done

echo "architecture: ${#sources[@]} files in $(wc -w <<< "$units") units, ${#folders[@]} folders checked"
exit $failed
