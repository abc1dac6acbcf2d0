#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: CTest, then each test binary whole and
# shuffled (PARKING_SHUFFLE_SEEDS="1 2 3" picks the seeds; one random seed otherwise). With
# --sanitize it also builds and runs the tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (CI does both). With --prove it also proves the levels (scripts/prove-levels.sh): every car on
# the release build, then car 1 and the largest car again with their lines compared, and those two
# once more on the sanitizer build, before its tests, so the run still ends with the test runner's
# summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
prove=0
for a in "$@"; do
  case "$a" in
    --sanitize) sanitize=1 ;;
    --prove) prove=1 ;;
    *) echo "scripts/test.sh: unknown option \"$a\"" >&2; exit 2 ;;
  esac
done
scripts/setup.sh
# At most CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set (a shared machine), else one a core.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"

scripts/build.sh release
tools/check_assets.sh build
(cd build && ctest --output-on-failure -j "$jobs")
# Then every test binary as one process, whole and shuffled (seed printed): CTest runs each test
# in a process of its own and would hide a test that leans on another's leftovers.
# shellcheck disable=SC2086  # the seeds are words
scripts/test-binaries.sh build ${PARKING_SHUFFLE_SEEDS:-}

if [ "$prove" = 1 ]; then
  # Every level parked by the autopilot with every car; a second run of the shortest and the
  # largest car must report the same.
  CARS=all scripts/prove-levels.sh build build/prove-levels
  SAME_AS=build/prove-levels/report.jsonl scripts/prove-levels.sh build build/prove-levels-again \
    > build/prove-levels-again.log 2>&1 || { cat build/prove-levels-again.log; exit 1; }
  tail -n 2 build/prove-levels-again.log
fi

if [ "$sanitize" = 1 ]; then
  scripts/build.sh asan
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # The shortest and the largest car, as the release proof's repeat.
  if [ "$prove" = 1 ]; then
    scripts/prove-levels.sh build-asan build-asan/prove-levels > build-asan/prove-levels.log 2>&1 ||
      { cat build-asan/prove-levels.log; exit 1; }
    tail -n 2 build-asan/prove-levels.log
  fi
  (cd build-asan && ctest --output-on-failure -j "$jobs")
fi
