#!/usr/bin/env bash
# Follows the README as a newcomer does, on fresh Debian 12 roots made by debootstrap with only
# git, ca-certificates and sudo: the commit HEAD cloned into root's home ("root"), into a sudo
# user's 0700 home ("user") or into the 0700 home of a user without sudo ("nosudo"), then
# scripts/run.sh with no display, both scripts' --help, scripts/run.sh --headless until the game
# has written its files and Ctrl+C on it, and scripts/test.sh; prints what each downloaded, what
# it put on disk and how long it took. The user without sudo must be told the packages and the
# line for root without being asked for a password; root then runs that line, and the user's
# command must work. Each step must leave nothing behind in the root (processes, X servers' locks
# and sockets, xvfb-run folders). "sizes" prints the cost of each install set on a fresh root.
# At the end, the figures README.md gives for the two commands and for this script's downloads
# are read from its text and compared with the ones measured: more than 10 % off fails. Times
# depend on the machine and are only printed.
# Usage: scripts/check-newcomer.sh [sizes|root|user|nosudo]...   (all by default; root only)
#        scripts/check-newcomer.sh figures   (the README against the last run's figures, kept in
#   build/newcomer/measured, with nothing made or downloaded)
#   Logs and results go to build/newcomer/<case>/, the figures to build/newcomer/figures. Each
#   case downloads 350 MB or so and builds the game twice. CMAKE_BUILD_PARALLEL_LEVEL and
#   CTEST_PARALLEL_LEVEL (4 by default) cap the jobs inside the root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
src="$PWD"

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(sizes root user nosudo)
for c in "${cases[@]}"; do
  case "$c" in
  sizes | root | user | nosudo) continue ;;
  figures) [ ${#cases[@]} -eq 1 ] && continue ;;
  esac
  echo "usage: $0 [sizes|root|user|nosudo]... | figures" >&2
  exit 2
done
if [ "${cases[*]}" != figures ]; then
  [ "$(id -u)" -eq 0 ] || {
    echo "check-newcomer: making a Debian root needs root" >&2
    exit 1
  }
  command -v debootstrap > /dev/null || scripts/install-deps.sh test
fi
jobs_in_root="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
tests_in_root="${CTEST_PARALLEL_LEVEL:-4}"

# Runs a command line in the root as root or as the newcomer, in a clean login-like environment,
# where Ctrl+C's and Ctrl+\'s signals act as on a terminal's command, also when this script was
# started with them ignored (as a script's background job is).
in_root() { # root user command
  local home=/root as=()
  if [ "$2" = newcomer ]; then
    home=/home/newcomer
    as=(runuser -u newcomer --)
  fi
  env --default-signal=INT,QUIT chroot "$1" "${as[@]}" \
    env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$home" USER="$2" LOGNAME="$2" \
    TERM=dumb CMAKE_BUILD_PARALLEL_LEVEL="$jobs_in_root" CTEST_PARALLEL_LEVEL="$tests_in_root" \
    bash -c "$3"
}

# The figures measured, in bytes or seconds, by name (case.command.what), for the README's check.
declare -A measured

# A size as apt or the README writes it ("1,598 MB", "52.3 MB", "7 kB", "1.1 GB") in bytes.
bytes_of() {
  awk -v s="$1" 'BEGIN {
    gsub(/,/, "", s); split(s, f, " "); m = 1
    if (f[2] == "kB") m = 1e3; else if (f[2] == "MB") m = 1e6; else if (f[2] == "GB") m = 1e9
    printf "%.0f", f[1] * m }'
}
# apt's figures in a log: what the first install had to get, and what it said it would add.
apt_get() { sed -n 's/^Need to get \([^ ]* [kMG]*B\).*/\1/p' "$1" | head -n1; }
apt_disk() { sed -n 's/^After this operation, \([^ ]* [kMG]*B\) of additional.*/\1/p' "$1" | head -n1; }
# What apt fetched in a log, in bytes: package lists and packages, every run.
apt_fetched() {
  { [ $# -eq 0 ] || sed -n 's/^Fetched \([^ ]* [kMG]*B\) in .*/\1/p' "$@"; } |
    while read -r size; do bytes_of "$size" && echo; done | awk '{ n += $1 } END { printf "%.0f", n }'
}
# apt's two figures in a log, kept as <key>.get and <key>.apt and said in apt_said as
# "download, disk". Not in $(...), whose subshell would keep them to itself.
apt_cost() { # log key
  local get disk
  get="$(apt_get "$1")" disk="$(apt_disk "$1")"
  measured[$2.get]="$(bytes_of "${get:-0 B}")"
  measured[$2.apt]="$(bytes_of "${disk:-0 B}")"
  apt_said="${get:-nothing} downloaded, ${disk:-nothing} on disk"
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

# The processes whose root is the given one, one a line.
processes_in() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2> /dev/null)" = "$1" ] &&
      echo "process ${p#/proc/} ($(cat "$p/comm" 2> /dev/null))"
  done
  return 0
}

# What may be left behind in a root: processes, X servers' locks and sockets, xvfb-run's folders.
leftovers() {
  processes_in "$1"
  (cd "$1" && ls -d tmp/kerbona.* tmp/xvfb-run.* tmp/.X*-lock tmp/.X11-unix/X* 2> /dev/null) | sed 's|^|/|' || true
}
# What is in the root now that was not in the snapshot $2 (taken by leftovers), on one line.
left_since() { # root snapshot
  comm -13 <(echo "$2" | sort) <(leftovers "$1" | sort) | paste -sd ' ' | sed 's/ process/, process/g; s| /tmp|, /tmp|g'
}

# The Debian bases debootstrap downloaded (or found in this week's cache), each counted once.
declare -A bases
# A fresh root at $1 (removed on exit, after its mounts and its processes).
fresh_root() { # root [packages]
  local include="${2:-}"
  kb_at_exit "rm -rf --one-file-system '$1'"
  kb_debian_root "$1" "$include"
  kb_at_exit "end_processes_in '$1'"
  # The tarball kb_debian_root makes: what its debootstrap downloaded.
  bases["${XDG_CACHE_HOME:-$HOME/.cache}/kerbona/bookworm-minbase${include:+-${include//,/-}}.tgz"]=1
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
    apt_cost "$out/$set.log" "sizes.${set// /+}"
    say "sizes: install-deps.sh $set: $(grep -o '[0-9]* newly installed' "$out/$set.log" | cut -d' ' -f1) packages, $apt_said"
  done
}

# The bytes used under the root (its own file system only, not the /proc and /dev bound into it).
bytes_in() { du -sxB1 "$1" 2> /dev/null | cut -f1 || true; }
gb() { awk -v b="$1" 'BEGIN { printf "%.2f GB", b / 1e9 }'; }
# The root's size and its apt cache's, "root cache", before a command, for disk_cost.
sizes_in() { echo "$(bytes_in "$1") $(bytes_in "$1/var/cache/apt/archives")"; }
# What a command put on disk: the root's growth, and the parts of it that apt's own figure leaves
# out: the packages it downloaded, kept in apt's cache (where debootstrap left the base's), and
# the command's build tree. Kept as <key>.disk, <key>.archives and <key>.build, and said in
# disk_said (not in $(...), as apt_cost).
disk_cost() { # root home before(sizes_in) key tree
  local now archives build
  now="$(bytes_in "$1")"
  archives="$(bytes_in "$1/var/cache/apt/archives")"
  build="$(bytes_in "$1$2/kerbona/$5")"
  measured[$4.disk]=$((now - ${3% *}))
  measured[$4.archives]=$((archives - ${3#* }))
  measured[$4.build]="${build:-0}"
  disk_said="+$(gb $((now - ${3% *}))) on disk (apt's archives +$(gb $((archives - ${3#* })))), the build tree $5 $(gb "${build:-0}"))"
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
# with no broken X connection said, and leave nothing in the root that was not there before it.
play() { # case root user home
  local start=$SECONDS pid files="$2$4/kerbona/play/HISCORE.DAT" before status=0 left snapshot
  before="$(sizes_in "$2")"
  snapshot="$(leftovers "$2")"
  set -m # a process group of its own, where Ctrl+C is not ignored, as a terminal's job
  in_root "$2" "$3" 'cd ~/kerbona && scripts/run.sh --headless' > "$out/play.log" 2>&1 &
  pid=$!
  set +m
  while kill -0 "$pid" 2> /dev/null && [ ! -s "$files" ] && [ $((SECONDS - start)) -lt 1800 ]; do
    sleep 1
  done
  local took=$((SECONDS - start))
  measured[$1.play.time]=$took
  sleep 3 # the game must still be running a moment later
  apt_cost "$out/play.log" "$1.play"
  disk_cost "$2" "$4" "$before" "$1.play" build/release
  if [ "$(stat -c %s "$files" 2> /dev/null)" = 280 ] && kill -0 "$pid" 2> /dev/null; then
    say "$1: run.sh --headless: the game runs and wrote play/HISCORE.DAT after $took s, $apt_said, $disk_said"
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
  fi
  left="$(left_since "$2" "$snapshot")"
  end_processes_in "$2"
  if [ "$status" = 130 ] && [ -z "$left" ] && ! grep -qE 'X11 connection broke|xvfb-run: ' "$out/play.log"; then
    say "$1: run.sh --headless: Ctrl+C ended it with status 130, nothing left"
  else
    say "$1: FAILED: Ctrl+C on run.sh --headless: status $status, left: ${left:-nothing}, said: $(tail -n 3 "$out/play.log")"
    failed=1
  fi
}

# Runs scripts/test.sh in the root: it must pass and leave nothing behind it.
run_tests() { # case root user home
  local start=$SECONDS status=0 took summary before snapshot left
  before="$(sizes_in "$2")"
  snapshot="$(leftovers "$2")"
  in_root "$2" "$3" 'cd ~/kerbona && scripts/test.sh' > "$out/test.log" 2>&1 || status=$?
  took=$((SECONDS - start))
  measured[$1.test.time]=$took
  summary="$(grep '^test.sh: ' "$out/test.log" | tail -n1)"
  apt_cost "$out/test.log" "$1.test"
  disk_cost "$2" "$4" "$before" "$1.test" build/ci
  if [ "$status" -eq 0 ]; then
    say "$1: test.sh passed in $took s, $apt_said, $disk_said; $summary"
    sed -n '/^Skipped, because/,/^test.sh: /p' "$out/test.log" | sed '$d' | tee -a "$report"
  else
    say "$1: FAILED: test.sh, status $status after $took s, $apt_said, $disk_said; $summary"
    grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess)' "$out/test.log" | tee -a "$report"
    failed=1
  fi
  left_behind "$1" "$2" "$snapshot" test.sh
}

# A step must leave nothing in the root that was not there before it; what it left is ended, so
# that the next step is judged on its own.
left_behind() { # case root snapshot step
  local left
  left="$(left_since "$2" "$3")"
  [ -z "$left" ] && return
  end_processes_in "$2"
  say "$1: FAILED: $4 left behind: $left"
  failed=1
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
    apt_cost "$out/root-installs-$4.log" "$1.line-$4"
    say "$1: root ran that line: $apt_said"
  else
    say "$1: FAILED: root's line gave status $status (see $out/root-installs-$4.log)"
    failed=1
  fi
}

# One newcomer: play with no display, the --help, play headless, test; the clone must stay clean.
check_newcomer() { # case user
  local user="$2" home=/root root status dirty snapshot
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
  snapshot="$(leftovers "$root")"
  in_root "$root" "$user" 'cd ~/kerbona && scripts/run.sh' > "$out/nodisplay.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && grep -qxF "$KB_NO_DISPLAY" "$out/nodisplay.log"; then
    say "$1: run.sh with no display: said so, status $status"
  else
    say "$1: FAILED: run.sh with no display gave status $status and said: $(head -c 400 "$out/nodisplay.log")"
    failed=1
  fi
  left_behind "$1" "$root" "$snapshot" "run.sh with no display"
  snapshot="$(leftovers "$root")"
  check_help "$1" "$root" "$user"
  left_behind "$1" "$root" "$snapshot" "--help"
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
    snapshot="$(leftovers "$root")"
    refused_then_installed "$1" "$root" "scripts/run.sh --headless" play
    left_behind "$1" "$root" "$snapshot" "scripts/run.sh --headless without sudo, or root's line"
    play "$1" "$root" "$user" "$home"
    snapshot="$(leftovers "$root")"
    refused_then_installed "$1" "$root" "scripts/test.sh" test
    left_behind "$1" "$root" "$snapshot" "scripts/test.sh without sudo, or root's line"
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

# A figure README.md states, found by the words around it: the first group of the Perl pattern
# $2, matched in section $1 with its lines joined. Nothing when the words are no longer there.
readme_figure() { # section pattern
  SECTION="$1" PATTERN="$2" perl -0777 -ne '
    /^## \Q$ENV{SECTION}\E\n(.*?)(?=^## |\z)/ms or exit;
    (my $text = $1) =~ s/\s+/ /g;
    print $1 if $text =~ /$ENV{PATTERN}/;' README.md
}

# A size in the README's unit, as the README writes it ("593 MB", "2.73 GB").
in_unit() { # bytes, unit
  awk -v b="$1" -v u="$2" 'BEGIN {
    if (u == "GB") printf "%.2f GB", b / 1e9; else if (u == "MB") printf "%.0f MB", b / 1e6
    else if (u == "kB") printf "%.0f kB", b / 1e3; else printf "%.0f B", b }'
}

# Compares the README's figure (a size) with the one measured: more than 10 % off fails.
check_figure() { # what, section, pattern, measured bytes (empty when no case here measured it)
  local readme off
  readme="$(readme_figure "$2" "$3")"
  if [ -z "$readme" ]; then
    say "figures: FAILED: the README's \"$2\" no longer gives $1 in the words this check reads (/$3/)"
    result=1
  elif [ -z "$4" ]; then
    say "figures: $1: the README says $readme; not measured by the cases run"
  else
    off="$(awk -v r="$(bytes_of "$readme")" -v m="$4" 'BEGIN {
      d = r > m ? r - m : m - r; printf "%.0f", (m > 0 ? 100 * d / m : (d > 0 ? 100 : 0)) }')"
    if [ "$off" -gt 10 ]; then
      say "figures: FAILED: $1: the README says $readme, measured $(in_unit "$4" "${readme##* }") ($off % off)"
      result=1
    else
      say "figures: $1: the README says $readme, measured $(in_unit "$4" "${readme##* }")"
    fi
  fi
}

# A time the README gives (seconds): it depends on the machine, so it is only printed.
print_time() { # what, section, pattern, measured seconds
  local readme
  readme="$(readme_figure "$2" "$3")"
  if [ -z "$readme" ]; then
    say "figures: FAILED: the README's \"$2\" no longer gives $1 in the words this check reads (/$3/)"
    result=1
  elif [ -z "$4" ]; then
    say "figures: $1: the README says $readme s; not measured by the cases run"
  else
    say "figures: $1: the README says $readme s, measured $4 s (a time: printed, not checked)"
  fi
}

# What this run downloaded: apt's fetches in every case (package lists and packages), and the
# Debian bases debootstrap downloads (once a week; counted whether fetched now or cached).
count_downloads() {
  local c log logs=() base apt_bytes bases_bytes=0
  for c in "${cases[@]}"; do
    for log in "$src/build/newcomer/$c"/*.log; do [ -f "$log" ] && logs+=("$log"); done
  done
  apt_bytes="$(apt_fetched "${logs[@]}")"
  for base in "${!bases[@]}"; do
    bases_bytes=$((bases_bytes + $(stat -c %s "$base" 2> /dev/null || echo 0)))
  done
  say "downloads: $(gb $((apt_bytes + bases_bytes))) in all: apt $(gb "$apt_bytes"), debootstrap's Debian bases $(gb "$bases_bytes")"
  # The README's figure is for all the cases: kept only when all of them ran.
  for c in sizes root user nosudo; do [[ " ${cases[*]} " == *" $c "* ]] || return 0; done
  measured[all.fetched]=$((apt_bytes + bases_bytes))
}

check_readme_figures() {
  local play="Build and play" test="Build and test" headless="" key
  local kept="$src/build/newcomer/measured"
  mkdir -p "$src/build/newcomer"
  report="$src/build/newcomer/figures"
  : > "$report"
  if [ "${cases[*]}" = figures ]; then
    [ -s "$kept" ] || {
      say "figures: FAILED: nothing measured yet ($kept): run the cases first"
      result=1
      return
    }
    while read -r key value; do measured[$key]="$value"; done < "$kept"
  else
    count_downloads
    for key in "${!measured[@]}"; do echo "$key ${measured[$key]}"; done | sort > "$kept"
  fi
  [ -n "${measured[sizes.run+headless.get]:-}" ] &&
    headless=$((${measured[sizes.run+headless.get]} - ${measured[sizes.run.get]}))
  local size='([0-9.,]+ [kMG]?B)' any='[0-9.,]+ [kMG]?B'
  check_figure "run.sh's download on a fresh root" "$play" "this downloads about $size" \
    "${measured[sizes.run.get]:-}"
  check_figure "run.sh's disk on a fresh root (with --headless)" "$play" "takes about $size of disk" \
    "${measured[root.play.disk]:-}"
  check_figure "apt's own figure for run.sh" "$play" "apt's own figure, $size," "${measured[sizes.run.apt]:-}"
  check_figure "run.sh's packages in apt's cache (with --headless)" "$play" \
    '/var/cache/apt/archives` \('"$size" "${measured[root.play.archives]:-}"
  check_figure "run.sh's build tree, build/release" "$play" "the build tree \\($size\\)" \
    "${measured[root.play.build]:-}"
  check_figure "what --headless downloads more" "$play" "install-deps.sh headless\`, $size more" "$headless"
  print_time "run.sh --headless from the command to the game running" "$play" 'took ([0-9]+) s here' \
    "${measured[root.play.time]:-}"
  check_figure "test.sh's download on a fresh root" "$test" "about $size to download" \
    "${measured[user.test.get]:-}"
  check_figure "test.sh's disk on a fresh root" "$test" "and $size of disk" "${measured[user.test.disk]:-}"
  check_figure "apt's own figure for test.sh" "$test" "apt's own figure is $size" \
    "${measured[user.test.apt]:-}"
  check_figure "test.sh's packages in apt's cache" "$test" "the downloaded packages about $size" \
    "${measured[user.test.archives]:-}"
  check_figure "test.sh's build tree, build/ci" "$test" "the build tree $size;" \
    "${measured[user.test.build]:-}"
  check_figure "test.sh's download after run.sh" "$test" "about $size and $any more after \`scripts/run.sh\`" \
    "${measured[root.test.get]:-}"
  check_figure "test.sh's disk after run.sh" "$test" "about $any and $size more after \`scripts/run.sh\`" \
    "${measured[root.test.disk]:-}"
  print_time "test.sh on a fresh root" "$test" 'it took ([0-9]+) s here' "${measured[user.test.time]:-}"
  # shellcheck disable=SC2016 # the README's backquotes
  print_time "test.sh after run.sh" "$test" 'and ([0-9]+) s after `scripts/run.sh`' \
    "${measured[root.test.time]:-}"
  # shellcheck disable=SC2016 # the README's backquotes
  check_figure "check-newcomer.sh's downloads (all cases, the Debian bases included)" "$test" \
    '`scripts/check-newcomer.sh` \(root, about '"$size"' of downloads\)' "${measured[all.fetched]:-}"
}

result=0
for c in "${cases[@]}"; do
  case "$c" in
  sizes) check_sizes ;;
  root) check_newcomer root root || result=1 ;;
  user | nosudo) check_newcomer "$c" newcomer || result=1 ;;
  figures) ;;
  esac
done
check_readme_figures
exit $result
