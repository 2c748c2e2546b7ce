#!/usr/bin/env bash
# Follows the README as a newcomer does, on fresh Debian 12 roots made by debootstrap with only
# git, ca-certificates and sudo: the commit HEAD cloned into root's home ("root"), into a sudo
# user's 0700 home ("user") or into the 0700 home of a user without sudo ("nosudo"), then
# scripts/run.sh with no display, both scripts' --help, scripts/run.sh --headless until the game
# has written its files and Ctrl+C on it, and scripts/test.sh; prints what each downloaded, what
# it put on disk and how long it took. The user without sudo must be told the packages and the
# line for root without being asked for a password; root then runs that line, and the user's
# command must work. "sizes" prints the cost of each install set on a fresh root.
# Usage: scripts/check-newcomer.sh [sizes|root|user|nosudo]...   (all by default; root only)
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
[ ${#cases[@]} -gt 0 ] || cases=(sizes root user nosudo)
for c in "${cases[@]}"; do
  case "$c" in sizes | root | user | nosudo) ;; *)
    echo "usage: $0 [sizes|root|user|nosudo]..." >&2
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

# The bytes used under the root (its own file system only, not the /proc and /dev bound into it).
bytes_in() { du -sxB1 "$1" 2> /dev/null | cut -f1; }
gb() { awk -v b="$1" 'BEGIN { printf "%.2f GB", b / 1e9 }'; }
# What a command put on disk: the root's growth, and the part of it that apt's own figure leaves
# out (the downloaded archives, kept in apt's cache) and the build tree.
disk_cost() { # root home before
  local now archives build
  now="$(bytes_in "$1")"
  archives="$(bytes_in "$1/var/cache/apt/archives")"
  build="$(bytes_in "$1$2/kerbona/build")"
  echo "+$(gb $((now - $3))) on disk (apt's archives $(gb "$archives"), the build tree $(gb "${build:-0}"))"
}

# Both commands answer --help with their usage, installing nothing.
check_help() { # case root user
  local script status before after
  before="$(chroot "$2" dpkg-query -W | wc -l)"
  for script in run.sh test.sh; do
    status=0
    in_root "$2" "$3" "cd ~/kerbona && timeout 60 scripts/$script --help" > "$out/help-$script.log" 2>&1 ||
      status=$?
    after="$(chroot "$2" dpkg-query -W | wc -l)"
    if [ "$status" -eq 0 ] && grep -q "^Usage: scripts/$script " "$out/help-$script.log" && [ "$after" = "$before" ]; then
      say "$1: $script --help: its usage, status 0, nothing installed"
    else
      say "$1: FAILED: $script --help gave status $status, $((after - before)) packages installed, and said: $(head -c 400 "$out/help-$script.log")"
      failed=1
    fi
  done
}

# Plays headless in the root until the game has written its files, then presses Ctrl+C as a
# terminal does (SIGINT to the command's process group): the command must end with status 130,
# with no broken X connection said, no process left in the root and no scratch folder in /tmp.
play() { # case root user home
  local start=$SECONDS pid files="$2$4/kerbona/play/HISCORE.DAT" before status=0 left
  before="$(bytes_in "$2")"
  set -m # a process group of its own, where Ctrl+C is not ignored, as a terminal's job
  in_root "$2" "$3" 'cd ~/kerbona && scripts/run.sh --headless' > "$out/play.log" 2>&1 &
  pid=$!
  set +m
  while kill -0 "$pid" 2> /dev/null && [ ! -s "$files" ] && [ $((SECONDS - start)) -lt 1800 ]; do
    sleep 1
  done
  local took=$((SECONDS - start))
  sleep 3 # the game must still be running a moment later
  if [ "$(stat -c %s "$files" 2> /dev/null)" = 280 ] && kill -0 "$pid" 2> /dev/null; then
    say "$1: run.sh --headless: the game runs and wrote play/HISCORE.DAT after $took s, $(apt_cost "$out/play.log"), $(disk_cost "$2" "$4" "$before")"
  else
    say "$1: FAILED: run.sh --headless: no running game with play/HISCORE.DAT after $took s (see $out/play.log)"
    failed=1
  fi
  kill -INT -- "-$pid" 2> /dev/null || true
  start=$SECONDS
  while kill -0 "$pid" 2> /dev/null && [ $((SECONDS - start)) -lt 30 ]; do sleep 0.2; done
  if kill -0 "$pid" 2> /dev/null; then
    end_processes_in "$2"
    wait "$pid" 2> /dev/null || true
    status="none in 30 s"
  else
    wait "$pid" 2> /dev/null || status=$?
    end_processes_in "$2"
  fi
  left="$(ls -d "$2"/tmp/kerbona.* "$2"/tmp/xvfb-run.* 2> /dev/null || true)"
  if [ "$status" = 130 ] && [ -z "$left" ] && ! grep -qE 'X11 connection broke|xvfb-run: ' "$out/play.log"; then
    say "$1: run.sh --headless: Ctrl+C ended it with status 130, nothing left"
  else
    say "$1: FAILED: Ctrl+C on run.sh --headless: status $status, left: ${left:-nothing}, said: $(tail -n 3 "$out/play.log")"
    failed=1
  fi
}

