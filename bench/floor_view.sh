#!/usr/bin/env bash
# What the floor view costs the console: the console (window visible under
# Xvfb) follows a simulated bridge with TEAMS x PLAYERS players at 10
# snapshots/s, first with the floor view off, then on with PAGES pages open
# (bench/floor_view_pages.py), each phase for SECONDS s, in a private
# loopback-only network namespace.
#
#   bench/floor_view.sh [PAGES=20] [TEAMS=50] [PLAYERS=20] [SECONDS=30]
#
# Prints the console's CPU (user + system ticks from /proc/<pid>/stat, % of
# one core) and resident memory in both phases, the difference per page, and
# the time from the console processing a snapshot to a page holding it
# (p50/p99/max). Goals: under 3 % of a core added, p99 under 250 ms, under
# 1 MB per page. From the repository root after a build (BUILD_DIR, default
# build).
set -euo pipefail
cd "$(dirname "$0")/.."
PAGES="${1:-20}" TEAMS="${2:-50}" PLAYERS="${3:-20}" SECONDS_EACH="${4:-30}"
BUILD="$(realpath "${BUILD_DIR:-build}")"
for f in "$BUILD/src/app/quvan-console" "$BUILD/tools/bridge-sim/bridge-sim"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export PAGES TEAMS PLAYERS SECONDS_EACH BUILD WORK ROOT="$PWD"
scripts/netns-run.sh xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  ticks() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
  rss_mb() { awk "/^VmRSS/ {printf \"%.1f\", \$2 / 1024}" "/proc/$1/status"; }
  hz=$(getconf CLK_TCK)
  "$BUILD/tools/bridge-sim/bridge-sim" --teams "$TEAMS" --players "$PLAYERS" --rate 10 --quiet \
    > "$WORK/bridge.out" 2>&1 &
  bridge=$!
  phase() { # ENABLED
    mkdir -p "$WORK/console-$1"
    cp "$BUILD/src/app/quvan-console" "$WORK/console-$1/"
    printf "{\r\n  \"FloorViewEnabled\": %s,\r\n  \"FloorViewPort\": 18090\r\n}\r\n" "$1" > "$WORK/console-$1/setting.json"
    (cd "$WORK/console-$1" && exec ./quvan-console) > "$WORK/console-$1.out" 2>&1 &
    console=$!
    sleep 8 # the window, the bridge connection and the teams settle
    pages_pid=""
    if [ "$1" = true ]; then
      python3 "$ROOT/bench/floor_view_pages.py" 127.0.0.1 18090 "$(cat "$WORK/console-$1/floor-view-key.txt")" \
        "$PAGES" "$((SECONDS_EACH + 4))" > "$WORK/pages.json" &
      pages_pid=$!
      sleep 3
    fi
    before_ticks=$(ticks $console); start=$(date +%s.%N)
    for t in /proc/$console/task/*; do echo "$(cat $t/comm) $(awk "{print \$14 + \$15}" $t/stat)"; done > "$WORK/threads-before-$1"
    sleep "$SECONDS_EACH"
    after_ticks=$(ticks $console); end=$(date +%s.%N)
    for t in /proc/$console/task/*; do echo "$(cat $t/comm) $(awk "{print \$14 + \$15}" $t/stat)"; done > "$WORK/threads-after-$1"
    cpu=$(awk -v t=$((after_ticks - before_ticks)) -v hz="$hz" -v s="$start" -v e="$end" "BEGIN {printf \"%.2f\", 100 * t / hz / (e - s)}")
    rss=$(rss_mb $console)
    [ -n "$pages_pid" ] && wait "$pages_pid"
    kill $console; wait $console 2>/dev/null || true
    echo "$cpu $rss"
  }
  read -r cpu_off rss_off < <(phase false)
  read -r cpu_on rss_on < <(phase true)
  kill $bridge
  echo "players: $((TEAMS * PLAYERS)) at 10 snapshots/s, pages: $PAGES, ${SECONDS_EACH} s per phase"
  echo "floor view off:           CPU ${cpu_off} % of a core, RSS ${rss_off} MB"
  echo "floor view on, $PAGES pages: CPU ${cpu_on} % of a core, RSS ${rss_on} MB"
  awk -v a="$cpu_off" -v b="$cpu_on" -v r1="$rss_off" -v r2="$rss_on" -v n="$PAGES" \
    "BEGIN {printf \"added: %.2f %% of a core (goal < 3), %.3f MB per page (goal < 1)\n\", b - a, (r2 - r1) / n}"
  echo "busiest threads with the pages open (% of a core):"
  paste "$WORK/threads-before-true" "$WORK/threads-after-true" |
    awk -v hz="$hz" -v s="$SECONDS_EACH" "{d = \$4 - \$2; if (d > 0) printf \"  %-16s %.2f\\n\", \$1, 100 * d / hz / s}" | sort -k2 -nr | head -5
  echo "snapshot to page: $(cat "$WORK/pages.json") (goal p99 < 250 ms)"
'
