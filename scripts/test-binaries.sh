#!/usr/bin/env bash
# Runs every test binary of a build as one process: whole, then shuffled with a seed, so a test
# that leans on what an earlier test left behind fails here (CTest runs each test alone).
# Usage: scripts/test-binaries.sh [BUILD_DIR] [SEED...]
#   BUILD_DIR  defaults to build; its test-binaries.txt lists the binaries (CMake writes it).
#   SEED       shuffle seeds (1..99999); one random seed when none is given, printed so that a
#              failure can be replayed with: BINARY --gtest_shuffle --gtest_random_seed=SEED
# Prints one line per failing run and a summary line last; exits 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
seeds=("$@")
if [ "${#seeds[@]}" = 0 ]; then seeds=($((RANDOM % 99999 + 1))); fi
list="$dir/test-binaries.txt"
[ -f "$list" ] || { echo "scripts/test-binaries.sh: no $list (configure and build $dir first)" >&2; exit 2; }
# At most CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set (a shared machine), else one a core.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# The environment CTest gives every test (tests/CMakeLists.txt); GL tests choose their own
# off-screen display, as they do under CTest.
export PARKING_TEST=1

# run NAME BINARY ARGS...: one run, its output kept only when it fails.
run() {
  local name="$1" bin="$2"
  shift 2
  local log="$logs/$name.log"
  if (cd "$(dirname "$bin")" && timeout 1200 "$bin" "$@") >"$log" 2>&1; then
    rm -f "$log"
  else
    local failed
    failed="$(grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+( |$)' "$log" | sed -E 's/^\[  FAILED  \] ([^ ]+).*/\1/' | sort -u | tr '\n' ' ')"
    echo "FAILED $(basename "$bin") $* : ${failed:-exit status, see the output below}" >"$log.summary"
    if [ -z "$failed" ]; then tail -n 20 "$log" >>"$log.summary"; fi
  fi
}

binaries=()
while IFS= read -r bin; do
  [ -n "$bin" ] && binaries+=("$bin")
done <"$list"

runs=0
for bin in "${binaries[@]}"; do
  [ -x "$bin" ] || { echo "FAILED $bin : not built" >"$logs/missing-$(basename "$bin").log.summary"; continue; }
  name="$(basename "$bin")"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$name.whole" "$bin" &
  runs=$((runs + 1))
  for seed in "${seeds[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run "$name.seed$seed" "$bin" --gtest_shuffle "--gtest_random_seed=$seed" &
    runs=$((runs + 1))
  done
done
wait

failures=0
for summary in "$logs"/*.summary; do
  [ -e "$summary" ] || continue
  cat "$summary"
  failures=$((failures + 1))
done
if [ "$failures" = 0 ]; then
  echo "Test binaries: ${#binaries[@]} run whole and shuffled (seed ${seeds[*]}): all $runs runs passed"
else
  echo "Test binaries: ${#binaries[@]} run whole and shuffled (seed ${seeds[*]}): $failures of $runs runs FAILED"
  exit 1
fi
