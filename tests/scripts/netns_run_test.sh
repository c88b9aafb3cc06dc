#!/bin/sh
# Checks scripts/netns-run.sh: usage, arguments and exit code passed through,
# the command in place of the runner (same process id), and a network of
# loopback only, brought up.
# Usage: netns_run_test.sh PATH/TO/netns-run.sh
RUNNER="$1"
failures=0
check() { # NAME CONDITION-RESULT DETAIL
  if [ "$2" -eq 0 ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: $3"
    failures=$((failures + 1))
  fi
}
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT

"$RUNNER" > "$out" 2>&1
rc=$?
[ "$rc" -eq 2 ] && grep -q '^usage: ' "$out"
check "no command: usage, exit 2" $? "exit $rc, output: $(cat "$out")"

"$RUNNER" sh -c 'exit 7'
rc=$?
[ "$rc" -eq 7 ]
check "exit code passed through" $? "exit $rc"

"$RUNNER" printf '%s|' 'two words' "" '$HOME' > "$out" 2>&1
[ "$(cat "$out")" = 'two words||$HOME|' ]
check "arguments passed unchanged" $? "$(cat "$out")"

"$RUNNER" sh -c 'echo $$' > "$out" 2>&1 &
runner=$!
wait "$runner"
[ "$(cat "$out")" = "$runner" ]
check "command replaces the runner" $? "runner $runner, command $(cat "$out")"

"$RUNNER" ip -o link show > "$out" 2>&1
[ "$(wc -l < "$out")" -eq 1 ] && grep -q '^1: lo: <LOOPBACK,UP' "$out"
check "loopback only, up" $? "$(cat "$out")"

"$RUNNER" ip -o -4 addr show > "$out" 2>&1
[ "$(wc -l < "$out")" -eq 1 ] && grep -q ' inet 127\.0\.0\.1/8 ' "$out"
check "only 127.0.0.1" $? "$(cat "$out")"

# The branch for users without privilege, where root can take another user's
# identity (not inside a user namespace that maps root alone) and that user
# may reach the runner.
nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
if [ "$(id -u)" -eq 0 ] && grep -q '^ *0 *0 *4294967295$' /proc/self/uid_map && command -v setpriv > /dev/null &&
   $nobody test -x "$RUNNER"; then
  $nobody "$RUNNER" sh -c 'id -u; ip -o link show' > "$out" 2>&1
  [ "$(sed -n 1p "$out")" = 0 ] && [ "$(wc -l < "$out")" -eq 2 ] && grep -q '^1: lo: <LOOPBACK,UP' "$out"
  check "without privilege: own user namespace, loopback only" $? "$(cat "$out")"
fi

[ "$failures" -eq 0 ]
