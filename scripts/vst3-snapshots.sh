#!/usr/bin/env bash
# Remakes the VST 3 bundle's snapshots (vst3/snapshots/<CID>_snapshot.png
# and <CID>_snapshot_2.0x.png, the pictures hosts show of the plug-in
# before loading it) from the real editor at 100 and 200 %: our VST 3 test
# host opens the built bundle's editor on a virtual screen and saves what
# it shows. Run it whenever the editor's look changes (the test
# vst3_snapshots_linux fails until then), then rebuild and commit the PNGs.
# Needs a built tree (BUILD_DIR, default build/) and the test tools
# (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
renders="$(mktemp -d)"
trap 'rm -rf "$renders"' EXIT
python3 "$root/tests/vst3/snapshot_check.py" "$build/tests/vst3/host/vst3_host" "$build/vst3/linux/Velmora4.vst3" \
  "$build/vst/Velmora4.so" "$root/vst3/snapshots" "$renders" --write
