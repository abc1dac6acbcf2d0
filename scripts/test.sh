#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: CTest, then each test binary whole and
# shuffled (PARKING_SHUFFLE_SEEDS="1 2 3" picks the seeds; one random seed otherwise). With
# --sanitize it also builds and runs the tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (CI does both).
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
for a in "$@"; do
  case "$a" in
    --sanitize) sanitize=1 ;;
    *) echo "scripts/test.sh: unknown option \"$a\"" >&2; exit 2 ;;
  esac
done
scripts/setup.sh
jobs="$(nproc 2>/dev/null || echo 2)"

scripts/build.sh release
tools/check_assets.sh build
(cd build && ctest --output-on-failure -j "$jobs")
# Then every test binary as one process, whole and shuffled (seed printed): CTest runs each test
# in a process of its own and would hide a test that leans on another's leftovers.
# shellcheck disable=SC2086  # the seeds are words
scripts/test-binaries.sh build ${PARKING_SHUFFLE_SEEDS:-}

if [ "$sanitize" = 1 ]; then
  scripts/build.sh asan
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  (cd build-asan && ctest --output-on-failure -j "$jobs")
fi
