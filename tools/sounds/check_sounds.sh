#!/usr/bin/env bash
# Listen-free check of the game's sounds. Prints each clip's length, peak and RMS level, and
# fails when a clip the game names is missing, a clip is silent or clips, a one-shot does not
# end in silence, a music loop is shorter than 30 s, or a loop's join (last sample to first) is
# a step larger than half the largest step inside it. Levels are dBFS.
# Usage: tools/sounds/check_sounds.sh [SOUNDS_DIR]   (default assets/Sounds)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${1:-assets/Sounds}"
loops=" menu_music gameplay_music engine_loop "
music=" menu_music gameplay_music "
status=0
fail() { echo "FAIL $1: $2"; status=1; }

# Every clip the game loads by path must exist.
for path in $(grep -o '"Sounds/[A-Za-z0-9_]*"' src/audio/GameSounds.h | tr -d '"'); do
  [ -f "$dir/${path#Sounds/}.ogg" ] || fail "${path#Sounds/}" "missing $dir/${path#Sounds/}.ogg"
done

printf "%-20s %9s %9s %9s  %s\n" clip "length s" "peak dB" "RMS dB" notes
for f in "$dir"/*.ogg; do
  [ -e "$f" ] || { fail "$dir" "no .ogg files"; break; }
  name="$(basename "$f" .ogg)"
  stats="$(sox "$f" -n stats 2>&1)" || { fail "$name" "sox cannot read it"; continue; }
  # The first number after the label: the whole clip's value when there are several channels.
  get() { awk -v k="$1" 'index($0, k) == 1 { $0 = substr($0, length(k) + 1); print $1 }' <<<"$stats"; }
  length="$(get "Length s")"; peak="$(get "Pk lev dB")"; rms="$(get "RMS lev dB")"
  # Per channel: the first and last sample and the largest step between neighbours.
  channels="$(soxi -c "$f")"
  read -r seam maxstep last <<<"$(sox "$f" -t dat - | awk -v nc="$channels" '
    /^;/ { next }
    { n++
      for (c = 2; c <= nc + 1; c++) {
        if (n == 1) first[c] = $c
        else { d = $c - prev[c]; if (d < 0) d = -d; if (d > mx[c]) mx[c] = d }
        prev[c] = $c
      } }
    END { s = 0; m = 0; l = 0
      for (c = 2; c <= nc + 1; c++) {
        j = prev[c] - first[c]; if (j < 0) j = -j; if (j > s) s = j
        if (mx[c] > m) m = mx[c]
        a = prev[c]; if (a < 0) a = -a; if (a > l) l = a }
      printf "%.5f %.5f %.5f\n", s, m, l }')"
  notes=""
  if [[ "$loops" == *" $name "* ]]; then notes="loop, join step $seam (largest inside $maxstep)"; fi
  printf "%-20s %9s %9s %9s  %s\n" "$name" "$length" "$peak" "$rms" "$notes"

  awk -v p="$peak" 'BEGIN { exit !(p == "-inf" || p < -30) }' && fail "$name" "silent (peak $peak dB)"
  awk -v r="$rms" 'BEGIN { exit !(r == "-inf" || r < -50) }' && fail "$name" "nearly silent (RMS $rms dB)"
  # Peaks within half a decibel of full scale clip once decoded on some devices.
  awk -v p="$peak" 'BEGIN { exit !(p != "-inf" && p > -0.5) }' && fail "$name" "clips (peak $peak dB)"
  if [[ "$loops" == *" $name "* ]]; then
    awk -v s="$seam" -v m="$maxstep" 'BEGIN { exit !(s > m / 2) }' && fail "$name" "the loop's join clicks (step $seam)"
  else
    awk -v l="$last" 'BEGIN { exit !(l > 0.01) }' && fail "$name" "does not end in silence (last sample $last)"
  fi
  if [[ "$music" == *" $name "* ]]; then
    awk -v l="$length" 'BEGIN { exit !(l < 30) }' && fail "$name" "music loop shorter than 30 s ($length s)"
  fi
done
[ $status -eq 0 ] && echo "sounds OK"
exit $status
