#!/usr/bin/env bash
# Synthesises every sound of the game with sox into assets/Sounds/*.ogg.
# Usage: tools/sounds/make_sounds.sh [OUT_DIR]   (default assets/Sounds)
#
# Nothing is downloaded or sampled: each clip is built from sine, triangle, sawtooth and noise
# generators. sox runs with -R (fixed random seed, also for the noise and the Ogg stream serial)
# and -D (no dither), so a second run writes the same bytes. Intermediate files are 32-bit
# float WAV so that mixing never clips before the final normalisation.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="${1:-assets/Sounds}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

R=44100
QUALITY=4
SOX=(sox -R -D -V1)
F32=(-e floating-point -b 32)

# gen OUT EFFECTS...: a mono clip made from nothing.
gen() { local o="$1"; shift; "${SOX[@]}" -r $R -c 1 -n "${F32[@]}" "$o" "$@"; }
# gen2 OUT EFFECTS...: two generators (one per channel) that the effects mix down with remix.
gen2() { local o="$1"; shift; "${SOX[@]}" -r $R -c 2 -n "${F32[@]}" "$o" "$@"; }
# fx IN OUT EFFECTS...
fx() { local i="$1" o="$2"; shift 2; "${SOX[@]}" "$i" "${F32[@]}" "$o" "$@"; }
# mix OUT VOL1 IN1 VOL2 IN2 ...: sums the inputs (equal lengths not required).
mix() {
  local o="$1"; shift
  local args=()
  while [ $# -gt 0 ]; do args+=(-v "$1" "$2"); shift 2; done
  "${SOX[@]}" -m "${args[@]}" "${F32[@]}" "$o"
}
# cat_files OUT IN...: plays the inputs one after another.
cat_files() { local o="$1"; shift; "${SOX[@]}" "$@" "${F32[@]}" "$o"; }
# encode IN NAME: peak-normalises to PEAK dBFS and writes NAME.ogg.
encode() {
  local i="$1" name="$2" peak="${3:--3}"
  "${SOX[@]}" "$i" -C $QUALITY "$out/$name.ogg" norm "$peak"
}

# Semitones from A4 (440 Hz) for a note name such as C5, F#4 or Bb3; sox takes "%N".
semi() {
  local n="$1" letter="${1:0:1}" rest="${1:1}" acc=0 base
  case "$letter" in C) base=-9 ;; D) base=-7 ;; E) base=-5 ;; F) base=-4 ;; G) base=-2 ;; A) base=0 ;; B) base=2 ;;
    *) echo "bad note $n" >&2; exit 1 ;; esac
  case "$rest" in \#*) acc=1; rest="${rest:1}" ;; b*) acc=-1; rest="${rest:1}" ;; esac
  echo $((base + acc + 12 * (rest - 4)))
}
freq() { awk -v s="$(semi "$1")" 'BEGIN { printf "%.4f", 440 * 2 ^ (s / 12) }'; }

# ---------------------------------------------------------------------------------------------
# Instruments. Each writes a mono clip of exactly SLOT samples (sound, then silence), so a
# track is the concatenation of its slots and every track of a piece has the same length.

# fit IN OUT SLOT: pads or trims to exactly SLOT samples.
fit() { fx "$1" "$2" pad 0 "$3s" trim 0 "$3s"; }

# A soft electric-piano voice: sine with a quiet octave, quick attack, long decay.
keys() { # OUT NOTE SLOT
  local f; f="$(freq "$2")"
  local len=$(( $3 < R * 2 ? $3 : R * 2 ))
  gen k1.wav synth "${len}s" sine "$f" fade q 0.004 "${len}s" "$((len * 9 / 10))s"
  gen k2.wav synth "${len}s" sine "$(awk -v f="$f" 'BEGIN{print 2*f}')" fade q 0.002 "$((len / 2))s" "$((len * 9 / 20))s"
  mix k3.wav 0.8 k1.wav 0.25 k2.wav
  fit k3.wav "$1" "$3"
}

# A pad chord: three detuned triangles through a low-pass, slow attack and release.
pad() { # OUT SLOT NOTE NOTE NOTE
  local o="$1" slot="$2"; shift 2
  local parts=() i=0 n
  for n in "$@"; do
    gen "p$i.wav" synth "${slot}s" triangle "$(freq "$n")" lowpass 1800 fade h 0.25 "${slot}s" 0.5
    parts+=(0.3 "p$i.wav"); i=$((i + 1))
  done
  mix p.wav "${parts[@]}"
  fit p.wav "$o" "$slot"
}

