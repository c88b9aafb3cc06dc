#!/usr/bin/env bash
# One step from a fresh Debian 12 machine to a running console.
# With --demo, the console comes up together with simulated headsets and a
# simulated bridge server (scripts/demo-venue.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
demo=0
case "${1:-}" in
  "") ;;
  --demo) demo=1 ;;
  *)
    echo "usage: scripts/run.sh [--demo]" >&2
    exit 2
    ;;
esac
scripts/deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
if [ "$demo" -eq 1 ]; then
  exec scripts/demo-venue.sh
fi
exec "$BUILD_DIR/src/app/quvan-console"
