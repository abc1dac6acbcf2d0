#!/usr/bin/env bash
# Every level template reads and builds with its start, end and parking spot (tools/levelcheck).
set -euo pipefail
cd "$(dirname "$0")/../.."
# tools/check_assets.sh passes the build directory.
build="${1:-${BUILD_DIR:-build}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DPARKING_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target levelcheck -j"$(nproc)" >/dev/null
"$build/tools/levelcheck/levelcheck"
