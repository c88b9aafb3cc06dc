#!/usr/bin/env bash
# The console under Xvfb with its map tab on screen while bridge-sim feeds it
# snapshots, inside a private loopback-only network namespace.
#
#   bench/map_console.sh shots OUT_DIR [MAP_PATH]
#       3 teams x 4 players at 10 snapshots/s; screenshots of the map tab while
#       they move, then 2.5 s and 4.5 s after the bridge has stopped.
#   bench/map_console.sh cpu [RATE_HZ] [TEAMS] [PLAYERS] [WINDOW_S]
#       whole-process CPU of the console (user + system ticks of /proc/PID/stat)
#       over the window, default 60 snapshots/s of 10 x 10 over 60 s, and its
#       resident memory at the window's start, every 10 s and at its end;
#       MAP=PATH chooses the map as below. The map draws every player in
#       three scene-graph layers (PlayerMarkers), so the figures are those of
#       the players' path: records, placing before each frame, drawing.
#       Memory per player: the difference of the RSS of two runs with
#       different player counts, divided by the difference of the counts.
#       LEAVE_MAP=1 opens the map tab once and goes back to the launch tab
#       before the window: the hidden map keeps nothing per player.
#
# MAP_PATH is written into setting.json beside the console for the run (relative
# paths are taken from the program folder); the file is restored afterwards.
# Run from the repository root after building; NETNS_RUN names netns-run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xdotool # drives the window like an operator
BUILD="$(realpath "${BUILD_DIR:-build}")"
NETNS_RUN="${NETNS_RUN:-scripts/netns-run.sh}"
MODE="${1:?usage: map_console.sh shots OUT_DIR [MAP_PATH] | cpu [RATE] [TEAMS] [PLAYERS] [WINDOW_S]}"
shift
# SHOW_MAP=0 leaves the launch tab on screen; CPU_SHOT=FILE saves the screen
# at the end of the CPU window.
export BUILD MODE SHOW_MAP="${SHOW_MAP:-1}" LEAVE_MAP="${LEAVE_MAP:-0}" CPU_SHOT="${CPU_SHOT:-}"
if [ "$MODE" = shots ]; then
  OUT="$(realpath "${1:?OUT_DIR}")"; MAP="${2:-}"
  mkdir -p "$OUT"
  export OUT MAP
else
  export RATE="${1:-60}" TEAMS="${2:-10}" PLAYERS="${3:-10}" WINDOW="${4:-60}" MAP="${MAP:-}"
fi

SETTING="$BUILD/src/app/setting.json"
BACKUP=""
if [ -n "$MAP" ]; then
  if [ ! -f "$SETTING" ]; then
    # The console writes its defaults on the first start.
    "$NETNS_RUN" env QT_QPA_PLATFORM=offscreen timeout 3 "$BUILD/src/app/quvan-console" >/dev/null 2>&1 || true
  fi
  BACKUP="$(mktemp)"
  cp "$SETTING" "$BACKUP"
  python3 - "$SETTING" "$MAP" <<'PY'
import json, sys
path, map_path = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8-sig") as f:
    setting = json.load(f)
setting["MapFilePath"] = map_path
with open(path, "w", encoding="utf-8") as f:
    json.dump(setting, f, ensure_ascii=False, indent=2)
PY
fi
restore() { if [ -n "$BACKUP" ]; then cp "$BACKUP" "$SETTING"; rm -f "$BACKUP"; fi; }
trap restore EXIT

