#!/usr/bin/env bash
# Whole-process CPU of the console while bridge-sim feeds it snapshots and
# the team column shows the cards and a chosen team's detail, under Xvfb in
# a private loopback-only network namespace. CPU is user + system ticks from
# /proc/<pid>/stat over the window, as a percentage of one core.
# Usage, from the repository root after a build:
#   bench/team_column_cpu.sh [RATE_HZ] [TEAMS] [PLAYERS] [WINDOW_S]
# NETNS_RUN names the namespace wrapper (default scripts/netns-run.sh);
# SHOT=path.png saves the screen at the end of the window; CHOOSE=0 leaves
# every card unchosen (no detail panel), for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xdotool # drives the window like an operator
RATE="${1:-60}" TEAMS="${2:-10}" PLAYERS="${3:-10}" WINDOW="${4:-60}"
BUILD="${BUILD_DIR:-build}"
NETNS_RUN="${NETNS_RUN:-scripts/netns-run.sh}"
LOGDIR="$(mktemp -d)"
export RATE TEAMS PLAYERS WINDOW BUILD LOGDIR SHOT="${SHOT:-}" CHOOSE="${CHOOSE:-1}"
exec "$NETNS_RUN" xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  set -euo pipefail
  ticks() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
  "$BUILD/tools/bridge-sim/bridge-sim" --rate "$RATE" --teams "$TEAMS" --players "$PLAYERS" --quiet \
      --duration $((WINDOW + 30)) > "$LOGDIR/sim.log" 2>&1 &
  sim=$!
  sleep 0.5
  "$BUILD/src/app/quvan-console" > "$LOGDIR/console.log" 2>&1 &
  console=$!
  sleep 6   # the console waits 2 s before its first connect
  wid=$(xdotool search --sync --name "QUVAN播控模拟器" | head -1)
  # Choose the first card, then scroll the team column so that the chosen
  # team'"'"'s detail is on screen together with the last cards.
  if [ "$CHOOSE" = 1 ]; then
    xdotool mousemove --window "$wid" 200 160 click 1
    sleep 1
    xdotool mousemove --window "$wid" 200 400 click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5
  fi
  xdotool mousemove 5 5
  sleep 3
  c0=$(ticks $console); s0=$(ticks $sim); t0=$(date +%s.%N)
  sleep "$WINDOW"
  c1=$(ticks $console); s1=$(ticks $sim); t1=$(date +%s.%N)
  if [ -n "$SHOT" ]; then import -window root "$SHOT"; fi
  hz=$(getconf CLK_TCK)
  awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t0="$t0" -v t1="$t1" -v hz="$hz" \
      -v rate="$RATE" -v teams="$TEAMS" -v players="$PLAYERS" "BEGIN {
    wall = t1 - t0;
    printf \"%s snapshots/s, %s teams x %s players, team column and detail on screen, %.1f s window\n\", rate, teams, players, wall;
    printf \"console CPU: %.2f%% of one core (%d ticks)\n\", 100 * c / hz / wall, c;
    printf \"bridge-sim CPU: %.2f%% of one core (%d ticks)\n\", 100 * s / hz / wall, s;
  }"
  echo "control commands seen by bridge-sim: $(grep -c "control from" "$LOGDIR/sim.log" || true)"
  kill $console $sim 2>/dev/null || true
  wait 2>/dev/null || true
'
