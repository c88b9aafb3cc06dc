#!/usr/bin/env bash
# Whether the console's memory comes back after huge bridge snapshots stop,
# under Xvfb in a private loopback-only network namespace: a small venue
# (3 teams of 4) for REST_S seconds, then HUGE (TEAMS:PLAYERS:NAME_CHARS) at
# 10 snapshots a second for HUGE_S seconds, then the small venue again for
# AFTER_S seconds. Prints RSS (VmRSS) every SAMPLE_S seconds, the resting
# size at the end of the first phase, the peak and the size at the end.
# Usage, from the repository root after a build:
#   bench/snapshot_memory.sh [HUGE] [REST_S] [HUGE_S] [AFTER_S]
# Default HUGE 100:1:10000 (100 teams whose names are 10,000 characters,
# 2 MB frames). NETNS_RUN names the namespace wrapper (default
# scripts/netns-run.sh); CHOOSE=1 chooses the first team card; SHOT=path.png
# saves the screen at the end; TRIM_PROBE=1 then has gdb make the console
# print its allocator's totals and call malloc_trim(0), and prints RSS again
# (what glibc still held free).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xdotool
HUGE="${1:-100:1:10000}" REST="${2:-40}" HUGE_S="${3:-60}" AFTER="${4:-60}"
BUILD="${BUILD_DIR:-build}"
NETNS_RUN="${NETNS_RUN:-scripts/netns-run.sh}"
WORK="$(mktemp -d)"
export HUGE REST HUGE_S AFTER BUILD WORK SHOT="${SHOT:-}" CHOOSE="${CHOOSE:-0}" SAMPLE_S="${SAMPLE_S:-5}" \
  ROOT="$PWD"
exec "$NETNS_RUN" xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  set -euo pipefail
  rss() { awk "/^VmRSS/ {print int(\$2 / 1024)}" "/proc/$1/status"; }
  cd "$WORK"
  python3 "$ROOT/bench/bridge_flood.py" --phase "3:4:8:$REST" --phase "$HUGE:$HUGE_S" \
      --phase "3:4:8:$AFTER" > bridge.log 2>&1 &
  bridge=$!
  sleep 1
  "$ROOT/$BUILD/src/app/quvan-console" > console.log 2>&1 &
  console=$!
  xdotool search --sync --name "QUVAN播控模拟器" > /dev/null
  started=$(date +%s)
  if [ "$CHOOSE" = 1 ]; then
    sleep 6
    xdotool mousemove 360 170 click 1 # the first team card
  fi
  rest=0 peak=0 last=0
  while kill -0 $bridge 2>/dev/null; do
    sleep "$SAMPLE_S"
    t=$(( $(date +%s) - started ))
    last=$(rss $console)
    [ "$last" -gt "$peak" ] && peak=$last
    [ "$t" -le "$REST" ] && rest=$last
    echo "t=${t} s: RSS ${last} MB"
  done
  if [ -n "$SHOT" ]; then import -window root "$SHOT"; fi
  cat bridge.log
  echo "RSS: ${rest} MB resting, ${peak} MB peak, ${last} MB at the end ($((last - rest)) MB above resting)"
  if [ "${TRIM_PROBE:-0}" = 1 ]; then
    # What the allocator holds free: RSS once glibc has returned it.
    gdb -p $console -batch -ex "call (void) malloc_stats()" -ex "call (int) malloc_trim(0)" > /dev/null 2>&1 || true
    awk "/^Total/ {total = 1} total && /system bytes/ {s = \$4} total && /in use bytes/ {u = \$5}
         END {printf \"malloc, all arenas: %d MB from the system, %d MB in use\\n\", s / 1048576, u / 1048576}" \
        console.log
    echo "RSS after malloc_trim(0) from outside: $(rss $console) MB"
  fi
  kill $console 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
'
