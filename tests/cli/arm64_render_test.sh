#!/usr/bin/env bash
# The arm64 command-line host (with Debian's arm64 libsndfile, under qemu)
# renders through the arm64 plug-in exactly what the x86-64 pair renders:
# a float file, and a 24-bit one through the host's dither.
#   arm64_render_test.sh WORK_DIR NATIVE_CLI NATIVE_VST "ARM64_RUNNER" ARM64_CLI ARM64_VST
set -euo pipefail
work="$1" native_cli="$2" native_vst="$3" runner="$4" arm64_cli="$5" arm64_vst="$6"
mkdir -p "$work"
settings=(-s pan=0.3 -s fader=-6dB -s smooth=0.2 --force)
for format in "-e floating-point -b 32" "-e signed-integer -b 24"; do
  # shellcheck disable=SC2086 # the format is two sox options
  sox -n -r 44100 -c 2 $format "$work/in.wav" synth 1.5 sine 220 sine 331 remix 1 2 gain -3
  "$native_cli" render "$work/in.wav" "$work/x86_64.wav" -p "$native_vst" "${settings[@]}" 2>/dev/null
  # shellcheck disable=SC2086 # the runner is qemu with its options
  $runner "$arm64_cli" render "$work/in.wav" "$work/aarch64.wav" -p "$arm64_vst" "${settings[@]}" 2>/dev/null
  cmp "$work/x86_64.wav" "$work/aarch64.wav"
  echo "ok: $format: the arm64 render is bit-identical to the x86-64 one"
done
