#!/usr/bin/env bash
# Resident memory of the console while one headset floods its log, under Xvfb
# in a private loopback-only network namespace: RSS (VmRSS) at the start of
# the flood, every SAMPLE_S seconds, and at its end. The default compresses
# an hour of 40 lines a second of 4 KB into ten minutes (240 lines a second).
# Usage, from the repository root after a build:
#   bench/log_memory.sh [RATE_HZ] [LINE_BYTES] [WINDOW_S]
# NETNS_RUN names the namespace wrapper (default scripts/netns-run.sh);
# PANEL=1 opens the log panel first; SAMPLE_S (60) is the sampling interval;
# SHOT=path.png saves the screen at the end of the window; HOSTILE=1 floods
# with forging lines instead (bench/log_flood.py --hostile).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xdotool
RATE="${1:-240}" BYTES="${2:-4096}" WINDOW="${3:-600}"
BUILD="${BUILD_DIR:-build}"
NETNS_RUN="${NETNS_RUN:-scripts/netns-run.sh}"
WORK="$(mktemp -d)"
export RATE BYTES WINDOW BUILD WORK SHOT="${SHOT:-}" PANEL="${PANEL:-0}" SAMPLE_S="${SAMPLE_S:-60}" \
  HOSTILE="${HOSTILE:-0}" ROOT="$PWD"
exec "$NETNS_RUN" xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  set -euo pipefail
  rss() { awk "/^VmRSS/ {print \$2}" "/proc/$1/status"; }
  cd "$WORK"
  "$ROOT/$BUILD/src/app/quvan-console" > console.log 2>&1 &
  console=$!
  sleep 5
  xdotool search --sync --name "QUVAN播控模拟器" > /dev/null
  if [ "$PANEL" = 1 ]; then
    # The header'"'"'s "日志" button of the window centred on the 1600x900 screen.
    xdotool mousemove 1393 69 click 1
  fi
  flags=()
  [ "$HOSTILE" = 1 ] && flags+=(--hostile)
  python3 "$ROOT/bench/log_flood.py" --rate "$RATE" --bytes "$BYTES" --duration "$WINDOW" "${flags[@]}" \
      > flood.log 2>&1 &
  flood=$!
  sleep 2
  start=$(rss $console)
  echo "t=0 s: RSS $((start / 1024)) MB"
  elapsed=0
  while kill -0 $flood 2>/dev/null; do
    sleep "$SAMPLE_S" || true
    elapsed=$((elapsed + SAMPLE_S))
    kill -0 $flood 2>/dev/null && echo "t=${elapsed} s: RSS $(( $(rss $console) / 1024 )) MB"
  done
  end=$(rss $console)
  sleep 3
  after=$(rss $console)
  if [ -n "$SHOT" ]; then import -window root "$SHOT"; fi
  echo "$(cat flood.log)"
  echo "flood of $RATE lines/s of $BYTES bytes for $WINDOW s: RSS $((start / 1024)) MB at start, $((end / 1024)) MB at the end ($(((end - start) / 1024)) MB), $((after / 1024)) MB 3 s later"
  echo "lines in the run log: $(cat logs/*.txt | wc -l)"
  kill $console 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
'
