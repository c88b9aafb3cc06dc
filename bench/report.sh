#!/usr/bin/env bash
# Runs every performance check of the console and prints one table: each
# hot path with ours, the library it is held against (same run), the
# ratio, the goal and whether it is met; then the headset answer time under
# a bridge flood, the start-up times, and the live map with large venues
# beside the sample venue (bench/map_venues.sh).
#
# Benchmark programs are build/bench/bench_*; every case named
# <Name>_Ours[/<args>] is paired with <Name>_Library[/<args>] of the same
# program and run (goals per name in bench/report_table.py).
#
# Usage: bench/report.sh   (from anywhere, after a Release build)
# Environment: BUILD_DIR (build), REPETITIONS (5; the median is compared),
#   FLOOD_SECONDS (20), STARTUP_RUNS (5), STARTUP_PLATFORMS ("offscreen",
#   plus "xvfb" when Xvfb is installed), MAP_ACTIONS (6 resizes, wheel and
#   drag steps per venue; 0 leaves the map venues out), KEEP_RESULTS=DIR keeps
#   the raw files.
# Exit status: 0 when every goal is met, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
REPETITIONS="${REPETITIONS:-5}"
FLOOD_SECONDS="${FLOOD_SECONDS:-20}"
STARTUP_RUNS="${STARTUP_RUNS:-5}"
MAP_ACTIONS="${MAP_ACTIONS:-6}"
if [ -z "${STARTUP_PLATFORMS:-}" ]; then
  STARTUP_PLATFORMS=offscreen
  command -v Xvfb > /dev/null && STARTUP_PLATFORMS="offscreen xvfb"
fi
RESULTS="${KEEP_RESULTS:-$(mktemp -d)}"
mkdir -p "$RESULTS"
[ -n "${KEEP_RESULTS:-}" ] || trap 'rm -rf "$RESULTS"' EXIT

PAIRED='_(Ours|Library)(/|$)'
for program in "$BUILD"/bench/bench_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  if ! "$program" --benchmark_list_tests=true 2> /dev/null | grep -Eq "$PAIRED"; then
    continue
  fi
  echo "running $name ..." >&2
  # Repetitions of ours and the library's case interleaved at random, so a
  # change in the machine's load cannot favour one side.
  "$program" --benchmark_filter="$PAIRED" --benchmark_repetitions="$REPETITIONS" \
      --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true --benchmark_format=json \
      --benchmark_out="$RESULTS/$name.json" --benchmark_out_format=json > /dev/null \
    || echo "$name failed" >&2
done

echo "running the headset answer time under a bridge flood (${FLOOD_SECONDS} s) ..." >&2
bench/headset_latency_under_flood.sh "$FLOOD_SECONDS" > "$RESULTS/flood.txt" 2>&1 \
  || echo "flood run failed: $(tail -n 3 "$RESULTS/flood.txt")" >&2
for platform in $STARTUP_PLATFORMS; do
  echo "running the start-up time ($platform, $STARTUP_RUNS runs) ..." >&2
  bench/startup_time.sh "$STARTUP_RUNS" "$platform" > "$RESULTS/startup-$platform.txt" 2>&1 \
    || echo "start-up run ($platform) failed: $(tail -n 3 "$RESULTS/startup-$platform.txt")" >&2
done

if [ "$MAP_ACTIONS" -gt 0 ] && command -v xvfb-run > /dev/null; then
  echo "running the live map with large venues ..." >&2
  bench/map_venues.sh "$MAP_ACTIONS" > "$RESULTS/map-venues.txt" 2> "$RESULTS/map-venues.err" \
    || echo "map venue run failed: $(tail -n 3 "$RESULTS/map-venues.err")" >&2
fi

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD 2> /dev/null || echo '?'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
exec python3 bench/report_table.py "$RESULTS"
