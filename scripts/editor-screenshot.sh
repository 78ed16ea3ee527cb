#!/usr/bin/env bash
# Makes the README's pictures of the editor (docs/editor-stereo.png,
# docs/editor-mono.png) with the CLAP editor test, which opens both
# plug-ins' editors in a virtual screen and saves what it sees, and of its
# meters at 200 % (docs/editor-meters.png: a -6 dBFS sine on the bus side,
# docs/editor-over.png: the over lamp held) with the CLAP meter test, and
# of the Console page with three instances on named tracks
# (docs/editor-console.png). Needs a
# built tree (BUILD_DIR, default build/) and the test tools
# (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
python3 "$root/tests/clap/clap_editor_test.py" "$build/tests/editor/editor_layout" "$shots" \
  "$build/tests/clap/clap_gui_host" "$build/clap/Velmora4.clap"
python3 "$root/tests/clap/clap_meter_test.py" "$build/tests/editor/editor_layout" "$shots" \
  "$build/tests/clap/clap_gui_host" "$build/clap/Velmora4.clap"
mkdir -p "$root/docs"
cp "$shots/clap_stereo.png" "$root/docs/editor-stereo.png"
cp "$shots/clap_mono.png" "$root/docs/editor-mono.png"
cp "$shots/clap_curve_stereo.png" "$root/docs/editor-meters.png"
cp "$shots/clap_over_stereo.png" "$root/docs/editor-over.png"
cp "$shots/clap_stereo_console_three.png" "$root/docs/editor-console.png"
echo "wrote docs/editor-stereo.png, docs/editor-mono.png, docs/editor-meters.png, docs/editor-over.png and docs/editor-console.png"
