#!/usr/bin/env bash
# Writes the review screenshots: every car in three quarters, the garage, the test drive in the
# chase and top views at its start, reversing and parked, and dressed levels (their preview, then
# both views at the start), each at 16:9 (1280x720) and 21:9 (1680x720), under a virtual display.
# Usage: scripts/gallery.sh OUT_DIR [BUILD_DIR]   (needs xvfb-run; builds the gallery tool)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: scripts/gallery.sh OUT_DIR [BUILD_DIR]" >&2; exit 2; }
out="$1"
build="${2:-build}"
command -v xvfb-run > /dev/null || { echo "scripts/gallery.sh: xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 2; }
if [ ! -d "$build" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" --target gallery > "$build.gallery.log" 2>&1 ||
  { tail -20 "$build.gallery.log"; exit 1; }
mkdir -p "$out"
# No sound card here: the null audio device, without OpenAL's complaints.
ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1920x1080x24" "$build/tools/gallery/gallery" "$out" 1280x720 1680x720 2> "$out/gallery.log"
echo "scripts/gallery.sh: $(ls "$out"/*.png | wc -l) screenshots in $out"
