#!/usr/bin/env bash
# The main job: set up what it needs, build the command-line host and the
# plug-in, and mix the demo multitrack into out/. (scripts/test.sh sets up
# and runs everything else.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" main
"$root/scripts/build.sh" main
mkdir -p "$root/out"
# The built-in demo multitrack through the console: the mix, the plain sum
# of the same panned and faded parts, the comparison picture and the curves.
velmora4="${BUILD_DIR:-$root/build}/cli/velmora4"
"$velmora4" mix -o "$root/out/demo_mix.wav" --dry "$root/out/demo_dry.wav" \
  --report "$root/out/demo_report.svg" --force
"$velmora4" plot "$root/out/demo_curves.svg" --force
echo "wrote out/demo_mix.wav, out/demo_dry.wav, out/demo_report.svg and out/demo_curves.svg"
