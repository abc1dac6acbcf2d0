#!/usr/bin/env bash
# Checks every asset the game ships. Usage: tools/check_assets.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
status=0
for check in tools/checks/*.sh; do
  [ -e "$check" ] || continue
  echo "== $check"
  bash "$check" "$build" || status=1
done
exit $status
