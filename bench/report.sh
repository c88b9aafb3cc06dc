#!/usr/bin/env bash
# Runs every performance check of the console and prints one table: each
# hot path with ours, the library it is held against, the ratio, the goal and
# whether it is met; then the headset answer time under a bridge flood, the
# headsets' ceiling against pure parsing, the headset fleet's CPU, the live
# map's players per core, the start-up times, and the live map with large
# venues beside the sample venue (bench/map_venues.sh).
#
# Every ratio is taken from measurements made back to back: each
# <Name>_Ours[/<args>] with its <Name>_Library[/<args>] of the same program in
# one process, in random order, REPETITIONS times, the pairs interleaved; the
# row shows the median of the per-pair ratios and their range, so that a
# change of the machine's load during the run moves both sides of a pair
# alike. The flood and the ceiling measure plain parsing right before and
# after the console. Goals per name in bench/report_table.py.
#
# Usage: bench/report.sh   (from anywhere, after a Release build)
# Environment: BUILD_DIR (build), REPETITIONS (7), FLOOD_SECONDS (20),
#   CEILING_SECONDS (15; 0 leaves it out), FLEET ("4000 8000" headsets, each
#   FLEET_SECONDS (30) long; empty leaves it out), MAP_PLAYERS ("1000 4000"
#   moving players at 10 snapshots/s, MAP_SECONDS (30) each; empty leaves it
#   out), STARTUP_RUNS (5), STARTUP_PLATFORMS ("offscreen", plus "xvfb" when
#   Xvfb is installed), MAP_ACTIONS (6 resizes, wheel and drag steps per
#   venue; 0 leaves the map venues out), KEEP_RESULTS=DIR keeps the raw files.
# Exit status: 0 when every goal is met, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
REPETITIONS="${REPETITIONS:-7}"
FLOOD_SECONDS="${FLOOD_SECONDS:-20}"
CEILING_SECONDS="${CEILING_SECONDS:-15}"
FLEET="${FLEET-4000 8000}"
FLEET_SECONDS="${FLEET_SECONDS:-30}"
MAP_PLAYERS="${MAP_PLAYERS-1000 4000}"
MAP_SECONDS="${MAP_SECONDS:-30}"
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
# Every pair of every program: "program<TAB>filter", the filter matching the
# two cases of one pair exactly.
PAIRS="$RESULTS/pairs.txt"
: > "$PAIRS"
for program in "$BUILD"/bench/bench_*; do
  [ -x "$program" ] || continue
  # A program without pairs lists none (grep finds nothing: not a failure).
  { "$program" --benchmark_list_tests=true 2> /dev/null || true; } | { grep -E "$PAIRED" || true; } |
    sed -E 's/_(Ours|Library)(\/|$)/\t\2/' | sort -u |
    while IFS=$'\t' read -r name args; do
      printf '%s\t^%s_(Ours|Library)%s$\n' "$program" "$name" "$args" >> "$PAIRS"
    done
done
echo "running $(wc -l < "$PAIRS") benchmark pairs, $REPETITIONS rounds ..." >&2
for round in $(seq "$REPETITIONS"); do
  index=0
  # A new order of the pairs each round.
  shuf "$PAIRS" | while IFS=$'\t' read -r program filter; do
    index=$((index + 1))
    "$program" --benchmark_filter="$filter" --benchmark_enable_random_interleaving=true \
        --benchmark_format=json --benchmark_out="$RESULTS/$(basename "$program").r$round.p$index.json" \
        --benchmark_out_format=json > /dev/null 2>&1 \
      || echo "$(basename "$program") $filter failed" >&2
  done
done

echo "running the headset answer time under a bridge flood (${FLOOD_SECONDS} s) ..." >&2
bridge_parse() {
  "$BUILD/bench/bench_bridge_frames" --benchmark_filter='^BM_BridgeSnapshot_Library$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$1" \
    --benchmark_out_format=json > /dev/null 2>&1 || true
}
bridge_parse "$RESULTS/flood-parse-before.json"
bench/headset_latency_under_flood.sh "$FLOOD_SECONDS" > "$RESULTS/flood.txt" 2>&1 \
  || echo "flood run failed: $(tail -n 3 "$RESULTS/flood.txt")" >&2
bridge_parse "$RESULTS/flood-parse-after.json"
if [ "$CEILING_SECONDS" -gt 0 ] && command -v xvfb-run > /dev/null; then
  echo "running the headsets' ceiling (${CEILING_SECONDS} s) ..." >&2
  bench/headset_ceiling.sh "$CEILING_SECONDS" > "$RESULTS/ceiling.txt" 2>&1 \
    || echo "ceiling run failed: $(tail -n 3 "$RESULTS/ceiling.txt")" >&2
fi
for headsets in $FLEET; do
  echo "running $headsets headsets reporting once a second (${FLEET_SECONDS} s) ..." >&2
  bench/headset_port.sh fleet "$headsets" "$FLEET_SECONDS" > "$RESULTS/fleet-$headsets.txt" 2>&1 \
    || echo "fleet run ($headsets) failed: $(tail -n 3 "$RESULTS/fleet-$headsets.txt")" >&2
done
for players in $MAP_PLAYERS; do
  echo "running the map with $players moving players (${MAP_SECONDS} s) ..." >&2
  # Teams of 100 players at 10 snapshots a second, the map tab on screen.
  bench/map_console.sh cpu 10 $((players / 100)) 100 "$MAP_SECONDS" > "$RESULTS/map-players-$players.txt" 2>&1 \
    || echo "map players run ($players) failed: $(tail -n 3 "$RESULTS/map-players-$players.txt")" >&2
done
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
