#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Arguments go to scripts/build.sh; CI adds -DQUVAN_WARNINGS_AS_ERRORS=ON.
# Without arguments the build keeps the configuration it has, the one
# scripts/run.sh made, so that run.sh followed by test.sh rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh "$@"
BUILD_DIR="${BUILD_DIR:-build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 300
