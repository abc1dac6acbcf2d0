#!/usr/bin/env bash
# The whole game played headless (--autoplay all), killed with SIGKILL at seeded random moments
# and started again on the same data directory each time, then played to its end. After every
# kill the save file is read as the game reads it (savedata show): it must hold its digest, and
# no unlock counter may be below what the last read showed, nor the coins unless the garage's
# records own more than before (a purchase). The end must reach the same caps as an
# uninterrupted run.
# Usage: scripts/autoplay-kill.sh [KILLS] [SEED] [BUILD_DIR]   (defaults: 20, 1, build)
# Prints one line per kill and a summary; exits 1 when a check failed.
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-20}"
seed="${2:-1}"
build="${3:-build}"
game="$build/parking"
savedata="$build/savedata"
for b in "$game" "$savedata"; do
  [ -x "$b" ] || { echo "autoplay-kill: no $b (build the parking and savedata targets)" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# state DIR: "coins starter arcade career owned" from the save file (owned: cars, paints and rims
# the garage's records own), or "corrupt" / "none".
state() {
  # show exits 1 for a missing or bad file; the text says which.
  { "$savedata" --data-dir "$1" show 2>/dev/null || true; } | python3 -c '
import json, sys
text = sys.stdin.read()
if "digest holds" not in text:
    print("none" if not text.strip() else "corrupt"); sys.exit()
r = json.loads(text[:text.rindex("}") + 1])
owned = sum(c["unlocked"] + sum(c["rimsUnlocked"]) + sum(c["PaintUnlocked"]) for c in r["CarsData"])
print(r["UserCoins"], r["StarterModeLevelUnlocked"], r["ArcadeModeLevelUnlocked"], r["CarrerModeLevelUnlocked"], owned)'
}

# The uninterrupted run: its wall time spreads the kills over the game, its end is the target.
mkdir -p "$work/whole" "$work/killed"
cp tests/autoplay/short-ads.json "$work/whole/settings.json"
cp tests/autoplay/short-ads.json "$work/killed/settings.json"
start=$(date +%s.%N)
"$game" --headless --autoplay all --data-dir "$work/whole" >"$work/whole.out" 2>/dev/null || true
whole=$(python3 -c "print($(date +%s.%N) - $start)")
read -r wcoins ws wa wc _ <<<"$(state "$work/whole")"
echo "autoplay-kill: uninterrupted run ${whole}s wall: coins $wcoins, counters $ws $wa $wc"

# Kill moments: KILLS points spread at random over the whole run's wall time, as the gaps
# between them (each restart also replays the splash and the menus, a few hundredths of a second).
gaps=$(python3 -c "
import random
random.seed($seed)
t = sorted(random.uniform(0.0, $whole) for _ in range($kills))
print(' '.join('%.3f' % max(0.02, b - a) for a, b in zip([0.0] + t, t)))")

fail=0
prev="0 0 0 0 0"
i=0
for gap in $gaps; do
  i=$((i + 1))
  "$game" --headless --autoplay all --data-dir "$work/killed" >>"$work/killed.out" 2>/dev/null &
  pid=$!
  sleep "$gap"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  now="$(state "$work/killed")"
  verdict=ok
  if [ "$now" = corrupt ]; then
    verdict="CORRUPT save file"
    fail=1
  elif [ "$now" != none ]; then
    read -r c s a k o <<<"$now"
    read -r pc ps pa pk po <<<"$prev"
    if { [ "$c" -lt "$pc" ] && [ "$o" -le "$po" ]; } || [ "$s" -lt "$ps" ] || [ "$a" -lt "$pa" ] || [ "$k" -lt "$pk" ] ||
      [ "$o" -lt "$po" ]; then
      verdict="WENT BACK from $prev"
      fail=1
    fi
    prev="$now"
  fi
  printf 'kill %2d after %6.3fs: coins/starter/arcade/career/owned %s  %s\n' "$i" "$gap" "$now" "$verdict"
done

# Played to its end on the same directory.
"$game" --headless --autoplay all --data-dir "$work/killed" >"$work/last.out" 2>/dev/null || true
read -r kcoins ks ka kc ko <<<"$(state "$work/killed")"
if [ "$ks $ka $kc" != "$ws $wa $wc" ]; then
  echo "autoplay-kill: the killed run ended at counters $ks $ka $kc, the uninterrupted one at $ws $wa $wc"
  fail=1
fi
read -r pc _ _ _ po <<<"$prev"
if [ "$kcoins" -lt "$pc" ] && [ "$ko" -le "$po" ]; then
  echo "autoplay-kill: the last run ended with $kcoins coins, fewer than the $pc seen before it"
  fail=1
fi
completions=$(grep -c 'Completed"' "$work/killed/analytics.jsonl" || true)
replayed=$(grep -o '"Mode[0-9] Level[0-9]* Completed"' "$work/killed/analytics.jsonl" | sort | uniq -d | wc -l)
echo "autoplay-kill: $kills kills (seed $seed); end: coins $kcoins (uninterrupted $wcoins), counters $ks $ka $kc, owned $ko;" \
  "$completions completions logged, $replayed levels completed more than once"
echo "autoplay-kill: the last run's summary: $(tail -1 "$work/last.out")"
[ "$fail" = 0 ] && echo "autoplay-kill: passed" || echo "autoplay-kill: FAILED"
exit "$fail"
