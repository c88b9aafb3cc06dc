#!/usr/bin/env bash
# Builds the readers' fuzzers with clang (AddressSanitizer, UBSan, libFuzzer)
# in their own build folder and runs each one for a while, seeded from
# fuzz/seeds. Exits non-zero when any fuzzer finds a crash, a leak or a hang.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_FUZZER] [FUZZER ...]
#   FUZZ_BUILD_DIR (default build-fuzz) is where it builds and keeps the
#   growing corpus, and any crash input (crash-*, timeout-*, leak-*).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_FUZZER="${1:-20}"
shift || true
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"

SANITIZE="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DQUVAN_FUZZ=ON -DQUVAN_BUILD_TESTS=OFF -DQUVAN_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

# Each fuzzer and where its seeds come from besides fuzz/seeds/<name>: the
# sample files the console ships, and frames written by the bridge encoder.
declare -A EXTRA_SEEDS=(
  [headset_lines]=""
  [bridge_frames]="$BUILD_DIR/seeds/bridge_frames"
  [obj_import]="assets/program/MapData"
  [map_file]="assets/program/MapData"
  [stage_export]="assets/program/ContentConfig"
  [settings]=""
  [server_list]=""
  [session_history]=""
  [replay_file]=""
  [log_excerpt]=""
  [http_head]=""
  [floor_action]=""
)
fuzzers=("$@")
if [ "${#fuzzers[@]}" -eq 0 ]; then
  fuzzers=("${!EXTRA_SEEDS[@]}")
fi

mkdir -p "$BUILD_DIR/seeds/bridge_frames"
"$BUILD_DIR/fuzz/write-bridge-seeds" "$BUILD_DIR/seeds/bridge_frames"

# One fuzzer per core at a time; each writes its findings into its own folder.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_one() {
  local name="$1" extra="$2" corpus="$BUILD_DIR/corpus/$1" findings="$BUILD_DIR/findings/$1" seeds=()
  mkdir -p "$corpus" "$findings"
  [ -d "fuzz/seeds/$name" ] && seeds+=("fuzz/seeds/$name")
  [ -n "$extra" ] && seeds+=("$extra")
  if "$BUILD_DIR/fuzz/${name}_fuzzer" "$corpus" "${seeds[@]}" -max_total_time="$SECONDS_PER_FUZZER" \
      -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$BUILD_DIR/findings/$name.log" 2>&1; then
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD_DIR/findings/$name.log" | grep -o '[0-9]*$') runs, no findings"
  else
    echo "$name: FINDING, see $BUILD_DIR/findings/$name.log"
    tail -n 40 "$BUILD_DIR/findings/$name.log"
    return 1
  fi
}
export -f run_one
export BUILD_DIR SECONDS_PER_FUZZER
for name in "${fuzzers[@]}"; do
  printf '%s\0%s\0' "$name" "${EXTRA_SEEDS[$name]-}"
done | xargs -0 -n 2 -P "$(nproc)" bash -c 'run_one "$0" "$1"'
