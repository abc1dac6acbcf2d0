#!/usr/bin/env bash
# Configures and builds one build tree, one line per step (the full output is in build*.log).
# Usage: scripts/build.sh [release|asan] [target...]   (no target: everything)
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
[ $# -gt 0 ] && shift
# At most CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set (a shared machine), else one a core.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
case "$kind" in
  release) dir=build; extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir=build-asan; extra=(-DCMAKE_BUILD_TYPE=Debug -DPARKING_SANITIZE=ON -DPARKING_BENCH=OFF) ;;
  *) echo "scripts/build.sh: unknown build kind \"$kind\" (release or asan)" >&2; exit 2 ;;
esac
targets=()
for t in "$@"; do targets+=(--target "$t"); done

echo "build: configuring $dir"
cmake -S . -B "$dir" -DPARKING_WERROR="$werror" "${extra[@]}" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
echo "build: compiling with $jobs jobs${*:+ ($*)}"
# One short line per compiled file or linked program; warnings and errors come through whole.
set +e
cmake --build "$dir" -j "$jobs" "${targets[@]}" 2>&1 | tee "$dir.log" |
  sed -u -n -e 's/^\[ *\([0-9]*\)%\] Building CXX object .*\.dir\/\(.*\)\.o$/[\1%] \2/p' \
    -e 's/^\[ *\([0-9]*\)%\] Linking CXX \(executable\|static library\) \(.*\)$/[\1%] link \3/p' \
    -e '/: warning:\|: error:\|Error [0-9]\|undefined reference/p'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "build: failed; the full output is in $dir.log" >&2
  exit "$status"
fi
echo "build: done"
