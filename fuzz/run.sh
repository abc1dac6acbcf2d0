#!/usr/bin/env bash
# Builds the file-loader fuzzers with clang-19 (libFuzzer, AddressSanitizer, UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60) on a copy of the seed corpus.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]   targets: every fuzz/*_fuzz.cpp (the default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
PARKING_WITH_FUZZ=1 scripts/setup.sh

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
  -DPARKING_FUZZ=ON -DPARKING_TESTS=OFF -DPARKING_BENCH=OFF >build-fuzz.configure.log
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for t in "${targets[@]}"; do
  case "$t" in
    profile_loader_fuzz) seeds=fuzz/corpus/profile ;;
    sound_decoder_fuzz) seeds=fuzz/corpus/sound ;;
    level_loader_fuzz) seeds=fuzz/corpus/level ;;
    *) seeds=fuzz/corpus/save ;;
  esac
  work="build-fuzz/corpus-$t"
  mkdir -p "$work"
  cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  echo "== $t for ${seconds}s"
  "build-fuzz/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$t-" "$work" 2>&1 | tail -n 25
done
