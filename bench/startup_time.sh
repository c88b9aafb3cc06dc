#!/usr/bin/env bash
# Start-up time of the console: process start to the main window's first
# frame and to the headset port listening (bench/startup_time.py), inside a
# private loopback-only network namespace, in turn with the smallest operator
# window (bench/startup_reference) and their ratio.
# Usage: bench/startup_time.sh [RUNS] [offscreen|xvfb]
# from the repository root, after a build (BUILD_DIR, default build).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS="${1:-5}" PLATFORM="${2:-offscreen}"
BUILD="${BUILD_DIR:-build}"
# The network-namespace runner (NETNS_RUN overrides it).
RUNNER="${NETNS_RUN:-scripts/netns-run.sh}"
[ -x "$BUILD/src/app/quvan-console" ] || { echo "missing $BUILD/src/app/quvan-console: build first" >&2; exit 2; }
REFERENCE=()
[ -x "$BUILD/bench/startup-reference" ] && REFERENCE=(--reference "$BUILD/bench/startup-reference")
exec "$RUNNER" python3 bench/startup_time.py "$BUILD/src/app/quvan-console" --runs "$RUNS" --platform "$PLATFORM" \
  "${REFERENCE[@]}"
