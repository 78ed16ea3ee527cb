#!/usr/bin/env bash
# Makes the guide's pictures of the demo mix (docs/demo-report.png,
# docs/demo-curves.png): the built-in demo multitrack mixed through the
# console against the plain sum, and the transfer curves, drawn by the
# command-line host as SVG and turned into PNG by rsvg-convert (Debian's
# librsvg2-bin). Needs a built command-line host (BUILD_DIR, default build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
velmora4="${BUILD_DIR:-$root/build}/cli/velmora4"
if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert not found: apt-get install librsvg2-bin" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$velmora4" mix -o "$work/mix.wav" --report "$work/report.svg" --force --quiet
"$velmora4" plot "$work/curves.svg" --force
mkdir -p "$root/docs"
rsvg-convert -w 1100 "$work/report.svg" -o "$root/docs/demo-report.png"
rsvg-convert -w 900 "$work/curves.svg" -o "$root/docs/demo-curves.png"
echo "wrote docs/demo-report.png and docs/demo-curves.png"
