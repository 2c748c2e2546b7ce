#!/usr/bin/env bash
# Follows the README as a newcomer does, on fresh Debian 12 roots made by debootstrap with only
# git, ca-certificates and sudo: the commit HEAD cloned into root's home ("root") or into a sudo
# user's 0700 home ("user"), then scripts/run.sh with no display, scripts/run.sh --headless
# until the game has written its files, and scripts/test.sh; prints what each downloaded, what it
# put on disk and how long it took. "sizes" prints the cost of each install set on a fresh root.
# Usage: scripts/check-newcomer.sh [sizes|root|user]...   (all three by default; root only)
#   Logs and results go to build/newcomer/<case>/. Each case downloads 300 MB or so and builds
#   the game twice. CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL (4 by default) cap the
#   jobs inside the root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
src="$PWD"

[ "$(id -u)" -eq 0 ] || {
  echo "check-newcomer: making a Debian root needs root" >&2
  exit 1
}
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(sizes root user)
for c in "${cases[@]}"; do
  case "$c" in sizes | root | user) ;; *)
    echo "usage: $0 [sizes|root|user]..." >&2
    exit 2
    ;;
  esac
done
command -v debootstrap > /dev/null || scripts/install-deps.sh test
jobs_in_root="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
tests_in_root="${CTEST_PARALLEL_LEVEL:-4}"

# Runs a command line in the root as root or as the newcomer, in a clean login-like environment.
in_root() { # root user command
  local home=/root as=()
  if [ "$2" = newcomer ]; then
    home=/home/newcomer
    as=(runuser -u newcomer --)
  fi
  chroot "$1" "${as[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$home" \
    USER="$2" LOGNAME="$2" TERM=dumb CMAKE_BUILD_PARALLEL_LEVEL="$jobs_in_root" \
    CTEST_PARALLEL_LEVEL="$tests_in_root" bash -c "$3"
}

# apt's two figures in a log: "download, disk".
apt_cost() {
  local get disk
  get="$(sed -n 's/^Need to get \([^ ]* [kMG]*B\).*/\1/p' "$1" | head -n1)"
  disk="$(sed -n 's/^After this operation, \([^ ]* [kMG]*B\) of additional.*/\1/p' "$1" | head -n1)"
  echo "${get:-nothing} downloaded, ${disk:-nothing} on disk"
}

say() { echo "$*" | tee -a "$report"; }

# Ends every process whose root is the given one, so its mounts can go.
end_processes_in() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2> /dev/null)" = "$1" ] && kill -KILL "${p#/proc/}" 2> /dev/null
  done
  return 0
}

# A fresh root at $1 (removed on exit, after its mounts and its processes).
fresh_root() { # root [packages]
  kb_at_exit "rm -rf --one-file-system '$1'"
  kb_debian_root "$1" "${2:-}"
  kb_at_exit "end_processes_in '$1'"
}

check_sizes() {
  local out="$src/build/newcomer/sizes" set
  rm -rf --one-file-system "$out" && mkdir -p "$out"
  report="$out/report"
  fresh_root "$out/root"
  in_root "$out/root" root 'apt-get update -q' > "$out/update.log" 2>&1
  for set in run "run headless" test; do
    # --assume-no: apt prints what the install would cost, then stops.
    in_root "$out/root" root "apt-get install --assume-no --no-install-recommends \
      $(scripts/install-deps.sh --list $set | tr '\n' ' ')" > "$out/$set.log" 2>&1 || true
    say "sizes: install-deps.sh $set: $(grep -o '[0-9]* newly installed' "$out/$set.log" | cut -d' ' -f1) packages, $(apt_cost "$out/$set.log")"
  done
}

# Plays headless in the root until the game has written its files, then ends it.
play() { # case root user home
  local start=$SECONDS pid files="$2$4/kerbona/play/HISCORE.DAT"
  in_root "$2" "$3" 'cd ~/kerbona && scripts/run.sh --headless' > "$out/play.log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2> /dev/null && [ ! -s "$files" ] && [ $((SECONDS - start)) -lt 1800 ]; do
    sleep 1
  done
  local took=$((SECONDS - start))
  sleep 3 # the game must still be running a moment later
  if [ "$(stat -c %s "$files" 2> /dev/null)" = 280 ] && kill -0 "$pid" 2> /dev/null; then
    say "$1: run.sh --headless: the game runs and wrote play/HISCORE.DAT after $took s, $(apt_cost "$out/play.log")"
  else
    say "$1: FAILED: run.sh --headless: no running game with play/HISCORE.DAT after $took s (see $out/play.log)"
    failed=1
  fi
  end_processes_in "$2"
  wait "$pid" 2> /dev/null || true
}

run_tests() { # case root user
  local start=$SECONDS status=0 took summary
  in_root "$2" "$3" 'cd ~/kerbona && scripts/test.sh' > "$out/test.log" 2>&1 || status=$?
  took=$((SECONDS - start))
  summary="$(grep '^test.sh: ' "$out/test.log" | tail -n1)"
  if [ "$status" -eq 0 ]; then
    say "$1: test.sh passed in $took s, $(apt_cost "$out/test.log"); $summary"
  else
    say "$1: FAILED: test.sh, status $status after $took s, $(apt_cost "$out/test.log"); $summary"
    grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess)' "$out/test.log" | tee -a "$report"
    failed=1
  fi
}

# One newcomer: play with no display, play headless, test; the clone must stay clean.
check_newcomer() { # case user
  local user="$2" home=/root root status dirty
  out="$src/build/newcomer/$1"
  [ "$user" = newcomer ] && home=/home/newcomer
  rm -rf --one-file-system "$out" && mkdir -p "$out"
  report="$out/report"
  root="$out/root"
  fresh_root "$root" git,ca-certificates,sudo
  if [ "$user" = newcomer ]; then
    chroot "$root" useradd -m -s /bin/bash -G sudo newcomer
    chmod 700 "$root$home"
    echo 'newcomer ALL=(ALL) NOPASSWD: ALL' > "$root/etc/sudoers.d/newcomer"
    chmod 440 "$root/etc/sudoers.d/newcomer"
  fi
  git clone -q "$src" "$root$home/kerbona"
  chroot "$root" chown -R "$user:$user" "$home/kerbona"
  failed=0

  status=0
  in_root "$root" "$user" 'cd ~/kerbona && scripts/run.sh' > "$out/nodisplay.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && grep -qxF "$KB_NO_DISPLAY" "$out/nodisplay.log"; then
    say "$1: run.sh with no display: said so, status $status"
  else
    say "$1: FAILED: run.sh with no display gave status $status and said: $(head -c 400 "$out/nodisplay.log")"
    failed=1
  fi
  # The user tests first, so the two cases between them time each command on a fresh root.
  if [ "$user" = root ]; then
    play "$1" "$root" "$user" "$home"
    run_tests "$1" "$root" "$user"
  else
    run_tests "$1" "$root" "$user"
    play "$1" "$root" "$user" "$home"
  fi
  dirty="$(in_root "$root" "$user" 'cd ~/kerbona && git status --porcelain')"
  if [ -z "$dirty" ]; then
    say "$1: git status is clean after both"
  else
    say "$1: FAILED: git status shows: $dirty"
    failed=1
  fi
  return $failed
}

result=0
for c in "${cases[@]}"; do
  case "$c" in
  sizes) check_sizes ;;
  root) check_newcomer root root || result=1 ;;
  user) check_newcomer user newcomer || result=1 ;;
  esac
done
exit $result
