#pragma once

// Stage helpers that the lane path runs on vector lanes are always inlined:
// inside a function compiled for AVX2 or AVX-512 they then take that
// instruction set, and wide groups never cross a call.
#define VELMORA_INLINE inline __attribute__((always_inline))
