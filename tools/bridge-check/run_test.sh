#!/usr/bin/env bash
# bridge-check against bridge-sim: a clean bridge-sim conforms (exit 0), and
# each fault bridge-sim can send on purpose makes bridge-check exit 1 naming
# that fault and no other. All runs go side by side on loopback inside a
# private network namespace.
# Usage: run_test.sh NETNS_RUN BRIDGE_SIM BRIDGE_CHECK CONTENT_CONFIG
set -uo pipefail
if [ -z "${QUVAN_IN_NETNS:-}" ]; then
  QUVAN_IN_NETNS=1 exec "$1" "$0" "$@"
fi
SIM="$2"
CHECK="$3"
CONFIG="$4"
WORK="$(mktemp -d)"
trap 'kill $(jobs -p) 2> /dev/null; rm -rf "$WORK"' EXIT
failures=0
# shellcheck source=/dev/null
. "$(dirname "$0")/../../tests/scripts/check_helpers.sh"

# Each fault and the row bridge-check reports it under.
declare -A ROW=(
  [empty-team-id]="team with an empty ID"
  [duplicate-team-id]="team ID twice in one snapshot"
  [no-content-id]="players whose ContentID cannot be resolved"
  [empty-player-id]="player with an empty ID"
  [unknown-stage]="stage missing from the stage export"
  [unknown-area]="area missing from the stage export"
  [backwards]="progress going backwards"
  [undecodable]="snapshot that does not decode"
  [content-name]="content name differs from the stage export"
)
MODES=(clean "${!ROW[@]}" all)

# Every mode gets its own bridge-sim on its own port, all checked at once.
port=7800
declare -A PORT CHECKER
for mode in "${MODES[@]}"; do
  port=$((port + 1))
  PORT[$mode]=$port
  faults=()
  [ "$mode" = clean ] || faults=(--violate "$mode")
  "$SIM" --port "$port" --rate 20 --quiet --content-config "$CONFIG" --duration 20 "${faults[@]}" \
    > "$WORK/sim-$mode.log" 2>&1 &
done
for mode in "${MODES[@]}"; do
  wait_for "$WORK/sim-$mode.log" "listening on" || echo "bridge-sim for $mode did not start"
  "$CHECK" "127.0.0.1:${PORT[$mode]}" --seconds 2 --content-config "$CONFIG" > "$WORK/check-$mode.log" 2>&1 &
  CHECKER[$mode]=$!
done

for mode in "${MODES[@]}"; do
  wait "${CHECKER[$mode]}"
  rc=$?
  log="$WORK/check-$mode.log"
  case "$mode" in
  clean)
    [ "$rc" -eq 0 ] && grep -qx "conforms" "$log" && ! grep -q "VIOLATION" "$log" &&
      grep -q "snapshots decoded  *| [1-9]" "$log"
    check "clean bridge-sim conforms (exit $rc)" $? "$log"
    ;;
  all)
    missing=0
    for kind in "${!ROW[@]}"; do
      grep -q "| ${ROW[$kind]} .*VIOLATION" "$log" || missing=$((missing + 1))
    done
    [ "$rc" -eq 1 ] && [ "$missing" -eq 0 ] && grep -qx "does not conform" "$log"
    check "--violate all: every fault named (exit $rc, $missing missing)" $? "$log"
    ;;
  *)
    [ "$rc" -eq 1 ] && grep -q "| ${ROW[$mode]} .*VIOLATION" "$log" &&
      [ "$(grep -c "VIOLATION" "$log")" -eq 1 ] && grep -qx "does not conform" "$log"
    check "--violate $mode: exit 1 naming \"${ROW[$mode]}\" only (exit $rc)" $? "$log"
    ;;
  esac
done

# A bridge that accepts the connection and sends nothing fails the check
# with its reason; a host name is as good as an address.
"$SIM" --port 7890 --silent --quiet --duration 20 > "$WORK/silent-sim.log" 2>&1 &
wait_for "$WORK/silent-sim.log" "listening on" || echo "the silent bridge-sim did not start"
"$CHECK" localhost:7890 --seconds 1 > "$WORK/silent.log" 2>&1
rc=$?
[ "$rc" -eq 1 ] && grep -q "FAILED: no snapshot decoded: the bridge accepted the connection but sent nothing" \
  "$WORK/silent.log" && grep -qx "does not conform" "$WORK/silent.log"
check "a silent bridge fails with its reason (exit $rc)" $? "$WORK/silent.log"
"$SIM" --port 7891 --quiet --content-config "$CONFIG" --duration 20 > "$WORK/by-name-sim.log" 2>&1 &
wait_for "$WORK/by-name-sim.log" "listening on" || echo "the bridge-sim for the host name did not start"
"$CHECK" localhost:7891 --seconds 1 --content-config "$CONFIG" > "$WORK/by-name.log" 2>&1
rc=$?
[ "$rc" -eq 0 ] && grep -qx "conforms" "$WORK/by-name.log"
check "a host name is resolved (localhost, exit $rc)" $? "$WORK/by-name.log"
"$CHECK" no-such-host.invalid:7799 --seconds 1 > "$WORK/unresolved.log" 2>&1
rc=$?
[ "$rc" -eq 2 ] && grep -q 'cannot resolve "no-such-host.invalid"' "$WORK/unresolved.log"
check "a name that does not resolve is refused (exit $rc)" $? "$WORK/unresolved.log"

# An unknown fault is refused before anything is served.
"$SIM" --violate no-such-fault > "$WORK/unknown.log" 2>&1
rc=$?
[ "$rc" -eq 2 ] && grep -q 'unknown kind "no-such-fault"' "$WORK/unknown.log"
check "--violate with an unknown kind is refused (exit $rc)" $? "$WORK/unknown.log"

[ "$failures" -eq 0 ]
