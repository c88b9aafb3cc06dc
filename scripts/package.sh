#!/usr/bin/env bash
# Builds the console in Release and packs it as a Debian package; prints the
# path of the .deb on the last line. Needs dpkg-dev (scripts/deps.sh installs it).
#   BUILD_DIR  build folder (default build)
#   JOBS       parallel build jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
OUT_DIR="$BUILD_DIR/package"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >&2
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" >&2
rm -rf "$OUT_DIR"
cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$OUT_DIR" >&2
shopt -s nullglob
debs=("$OUT_DIR"/*.deb)
if [ "${#debs[@]}" -ne 1 ]; then
  echo "expected one .deb in $OUT_DIR, found ${#debs[@]}" >&2
  exit 1
fi
realpath "${debs[0]}"
