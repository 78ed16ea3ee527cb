#!/usr/bin/env bash
# Instructions per frame of the baseline and the engine on arm64, counted
# under qemu-aarch64 by bench/qemu_insn_count.cpp, for every variant at a
# few modes (block of 512 frames). Usage:
#   bench/qemu_counts.sh [path/to/arm64/engine_callgrind_driver [path/to/libqemu_insn_count.so]]
set -euo pipefail
driver="${1:-build/arm64/bin/engine_callgrind_driver}"
plugin="${2:-build/bench/libqemu_insn_count.so}"
sysroot=/usr/aarch64-linux-gnu
# The sysroot's C and C++ libraries before any multiarch arm64 ones.
qemu=(qemu-aarch64 -L "$sysroot" -E LD_LIBRARY_PATH="$sysroot/lib")
command -v qemu-aarch64 >/dev/null || { echo "qemu-aarch64 is not installed (apt-get install qemu-user)" >&2; exit 1; }
[ -x "$driver" ] || { echo "arm64 driver not found: $driver (build the project first)" >&2; exit 1; }
[ -f "$plugin" ] || { echo "counting plugin not found: $plugin (build the project first)" >&2; exit 1; }
plugin="$(cd "$(dirname "$plugin")" && pwd)/$(basename "$plugin")"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

count() {  # variant path mode -> instructions
    "${qemu[@]}" -plugin "$plugin" -d plugin -D "$out/log" "$driver" "$@" 512 >/dev/null
    awk '/^instructions / {print $2}' "$out/log"
}

. "$(dirname "$0")/count_table.sh"
"${qemu[@]}" "$driver" stereo32 engine 0 512 | sed 's/.*(\(.*\)) frames.*/Under qemu-aarch64: \1./'
