#!/usr/bin/env bash
# The web build's tests: the unit tests compiled to WebAssembly (ctest runs them in node), then
# the page played in headless chromium (browser_test.js). Usage: tests/web/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: tests/web/run.sh BUILD_DIR}" && pwd)"
# At most CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set (a shared machine), else one a core.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
(cd "$build" && ctest --output-on-failure -j "$jobs")
# puppeteer-core at the versions package-lock.json pins (and checks), no browser download.
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ "$here/package-lock.json" -nt "$here/node_modules" ]; then
  (cd "$here" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
PARKING_WEB_DIR="$build/web" PARKING_WEB_SHOTS="$build/shots" \
  PARKING_CHROMIUM="${PARKING_CHROMIUM:-$(command -v chromium || echo /usr/bin/chromium)}" \
  node --test --test-reporter=spec "$here/browser_test.js"
