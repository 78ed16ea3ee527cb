#!/usr/bin/env bash
# Instructions per frame of the baseline and the engine under callgrind, for
# every variant at a few modes (block of 512 frames). Usage:
#   bench/callgrind_counts.sh [path/to/engine_callgrind_driver]
set -euo pipefail
driver="${1:-build/bench/engine_callgrind_driver}"
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
[ -x "$driver" ] || { echo "driver not found: $driver (build the project first)" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

count() {  # variant path mode -> instructions
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$driver" "$@" 512 >"$out/log" 2>&1
    grep -m1 '^summary:' "$out/cg" | awk '{print $2}'
}

. "$(dirname "$0")/count_table.sh"
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$driver" stereo32 engine 0 512 2>/dev/null |
    sed 's/.*(\(.*\)) frames.*/Under callgrind: \1./'
