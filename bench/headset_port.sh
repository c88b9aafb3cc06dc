#!/usr/bin/env bash
# The console's headset port under a crowd, with the window visible under
# Xvfb, in a private loopback-only network namespace. Three scenarios:
#
#   bench/headset_port.sh idle [N=10000] [HOLD_S=40]
#       N connections that never report, held HOLD_S s (tools/headset-crowd),
#       while a probe headset reports 10 times a second and times the answers.
#       Goal: every answer within 100 ms; RSS at most 100 MB above the start.
#   bench/headset_port.sh cycles [N=200000] [PARALLEL=8]
#       N connect/close cycles. Goal: RSS 10 s after the last cycle within
#       30 MB of the RSS before the first.
#   bench/headset_port.sh fleet [N=2000] [WINDOW_S=300]
#       N simulated headsets (tools/headset-sim) reporting once a second with
#       the device panel on screen. Goal: the console under 15 % of one core.
#
# From the repository root after a build (BUILD_DIR, default build). CONSOLE
# names another console executable to measure (for a before/after figure);
# SHOT=path.png saves the screen at the end; NETNS_RUN names the namespace
# wrapper (default scripts/netns-run.sh). CPU is user + system ticks from
# /proc/<pid>/stat as a percentage of one core; RSS is VmRSS.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE="${1:-}"
case "$MODE" in
  idle) COUNT="${2:-10000}" ARG="${3:-40}" ;;
  cycles) COUNT="${2:-200000}" ARG="${3:-8}" ;;
  fleet) COUNT="${2:-2000}" ARG="${3:-300}" ;;
  *) sed -n '2,22p' "$0"; exit 2 ;;
esac
BUILD="$(realpath "${BUILD_DIR:-build}")"
CONSOLE="$(realpath "${CONSOLE:-$BUILD/src/app/quvan-console}")"
NETNS_RUN="${NETNS_RUN:-scripts/netns-run.sh}"
for f in "$CONSOLE" "$BUILD/tools/headset-crowd/headset-crowd" "$BUILD/tools/headset-sim/headset-sim"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export MODE COUNT ARG BUILD CONSOLE WORK SHOT="${SHOT:-}"
"$NETNS_RUN" xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  ticks() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
  rss_mb() { awk "/^VmRSS/ {printf \"%.1f\", \$2 / 1024}" "/proc/$1/status"; }
  # From the scratch folder, so that its run log lands there, not in the tree.
  (cd "$WORK" && exec "$CONSOLE") > "$WORK/console.out" 2>&1 &
  console=$!
  for _ in $(seq 100); do
    ss -ltn 2>/dev/null | grep -q ":12345 " && break
    sleep 0.1
  done
  sleep 5 # the first frames and the bridge loop settle
  peak_file="$WORK/peak"
  echo 0 > "$peak_file"
  ( while kill -0 $console 2>/dev/null; do
      r=$(rss_mb $console); awk -v r="$r" -v p="$(cat "$peak_file")" "BEGIN {exit !(r > p)}" && echo "$r" > "$peak_file"
      sleep 0.5
    done ) &
  sampler=$!
  before=$(rss_mb $console)
  status=0
  case "$MODE" in
    idle)
      "$BUILD/tools/headset-crowd/headset-crowd" --idle "$COUNT" --hold "$ARG" --probe-rate 10 \
        --max-seconds $((ARG + 600)) | tee "$WORK/crowd.txt" || status=$?
      during=$(rss_mb $console)
      sleep 10
      ;;
    cycles)
      "$BUILD/tools/headset-crowd/headset-crowd" --cycles "$COUNT" --parallel "$ARG" --probe-rate 10 \
        --max-seconds 3600 | tee "$WORK/crowd.txt" || status=$?
      during=$(rss_mb $console)
      sleep 10
      ;;
    fleet)
      "$BUILD/tools/headset-sim/headset-sim" --count "$COUNT" --duration $((ARG + 60)) > "$WORK/sim.txt" 2>&1 &
      sim=$!
      sleep 20 # every headset connected and reporting
      echo "headsets connected: $(grep -c " connected$" "$WORK/sim.txt" || true) of $COUNT"
      thread_ticks() { for t in /proc/$1/task/*; do echo "$(cat $t/comm | tr " " _) $(awk "{print \$14 + \$15}" $t/stat)"; done; }
      thread_ticks $console > "$WORK/threads0"
      c0=$(ticks $console); t0=$(date +%s.%N)
      sleep "$ARG"
      c1=$(ticks $console); t1=$(date +%s.%N)
      thread_ticks $console > "$WORK/threads1"
      # Per thread (by name; threads of one name summed), the busiest first.
      awk -v hz="$(getconf CLK_TCK)" -v wall="$ARG" "NR == FNR {a[\$1] += \$2; next} {b[\$1] += \$2}
        END {for (n in b) if (b[n] - a[n] > 0) printf \"  thread %s: %.1f%% of one core\n\", n, 100 * (b[n] - a[n]) / hz / wall}" \
        "$WORK/threads0" "$WORK/threads1" | sort -t: -k2 -rn
      during=$(rss_mb $console)
      awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" -v a="$t0" -v b="$t1" -v n="$COUNT" \
        "BEGIN {printf \"console CPU with %d headsets reporting once a second: %.1f%% of one core over %.0f s\n\", n, 100 * c / hz / (b - a), b - a}"
      [ -n "$SHOT" ] && import -window root "$SHOT"
      kill $sim 2>/dev/null || true
      wait $sim 2>/dev/null || true
      sleep 10
      ;;
  esac
  if [ -n "$SHOT" ] && [ "$MODE" != fleet ]; then import -window root "$SHOT"; fi
  after=$(rss_mb $console)
  kill $sampler 2>/dev/null || true
  echo "console RSS: $before MB before, $during MB at the end of the run, $after MB 10 s later, peak $(cat "$peak_file") MB"
  awk -v a="$before" -v b="$after" "BEGIN {printf \"console RSS growth: %+.1f MB\n\", b - a}"
  kill $console 2>/dev/null || true
  wait $console 2>/dev/null || true
  exit $status
'
