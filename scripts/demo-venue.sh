#!/usr/bin/env bash
# A demo venue on one machine: the built console together with six simulated
# headsets (tools/headset-sim, one process each, the sixth nearly flat) and a
# simulated bridge server with three teams walking the DemoQuest stages
# inside the sample venue (tools/bridge-sim), all on loopback inside a
# private network namespace (scripts/netns-run.sh) where the system allows
# one. Closing the console window ends the simulators too.
#
# Content the console starts on a simulated headset joins the simulated
# content server (bridge-sim --content-port) with the launch parameters the
# console handed over, so the started team shows in the team list with the
# ids the console launched, that is as matched. Each simulator's process id
# is printed: ending a headset's process is a headset lost in a game, ending
# the bridge's a lost bridge connection.
#
# The console runs from its own folder, build/demo ($DEMO_DIR), with a
# setting.json that points the bridge at the simulator; the settings and logs
# of the console in build/src/app stay untouched. Logs of the run:
# build/demo/logs.
# Usage: [BUILD_DIR=build] [DEMO_DIR=DIR] scripts/demo-venue.sh
#        (scripts/run.sh --demo builds first)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-build}"
case "$BUILD_DIR" in
  /*) ;;
  *) BUILD_DIR="$ROOT/$BUILD_DIR" ;;
esac
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
# Where the demo console keeps its settings and logs.
DEMO_DIR="${DEMO_DIR:-$BUILD_DIR/demo}"

HEADSET_PORT=12345
BRIDGE_PORT=7799
# The content server the launched content joins: the console's default
# logic server port.
CONTENT_PORT=9258
HEADSETS=6
# The nearly flat headset: nobody put it on the charger, and a game drains it
# below 10 % within about 15 s.
FLAT_HEADSET=6
FLAT_OPTIONS=(--battery 0.12 --idle-drain 0 --charge-from 0)
# Headset simulators stop on their own after this long; a demo lasts less.
SIM_SECONDS=86400

if [ -z "${QUVAN_DEMO_IN_NETNS:-}" ]; then
  if "$ROOT/scripts/netns-run.sh" true 2> /dev/null; then
    QUVAN_DEMO_IN_NETNS=1 exec "$ROOT/scripts/netns-run.sh" "$0" "$@"
  fi
  cat >&2 << EOF
demo: this system does not allow a private network namespace (unshare failed),
      so the demo runs on this machine's own network: the simulators use
      127.0.0.1 only, but the console still announces itself by UDP broadcast
      on port 11114 and listens on port $HEADSET_PORT of every interface, as it
      does in a venue.
EOF
fi

mkdir -p "$DEMO_DIR/logs"
# The console keeps its settings beside its executable: a link of the built
# one in a folder of its own (a copy where links are not possible).
ln -f "$BUILD_DIR/src/app/quvan-console" "$DEMO_DIR/quvan-console" 2> /dev/null ||
  cp -f "$BUILD_DIR/src/app/quvan-console" "$DEMO_DIR/quvan-console"
for data in ContentConfig MapData; do
  ln -sfn "$BUILD_DIR/src/app/$data" "$DEMO_DIR/$data"
done
if [ ! -f "$DEMO_DIR/setting.json" ]; then
  printf '{\n  "BridgeServerIP": "127.0.0.1",\n  "BridgeServerPort": %d\n}\n' "$BRIDGE_PORT" > "$DEMO_DIR/setting.json"
fi

pids=()
stop_simulators() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2> /dev/null || true
  done
  # The demo is over only when they are.
  wait 2> /dev/null || true
}
trap stop_simulators EXIT
trap 'exit 130' INT TERM

cd "$DEMO_DIR"
"$BUILD_DIR/tools/bridge-sim/bridge-sim" --port "$BRIDGE_PORT" --teams 3 --quiet \
  --content-config "$ROOT/assets/program/ContentConfig/DemoQuest.json" \
  --venue "$ROOT/assets/program/MapData/sample.map" --content-port "$CONTENT_PORT" > logs/bridge-sim.txt 2>&1 &
bridge=$!
pids+=("$bridge")

"$DEMO_DIR/quvan-console" &
console=$!
pids+=("$console")

# Wait for the console's server, so that the headsets connect in order and
# the console numbers them 001 to 006 like their serial numbers.
for _ in $(seq 300); do
  if ss -ltnH "sport = :$HEADSET_PORT" 2> /dev/null | grep -q .; then
    break
  fi
  kill -0 "$console" 2> /dev/null || break
  sleep 0.1
done
declare -A headset_pid
for n in $(seq "$HEADSETS"); do
  options=()
  [ "$n" -eq "$FLAT_HEADSET" ] && options=("${FLAT_OPTIONS[@]}")
  log="logs/headset-$n.txt"
  "$BUILD_DIR/tools/headset-sim/headset-sim" --port "$HEADSET_PORT" --first "$n" --count 1 \
    --duration "$SIM_SECONDS" --content-server "127.0.0.1:$CONTENT_PORT" "${options[@]}" > "$log" 2>&1 &
  pids+=($!)
  headset_pid[$n]=$!
  for _ in $(seq 50); do
    grep -q ' connected$' "$log" 2> /dev/null && break
    sleep 0.1
  done
done

echo "demo: console, $HEADSETS headsets and a bridge of 3 teams are running; close the console window to end the demo."
echo "demo: end one to see its alert:"
for n in $(seq "$HEADSETS"); do
  note=""
  [ "$n" -eq "$FLAT_HEADSET" ] && note=" (12 %, not charging: below 10 % within about 15 s of a game)"
  printf 'demo:   headset %03d QVSIM%04d  kill %s%s\n' "$n" "$n" "${headset_pid[$n]}" "$note"
done
echo "demo:   bridge server           kill $bridge"
echo "demo: logs in $DEMO_DIR/logs"

set +e
wait "$console"
status=$?
set -e
echo "demo: console closed; stopping the simulators."
exit "$status"
