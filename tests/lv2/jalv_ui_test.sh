#!/usr/bin/env bash
# Debian's jalv as a real LV2 host of the editor: under the X server of
# DISPLAY, with a JACK dummy server of its own, jalv.gtk3 loads the plug-in,
# must pick our UI ("UI: <uri>") and embed the editor; the editor's window
# must look exactly as our own host draws it at the same values and size
# (REFERENCE, a PNG of our UI host's test at the default size).
#   jalv_ui_test.sh BUNDLES_DIR PLUGIN_URI UI_URI REFERENCE OUT_PNG
# Exit code 0 passed, 1 a check failed, 2 usage or a tool missing.
set -u
if [ $# -ne 5 ]; then
  echo "usage: $0 BUNDLES_DIR PLUGIN_URI UI_URI REFERENCE OUT_PNG" >&2
  exit 2
fi
bundles=$1 plugin=$2 ui=$3 reference=$4 out=$5
for tool in jackd jalv.gtk3 xdotool import compare identify; do
  command -v "$tool" > /dev/null || { echo "$tool not found" >&2; exit 2; }
done

. "$(dirname "$0")/jalv_session.sh"
xdotool mousemove 1270 790

# jalv gives up when the server is not up yet: try again for a while.
window=""
for attempt in 1 2 3 4 5; do
  sleep 1
  LV2_PATH="$bundles" jalv.gtk3 "$plugin" < /dev/null > "$work/jalv.log" 2>&1 &
  jalv_pid=$!
  for _ in $(seq 1 40); do
    window=$(xdotool search --class "larkspire.Velmora4.LV2" 2> /dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$jalv_pid" 2> /dev/null || break
    sleep 0.25
  done
  [ -n "$window" ] && break
  kill "$jalv_pid" 2> /dev/null
  wait "$jalv_pid" 2> /dev/null
  jalv_pid=""
done
[ -n "$window" ] || fail "no editor window appeared"
grep -q "^UI: *$ui\$" "$work/jalv.log" || fail "jalv did not pick $ui"

# Let it draw, then look at it.
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
read -r width height < <(identify -format "%w %h\n" "$reference") || fail "no reference picture $reference"
[ "$WIDTH" = "$width" ] && [ "$HEIGHT" = "$height" ] || fail "editor is ${WIDTH}x${HEIGHT}, not ${width}x${height}"
import -window "$window" "$out" || fail "no screenshot"
differing=$(compare -metric AE "$out" "$reference" null: 2>&1)
[ "$differing" = 0 ] || fail "the editor in jalv differs from our host's in $differing pixels ($out, $reference)"
echo "jalv shows $ui at ${WIDTH}x${HEIGHT}, as our host draws it ($out)"