# A round bass: sine plus a little triangle, plucked.
bass() { # OUT NOTE SLOT
  local f; f="$(freq "$2")"
  gen b1.wav synth "$3s" sine "$f" fade q 0.006 "$3s" "$(($3 * 8 / 10))s"
  gen b2.wav synth "$3s" triangle "$f" lowpass 600 fade q 0.006 "$3s" "$(($3 * 8 / 10))s"
  mix b3.wav 0.7 b1.wav 0.3 b2.wav
  fit b3.wav "$1" "$3"
}

# Soft drums from short noise bursts (and a pitch-dropping sine for the kick).
kick() { gen kk.wav synth 0.22 sine 130:45 fade l 0.002 0.22 0.2; fit kk.wav "$1" "$2"; }
snare() {
  gen s1.wav synth 0.16 whitenoise highpass 400 lowpass 5000 fade l 0.001 0.16 0.155
  gen s2.wav synth 0.16 sine 190 fade l 0.001 0.1 0.095
  mix s3.wav 0.6 s1.wav 0.4 s2.wav
  fit s3.wav "$1" "$2"
}
hat() { gen hh.wav synth 0.04 whitenoise highpass 7000 fade l 0.001 0.04 0.038; fit hh.wav "$1" "$2"; }
rest() { gen "$1" trim 0 "$2s"; }

# track OUT NOTE...: each NOTE is INSTRUMENT:ARG:SLOTS where SLOTS counts sixteenth notes;
# identical slots are made once.
SIXTEENTH=0
track() {
  local o="$1"; shift
  local files=() item kind arg n slot key
  for item in "$@"; do
    IFS=: read -r kind arg n <<<"$item"
    slot=$((SIXTEENTH * n))
    key="slot_${kind}_${arg//[#\/]/s}_${n}.wav"
    if [ ! -e "$key" ]; then
      case "$kind" in
        k) keys "$key" "$arg" "$slot" ;;
        b) bass "$key" "$arg" "$slot" ;;
        p) IFS=/ read -r -a notes <<<"$arg"; pad "$key" "$slot" "${notes[@]}" ;;
        kick) kick "$key" "$slot" ;;
        snare) snare "$key" "$slot" ;;
        hat) hat "$key" "$slot" ;;
        r) rest "$key" "$slot" ;;
        *) echo "unknown instrument $kind" >&2; exit 1 ;;
      esac
    fi
    files+=("$key")
  done
  cat_files "$o" "${files[@]}"
}

# loop_wrap IN OUT SAMPLES: folds everything after SAMPLES (the reverb's tail) back onto the
# start, so the loop's end flows into its beginning exactly as the piece would continue.
loop_wrap() {
  fx "$1" body.wav trim 0 "$3s"
  fx "$1" tail.wav trim "$3s"
  mix wrapped.wav 1 body.wav 1 tail.wav
  fx wrapped.wav "$2" trim 0 "$3s"
}

# loop_crossfade IN OUT SAMPLES FADE: for continuous sounds, the start is cross-faded with what
# follows SAMPLES, so the end joins the start without a step.
loop_crossfade() {
  local len="$3" x="$4"
  fx "$1" head.wav trim 0 "${x}s" fade t "${x}s"
  fx "$1" over.wav trim "${len}s" "${x}s" fade t 0 "${x}s" "${x}s"
  fx "$1" middle.wav trim "${x}s" "$((len - x))s"
  mix joint.wav 1 head.wav 1 over.wav
  cat_files "$2" joint.wav middle.wav
}

