#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [release|asan]
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
jobs="$(nproc 2>/dev/null || echo 2)"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
case "$kind" in
  release) dir=build; extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir=build-asan; extra=(-DCMAKE_BUILD_TYPE=Debug -DPARKING_SANITIZE=ON -DPARKING_BENCH=OFF) ;;
  *) echo "scripts/build.sh: unknown build kind \"$kind\" (release or asan)" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -DPARKING_WERROR="$werror" "${extra[@]}" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs"
