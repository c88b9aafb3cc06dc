#!/usr/bin/env bash
# bridge-sim run to its end: a live run at a high snapshot rate in which one
# console is killed mid-stream and another is still connected when the run
# ends, then replays of what a console recorded, with and without a console
# connected at the end. Every bridge-sim run must end with exit code 0.
# Runs inside its own network namespace, so the fixed port collides with
# nothing.
# Usage: run_test.sh NETNS_RUN BRIDGE_SIM
set -uo pipefail
if [ -z "${QUVAN_IN_NETNS:-}" ]; then
  QUVAN_IN_NETNS=1 exec "$1" "$0" "$@"
fi
SIM="$2"
PORT=7799
WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2> /dev/null; rm -rf "$WORK"' EXIT
failures=0
# shellcheck source=/dev/null
. "$(dirname "$0")/../../tests/scripts/check_helpers.sh"

# A console stand-in: bridge-sim's recorder connects like the console does.
# Run in the background, its process id is the recorder's own.
console() { # NAME SECONDS
  exec "$SIM" --record "127.0.0.1:$PORT" "$WORK/$1.rec" --duration "$2" > "$WORK/$1.log" 2>&1
}

# Live: 30 teams of 20 players at 1,000 snapshots/s.
"$SIM" --port "$PORT" --rate 1000 --teams 30 --players 20 --quiet --duration 4 > "$WORK/live.log" 2>&1 &
sim=$!
wait_for "$WORK/live.log" "listening on"
console recorded 1.5 &
recorder=$!
console killed 30 &
killed=$!
wait_for "$WORK/killed.log" "recording from"
sleep 0.5
kill -KILL "$killed"
{ wait "$killed"; } 2> /dev/null
console last 30 &
wait_for "$WORK/last.log" "recording from"
wait "$recorder"
wait "$sim"
rc=$?
grep -q "duration reached; stopping" "$WORK/live.log" && [ "$rc" -eq 0 ]
check "live run with a console killed mid-stream ends with exit 0 (exit $rc)" $? "$WORK/live.log"
[ "$(grep -c "console disconnected" "$WORK/live.log")" -ge 2 ]
check "the killed console and the recorder are seen leaving" $? "$WORK/live.log"

# The recording: magic and at least a few entries.
grep -q "recorded [1-9][0-9]* snapshots" "$WORK/recorded.log" && [ "$(head -c 8 "$WORK/recorded.rec")" = QBRSNAP1 ]
check "a console's recording of the live run" $? "$WORK/recorded.log"

# Replays: no console; a console connected at the end; the recording loops
# (it is shorter than the run).
for connected in no yes; do
  log="$WORK/replay-$connected.log"
  "$SIM" --port "$PORT" --replay "$WORK/recorded.rec" --duration 3 > "$log" 2>&1 &
  sim=$!
  if [ "$connected" = yes ]; then
    wait_for "$log" "listening on"
    console "replay-peer" 30 &
    wait_for "$WORK/replay-peer.log" "recording from"
  fi
  wait "$sim"
  rc=$?
  grep -q "duration reached; stopping" "$log" && [ "$rc" -eq 0 ]
  check "replay to its end, console connected at the end: $connected (exit $rc)" $? "$log"
done

[ "$failures" -eq 0 ]