# stereo OUT L1 IN1 R1 ... : places mono tracks in a stereo field, each with a left and a
# right gain.
stereo() {
  local o="$1"; shift
  local ins=() left="" right="" c=1
  while [ $# -gt 0 ]; do
    ins+=("$3"); left+="${left:+,}${c}v$1"; right+="${right:+,}${c}v$2"; c=$((c + 1)); shift 3
  done
  "${SOX[@]}" -M "${ins[@]}" "${F32[@]}" "$o" remix -m "$left" "$right"
}

# ---------------------------------------------------------------------------------------------
# Menu music: 100 beats a minute, 16 bars of C - Am - F - G with a gentle melody, 38.4 s.

SIXTEENTH=$((R * 60 / 100 / 4))   # 6615 samples
BAR=$((SIXTEENTH * 16))

menu_chords=(C4/E4/G4 A3/C4/E4 F3/A3/C4 G3/B3/D4)
menu_roots=(C3 A2 F2 G2)
menu_melody=(
  "k:E5:4 k:G5:4 k:C6:4 k:G5:4"      "k:A5:6 k:G5:2 k:E5:8"
  "k:F5:4 k:A5:4 k:C6:4 k:A5:4"      "k:G5:6 k:F5:2 k:D5:8"
  "k:E5:4 k:G5:4 k:C6:6 k:D6:2"      "k:C6:4 k:A5:4 k:E5:8"
  "k:F5:4 k:E5:4 k:D5:4 k:C5:4"      "k:D5:8 k:G4:8"
  "k:C5:2 k:E5:2 k:G5:4 k:E5:4 k:G5:4" "k:A5:4 k:C6:4 k:A5:8"
  "k:A5:4 k:G5:4 k:F5:4 k:A5:4"      "k:G5:4 k:B5:4 k:D6:8"
  "k:E6:6 k:D6:2 k:C6:4 k:G5:4"      "k:A5:6 k:C6:2 k:E6:8"
  "k:D6:4 k:C6:4 k:A5:4 k:F5:4"      "k:D5:4 k:F5:4 k:B5:4 k:G5:4"
)
mel=(); chords=(); basses=(); drums=()
for bar in $(seq 0 15); do
  c=$((bar % 4))
  read -r -a notes <<<"${menu_melody[$bar]}"
  mel+=("${notes[@]}")
  chords+=("p:${menu_chords[$c]}:16")
  basses+=("b:${menu_roots[$c]}:6" "b:${menu_roots[$c]}:2" "b:${menu_roots[$c]}:8")
  drums+=(kick::4 hat::2 hat::2 snare::4 hat::2 hat::2)
done
track menu_mel.wav "${mel[@]}"
track menu_pad.wav "${chords[@]}"
track menu_bass.wav "${basses[@]}"
track menu_drums.wav "${drums[@]}"
stereo menu_mix.wav 0.55 0.4 menu_mel.wav 0.35 0.45 menu_pad.wav 0.5 0.5 menu_bass.wav 0.3 0.3 menu_drums.wav
fx menu_mix.wav menu_rev.wav pad 0 "${BAR}s" reverb 45 50 70 60
loop_wrap menu_rev.wav menu_loop.wav $((BAR * 16))
encode menu_loop.wav menu_music -3

# ---------------------------------------------------------------------------------------------
# Gameplay music: 120 beats a minute, 16 bars of Am - F - C - G, eighth-note bass and hats, 32 s.

SIXTEENTH=$((R * 60 / 120 / 4))   # 5512 samples (the loop is 32 s less 0.3 ms)
BAR=$((SIXTEENTH * 16))

play_chords=(A3/C4/E4 F3/A3/C4 C4/E4/G4 G3/B3/D4)
play_roots=(A2 F2 C3 G2)
play_melody=(
  "k:A4:2 k:C5:2 k:E5:4 k:D5:2 k:C5:2 k:B4:4"   "k:A4:4 k:C5:4 k:F5:8"
  "k:E5:2 k:D5:2 k:C5:4 k:E5:4 k:G5:4"           "k:D5:6 k:B4:2 k:G4:8"
  "k:A4:2 k:C5:2 k:E5:4 k:A5:4 k:G5:4"           "k:F5:4 k:E5:4 k:C5:8"
  "k:E5:2 k:G5:2 k:C6:4 k:B5:4 k:G5:4"           "k:A5:4 k:G5:4 k:D5:8"
  "r::4 k:E5:2 k:E5:2 k:A5:4 k:E5:4"             "r::4 k:F5:2 k:F5:2 k:A5:4 k:C6:4"
  "k:G5:4 k:E5:4 k:C5:4 k:E5:4"                  "k:D5:4 k:G5:4 k:B5:8"
  "k:C6:4 k:B5:2 k:A5:2 k:E5:8"                  "k:F5:4 k:A5:4 k:C6:8"
  "k:E5:4 k:G5:4 k:C6:4 k:G5:4"                  "k:B5:4 k:A5:4 k:G5:4 k:D5:4"
)
mel=(); chords=(); basses=(); drums=()
for bar in $(seq 0 15); do
  c=$((bar % 4)); r="${play_roots[$c]}"
  read -r -a notes <<<"${play_melody[$bar]}"
  mel+=("${notes[@]}")
  chords+=("p:${play_chords[$c]}:8" "p:${play_chords[$c]}:8")
  for _ in 1 2 3 4; do basses+=("b:$r:2" "b:$r:2"); done
  drums+=(kick::2 hat::2 snare::2 hat::2 kick::2 kick::2 snare::2 hat::1 hat::1)
done
track play_mel.wav "${mel[@]}"
track play_pad.wav "${chords[@]}"
track play_bass.wav "${basses[@]}"
track play_drums.wav "${drums[@]}"
stereo play_mix.wav 0.5 0.4 play_mel.wav 0.3 0.4 play_pad.wav 0.55 0.55 play_bass.wav 0.35 0.35 play_drums.wav
fx play_mix.wav play_rev.wav pad 0 "${BAR}s" reverb 30 50 50 60
loop_wrap play_rev.wav play_loop.wav $((BAR * 16))
encode play_loop.wav gameplay_music -3

# ---------------------------------------------------------------------------------------------
# Jingles and stings.

SIXTEENTH=$((R / 16))   # short notes for the effects below

# Splash: a rising major arpeggio that rings into a chord.
track sp.wav k:C5:2 k:E5:2 k:G5:2 k:C6:26
gen2 sp_pad.wav synth 2.0 triangle "$(freq C4)" triangle "$(freq G4)" remix - lowpass 2000 fade h 0.3 2.0 1.2
mix sp_mix.wav 0.8 sp.wav 0.3 sp_pad.wav
fx sp_mix.wav sp_rev.wav pad 0 0.5 reverb 40
encode sp_rev.wav splash -3

# Level complete: a short fanfare, G C E G then the C chord held.
track lc_a.wav k:G4:3 k:C5:3 k:E5:3 k:G5:27
track lc_b.wav r::9 k:C5:27
track lc_c.wav r::9 k:E5:27
mix lc_mix.wav 0.6 lc_a.wav 0.35 lc_b.wav 0.35 lc_c.wav
fx lc_mix.wav lc_rev.wav pad 0 0.5 reverb 40
encode lc_rev.wav level_complete -3

# Level failed: a slow falling figure in minor, ending low.
gen lf1.wav synth 0.35 sawtooth "$(freq E4)" lowpass 900 fade q 0.01 0.35 0.08
gen lf2.wav synth 0.35 sawtooth "$(freq Eb4)" lowpass 850 fade q 0.01 0.35 0.08
gen lf3.wav synth 0.35 sawtooth "$(freq D4)" lowpass 800 fade q 0.01 0.35 0.08
gen lf4.wav synth 1.0 sawtooth "$(freq C#4)" lowpass 700 tremolo 5 30 fade q 0.01 1.0 0.7
cat_files lf.wav lf1.wav lf2.wav lf3.wav lf4.wav
fx lf.wav lf_rev.wav pad 0 0.4 reverb 35
encode lf_rev.wav level_failed -3

# Button click: a very short wooden tick.
gen bc1.wav synth 0.05 sine 1600 fade l 0 0.05 0.048
gen bc2.wav synth 0.05 whitenoise highpass 2500 lowpass 6000 fade l 0 0.012 0.011
mix bc.wav 0.7 bc1.wav 0.3 bc2.wav
fx bc.wav bc_out.wav pad 0 0.01
encode bc_out.wav button_click -3

# Countdown: three beeps, one a second, then a higher, longer one.
gen2 cd_lo.wav synth 0.18 sine 880 sine 1760 remix 1v0.8,2v0.2 fade q 0.005 0.18 0.06
gen2 cd_hi.wav synth 0.5 sine 1320 sine 2640 remix 1v0.8,2v0.2 fade q 0.005 0.5 0.25
fx cd_lo.wav cd_lo1.wav pad 0 0.82
cat_files cd.wav cd_lo1.wav cd_lo1.wav cd_lo1.wav cd_hi.wav
encode cd.wav countdown -3

# Virtual item: two bell tones a fifth apart.
bell() { # OUT FREQ LEN
  gen be1.wav synth "$3" sine "$2" fade l 0.002 "$3" "$3"
  gen be2.wav synth "$3" sine "$(awk -v f="$2" 'BEGIN{print f*2.76}')" fade l 0.002 "$(awk -v l="$3" 'BEGIN{print l/3}')" "$(awk -v l="$3" 'BEGIN{print l/3}')"
  mix "$1" 0.8 be1.wav 0.2 be2.wav
}
bell pv1.wav "$(freq E6)" 0.6
bell pv2.wav "$(freq B6)" 0.9
fx pv1.wav pv1p.wav trim 0 0.12
cat_files pv.wav pv1p.wav pv2.wav
fx pv.wav pv_rev.wav pad 0 0.3 reverb 30
encode pv_rev.wav purchase_virtual -3

# Coin purchase: a quick two-note coin and a sparkle of bells.
gen pc1.wav synth 0.08 square "$(freq B5)" lowpass 5000 fade q 0.002 0.08 0.01
gen pc2.wav synth 0.5 square "$(freq E6)" lowpass 5000 fade l 0.002 0.5 0.45
cat_files pc_coin.wav pc1.wav pc2.wav
bell pc_b1.wav "$(freq G6)" 0.4
bell pc_b2.wav "$(freq C7)" 0.4
fx pc_b1.wav pc_b1p.wav pad 0.1
fx pc_b2.wav pc_b2p.wav pad 0.2
mix pc.wav 0.35 pc_coin.wav 0.35 pc_b1p.wav 0.3 pc_b2p.wav
fx pc.wav pc_rev.wav pad 0 0.3 reverb 25
encode pc_rev.wav purchase_coins -3

# Parking chime: three rising bell tones.
bell pk1.wav "$(freq C6)" 0.8
bell pk2.wav "$(freq E6)" 0.8
bell pk3.wav "$(freq G6)" 1.0
fx pk1.wav pk1p.wav trim 0 0.18
fx pk2.wav pk2p.wav trim 0 0.18
cat_files pk.wav pk1p.wav pk2p.wav pk3.wav
fx pk.wav pk_rev.wav pad 0 0.3 reverb 35
encode pk_rev.wav park -3

# ---------------------------------------------------------------------------------------------
# Car sounds.

# Engine start: the starter cranks in bursts, then the engine catches and settles.
gen es_crank.wav synth 0.6 brownnoise lowpass 1200 tremolo 9 90 fade q 0.02 0.6 0.05
gen es_run1.wav synth 0.9 sawtooth 40:62 lowpass 500 tremolo 31 40 fade q 0.02 0.9 0.3
gen es_run2.wav synth 0.9 brownnoise lowpass 300 tremolo 31 60 fade q 0.02 0.9 0.3
mix es_run.wav 0.6 es_run1.wav 0.4 es_run2.wav
cat_files es.wav es_crank.wav es_run.wav
encode es.wav engine_start -3

# Horn: two sawtooth tones a third apart through a gentle low-pass.
gen2 hn.wav synth 0.6 sawtooth 349 sawtooth 440 remix - lowpass 2500 fade q 0.01 0.6 0.05
encode hn.wav horn -3

# Brake: a tyre squeal that wavers and dies away.
gen br1.wav synth 0.8 sine 2300 tremolo 11 30 fade q 0.03 0.8 0.4
gen br2.wav synth 0.8 pinknoise highpass 1500 lowpass 4000 fade q 0.02 0.8 0.5
mix br.wav 0.6 br1.wav 0.4 br2.wav
encode br.wav brake -4

# Acceleration: the engine revs up.
gen ac1.wav synth 1.4 sawtooth 45:140 lowpass 900 tremolo 30 35 fade q 0.05 1.4 0.3
gen ac2.wav synth 1.4 brownnoise lowpass 400 fade q 0.05 1.4 0.3
mix ac.wav 0.7 ac1.wav 0.3 ac2.wav
encode ac.wav acceleration -3

# Hit: a dull thud with a short rattle.
gen ht1.wav synth 0.35 sine 95:38 fade l 0.001 0.35 0.33
gen ht2.wav synth 0.35 brownnoise lowpass 1500 fade l 0.001 0.12 0.115
mix ht.wav 0.7 ht1.wav 0.5 ht2.wav
encode ht.wav hit -2

# Gear: a short mechanical clunk, two clicks close together.
gen gr1.wav synth 0.05 whitenoise bandpass 1800 800 fade l 0.001 0.05 0.048
gen gr2.wav synth 0.12 sine 220:120 fade l 0.001 0.12 0.11
fx gr1.wav gr1p.wav pad 0 0.03
cat_files gr_a.wav gr1p.wav gr2.wav
encode gr_a.wav gear -3

# Engine loop: 2 s of idle rumble, 55 Hz firing with whole cycles in the loop; the car plays it
# with its pitch raised by speed.
ENG=$((R * 2))
gen el1.wav synth "$((ENG + R / 4))s" sawtooth 55 lowpass 700 tremolo 27.5 45
gen el2.wav synth "$((ENG + R / 4))s" brownnoise lowpass 250
mix el.wav 0.75 el1.wav 0.25 el2.wav
loop_crossfade el.wav el_loop.wav "$ENG" $((R / 4))
encode el_loop.wav engine_loop -3

echo "Wrote $(ls "$out"/*.ogg | wc -l) sounds to $out"
