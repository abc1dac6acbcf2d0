#!/usr/bin/env bash
# Builds the file-loader fuzzers with clang-19 (libFuzzer, AddressSanitizer, UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60) on a copy of its seed corpus, then prints
# how many inputs each ran. CI runs every target for a few seconds (.ci/run).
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
summary=()
for t in "${targets[@]}"; do
  case "$t" in
    profile_loader_fuzz) seeds=fuzz/corpus/profile ;;
    settings_loader_fuzz) seeds=fuzz/corpus/settings ;;
    car_template_fuzz) seeds=fuzz/corpus/car ;;
    input_recording_fuzz) seeds=fuzz/corpus/recording ;;
    sound_decoder_fuzz) seeds=fuzz/corpus/sound ;;
    level_loader_fuzz) seeds=fuzz/corpus/level ;;
    *) seeds=fuzz/corpus/save ;;
  esac
  work="build-fuzz/corpus-$t"
  mkdir -p "$work"
  cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  echo "== $t for ${seconds}s"
  log="build-fuzz/$t.log"
  if ! "build-fuzz/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/$t-" "$work" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz/run.sh: $t found a failing input (build-fuzz/$t-*)" >&2
    exit 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  summary+=("$t: ${runs:-?} runs in ${seconds}s")
done
printf '%s\n' "${summary[@]}"
