#!/usr/bin/env bash
# The console's ceiling in headset state reports per second, against pure
# parsing of the same reports measured just before and just after.
#
#   bench/headset_ceiling.sh [DURATION_S=15] [HEADSETS=50] [IN_FLIGHT=8]
#
# The console runs under Xvfb with its window (the device list on screen) in a
# private loopback-only network namespace; tools/headset-crowd --flood
# connects HEADSETS headsets that each keep IN_FLIGHT state reports
# unanswered, so the console never waits for them, and times every answer.
# Pure parsing is bench_headset_server's BM_DecodeStateReport (one core, no
# socket), run right before and right after the flood; the ratio uses their
# mean, so a change of the machine's load during the run shows in both.
# Prints the figures; the last line is one JSON object (reports_per_s,
# flood_p99_ms, parse_per_s, ratio, ...). From the repository root after a
# build (BUILD_DIR, default build); NETNS_RUN names the namespace wrapper.
# Goal: at least 0.25 of pure parsing and 100,000 reports/s, answers p99 < 50 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
DURATION="${1:-15}" HEADSETS="${2:-50}" IN_FLIGHT="${3:-8}"
BUILD="$(realpath "${BUILD_DIR:-build}")"
NETNS_RUN="${NETNS_RUN:-scripts/netns-run.sh}"
for f in "$BUILD/src/app/quvan-console" "$BUILD/tools/headset-crowd/headset-crowd" "$BUILD/bench/bench_headset_server"; do
  [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 2; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
parse_rate() {
  "$BUILD/bench/bench_headset_server" --benchmark_filter='^BM_DecodeStateReport$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2> /dev/null |
    python3 -c 'import json, sys
print(next(b["items_per_second"] for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"))'
}
before=$(parse_rate)
export DURATION HEADSETS IN_FLIGHT BUILD WORK
"$NETNS_RUN" xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  set -euo pipefail
  # From the scratch folder, so that its run log lands there, not in the tree.
  (cd "$WORK" && exec "$BUILD/src/app/quvan-console") > "$WORK/console.out" 2>&1 &
  console=$!
  for _ in $(seq 100); do
    ss -ltn 2>/dev/null | grep -q ":12345 " && break
    sleep 0.1
  done
  sleep 3 # the first frames settle
  status=0
  "$BUILD/tools/headset-crowd/headset-crowd" --flood "$HEADSETS" --in-flight "$IN_FLIGHT" --warmup 3 \
    --duration "$DURATION" --probe-rate 10 --max-seconds $((DURATION + 120)) > "$WORK/crowd.txt" || status=$?
  kill $console 2>/dev/null || true
  wait $console 2>/dev/null || true
  exit $status
' || { cat "$WORK/crowd.txt" >&2; exit 1; }
after=$(parse_rate)
grep -v '^{' "$WORK/crowd.txt"
python3 - "$WORK/crowd.txt" "$before" "$after" <<'PY'
import json, sys
summary = json.loads([l for l in open(sys.argv[1]) if l.startswith("{")][-1])
before, after = float(sys.argv[2]), float(sys.argv[3])
parse = (before + after) / 2
summary.update(parse_per_s=round(parse), parse_before_per_s=round(before), parse_after_per_s=round(after),
               ratio=summary["reports_per_s"] / parse)
print("pure parsing: %.0f reports/s before, %.0f after; the console end to end: %.0f reports/s, %.2f of it"
      % (before, after, summary["reports_per_s"], summary["ratio"]))
print(json.dumps(summary, sort_keys=True))
PY
