#!/usr/bin/env bash
# Fails when a unit includes one it may not: the four layers (data <- core <- ui <- app), and in
# ui/ its folders, each of which uses only the folders below it (base; desktop; sound, which uses
# nothing else of ui/; widgets; access; windows). The allowed lists name only folders below, so
# an include that would close a loop between two folders is always one against the order.
set -euo pipefail
cd "$(dirname "$0")/.."

# What the units of each layer, and of each folder of ui/, may include of the others.
declare -A allowed=(
  [data]=""
  [core]="data"
  [ui]="data core"
  [app]="data core ui"
  [ui/base]=""
  [ui/desktop]="ui/base"
  [ui/sound]=""
  [ui/widgets]="ui/base ui/desktop"
  [ui/access]="ui/base ui/desktop ui/sound ui/widgets"
  [ui/windows]="ui/base ui/desktop ui/sound ui/widgets ui/access"
)

failed=0
# Fails when $from (a layer, or a folder of ui/) may not use $to.
check() { # file line target from to
  [ "$4" = "$5" ] && return
  [[ " ${allowed[$4]} " == *" $5 "* ]] && return
  echo "check-layers: $1:$2 includes $3, but $4/ may use only: ${allowed[$4]:-nothing of the others}" >&2
  failed=1
}

while IFS= read -r file; do
  layer="${file%%/*}"
  # The project's own includes ("layer/..."), with their line numbers.
  while IFS=: read -r line target; do
    to="${target%%/*}"
    [[ -v "allowed[$to]" ]] || continue # a header the build makes, a system header
    check "$file" "$line" "$target" "$layer" "$to"
    if [ "$layer" = ui ] && [ "$to" = ui ]; then
      check "$file" "$line" "$target" "$(cut -d/ -f1-2 <<< "$file")" "$(cut -d/ -f1-2 <<< "$target")"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(git ls-files 'data/*' 'core/*' 'ui/*' 'app/*' | grep -E '\.(cpp|h)$')
[ "$failed" -eq 0 ] || exit 1
echo "check-layers: every include keeps the order of the layers and of ui/'s folders"
