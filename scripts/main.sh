#!/usr/bin/env bash
# The main job: set up, build, and run the demo into out/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
mkdir -p "$root/out"
"${BUILD_DIR:-$root/build}/demo/velmora4_demo" "$root/out"
