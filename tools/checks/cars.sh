#!/usr/bin/env bash
# Every car template reads, builds and stands on its four wheels (tools/carcheck).
set -euo pipefail
cd "$(dirname "$0")/../.."
# tools/check_assets.sh passes the build directory.
build="${1:-${BUILD_DIR:-build}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DPARKING_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target carcheck -j"$(nproc)" >/dev/null
"$build/tools/carcheck/carcheck"
