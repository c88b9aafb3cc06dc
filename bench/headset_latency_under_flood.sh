#!/usr/bin/env bash
# How fast the console answers a headset while a bridge floods it with
# snapshots: tools/flood-probe serves as the bridge server (snapshots of
# TEAMS x PLAYERS, written as fast as the console reads them) and as one
# headset sending 20 state reports a second, timing every answer.
# Runs the real console, offscreen, inside a private loopback-only network
# namespace. Prints the probe's figures; its last line is one JSON object
# (frames_per_s, p50_ms, p99_ms, max_ms, unanswered, ...).
# Usage: bench/headset_latency_under_flood.sh [DURATION_S] [TEAMS] [PLAYERS]
# from the repository root, after a build (BUILD_DIR, default build).
# Goal: at least 20,000 frames/s taken and p99 answer time within 50 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
DURATION="${1:-20}" TEAMS="${2:-10}" PLAYERS="${3:-10}"
BUILD="${BUILD_DIR:-build}"
# The network-namespace runner (NETNS_RUN overrides it).
RUNNER="${NETNS_RUN:-scripts/netns-run.sh}"
for f in "$BUILD/src/app/quvan-console" "$BUILD/tools/flood-probe/flood-probe"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done
# The console connects to the bridge named in setting.json beside it.
PORT=$(python3 - "$BUILD/src/app/setting.json" <<'PY'
import json, sys
try:
    with open(sys.argv[1], encoding="utf-8-sig") as f:
        print(int(json.load(f).get("BridgeServerPort", 7799)))
except (OSError, ValueError):
    print(7799)
PY
)
LOGDIR=$(mktemp -d)
trap 'rm -rf "$LOGDIR"' EXIT
export DURATION TEAMS PLAYERS BUILD PORT LOGDIR
"$RUNNER" bash -c '
  set -euo pipefail
  "$BUILD/tools/flood-probe/flood-probe" --bridge-port "$PORT" --teams "$TEAMS" --players "$PLAYERS" \
      --duration "$DURATION" --warmup 3 --connect-wait 30 > "$LOGDIR/probe.txt" 2>&1 &
  probe=$!
  sleep 0.3
  # From the scratch folder, so that its run log lands there, not in the tree.
  console_path=$(realpath "$BUILD/src/app/quvan-console")
  (cd "$LOGDIR" && QT_QPA_PLATFORM=offscreen exec "$console_path") > "$LOGDIR/console.txt" 2>&1 &
  console=$!
  status=0
  wait $probe || status=$?
  kill $console 2>/dev/null || true
  wait $console 2>/dev/null || true
  cat "$LOGDIR/probe.txt"
  if [ $status -ne 0 ]; then
    echo "--- console output (last lines) ---" >&2
    tail -n 20 "$LOGDIR/console.txt" >&2
  fi
  exit $status
'
