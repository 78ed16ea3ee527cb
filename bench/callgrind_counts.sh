#!/usr/bin/env bash
# Instructions per frame of the baseline and the engine under callgrind, for
# every variant at a few modes (block of 512 frames). Usage:
#   bench/callgrind_counts.sh [path/to/engine_callgrind_driver]
set -euo pipefail
driver="${1:-build/bench/engine_callgrind_driver}"
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
[ -x "$driver" ] || { echo "driver not found: $driver (build the project first)" >&2; exit 1; }
frames=65536
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

count() {  # variant path mode -> instructions
    valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$driver" "$@" 512 >"$out/log" 2>&1
    grep -m1 '^summary:' "$out/cg" | awk '{print $2}'
}

echo "| variant | mode | baseline instructions/frame | engine instructions/frame | ratio |"
echo "|---|---|---|---|---|"
for variant in stereo32 stereo64 mono32; do
    setup=$(count "$variant" none 0)
    for mode in 0 0.25 0.75 1; do
        base=$(count "$variant" baseline "$mode")
        engine=$(count "$variant" engine "$mode")
        awk -v v="$variant" -v m="$mode" -v b="$base" -v e="$engine" -v s="$setup" -v f="$frames" \
            'BEGIN { bb = (b - s) / f; ee = (e - s) / f; printf "| %s | %s | %.1f | %.1f | %.1fx |\n", v, m, bb, ee, bb / ee }'
    done
done
valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$driver" stereo32 engine 0 512 2>/dev/null |
    sed 's/.*(\(.*\)) frames.*/Under callgrind: \1./'
