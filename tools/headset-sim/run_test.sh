#!/usr/bin/env bash
# headset-sim's command line and its word when no console listens: ports
# outside 1-65535 are refused with exit 2, and a headset that cannot reach
# the console says so, tries again and gives up with exit 1. Inside a
# private network namespace, where nothing listens on the console's port.
# Usage: run_test.sh NETNS_RUN HEADSET_SIM
set -uo pipefail
if [ -z "${QUVAN_IN_NETNS:-}" ]; then
  QUVAN_IN_NETNS=1 exec "$1" "$0" "$@"
fi
SIM="$2"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
# shellcheck source=/dev/null
. "$(dirname "$0")/../../tests/scripts/check_helpers.sh"

for port in 0 65536 -1 http; do
  "$SIM" --port "$port" > "$WORK/out" 2>&1
  rc=$?
  [ "$rc" -eq 2 ] && grep -q -- "--port takes a whole number from 1 to 65535" "$WORK/out"
  check "--port $port is refused (exit $rc)" $? "$WORK/out"
done

"$SIM" --no-such-option > "$WORK/out" 2>&1
rc=$?
[ "$rc" -eq 2 ] && grep -q "quvan-headset-sim: Unknown option 'no-such-option'" "$WORK/out"
check "an unknown option is refused (exit $rc)" $? "$WORK/out"

"$SIM" --help > "$WORK/out" 2>&1
grep -q "(default 12345)" "$WORK/out" && grep -q "^Exit codes:" "$WORK/out" && grep -q "^usage: quvan-headset-sim" "$WORK/out"
check "the usage shows defaults and exit codes" $? "$WORK/out"

# Nothing listens on 12345 in this namespace.
start=$(date +%s)
"$SIM" --count 2 --give-up 2 --duration 30 > "$WORK/out" 2>&1
rc=$?
took=$(($(date +%s) - start))
[ "$rc" -eq 1 ] && [ "$took" -lt 20 ] &&
  [ "$(grep -c "cannot reach the console at 127.0.0.1:12345 (Connection refused); trying again" "$WORK/out")" -eq 2 ] &&
  [ "$(grep -c "gave up: cannot reach the console at 127.0.0.1:12345" "$WORK/out")" -eq 2 ]
check "no console: says so, gives up, exit 1 (exit $rc after $took s)" $? "$WORK/out"

[ "$failures" -eq 0 ]
