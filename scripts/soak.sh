#!/usr/bin/env bash
# Soak run: N simulated headsets and a simulated bridge sending R snapshots/s
# of K teams x P players against the console under Xvfb for T minutes.
# Samples the console's CPU and memory every 10 s and prints a table; fails
# when a headset never appeared, when a log line was lost, or when memory
# grew by more than 10 % between minute 1 and the end.
#
# Usage: scripts/soak.sh [--headsets N] [--rate R] [--teams K] [--players P]
#                        [--minutes T] [--tab map|teams]
# from the repository root, after scripts/build.sh. Runs itself inside the
# project's private network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
HEADSETS=300 RATE=60 TEAMS=10 PLAYERS=10 MINUTES=10 TAB=map
ARGS=("$@")
while [ $# -gt 0 ]; do
  case "$1" in
    --headsets) HEADSETS="$2"; shift 2 ;;
    --rate) RATE="$2"; shift 2 ;;
    --teams) TEAMS="$2"; shift 2 ;;
    --players) PLAYERS="$2"; shift 2 ;;
    --minutes) MINUTES="$2"; shift 2 ;;
    --tab) TAB="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "soak: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
BUILD="$(realpath "${BUILD_DIR:-build}")"
export HEADSETS RATE TEAMS PLAYERS MINUTES TAB BUILD

if [ -z "${QUVAN_SOAK_IN_NETNS:-}" ]; then
  export QUVAN_SOAK_IN_NETNS=1
  exec scripts/netns-run.sh "$0" "${ARGS[@]}"
fi

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done

WORK="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
echo "soak: $HEADSETS headsets, $RATE snapshots/s of $TEAMS x $PLAYERS, $MINUTES min; files in $WORK"

Xvfb :97 -screen 0 1600x900x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:97
sleep 1

SECONDS_TOTAL=$((MINUTES * 60))
"$BUILD/tools/bridge-sim/bridge-sim" --rate "$RATE" --teams "$TEAMS" --players "$PLAYERS" --quiet \
  --duration $((SECONDS_TOTAL + 60)) >"$WORK/bridge-sim.log" 2>&1 &
pids+=($!)

# The console keeps its log in logs/ under the working folder.
(cd "$WORK" && exec "$BUILD/src/app/quvan-console" >"$WORK/console.out" 2>&1) &
console=$!
pids+=($console)
for _ in $(seq 50); do
  ss -ltn 2>/dev/null | grep -q ':12345 ' && break
  sleep 0.2
done

# The team column is always on screen; choose its first card so the detail
# shows too, and with --tab map put the map tab on the right.
window="$(xdotool search --sync --name "QUVAN播控模拟器" | head -n 1)"
sleep 4 # the bridge connects 2 s after start; the first cards follow
xdotool mousemove --window "$window" 300 185 click 1
if [ "$TAB" = map ]; then
  xdotool mousemove --window "$window" 691 114 click 1
fi
xdotool mousemove 5 5

"$BUILD/tools/headset-sim/headset-sim" --count "$HEADSETS" --duration $((SECONDS_TOTAL + 30)) \
  >"$WORK/headset-sim.log" 2>&1 &
pids+=($!)

hz="$(getconf CLK_TCK)"
ticks() { awk '{print $14 + $15}' "/proc/$console/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$console/status"; }
printf '| minute | CPU %% of one core | RSS MB |\n|---|---|---|\n'
t_prev="$(date +%s.%N)"; c_prev="$(ticks)"
rss_minute1=""
for ((elapsed = 10; elapsed <= SECONDS_TOTAL; elapsed += 10)); do
  sleep 10
  kill -0 "$console" 2>/dev/null || { echo "soak: the console exited" >&2; tail -n 20 "$WORK/console.out" >&2; exit 1; }
  t_now="$(date +%s.%N)"; c_now="$(ticks)"; rss="$(rss_kb)"
  cpu="$(awk -v c=$((c_now - c_prev)) -v hz="$hz" -v a="$t_prev" -v b="$t_now" 'BEGIN {printf "%.1f", 100 * c / hz / (b - a)}')"
  [ "$elapsed" -eq 60 ] && rss_minute1="$rss"
  if [ $((elapsed % 60)) -eq 0 ] || [ "$elapsed" -eq "$SECONDS_TOTAL" ]; then
    printf '| %s | %s | %s |\n' "$(awk -v s="$elapsed" 'BEGIN {printf "%.1f", s / 60}')" "$cpu" "$((rss / 1024))"
  fi
  t_prev="$t_now"; c_prev="$c_now"
done
rss_end="$(rss_kb)"
[ -n "$rss_minute1" ] || rss_minute1="$rss_end"

# Stop the peers, let the log writer catch up, then compare.
for pid in "${pids[@]:1}"; do [ "$pid" != "$console" ] && kill "$pid" 2>/dev/null || true; done
sleep 3
log_file="$(ls "$WORK"/logs/*.txt | head -n 1)"
appeared="$(grep -c 'Client connected: local id:' "$log_file" || true)"
file_lines="$(sed '1s/^\xEF\xBB\xBF//' "$log_file" | grep -c '^\[' || true)"
echoed_lines="$(grep -c '^\[\(INFO\|WARNING\|ERROR\)\] ' "$WORK/console.out" || true)"
growth="$(awk -v a="$rss_minute1" -v b="$rss_end" 'BEGIN {printf "%.1f", 100 * (b - a) / a}')"
echo "headsets that appeared: $appeared of $HEADSETS"
echo "log lines: $file_lines in the file, $echoed_lines echoed"
echo "memory: $((rss_minute1 / 1024)) MB at minute 1, $((rss_end / 1024)) MB at the end ($growth %)"

failed=0
[ "$appeared" -ge "$HEADSETS" ] || { echo "soak: FAIL: not every headset appeared"; failed=1; }
[ "$file_lines" -ge "$echoed_lines" ] || { echo "soak: FAIL: log lines were lost"; failed=1; }
awk -v g="$growth" 'BEGIN {exit !(g > 10)}' && { echo "soak: FAIL: memory grew by more than 10 %"; failed=1; }
[ "$failed" -eq 0 ] && echo "soak: passed"
exit "$failed"
