#!/usr/bin/env bash
# Every level template reads, builds and fits every car, with a way from its start to its spot
# (tools/levelcheck); the top-down maps land in BUILD_DIR/level-maps.
set -euo pipefail
cd "$(dirname "$0")/../.."
# tools/check_assets.sh passes the build directory.
build="${1:-${BUILD_DIR:-build}}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DPARKING_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target levelcheck -j"$(nproc)" >/dev/null
"$build/tools/levelcheck/levelcheck" --maps "$build/level-maps"