run_tests() { # case root user home
  local start=$SECONDS status=0 took summary before
  before="$(bytes_in "$2")"
  in_root "$2" "$3" 'cd ~/kerbona && scripts/test.sh' > "$out/test.log" 2>&1 || status=$?
  took=$((SECONDS - start))
  summary="$(grep '^test.sh: ' "$out/test.log" | tail -n1)"
  if [ "$status" -eq 0 ]; then
    say "$1: test.sh passed in $took s, $(apt_cost "$out/test.log"), $(disk_cost "$2" "$4" "$before"); $summary"
    sed -n '/^Skipped, because/,/^test.sh: /p' "$out/test.log" | sed '$d' | tee -a "$report"
  else
    say "$1: FAILED: test.sh, status $status after $took s, $(apt_cost "$out/test.log"); $summary"
    grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess)' "$out/test.log" | tee -a "$report"
    failed=1
  fi
}

# A user without sudo runs a command that needs packages: it must stop at once with status 1,
# naming them and the line for root, without asking for a password; root runs that line.
refused_then_installed() { # case root command name
  local status=0 line start=$SECONDS
  in_root "$2" newcomer "cd ~/kerbona && timeout 120 $3" > "$out/refused-$4.log" 2>&1 < /dev/null || status=$?
  line="$(sed -n 's/^  \(apt-get update && apt-get install -y --no-install-recommends .*\)$/\1/p' "$out/refused-$4.log")"
  if [ "$status" -eq 1 ] && [ -n "$line" ] && ! grep -qF '[sudo] password' "$out/refused-$4.log"; then
    say "$1: $3 without sudo: stopped after $((SECONDS - start)) s with status 1, naming the packages and the line for root"
  else
    say "$1: FAILED: $3 without sudo gave status $status and said: $(head -c 600 "$out/refused-$4.log")"
    failed=1
    return
  fi
  # On a terminal too it says at once that sudo will not let the user in: no password is asked.
  status=0
  in_root "$2" newcomer "cd ~/kerbona && script -qefc 'timeout --foreground 60 $3' /dev/null" > "$out/terminal-$4.log" 2>&1 < /dev/null || status=$?
  if [ "$status" -eq 1 ] && grep -q '^install-deps: .*you may not use sudo.*packages are missing:' "$out/terminal-$4.log" &&
    grep -A3 'packages are missing' "$out/terminal-$4.log" | grep -q 'apt-get update && apt-get install -y' &&
    ! grep -qF '[sudo] password' "$out/terminal-$4.log"; then
    say "$1: $3 without sudo on a terminal: told it may not use sudo, the packages and the line for root, status 1 with no password asked"
  else
    say "$1: FAILED: $3 without sudo on a terminal gave status $status and said: $(head -c 600 "$out/terminal-$4.log")"
    failed=1
  fi
  status=0
  in_root "$2" root "$line" > "$out/root-installs-$4.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    say "$1: root ran that line: $(apt_cost "$out/root-installs-$4.log")"
  else
    say "$1: FAILED: root's line gave status $status (see $out/root-installs-$4.log)"
    failed=1
  fi
}

# One newcomer: play with no display, the --help, play headless, test; the clone must stay clean.
check_newcomer() { # case user
  local user="$2" home=/root root status dirty
  out="$src/build/newcomer/$1"
  [ "$user" = newcomer ] && home=/home/newcomer
  rm -rf --one-file-system "$out" && mkdir -p "$out"
  report="$out/report"
  root="$out/root"
  fresh_root "$root" git,ca-certificates,sudo
  # Terminals for the password prompt: /dev is bound alone, without the pseudo-terminals' mount.
  mount --bind /dev/pts "$root/dev/pts"
  kb_at_exit "umount -l '$root/dev/pts'"
  if [ "$user" = newcomer ]; then
    if [ "$1" = nosudo ]; then
      chroot "$root" useradd -m -s /bin/bash newcomer
    else
      chroot "$root" useradd -m -s /bin/bash -G sudo newcomer
      echo 'newcomer ALL=(ALL) NOPASSWD: ALL' > "$root/etc/sudoers.d/newcomer"
      chmod 440 "$root/etc/sudoers.d/newcomer"
    fi
    chmod 700 "$root$home"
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
  check_help "$1" "$root" "$user"
  # The user tests first, so the two cases between them time each command on a fresh root.
  case "$1" in
  root)
    play "$1" "$root" "$user" "$home"
    run_tests "$1" "$root" "$user" "$home"
    ;;
  user)
    run_tests "$1" "$root" "$user" "$home"
    play "$1" "$root" "$user" "$home"
    ;;
  nosudo)
    refused_then_installed "$1" "$root" "scripts/run.sh --headless" play
    play "$1" "$root" "$user" "$home"
    refused_then_installed "$1" "$root" "scripts/test.sh" test
    run_tests "$1" "$root" "$user" "$home"
    ;;
  esac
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
  user | nosudo) check_newcomer "$c" newcomer || result=1 ;;
  esac
done
exit $result
