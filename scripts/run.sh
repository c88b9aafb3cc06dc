#!/usr/bin/env bash
# One step from a fresh Debian 12 machine to a running console.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
exec "$BUILD_DIR/src/app/quvan-console"
