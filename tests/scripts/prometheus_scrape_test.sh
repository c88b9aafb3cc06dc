#!/usr/bin/env bash
# Debian's Prometheus scrapes a console's /metrics on loopback with the
# console's own bearer token, and a value comes back through Prometheus's
# HTTP API. Runs in its own network namespace (scripts/netns-run.sh).
# Usage: prometheus_scrape_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
ROOT="$1"
BUILD="$2"
if [ -z "${QUVAN_TEST_IN_NETNS:-}" ]; then
  QUVAN_TEST_IN_NETNS=1 exec "$ROOT/scripts/netns-run.sh" "$0" "$@"
fi
WORK="$(mktemp -d)"
console=""
prometheus=""
cleanup() {
  [ -n "$prometheus" ] && kill "$prometheus" 2> /dev/null
  [ -n "$console" ] && kill "$console" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
# shellcheck source=/dev/null
. "$(dirname "$0")/check_helpers.sh"

FLOOR_PORT=18088
PROMETHEUS_PORT=19090
mkdir -p "$WORK/console" "$WORK/prometheus"
cp "$BUILD/src/app/quvan-console" "$WORK/console/"
printf '{\r\n  "FloorViewEnabled": true,\r\n  "FloorViewPort": %d\r\n}\r\n' "$FLOOR_PORT" > "$WORK/console/setting.json"
(cd "$WORK/console" && QT_QPA_PLATFORM=offscreen exec ./quvan-console > "$WORK/console.log" 2>&1) &
console=$!
wait_for "$WORK/console.log" "Floor view started on" 1 30
check "the console serves its floor view" $? "$WORK/console.log"
[ "$(stat -c %a "$WORK/console/metrics-token.txt")" = "600" ]
check "the metrics token is the owner's alone" $? "$WORK/console.log"

cp "$ROOT/packaging/prometheus/quvan-rules.yml" "$WORK/prometheus/"
cat > "$WORK/prometheus/prometheus.yml" << YAML
global:
  scrape_interval: 1s
  evaluation_interval: 1s
rule_files:
  - quvan-rules.yml
scrape_configs:
  - job_name: quvan-venue-test
    authorization:
      type: Bearer
      credentials_file: $WORK/console/metrics-token.txt
    static_configs:
      - targets: ["127.0.0.1:$FLOOR_PORT"]
        labels:
          venue: test
YAML
prometheus --config.file="$WORK/prometheus/prometheus.yml" --storage.tsdb.path="$WORK/prometheus/data" \
  --web.listen-address="127.0.0.1:$PROMETHEUS_PORT" > "$WORK/prometheus.log" 2>&1 &
prometheus=$!

query() {
  curl -s --get "http://127.0.0.1:$PROMETHEUS_PORT/api/v1/query" --data-urlencode "query=$1"
}
answer=""
for _ in $(seq 300); do
  answer="$(query 'quvan_bridge_connected{job="quvan-venue-test"}')"
  echo "$answer" | grep -q '"value":\[' && break
  sleep 0.1
done
echo "$answer" > "$WORK/answer.json"
echo "$answer" | grep -q '"venue":"test"' && echo "$answer" | grep -q '"value":\[[0-9.]*,"0"\]'
check "Prometheus reads the console's bridge state back (0: no bridge here)" $? "$WORK/answer.json"
query 'up{job="quvan-venue-test"}' > "$WORK/up.json"
grep -q '"value":\[[0-9.]*,"1"\]' "$WORK/up.json"
check "the scrape with the console's token succeeds" $? "$WORK/up.json"
query 'process_resident_memory_bytes{job="quvan-venue-test"} > 0' > "$WORK/memory.json"
grep -q '"value":\[' "$WORK/memory.json"
check "the console's own process figures are scraped" $? "$WORK/memory.json"
! grep -q "$(cat "$WORK/console/metrics-token.txt")" "$WORK/console.log" "$WORK/console/logs/"*
check "the token is in no log line" $? "$WORK/console.log"
exit "$failures"
