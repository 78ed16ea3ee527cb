#!/usr/bin/env bash
# Renders a stereo float WAV file through one plug-in in Ardour 7 (headless,
# Dummy backend) and writes Ardour's own float32 export. The plug-in is a
# Linux VST 2.4 file, a VST 3 .vst3 bundle, or an LV2 bundle folder and the
# URI of one of its plug-ins (a mono one runs as one instance per channel).
#
#   render_in_ardour.sh PLUGIN.so|PLUGIN.vst3 IN.wav OUT.wav WORK_DIR [INDEX=VALUE ...]
#   render_in_ardour.sh --lv2 URI BUNDLE.lv2 IN.wav OUT.wav WORK_DIR [INDEX=VALUE ...]
#
# INDEX counts the plug-in's controls from 0; a setting preset=LABEL loads
# the plug-in's preset of that label (as its preset menu would) first.
# WORK_DIR holds the VST scan cache (kept between runs) and a scratch
# session.
# Exit codes: 0 rendered; 2 usage; 3 Ardour missing; 4 scan failed;
# 5 Ardour failed or crashed (its log is printed).
set -u -o pipefail
usage="usage: $0 [--lv2 URI] PLUGIN.so|PLUGIN.vst3|BUNDLE.lv2 IN.wav OUT.wav WORK_DIR [INDEX=VALUE ...]"
kind=LXVST
if [ "${1:-}" = --lv2 ]; then
	[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
	kind=LV2; plugin_id="$2"; shift 2
fi
[ $# -ge 4 ] || { echo "$usage" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
plugin="$(readlink -f "$1")"; in="$(readlink -f "$2")"; out="$3"; work="$4"; shift 4
ardour_lua="${ARDOUR_LUA:-/usr/bin/ardour7-lua}"
ardour_lib="${ARDOUR_LIB:-/usr/lib/ardour7}"
scanner="$ardour_lib/ardour-vst-scanner"; cache_suffix=v2i; binary="$plugin"
if [ "$kind" = LXVST ] && [[ "$plugin" == *.vst3 ]]; then
	kind=VST3; scanner="$ardour_lib/ardour-vst3-scanner"; cache_suffix=v3i
	binary="$plugin/Contents/$(uname -m)-linux/$(basename "$plugin" .vst3).so"
fi
if [ "$kind" = LV2 ]; then
	[ -r "$plugin/manifest.ttl" ] || { echo "$0: no LV2 bundle at $plugin" >&2; exit 2; }
else
	[ -r "$binary" ] || { echo "$0: no plug-in at $plugin" >&2; exit 2; }
fi
tools=("$ardour_lua")
[ "$kind" = LV2 ] || tools+=("$scanner")
for tool in "${tools[@]}"; do
	[ -x "$tool" ] || { echo "$0: $tool not found (apt-get install ardour)" >&2; exit 3; }
done
[ -r "$in" ] || { echo "$0: no input at $in" >&2; exit 2; }

mkdir -p "$work"
work="$(cd "$work" && pwd)"
scratch="$(mktemp -d "$work/run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The plug-in folder holds only this plug-in, so Ardour finds nothing else.
plugdir="$scratch/plugins"
mkdir -p "$plugdir"
ln -s "$plugin" "$plugdir/$(basename "$plugin")"
plugin_path="$plugdir/$(basename "$plugin")"

export XDG_CACHE_HOME="$work/cache"
export XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_CACHE_HOME/ardour7/vst" "$XDG_CONFIG_HOME"
unset VST_PATH VST3_PATH LADSPA_PATH LXVST_PATH LV2_PATH
if [ "$kind" = LV2 ]; then
	# Ardour reads LV2 bundles itself, from LV2_PATH alone.
	export LV2_PATH="$plugdir"
else
	# Ardour loads only what its out-of-process scanner cached. The cache is
	# keyed by the file path, and an entry counts only when it is newer than
	# the plug-in's binary in whole seconds, so date it one second after it.
	plugin_id="$plugin_path"
	export LXVST_PATH="$plugdir" VST3_PATH="$plugdir"
	rm -f "$XDG_CACHE_HOME"/ardour7/vst/*.$cache_suffix
	if ! LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
		timeout 120 "$scanner" -f "$plugin_path" > "$scratch/scan.log" 2>&1; then
		echo "$0: Ardour's scanner failed on $plugin:" >&2; cat "$scratch/scan.log" >&2; exit 4
	fi
	entry="$(ls "$XDG_CACHE_HOME"/ardour7/vst/*.$cache_suffix 2>/dev/null | head -n 1)"
	[ -n "$entry" ] || { echo "$0: the scanner cached nothing for $plugin:" >&2; cat "$scratch/scan.log" >&2; exit 4; }
	touch -d "@$(( $(stat -L -c %Y "$binary") + 1 ))" "$entry"
fi

rate="$(soxi -r "$in")" && frames="$(soxi -s "$in")" || { echo "$0: cannot read $in" >&2; exit 2; }
export ARDOUR_EXPORT_FORMATS_PATH="$scratch/export"
mkdir -p "$ARDOUR_EXPORT_FORMATS_PATH"
for f in "$here"/export/*.in; do
	sed "s/@RATE@/$rate/g" "$f" > "$ARDOUR_EXPORT_FORMATS_PATH/$(basename "$f" .in)"
done
export VR_EXPORT_PRESET="6a1f0b52-93c4-4d1e-8e27-0b5d4c7e9a12"

mkdir -p "$scratch/out"
timeout --kill-after=10 "${VR_TIMEOUT:-300}" "$ardour_lua" "$here/render_session.lua" \
	"$kind" "$plugin_id" "$in" "$scratch/out" "$rate" "$frames" "$scratch/session" "$@" \
	< /dev/null > "$scratch/ardour.log" 2>&1
rc=$?
grep -a '^VR ' "$scratch/ardour.log"
if ! grep -aq '^VR RESULT OK' "$scratch/ardour.log" || [ ! -s "$scratch/out/vr-render.wav" ]; then
	echo "$0: Ardour failed (exit code $rc); its log:" >&2
	grep -av '^VR ' "$scratch/ardour.log" | tail -n 30 >&2
	exit 5
fi
cp "$scratch/out/vr-render.wav" "$out"