"$NETNS_RUN" xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  set -euo pipefail
  cd "$BUILD/src/app"   # the console writes its logs folder into the working folder
  ticks() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
  rss_mb() { awk "/^VmRSS:/ {printf \"%.0f\", \$2 / 1024}" "/proc/$1/status"; }
  show_map_tab() {
    local wid
    wid=$(xdotool search --sync --name "QUVAN播控模拟器" | head -1)
    # The "大空间地图定位" tab button, in window coordinates.
    xdotool mousemove --window "$wid" 691 114 click 1
    xdotool mousemove 5 5
  }
  show_launch_tab() {
    local wid
    wid=$(xdotool search --sync --name "QUVAN播控模拟器" | head -1)
    # The "启播配置" tab button, in window coordinates.
    xdotool mousemove --window "$wid" 507 114 click 1
    xdotool mousemove 5 5
  }
  # Three wheel steps out about a point near the world origin, then a left
  # drag upwards: the simulated players walk around the origin.
  zoom_out_and_pan() {
    local wid
    wid=$(xdotool search --name "QUVAN播控模拟器" | head -1)
    xdotool mousemove --window "$wid" 527 745 click 5 click 5 click 5
    xdotool mousemove --window "$wid" 800 600 mousedown 1 mousemove --window "$wid" 850 500 \
        mousemove --window "$wid" 900 400 mouseup 1
    xdotool mousemove 5 5
  }
  if [ "$MODE" = shots ]; then
    "$BUILD/tools/bridge-sim/bridge-sim" --rate 10 --teams 3 --players 4 --quiet --duration 16 > /dev/null 2>&1 &
    sim=$!
    sleep 0.3
    "$BUILD/src/app/quvan-console" > "$OUT/console.out" 2>&1 &
    console=$!
    sleep 4
    show_map_tab
    zoom_out_and_pan
    sleep 6
    import -window root "$OUT/moving-1.png"
    sleep 1
    import -window root "$OUT/moving-2.png"
    wait $sim || true
    stopped=$(date +%s.%N)
    sleep 2.5
    import -window root "$OUT/stopped-2.5s.png"
    sleep 2
    import -window root "$OUT/stopped-4.5s.png"
    echo "bridge stopped at $stopped; shots at +2.5 s and +4.5 s"
    kill $console 2>/dev/null || true
    wait 2>/dev/null || true
  else
    "$BUILD/tools/bridge-sim/bridge-sim" --rate "$RATE" --teams "$TEAMS" --players "$PLAYERS" --quiet \
        --duration $((WINDOW + 20)) > /dev/null 2>&1 &
    sim=$!
    sleep 0.3
    "$BUILD/src/app/quvan-console" > /dev/null 2>&1 &
    console=$!
    sleep 4
    if [ "${SHOW_MAP:-1}" = 1 ]; then show_map_tab; fi
    if [ "${LEAVE_MAP:-0}" = 1 ]; then sleep 3; show_launch_tab; fi
    sleep 6   # connected (2 s wait) and drawing players
    c0=$(ticks $console); s0=$(ticks $sim); t0=$(date +%s.%N)
    rss="$(rss_mb $console)"
    left=$WINDOW
    while [ "$left" -gt 0 ]; do
      step=$(( left < 10 ? left : 10 ))
      sleep "$step"
      left=$(( left - step ))
      rss="$rss $(rss_mb $console)"
    done
    c1=$(ticks $console); s1=$(ticks $sim); t1=$(date +%s.%N)
    if [ -n "$CPU_SHOT" ]; then import -window root "$CPU_SHOT" || true; fi
    hz=$(getconf CLK_TCK)
    echo "console RSS (MB), every 10 s: $rss"
    awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t0="$t0" -v t1="$t1" -v hz="$hz" \
        -v rate="$RATE" -v teams="$TEAMS" -v players="$PLAYERS" "BEGIN {
      wall = t1 - t0;
      printf \"%s snapshots/s, %s teams x %s players, map tab on screen, %.1f s window\n\", rate, teams, players, wall;
      printf \"console CPU: %.2f%% of one core (%d ticks)\n\", 100 * c / hz / wall, c;
      printf \"bridge-sim CPU: %.2f%% of one core (%d ticks)\n\", 100 * s / hz / wall, s;
    }"
    kill $console $sim 2>/dev/null || true
    wait 2>/dev/null || true
  fi
'
