#!/usr/bin/env bash
# install-deps.sh with packages missing, for a user who gives no password, as the user nobody in
# the group sudo (whose rule asks for the password) and in none: the one sudo will not let in is
# told so at once, on a terminal or not, with the line for root, and never asked for a password;
# the other is asked only on a terminal, after the packages and the line. Both stop with status 1.
# Usage: install_sudo.sh. Root only; exits 77 (skipped) otherwise, without sudo, or where a local
# sudo rule, which could let nobody in, is set.
set -uo pipefail
repo="$(realpath "$(dirname "$0")/../..")"
skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "acting as another user needs root"
for tool in sudo setpriv script timeout; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done
id nobody > /dev/null 2>&1 && getent group nogroup > /dev/null && getent group sudo > /dev/null ||
  skip "there is no user nobody, or no group nogroup or sudo"
for f in /etc/sudoers.d/*; do
  [ ! -e "$f" ] || [ "${f##*/}" = README ] || skip "a local sudo rule is set ($f)"
done
[ ! /etc/sudoers -nt /var/lib/dpkg/info/sudo.list ] || skip "/etc/sudoers has been changed here"

work="$(mktemp -d)"
# sudo keeps a time stamp of nobody's even when it lets them in to nothing.
stamp=/run/sudo/ts/nobody
had_stamp=0
[ ! -e "$stamp" ] || had_stamp=1
trap '[ $had_stamp = 1 ] || rm -f "$stamp"; rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -m 755 "$work/bin" && mkdir -m 777 "$work/home"
# Nobody may not read a clone in root's home: a copy of the script.
install -m 755 "$repo/scripts/install-deps.sh" "$work/bin/"
# Every package looks missing, so that the script turns to sudo: what is decided there is real.
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
chmod 755 "$work/bin/dpkg-query"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
line="apt-get update && apt-get install -y --no-install-recommends xvfb xauth"

# Runs install-deps.sh headless as nobody with groups $2 (setpriv's option), on a terminal when
# $3 is "terminal", and checks it stops with status 1 naming the line for root and saying $4; a
# password is asked for only when $5 is "asked", and then only after the line.
check() { # case groups terminal|none said asked|never
  local status=0 out="$work/out" before=$failures
  local as=(setpriv --reuid=nobody --regid=nogroup "$2" --inh-caps=-all -- env -i
    PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" LANG=C.UTF-8)
  # Bounded: a prompt that waited for a password would wait for ever.
  if [ "$3" = terminal ]; then
    "${as[@]}" script -qefc "timeout --foreground 60 install-deps.sh headless" /dev/null < /dev/null > "$out" 2>&1 ||
      status=$?
  else
    "${as[@]}" timeout 60 install-deps.sh headless < /dev/null > "$out" 2>&1 || status=$?
  fi
  tr -d '\r' < "$out" > "$out.text"
  [ "$status" = 1 ] || fail "$1: status $status, not 1"
  grep -qF "$4" "$out.text" || fail "$1: it did not say \"$4\""
  grep -qxF "  $line" "$out.text" || fail "$1: no line for root"
  if [ "$5" = asked ]; then
    sed -n "\\|^  $line\$|,\$p" "$out.text" | grep -qF '[sudo] password for nobody' ||
      fail "$1: sudo did not ask for the password after the line for root"
  else
    ! grep -qF '[sudo] password' "$out.text" || fail "$1: sudo asked for a password"
  fi
  if [ "$failures" != "$before" ]; then
    sed 's/^/    /' "$out.text"
  else
    echo "ok: $1"
  fi
}

refused="you may not use sudo"
check "in no group sudo lets in, no terminal" --clear-groups none "$refused" never
check "in no group sudo lets in, on a terminal" --clear-groups terminal "$refused" never
check "in the group sudo, no terminal" --groups=sudo none "sudo needs a password, with no terminal to ask for it" never
check "in the group sudo, on a terminal" --groups=sudo terminal "installing them with sudo, which asks for your password" asked
[ $failures -eq 0 ] || exit 1
echo "install-deps.sh tells a user sudo will not let in so at once, and asks only one it may, on a terminal"
