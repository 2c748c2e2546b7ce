#!/usr/bin/env bash
# One copy at a time under load: copies started at once leave exactly one running and the
# others end with 0, also right after the running one was killed outright; another user's copy
# is neither stopped by the first user's nor able to reach it.
# Usage: single_instance.sh   (KERBONA_EXE the game, KERBONA_CONNECT the socket probe;
#                              KERBONA_FAULT_ROUNDS rounds of 20 copies, 3)
source "$(dirname "$0")/lib.sh"

CONNECT="$(reachable_copy "${KERBONA_CONNECT:?the path of fault_connect}")" || exit 1
ROUNDS="${KERBONA_FAULT_ROUNDS:-3}"
COPIES=20

alive() { local n=0 p; for p in "$@"; do kill -0 "$p" 2> /dev/null && n=$((n + 1)); done; echo $n; }

# Starts COPIES copies at once as user in dir; sets SURVIVOR, and fails unless exactly one is
# left running and every other ended with status 0.
start_at_once() { # user dir runtime
  local pids=() p i status
  as_user "$1"
  for ((i = 0; i < COPIES; i++)); do
    "${AS_USER[@]}" env -C "$2" XDG_RUNTIME_DIR="$3" QT_QPA_PLATFORM=offscreen "$GAME" \
      > /dev/null 2>&1 &
    pids+=($!)
  done
  for _ in $(seq 600); do
    [ "$(alive "${pids[@]}")" -le 1 ] && break
    sleep 0.05
  done
  sleep 0.5  # a late copy would show up now
  SURVIVOR=""
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2> /dev/null; then
      [ -n "$SURVIVOR" ] && fail "$1: copies $SURVIVOR and $p both run"
      SURVIVOR=$p
    else
      wait "$p"; status=$?
      [ "$status" -eq 0 ] || fail "$1: a later copy ended with status $status"
    fi
  done
  [ -n "$SURVIVOR" ] || fail "$1: no copy was left running"
  STARTED=$((STARTED + COPIES))
}

STARTED=0
work="$(new_dir work)"
runtime="$(new_runtime)"
socket="$runtime/kerbona/kerbona.socket"
for ((round = 1; round <= ROUNDS; round++)); do
  start_at_once root "$work" "$runtime"
  # The one left is the one listening.
  for _ in $(seq 100); do "$CONNECT" "$socket" > /dev/null && break; sleep 0.05; done
  "$CONNECT" "$socket" > /dev/null || fail "round $round: the running copy does not answer"
  # Killed outright, it leaves its lock and socket behind for the next round to take over.
  [ "$round" -lt "$ROUNDS" ] && { kill -KILL "$SURVIVOR"; wait "$SURVIVOR" 2> /dev/null; }
done
first=$SURVIVOR

# Another user, with a runtime directory of its own, runs alongside.
other_work="$(new_dir other)"; chown nobody:nogroup "$other_work"
other_runtime="$(new_runtime nobody)"
start_at_once nobody "$other_work" "$other_runtime"
kill -0 "$first" 2> /dev/null || fail "the first user's copy went when another user started"
as_user nobody
said="$("${AS_USER[@]}" "$CONNECT" "$socket")" &&
  fail "another user reached the first user's copy"
echo "another user's connection to the first user's copy: $said"
"$CONNECT" "$socket" > /dev/null || fail "the first user's copy stopped answering"

kill -KILL "$first" "$SURVIVOR" 2> /dev/null
wait 2> /dev/null
echo "copies started: $STARTED in $((ROUNDS + 1)) rounds of $COPIES"
finish
