#!/usr/bin/env bash
# Installs what is missing, builds the game, and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

# A window needs a display; find out now rather than after the build.
headless=0
for a in "$@"; do [ "$a" = "--headless" ] && headless=1; done
if [ "$headless" = 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  cat >&2 <<'MSG'
play.sh: there is no display (DISPLAY and WAYLAND_DISPLAY are not set), so the game cannot open a window.
  On a desktop, run it from a terminal there. Without one:
    xvfb-run -a -s "-screen 0 1280x720x24" scripts/play.sh --seconds 10 --screenshot shot.png
                                             # a virtual display nobody sees: 10 s, then a picture
    scripts/play.sh --headless --seconds 5   # no window at all
MSG
  exit 2
fi

echo "play: checking the packages"
scripts/setup.sh
scripts/build.sh release parking
echo "play: starting build/parking $*"
exec ./build/parking "$@"
