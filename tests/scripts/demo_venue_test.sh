#!/usr/bin/env bash
# scripts/demo-venue.sh (what scripts/run.sh --demo starts after building):
# the console comes up with six headsets and three bridge teams, and when the
# console ends (its window closed), the simulators end too. Offscreen, in a
# scratch demo folder; the script makes its own network namespace.
# Usage: demo_venue_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
ROOT="$1"
BUILD="$2"
WORK="$(mktemp -d)"
demo=""
cleanup() {
  [ -n "$demo" ] && kill "$demo" 2> /dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
# shellcheck source=/dev/null
. "$(dirname "$0")/check_helpers.sh"

QT_QPA_PLATFORM=offscreen BUILD_DIR="$BUILD" DEMO_DIR="$WORK/demo" "$ROOT/scripts/demo-venue.sh" \
  > "$WORK/out.log" 2>&1 &
demo=$!

wait_for "$WORK/out.log" "Client connected" 6 30
check "six headsets connect" $? "$WORK/out.log"
wait_for "$WORK/out.log" "Bridge server connected successfully" 1 30
check "the bridge connects" $? "$WORK/out.log"
wait_for "$WORK/out.log" "first progress" 3 30
check "three teams play" $? "$WORK/out.log"
grep -q '"BridgeServerPort": 7799' "$WORK/demo/setting.json"
check "the demo folder's settings point at the simulated bridge" $? "$WORK/out.log"

# The demo's own processes: the console, the bridge and one simulator per headset.
children="$(cat "/proc/$demo/task/$demo/children" 2> /dev/null)"
console=""
for pid in $children; do
  if [ "$(tr '\0' ' ' < "/proc/$pid/cmdline" 2> /dev/null)" = "$WORK/demo/quvan-console " ]; then
    console="$pid"
  fi
done
[ -n "$console" ]
check "the console runs from the demo folder" $? "$WORK/out.log"
[ "$(echo "$children" | wc -w)" -eq 8 ]
check "console, bridge and six headset simulators run ($(echo "$children" | wc -w))" $? "$WORK/out.log"
# Each headset can be ended on its own: its process id is printed.
[ "$(grep -c '^demo:   headset 0[0-9][0-9] QVSIM[0-9]*  kill [0-9][0-9]*' "$WORK/out.log")" -eq 6 ]
check "every headset's process id is printed" $? "$WORK/out.log"
# Players walk inside the sample venue: the simulated bridge reads its map.
grep -q '^venue sample.map: [1-9][0-9]* paths inside its boundary' "$WORK/demo/logs/bridge-sim.txt" &&
  grep -q '^content server listening on 127.0.0.1:9258' "$WORK/demo/logs/bridge-sim.txt"
check "the bridge walks the sample venue and takes launched players" $? "$WORK/demo/logs/bridge-sim.txt"

# Closing the window ends the console; the demo then stops the simulators.
[ -n "$console" ] && kill "$console"
for _ in $(seq 200); do
  kill -0 "$demo" 2> /dev/null || break
  sleep 0.05
done
! kill -0 "$demo" 2> /dev/null
check "the demo ends with the console" $? "$WORK/out.log"
demo=""
# A process that ended but is not yet reaped (state Z) has ended.
running() { # PID
  [ -r "/proc/$1/stat" ] && [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2> /dev/null)" != Z ]
}
left=0
for pid in $children; do
  running "$pid" && left=$((left + 1))
done
[ "$left" -eq 0 ]
check "no simulator outlives the console ($left left)" $? "$WORK/out.log"

[ "$failures" -eq 0 ]
