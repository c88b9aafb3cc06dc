#!/usr/bin/env bash
# The live map with large venues beside the sample venue, in the console's
# own window under Xvfb, inside a private loopback-only network namespace.
#
#   bench/map_venues.sh [ACTIONS]
#
# Writes the large venues of bench/map_big_venues.py into a temporary folder
# (10,000 obstacles on a 200 m floor, a boundary of 20,000 sides, a boundary
# of 300,000 points), then for the sample venue and each of them runs
# tools/map-latency with 3 teams of 4 players at 10 snapshots/s: the map is
# loaded as the configuration panel would, then the window is resized, the
# wheel turned and the map dragged ACTIONS times each (default 6). Prints one
# line of JSON per venue: the UI thread's time lost to the load, the time from
# each action to its frame, the longest UI-thread pause, and the resident
# memory before the load and at the end.
#
# Run from the repository root after a Release build; NETNS_RUN names netns-run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="$(realpath "${BUILD_DIR:-build}")"
NETNS_RUN="$(realpath "${NETNS_RUN:-scripts/netns-run.sh}")"
ACTIONS="${1:-6}"
VENUES="$(mktemp -d)"
trap 'rm -rf "$VENUES"' EXIT
python3 bench/map_big_venues.py "$VENUES"
cd "$VENUES" # the console writes its logs folder into the working folder
for map in "$BUILD/src/app/MapData/sample.map" "$VENUES/obstacles-10k.obj" "$VENUES/sides-20k.map" \
    "$VENUES/points-300k.map"; do
  echo "loading $(basename "$map") ..." >&2
  "$NETNS_RUN" xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/tools/map-latency/map-latency" \
      --seconds 120 --rate 10 --teams 3 --players 4 --load-map "$map" --resizes "$ACTIONS" --json 2> /dev/null \
    | grep '^{"map"' || echo "{\"map\":\"$(basename "$map")\",\"failed\":true}"
done
