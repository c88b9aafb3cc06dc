#!/usr/bin/env bash
# CPU use of the console while bridge-sim feeds it snapshots, measured from
# /proc/<pid>/stat (user + system ticks) over a fixed window. Runs inside a
# private loopback-only network namespace (scripts/netns-run.sh).
# Usage: bench/bridge_console_cpu.sh [RATE_HZ] [TEAMS] [PLAYERS] [WINDOW_S]
# from the repository root, after scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
RATE="${1:-60}" TEAMS="${2:-10}" PLAYERS="${3:-10}" WINDOW="${4:-20}"
BUILD="${BUILD_DIR:-build}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
export RATE TEAMS PLAYERS WINDOW BUILD OUT
scripts/netns-run.sh bash -c '
  set -euo pipefail
  ticks() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
  "$BUILD/tools/bridge-sim/bridge-sim" --rate "$RATE" --teams "$TEAMS" --players "$PLAYERS" --quiet \
      --duration $((WINDOW + 15)) > "$OUT/sim.log" 2>&1 &
  sim=$!
  sleep 0.5
  QT_QPA_PLATFORM=offscreen "$BUILD/src/app/quvan-console" > "$OUT/console.log" 2>&1 &
  console=$!
  sleep 5   # the console waits 2 s before its first connect
  c0=$(ticks $console); s0=$(ticks $sim); t0=$(date +%s.%N)
  sleep "$WINDOW"
  c1=$(ticks $console); s1=$(ticks $sim); t1=$(date +%s.%N)
  hz=$(getconf CLK_TCK)
  awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t0="$t0" -v t1="$t1" -v hz="$hz" \
      -v rate="$RATE" -v teams="$TEAMS" -v players="$PLAYERS" "BEGIN {
    wall = t1 - t0;
    printf \"%s snapshots/s, %s teams x %s players, %.1f s window\n\", rate, teams, players, wall;
    printf \"console CPU: %.2f%% of one core (%d ticks)\n\", 100 * c / hz / wall, c;
    printf \"bridge-sim CPU: %.2f%% of one core (%d ticks)\n\", 100 * s / hz / wall, s;
  }"
  echo "console progress lines: $(grep -c "Team: " "$OUT/console.log" || true)"
  kill $console $sim 2>/dev/null || true
  wait 2>/dev/null || true
'
