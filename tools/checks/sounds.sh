#!/usr/bin/env bash
# The committed sounds are what the synthesis script makes, byte for byte, and they pass the
# listen-free check (lengths, levels, loop joins).
set -euo pipefail
cd "$(dirname "$0")/../.."
fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
tools/sounds/make_sounds.sh "$fresh" >/dev/null
status=0
for f in "$fresh"/*.ogg; do
  name="$(basename "$f")"
  if ! cmp -s "$f" "assets/Sounds/$name"; then
    echo "FAIL $name: assets/Sounds/$name differs from what tools/sounds/make_sounds.sh makes"
    status=1
  fi
done
for f in assets/Sounds/*.ogg; do
  [ -e "$fresh/$(basename "$f")" ] || { echo "FAIL $(basename "$f"): not made by the script"; status=1; }
done
tools/sounds/check_sounds.sh assets/Sounds || status=1
exit $status
