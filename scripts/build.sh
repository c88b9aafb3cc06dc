#!/usr/bin/env bash
# Configures and builds the console in Release into build/ (or $BUILD_DIR),
# with $BUILD_JOBS parallel jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$BUILD_DIR" --parallel "${BUILD_JOBS:-$(nproc)}"
