#!/usr/bin/env bash
# The README's two commands answer --help (and -h) with their usage on standard output and
# status 0, doing nothing else, and an unknown option with the usage on standard error and status 2.
set -uo pipefail
repo="$(realpath "$(dirname "$0")/../..")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs script $1 with option $2 and checks it gave status $3 with its usage on stream $4.
check() { # script option status stdout|stderr
  local status=0 usage other
  # Bounded: a script that took the option for something else would go on to install and build.
  timeout 20 "$repo/scripts/$1" "$2" > "$work/out" 2> "$work/err" < /dev/null || status=$?
  [ "$status" = "$3" ] || fail "$1 $2: status $status, not $3"
  usage="$work/out" other="$work/err"
  [ "$4" = stdout ] || { usage="$work/err" other="$work/out"; }
  grep -q "^Usage: scripts/$1 " "$usage" || fail "$1 $2: no usage on $4: $(cat "$work/out" "$work/err")"
  [ ! -s "$other" ] || fail "$1 $2: it also said: $(cat "$other")"
}
for script in run.sh test.sh; do
  check "$script" --help 0 stdout
  check "$script" -h 0 stdout
  check "$script" --no-such-option 2 stderr
done
[ $failures -eq 0 ] || exit 1
echo "run.sh and test.sh answer --help and refuse an unknown option"
