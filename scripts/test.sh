#!/usr/bin/env bash
# Every test: set up, build, and run the whole suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-${BUILD_DIR:-$root/build}/wineprefix}"
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure -j "${VELMORA_JOBS:-$(nproc)}"
