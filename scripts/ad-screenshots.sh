#!/usr/bin/env bash
# Writes screenshots of the demo scene's ads under Xvfb: banner.png, interstitial.png and
# video.png in OUT_DIR (default ./ad-screenshots). Each run replays a few taps on the demo's ad
# buttons (after the start-up loads, 12 s in) and keeps the last frame.
#   scripts/ad-screenshots.sh [OUT_DIR]      (build first: cmake --build build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-ad-screenshots}"
game="${PARKING_BIN:-$root/build/parking}"
mkdir -p "$out"

# Button centres in pixels (bottom-left origin) on a 1280x720 window.
banner="1127 460"; interstitial="1127 360"; video="1127 240"

# replay FILE END_SECONDS "TIME X Y" ...: one frame every 1/60 s, a tap lasts two frames.
replay() {
  local file=$1 end=$2
  shift 2
  awk -v end="$end" -v taps="$*" 'BEGIN {
    print "{\"format\":\"parking-input\",\"version\":1,\"seed\":7,\"scene\":\"Demo\"}"
    n = split(taps, t, " ")
    frames = int(end * 60)
    for (k = 1; k <= frames; ++k) {
      ev = ""
      for (i = 1; i <= n; i += 3) {
        down = int(t[i] * 60 + 0.5)
        if (k == down) ev = ev (ev ? "," : "") sprintf("[\"TouchDown\",0,%s,%s]", t[i+1], t[i+2])
        if (k == down + 2) ev = ev (ev ? "," : "") sprintf("[\"TouchUp\",0,%s,%s]", t[i+1], t[i+2])
      }
      if (ev) printf("{\"t\":%.6f,\"e\":[%s]}\n", k / 60, ev); else printf("{\"t\":%.6f}\n", k / 60)
    }
  }' > "$file"
}

shot() {
  local name=$1
  local data
  data="$(mktemp -d)"
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --data-dir "$data" --window 1280x720 \
    --replay-input "$out/$name.jsonl" --screenshot "$out/$name.png"
  rm -rf "$data" "$out/$name.jsonl"
  echo "wrote $out/$name.png"
}

replay "$out/banner.jsonl" 13.0 "12.0 $banner"
shot banner
replay "$out/interstitial.jsonl" 14.5 "12.0 $banner" "12.5 $interstitial"
shot interstitial
replay "$out/video.jsonl" 16.0 "12.0 $banner" "12.5 $video"
shot video
