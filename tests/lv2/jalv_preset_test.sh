#!/usr/bin/env bash
# Debian's jalv as a real LV2 host of the factory presets, with a JACK dummy
# server of its own. The console jalv must list every preset of the plug-in
# (LABELS) and, after its "preset PRESET_URI" command, hold the given
# control values; jalv.gtk3 (under the X server of DISPLAY) must start with
# them after --preset PRESET_URI.
#   jalv_preset_test.sh jalv|jalv.gtk3 BUNDLES_DIR PLUGIN_URI PRESET_URI "LABEL ..." SYMBOL=VALUE ...
# Values are compared as jalv prints them (six decimals).
# Exit code 0 passed, 1 a check failed, 2 usage or a tool missing.
set -u
if [ $# -lt 6 ] || { [ "$1" != jalv ] && [ "$1" != jalv.gtk3 ]; }; then
  echo "usage: $0 jalv|jalv.gtk3 BUNDLES_DIR PLUGIN_URI PRESET_URI \"LABEL ...\" SYMBOL=VALUE ..." >&2
  exit 2
fi
host=$1 bundles=$(readlink -f "$2") plugin=$3 preset=$4 labels=$5
shift 5
for tool in jackd "$host"; do
  command -v "$tool" > /dev/null || { echo "$tool not found" >&2; exit 2; }
done

. "$(dirname "$0")/jalv_session.sh"

# jalv prints the controls once running, as "SYMBOL = VALUE" lines. The
# console then reads commands until the end of its input and quits; the
# window stays until it is stopped. jalv gives up when the server is not up
# yet: try again for a while.
ran=""
for attempt in 1 2 3 4 5; do
  sleep 1
  if [ "$host" = jalv ]; then
    printf 'presets\npreset %s\ncontrols\n' "$preset" |
      LV2_PATH="$bundles" timeout 30 jalv "$plugin" > "$work/jalv.log" 2>&1
  else
    # Line-buffered: jalv's own buffer is written out only when it quits.
    LV2_PATH="$bundles" stdbuf -oL jalv.gtk3 --preset "$preset" "$plugin" < /dev/null > "$work/jalv.log" 2>&1 &
    jalv_pid=$!
    for _ in $(seq 1 40); do
      grep -q "^enabled = " "$work/jalv.log" && break
      kill -0 "$jalv_pid" 2> /dev/null || break
      sleep 0.25
    done
    kill "$jalv_pid" 2> /dev/null
    wait "$jalv_pid" 2> /dev/null
    jalv_pid=""
  fi
  grep -q "^\(> \)\?mode = " "$work/jalv.log" && { ran=1; break; }
done
[ -n "$ran" ] || fail "jalv did not run $plugin"

# The console lists the presets as "URI (LABEL)" and prints the controls
# after each command: the last ones answer "controls", after the preset.
[ "$host" = jalv ] || labels=""
for label in $labels; do
  grep -q "^\(> \)\?$plugin:preset:[a-z]* ($label)\$" "$work/jalv.log" || fail "jalv does not list preset $label"
done
last=$(awk '/^> [a-z]+ = / { block = "" } /^(> )?[a-z]+ = / { sub(/^> /, ""); block = block $0 "\n" }
  END { printf "%s", block }' "$work/jalv.log")
for setting in "$@"; do
  grep -qx "${setting%%=*} = ${setting#*=}" <<< "$last" ||
    fail "after $preset, jalv does not show ${setting%%=*} = ${setting#*=}"
done
echo "$host${labels:+ lists $labels and}, after $preset, shows $*"
