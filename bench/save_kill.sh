#!/usr/bin/env bash
# Kills a process that saves as fast as it can (save file and preferences) with SIGKILL, KILLS
# times (default 1000), at random moments, and counts what that costs:
#   corrupt  starts whose save file did not read or whose digest did not hold (a new game)
#   lost     starts that found less progress than the last save reported as done
#   temp     temporary files of killed writes left in the data directory (the next start
#            removes those of dead processes; the figure is counted just before each start)
# Usage: bench/save_kill.sh [KILLS] [BUILD_DIR]   (build with scripts/build.sh first)
set -uo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}"
build="${2:-build}"
writer="$build/bench/save_kill_writer"
[ -x "$writer" ] || { echo "bench/save_kill.sh: build $writer first (scripts/build.sh)" >&2; exit 2; }
dir="$(mktemp -d /tmp/parking-kill-XXXXXX)"
out="$dir.out"
trap 'rm -rf "$dir" "$out" "$dir.err"' EXIT

acked=0 corrupt=0 lost=0 temps=0 maxTemps=0 starts=0
for ((i = 1; i <= kills; i++)); do
  left=$(find "$dir" -maxdepth 1 -name '.*.tmp*' | wc -l)
  temps=$((temps + left)); ((left > maxTemps)) && maxTemps=$left
  "$writer" "$dir" >"$out" 2>"$dir.err" &
  pid=$!
  # Kill somewhere from a few milliseconds in (during the start) to well into the saving.
  sleep "0.$(printf '%03d' $((RANDOM % 60 + 2)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  start=$(sed -n 's/^start coins \([0-9-]*\) pref \([0-9-]*\)$/\1 \2/p' "$out")
  if [ -n "$start" ]; then
    starts=$((starts + 1))
    read -r coins pref <<<"$start"
    grep -q "Changes Detected\|not a usable save file\|Preferences unreadable" "$dir.err" && corrupt=$((corrupt + 1))
    if ((coins < acked || pref < acked)); then
      lost=$((lost + 1))
      echo "kill $i: the last save reported done was $acked; the start found coins $coins, preference $pref" >&2
    fi
  fi
  last=$(sed -n 's/^saved \([0-9]*\)$/\1/p' "$out" | tail -n 1)
  [ -n "$last" ] && acked=$last
done
left=$(find "$dir" -maxdepth 1 -name '.*.tmp*' | wc -l)
"$writer" "$dir" >"$out" 2>/dev/null &
pid=$!; sleep 0.2; kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
final=$(sed -n 's/^start coins \([0-9-]*\) pref.*/\1/p' "$out")
echo "kills $kills, starts that got to report $starts, corrupt $corrupt, lost $lost"
echo "last save reported done: $acked; the next start found coins ${final:-?}"
echo "temp files seen before starts: $temps in all, at most $maxTemps at once; after the last kill $left"
echo "discarded files: $(find "$dir" -maxdepth 1 -name 'SaveFile.json.discarded*' | wc -l)"
