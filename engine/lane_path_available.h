#pragma once

// The one switch for the lane path: vector passes over chunks of frames,
// for x86 (SSE2, AVX2 and AVX-512, chosen at run time) and arm64 (NEON).
// Without it the entry points run the frame pipeline.
#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__)) || defined(__aarch64__))
#define VELMORA_LANE_PATH 1
#else
#define VELMORA_LANE_PATH 0
#endif
