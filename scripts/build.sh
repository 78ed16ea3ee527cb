#!/usr/bin/env bash
# Configures and builds into build/ (override with BUILD_DIR). "build.sh
# main" builds only the command-line host and the Linux plug-in; without an
# argument, everything (tests, benchmarks, Windows builds). VELMORA_JOBS
# sets the number of parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${VELMORA_JOBS:-$(nproc)}"
# Sub-builds (fuzz, sanitizers) take the same number of jobs.
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
case "${1:-all}" in
  main)
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF -DVELMORA_BUILD_WINDOWS=OFF
    cmake --build "$build" -j "$jobs" --target velmora4 velmora4_vst
    ;;
  all)
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON -DVELMORA_BUILD_WINDOWS=ON
    cmake --build "$build" -j "$jobs"
    ;;
  *) echo "usage: $0 [main|all]" >&2; exit 2 ;;
esac
