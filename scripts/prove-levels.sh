#!/usr/bin/env bash
# Proves the levels: the autopilot parks every level index that has a template, with car 1 and
# with the largest car, all runs in parallel over the cores. Each run's report is a JSON line;
# the table and a summary line follow. A failed run keeps its input recording (replayable with
# --replay-input) and a screenshot of its last frame.
# Usage: scripts/prove-levels.sh [BUILD_DIR] [OUT_DIR]
#   CARS="1 6"        the cars (default: car 1 and the largest); CARS=all: every car in assets/Cars
#   JOBS=N            runs at a time (default: the cores)
#   SAME_AS=FILE      an earlier run's report.jsonl: this run's report must match it line for
#                     line, planning times aside (the runs are deterministic); FILE may hold
#                     more cars than this run: only the lines of this run's cars are compared
# Exits 0 when every run parked once with no failure and fewer hits than allowed (and, with
# SAME_AS, the reports match), else 1.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/prove-levels}"
game="$build/parking"
[ -x "$game" ] || { echo "scripts/prove-levels.sh: no $game (build the parking target first)" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/runs"
game="$(cd "$(dirname "$game")" && pwd)/parking"
out="$(cd "$out" && pwd)"

# The largest car: the biggest collider seen from above.
largest() {
  local best=1 area=0 f n a
  for f in assets/Cars/Car*.json; do
    n="${f##*/Car}"; n="${n%.json}"
    a="$(tr -d ' \n' < "$f" | sed -n 's/.*"collider":{"size":\[\([0-9.]*\),[0-9.]*,\([0-9.]*\)\].*/\1 \2/p' |
         awk '{ printf "%d", $1 * $2 * 1000 }')"
    if [ -n "$a" ] && [ "$a" -gt "$area" ]; then area="$a"; best="$n"; fi
  done
  echo "$best"
}
# Every car: 1 to N, the templates in assets/Cars.
all_cars() {
  local f n
  for f in assets/Cars/Car*.json; do n="${f##*/Car}"; echo "${n%.json}"; done
}
cars="${CARS:-1 $(largest)}"
[ "$cars" = all ] && cars="$(all_cars)"
cars="$(echo "$cars" | tr ' ' '\n' | sort -un | tr '\n' ' ')"

# Level indices (button numbers) whose template exists; arcade 16 to 20 replay templates 10 to 14.
jobs=()
for mode in starter arcade career; do
  case "$mode" in
    starter) dir=Starter; count=20 ;;
    arcade) dir=Arcade; count=20 ;;
    career) dir=Career; count=10 ;;
  esac
  for ((i = 1; i <= count; i++)); do
    t="$i"
    if [ "$mode" = arcade ] && [ "$i" -gt 15 ]; then t=$((i - 6)); fi
    [ -f "assets/Levels/$dir/Level$t.json" ] || continue
    for car in $cars; do jobs+=("$mode $i $car"); done
  done
done

# run MODE INDEX CAR: one headless run; its report line in runs/NAME.json.
run() {
  local mode="$1" index="$2" car="$3" name="$1$2-car$3" data
  data="$(mktemp -d)"
  "$game" --headless --data-dir "$data" --level "$mode:$index" --car "$car" --autopilot \
    --record-input "$out/runs/$name.jsonl" > "$out/runs/$name.json" 2> "$out/runs/$name.log" && status=0 || status=$?
  rm -rf "$data"
  if [ "$status" -eq 0 ]; then
    rm -f "$out/runs/$name.jsonl" "$out/runs/$name.log"
  else
    # The last frame: the same run again (it is deterministic), headless, drawn once at its end.
    data="$(mktemp -d)"
    SDL_VIDEODRIVER=offscreen "$game" --headless --data-dir "$data" --level "$mode:$index" --car "$car" --autopilot \
      --final-frame "$out/runs/$name.png" > /dev/null 2>&1 || true
    rm -rf "$data"
    [ -s "$out/runs/$name.json" ] || echo "{\"mode\":\"$mode\",\"index\":$index,\"car\":$car,\"result\":\"crashed (exit $status)\"}" > "$out/runs/$name.json"
  fi
  echo "$status" > "$out/runs/$name.status"
}
export -f run
export game out

started="$(date +%s.%N)"
cores="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Longest first, so no long run starts last and leaves the cores idle at the end: career before
# arcade before starter, the larger car first (the report keeps the list's order).
printf '%s\n' "${jobs[@]}" | tac | xargs -P "$cores" -L 1 bash -c 'run $0 $1 $2'
ended="$(date +%s.%N)"

passed=0
failed=0
: > "$out/report.jsonl"
for job in "${jobs[@]}"; do
  set -- $job
  name="$1$2-car$3"
  cat "$out/runs/$name.json" >> "$out/report.jsonl"
  if [ "$(cat "$out/runs/$name.status")" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
cat "$out/report.jsonl"
echo
# The table: one row a run, from the report lines.
# slack_s: the least time the car had to spare in a mover's path (each mover's in the line).
printf '%-8s %5s %5s %4s %-12s %7s %6s %8s %8s %6s %7s\n' mode index templ car result park_s hits driven_m reverses plan_ms slack_s
sed -e 's/[{}"]//g' "$out/report.jsonl" | tr ',' ' ' | awk '{
  slack = "-"; inlist = 0
  for (i = 1; i <= NF; i++) {
    t = $i
    if (t ~ /^moverSlack:\[/) { inlist = 1; sub(/^moverSlack:\[/, "", t) }
    if (inlist) {
      if (t ~ /\]$/) { inlist = 0; sub(/\]$/, "", t) }
      if (t != "" && t >= 0 && (slack == "-" || t + 0 < slack + 0)) slack = t
      continue
    }
    split(t, kv, ":"); v[kv[1]] = kv[2]
  }
  printf "%-8s %5s %5s %4s %-12s %7s %3s/%-2s %8s %8s %6s %7s\n", v["mode"], v["index"], v["template"], v["car"], v["result"],
         v["parkSeconds"], v["hits"], v["allowed"], v["driven"], v["reverseMoves"], v["planMs"], slack; delete v }'
wall="$(echo "$ended - $started" | bc -l 2>/dev/null || echo "?")"
printf 'proof: %d runs (cars %s) in %.1f s wall on %s cores; failed runs keep their recording and screenshot in %s\n' \
  "${#jobs[@]}" "$cars" "$wall" "$cores" "$out/runs"
same=0
if [ -n "${SAME_AS:-}" ]; then
  # Two runs of the same build give the same report; only the planner's wall time may differ.
  strip() { sed -e 's/"planMs":[0-9.]*,//' "$1"; }
  # The earlier report's lines for this run's cars, in its order (the same order as this run's).
  these_cars() {
    local pattern
    # shellcheck disable=SC2086  # unquoted: the words without the list's trailing space
    pattern="\"car\":($(echo $cars | tr ' ' '|')),"
    grep -E "$pattern" "$1" || true
  }
  if diff <(these_cars "$SAME_AS" | strip /dev/stdin) <(strip "$out/report.jsonl") > "$out/same.diff"; then
    echo "prove-levels: the report matches $SAME_AS (planning times aside)"
  else
    echo "prove-levels: the report differs from $SAME_AS:"
    cat "$out/same.diff"
    same=1
  fi
fi
echo "prove-levels: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$same" -eq 0 ]
