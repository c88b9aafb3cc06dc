#!/usr/bin/env bash
# Headsets come and go by the hundred: 200 simulated headsets join the
# console, report, and leave, three times over, while another 100 drop their
# connections mid-report. The console (offscreen, in its own network
# namespace, from a scratch folder) must print no QML TypeError or
# ReferenceError: a row of the device list, the alert list or the start
# progress may outlive its headset's view model for a moment, and must not
# read it then.
# Usage: headset_churn_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
ROOT="$1"
BUILD="$2"
WORK="$(mktemp -d)"
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
failures=0
# shellcheck source=/dev/null
. "$(dirname "$0")/check_helpers.sh"

export BUILD WORK
QT_QPA_PLATFORM=offscreen "$ROOT/scripts/netns-run.sh" bash -c '
  set -u
  # The console keeps its settings and logs beside its executable.
  ln -f "$BUILD/src/app/quvan-console" "$WORK/quvan-console" 2> /dev/null ||
    cp -f "$BUILD/src/app/quvan-console" "$WORK/quvan-console"
  (cd "$WORK" && exec ./quvan-console) > "$WORK/console.out" 2>&1 &
  console=$!
  for _ in $(seq 300); do
    ss -ltnH "sport = :12345" 2> /dev/null | grep -q . && break
    sleep 0.1
  done
  sim="$BUILD/tools/headset-sim/headset-sim"
  for round in 1 2 3; do
    "$sim" --count 200 --interval 200 --duration 4 > "$WORK/sim-$round.txt" 2>&1 &
    joining=$!
    "$sim" --count 100 --first 201 --interval 200 --duration 4 --drop-after 2 > "$WORK/drop-$round.txt" 2>&1 &
    dropping=$!
    wait "$joining" "$dropping"
    sleep 1
  done
  kill "$console"
  wait "$console"
  cat "$WORK"/sim-*.txt "$WORK"/drop-*.txt > "$WORK/sims.txt"
' > "$WORK/run.txt" 2>&1

connections="$(grep -c " connected$" "$WORK/sims.txt" 2> /dev/null)"
[ "${connections:-0}" -ge 900 ]
check "900 headset connections were made ($connections)" $? "$WORK/run.txt"
[ "$(grep -c "Client connected" "$WORK/console.out" 2> /dev/null)" -ge 900 ]
check "the console took every connection" $? "$WORK/console.out"
grep -E "TypeError|ReferenceError" "$WORK/console.out" > "$WORK/errors.txt"
errors="$(wc -l < "$WORK/errors.txt")"
[ "$errors" -eq 0 ]
check "no QML TypeError or ReferenceError ($errors lines)" $? "$WORK/errors.txt"

[ "$failures" -eq 0 ]
