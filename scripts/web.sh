#!/usr/bin/env bash
# Builds the web version (WebAssembly + WebGL 2) into build-web/ with Debian's emscripten.
#   scripts/web.sh            build; the page is build-web/web/index.html
#   scripts/web.sh --test     build, then run the unit tests in node and the browser tests
#   scripts/web.sh --serve    build, then serve build-web/web on http://127.0.0.1:8080
# SDL2, Bullet and libmd come from Debian's source packages (apt-get source through a private apt
# configuration that leaves the system's alone), GoogleTest from libgtest-dev's sources; they are
# built once into build-web/deps and kept there. scripts/setup.sh --web installs the tools.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mode=build
for a in "$@"; do
  case "$a" in
    --test) mode=test ;;
    --serve) mode=serve ;;
    *) echo "scripts/web.sh: unknown option \"$a\" (--test or --serve)" >&2; exit 2 ;;
  esac
done
scripts/setup.sh --web
# At most CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set (a shared machine), else one a core.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
out="$root/build-web"
deps="$out/deps"
mkdir -p "$deps"
# Debian's emscripten runs its JavaScript tools with node and finds their modules here.
export NODE_PATH=/usr/share/nodejs
export EM_NODE_JS="${EM_NODE_JS:-$(command -v node)}"

# --- Source packages, fetched once ---------------------------------------------------------
fetch_sources() {
  local apt="$deps/apt" src="$deps/src"
  rm -rf "$apt" "$src"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$src"
  # deb-src entries for the Debian archives this machine already installs from, signed by the
  # same keyring: the sources are checked against the archive's signed index like any package.
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 'Origin: Debian' | sort -u |
    while read -r uri suite; do
      echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main"
    done > "$apt/sources.list"
  [ -s "$apt/sources.list" ] || { echo "scripts/web.sh: no Debian archive in apt's sources" >&2; exit 1; }
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -qq
  (cd "$src" && apt-get "${opts[@]}" source -qq libsdl2 bullet libmd > "$deps/source.log" 2>&1) ||
    { cat "$deps/source.log"; exit 1; }
  (cd "$src" && mv libsdl2-*/ sdl2 && mv bullet-*/ bullet && mv libmd-*/ libmd && rm -f ./*.tar.* ./*.dsc ./*.asc)
  cp -r /usr/src/googletest "$src/googletest"
  touch "$deps/sources.stamp"
}
[ -f "$deps/sources.stamp" ] || { echo "web: fetching Debian source packages"; fetch_sources; }

# --- The libraries, built once (again only when their build description changes) -----------
deps_key="$(sha256sum cmake/web/CMakeLists.txt | cut -c1-16)-$(emcc --version | sed -n 1p | tr -dc '0-9.')"
if [ "$(cat "$deps/built.stamp" 2>/dev/null)" != "$deps_key" ]; then
  echo "web: building SDL2, Bullet, libmd and GoogleTest"
  rm -rf "$deps/build" "$deps/prefix"
  emcmake cmake -S cmake/web -B "$deps/build" -DCMAKE_BUILD_TYPE=Release -DSOURCES_DIR="$deps/src" \
    -DCMAKE_INSTALL_PREFIX="$deps/prefix" > "$deps/configure.log" 2>&1 || { cat "$deps/configure.log"; exit 1; }
  cmake --build "$deps/build" -j "$jobs" > "$deps/build.log" 2>&1 || { tail -50 "$deps/build.log"; exit 1; }
  cmake --install "$deps/build" > /dev/null
  # Header-only libraries: the Debian headers themselves, one folder each.
  for h in nlohmann fmt glm stb; do ln -sfn "/usr/include/$h" "$deps/prefix/include/$h"; done
  echo "$deps_key" > "$deps/built.stamp"
fi

# --- The game ------------------------------------------------------------------------------
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
emcmake cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DPARKING_BENCH=OFF -DPARKING_WERROR="$werror" \
  -DPARKING_WEB_DEPS="$deps/prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$EM_NODE_JS;--no-experimental-fetch" \
  > "$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" -j "$jobs"
echo "web: the page is $out/web/index.html"

case "$mode" in
  test) exec tests/web/run.sh "$out" ;;
  serve) exec node tests/web/serve.js "$out/web" 8080 ;;
esac
