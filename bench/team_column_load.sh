#!/usr/bin/env bash
# The running console under load from bridge-sim, with the team column
# shown: CPU (percent of one core) and resident memory sampled every
# SAMPLE_S seconds, under Xvfb in a private loopback-only network namespace.
# The console first runs RESTING_S seconds connected to a bridge-sim with no
# team at all (its resting size), then bridge-sim sends TEAMS teams of
# PLAYERS players at RATE snapshots/s; the first card is chosen (the detail
# open) and the card list scrolled to its end. After WINDOW_S seconds the
# bridge-sim stops, and the console is watched AFTER_S more seconds while the
# teams leave.
# Usage, from the repository root after a build:
#   bench/team_column_load.sh [TEAMS] [PLAYERS] [RATE_HZ] [WINDOW_S] [AFTER_S]
# Environment: SAMPLE_S (10), RESTING_S (10), NETNS_RUN (scripts/netns-run.sh),
#   SHOT=path.png saves the screen just before the bridge-sim stops,
#   MAP_TAB=once opens the map tab ("大空间地图定位") once the teams are
#   there and goes back to "启播配置": what the map keeps while hidden.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xdotool > /dev/null # drives the window like an operator
TEAMS="${1:-3000}" PLAYERS="${2:-4}" RATE="${3:-10}" WINDOW="${4:-120}" AFTER="${5:-30}"
BUILD="${BUILD_DIR:-build}"
NETNS_RUN="${NETNS_RUN:-scripts/netns-run.sh}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The console keeps its settings beside its executable: a folder of its own.
ln -f "$BUILD/src/app/quvan-console" "$WORK/quvan-console" 2> /dev/null ||
  cp -f "$BUILD/src/app/quvan-console" "$WORK/quvan-console"
for data in ContentConfig MapData; do
  ln -sfn "$(cd "$BUILD/src/app" && pwd)/$data" "$WORK/$data"
done
printf '{\n  "BridgeServerIP": "127.0.0.1",\n  "BridgeServerPort": 7799\n}\n' > "$WORK/setting.json"
export TEAMS PLAYERS RATE WINDOW AFTER BUILD WORK SHOT="${SHOT:-}" SAMPLE="${SAMPLE_S:-10}" \
  RESTING="${RESTING_S:-10}" MAP_TAB="${MAP_TAB:-}"
exec "$NETNS_RUN" xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  sim="$BUILD/tools/bridge-sim/bridge-sim"
  ticks() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
  rss() { awk "/VmRSS/ {printf \"%.1f\", \$2 / 1024}" "/proc/$1/status"; }
  hz=$(getconf CLK_TCK)
  sample() { # LABEL SECONDS: CPU over the seconds, RSS at their end
    local c0 t0 c1 t1
    c0=$(ticks $console); t0=$(date +%s.%N)
    sleep "$2"
    c1=$(ticks $console); t1=$(date +%s.%N)
    awk -v l="$1" -v c=$((c1 - c0)) -v t0="$t0" -v t1="$t1" -v hz="$hz" -v r="$(rss $console)" \
      "BEGIN { printf \"%-28s CPU %5.1f%% of one core   RSS %7.1f MB\n\", l, 100 * c / hz / (t1 - t0), r }"
  }
  # A bridge with one empty team: the console connects and shows no card.
  "$sim" --teams 1 --players 0 --quiet > "$WORK/sim-idle.log" 2>&1 &
  idle=$!
  sleep 0.3
  (cd "$WORK" && exec ./quvan-console > "$WORK/console.log" 2>&1) &
  console=$!
  sleep 5
  sample "resting (no team)" "$RESTING"
  kill $idle; wait $idle 2> /dev/null || true
  "$sim" --teams "$TEAMS" --players "$PLAYERS" --rate "$RATE" --quiet > "$WORK/sim.log" 2>&1 &
  busy=$!
  sleep 4   # the console reconnects within a second, then the cards come
  wid=$(xdotool search --sync --name "QUVAN播控模拟器" | head -1)
  xdotool mousemove --window "$wid" 200 150 click 1
  sleep 1
  for _ in $(seq 40); do xdotool mousemove --window "$wid" 200 250 click 5; done
  shown="first card chosen, cards scrolled"
  if [ "$MAP_TAB" = once ]; then
    # The tabs head the right-hand column: the map tab, then back.
    xdotool mousemove --window "$wid" 690 114 click 1
    sleep 3
    xdotool mousemove --window "$wid" 522 114 click 1
    shown="$shown, map tab opened once and left"
  fi
  xdotool mousemove 5 5
  echo "$TEAMS teams x $PLAYERS players at $RATE snapshots/s, $shown"
  elapsed=0
  while [ "$elapsed" -lt "$WINDOW" ]; do
    sample "teams, at $((elapsed + SAMPLE)) s" "$SAMPLE"
    elapsed=$((elapsed + SAMPLE))
  done
  if [ -n "$SHOT" ]; then import -window root "$SHOT"; fi
  kill $busy; wait $busy 2> /dev/null || true
  elapsed=0
  while [ "$elapsed" -lt "$AFTER" ]; do
    sample "bridge gone, at $((elapsed + SAMPLE)) s" "$SAMPLE"
    elapsed=$((elapsed + SAMPLE))
  done
  grep -c "skipped while the window was busy" "$WORK/console.log" | sed "s/^/lines about skipped snapshots: /" || true
  kill $console 2> /dev/null || true
  wait 2> /dev/null || true
'
