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

check() { # NAME CONDITION-RESULT
  if [ "$2" -eq 0 ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    sed 's/^/    /' "$WORK/out.log" | tail -30
    failures=$((failures + 1))
  fi
}

# Waits (at most 30 s) until the demo's output has at least N lines matching PATTERN.
wait_for() { # N PATTERN
  for _ in $(seq 600); do
    [ "$(grep -c "$2" "$WORK/out.log" 2> /dev/null)" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

QT_QPA_PLATFORM=offscreen BUILD_DIR="$BUILD" DEMO_DIR="$WORK/demo" "$ROOT/scripts/demo-venue.sh" \
  > "$WORK/out.log" 2>&1 &
demo=$!

wait_for 6 "Client connected"
check "six headsets connect" $?
wait_for 1 "Bridge server connected successfully"
check "the bridge connects" $?
wait_for 3 "first progress"
check "three teams play" $?
grep -q '"BridgeServerPort": 7799' "$WORK/demo/setting.json"
check "the demo folder's settings point at the simulated bridge" $?

# The demo's own processes: the console, the bridge and two headset simulators.
children="$(cat "/proc/$demo/task/$demo/children" 2> /dev/null)"
console=""
for pid in $children; do
  if [ "$(tr '\0' ' ' < "/proc/$pid/cmdline" 2> /dev/null)" = "$WORK/demo/quvan-console " ]; then
    console="$pid"
  fi
done
[ -n "$console" ]
check "the console runs from the demo folder" $?
[ "$(echo "$children" | wc -w)" -eq 4 ]
check "console, bridge and two headset simulators run ($(echo "$children" | wc -w))" $?

# Closing the window ends the console; the demo then stops the simulators.
[ -n "$console" ] && kill "$console"
for _ in $(seq 200); do
  kill -0 "$demo" 2> /dev/null || break
  sleep 0.05
done
! kill -0 "$demo" 2> /dev/null
check "the demo ends with the console" $?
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
check "no simulator outlives the console ($left left)" $?

[ "$failures" -eq 0 ]
