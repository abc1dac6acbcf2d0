#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test, only those missing.
# With --web also the web build's: emscripten, dpkg-dev (apt-get source), chromium and node.
set -euo pipefail
web=0
for a in "$@"; do
  case "$a" in
    --web) web=1 ;;
    *) echo "scripts/setup.sh: unknown option \"$a\"" >&2; exit 2 ;;
  esac
done

packages=(
  cmake g++ make pkg-config
  libsdl2-dev libbullet-dev libopenal-dev
  nlohmann-json3-dev libmd-dev libglm-dev libstb-dev libfmt-dev
  libgles-dev libegl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth sox libsox-fmt-all
  gdb
)
if [ "${PARKING_WITH_FUZZ:-0}" = 1 ]; then
  packages+=(clang-19 libclang-rt-19-dev)
fi

if [ "$web" = 1 ]; then
  packages+=(emscripten dpkg-dev chromium nodejs)
  # Debian's nodejs comes without npm; a node from elsewhere may bring its own.
  command -v npm > /dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
