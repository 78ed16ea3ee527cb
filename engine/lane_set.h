#pragma once

#include <utility>

#include "always_inline.h"
#include "lane_path_available.h"

#if VELMORA_LANE_PATH

#include <cstdint>
#if !defined(__aarch64__)
#include <xmmintrin.h>
#endif

// Which lanes the processor offers, whether the lane path is exact in the
// current floating-point mode, and the one place where a pass is compiled
// for each instruction set.

namespace velmora {
namespace lane_path {

// GCC for Windows cannot align the stack for 32- and 64-byte spills, so
// there the wider lanes are compiled only when the assembler turns aligned
// vector moves into unaligned ones (cmake/Numerics.cmake sets this up).
// arm64 has only the two NEON lanes.
#if defined(__aarch64__)
#define VELMORA_WIDE_LANES 0
#elif !defined(_WIN32) || defined(VELMORA_UNALIGNED_VECTOR_MOVES)
#define VELMORA_WIDE_LANES 1
#else
#define VELMORA_WIDE_LANES 0
#endif

// The two-lane set is SSE2 on x86 and NEON on arm64.
enum class LaneSet { sse2, avx2, avx512, neon };

// The widest lanes the processor has.
inline LaneSet widestLaneSet()
{
#if defined(__aarch64__)
    return LaneSet::neon;
#endif
#if VELMORA_WIDE_LANES
    __builtin_cpu_init();
#if !defined(VELMORA_NO_AVX512)  // for builds that must not lower the clock of older Intel cores
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return LaneSet::avx512;
#endif
    if (__builtin_cpu_supports("avx2"))
        return LaneSet::avx2;
#endif
    return LaneSet::sse2;
}

// MXCSR bits: denormal inputs read as zero, denormal results flushed to zero.
constexpr unsigned denormalsAreZero = 0x0040u;
constexpr unsigned flushToZero = 0x8000u;
// FPCR bits on arm64: the input-only flush (FIZ) and the alternate handling (AH).
constexpr std::uint64_t flushInputsOnly = 0x1u;
constexpr std::uint64_t alternateHandling = 0x2u;

// The lane passes read a 32-bit output's exponent by widening the float
// back to double. With denormal inputs read as zero (DAZ) but denormal
// results kept (no FTZ), that widening zeroes subnormal floats, which the
// frame pipeline reads from the bits; in that rare mode the 32-bit entry
// points keep to the frame pipeline. On arm64 FPCR.FZ flushes inputs and
// results alike, which the lanes follow; FIZ and AH keep to the frame
// pipeline.
inline bool laneDitherExact()
{
#if defined(__aarch64__)
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (fpcr & (flushInputsOnly | alternateHandling)) == 0;
#else
    const unsigned csr = _mm_getcsr();
    return (csr & denormalsAreZero) == 0 || (csr & flushToZero) != 0;
#endif
}

#define VELMORA_TARGET_AVX2 __attribute__((target("avx2")))
#define VELMORA_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl")))

// A pass is a type with a VELMORA_INLINE static member template run<W>
// over groups of W lanes; these compile it for one instruction set each.
// The arguments go by reference straight through: the compiler then sees
// that the callee keeps none of them, so the caller's locals stay in
// registers around it.
// SSE2 on x86, NEON on arm64: two lanes.
template <typename Pass, typename... Args>
inline void runSse2(Args&&... args)
{
    Pass::template run<2>(std::forward<Args>(args)...);
}

#if VELMORA_WIDE_LANES
template <typename Pass, typename... Args>
VELMORA_TARGET_AVX2 inline void runAvx2(Args&&... args)
{
    Pass::template run<4>(std::forward<Args>(args)...);
}

template <typename Pass, typename... Args>
VELMORA_TARGET_AVX512 inline void runAvx512(Args&&... args)
{
    Pass::template run<8>(std::forward<Args>(args)...);
}
#endif

// Runs the pass on the given lane set.
template <typename Pass, typename... Args>
inline void runOn([[maybe_unused]] LaneSet lanes, Args&&... args)
{
#if VELMORA_WIDE_LANES
    if (lanes == LaneSet::avx512) {
        runAvx512<Pass>(std::forward<Args>(args)...);
        return;
    }
    if (lanes == LaneSet::avx2) {
        runAvx2<Pass>(std::forward<Args>(args)...);
        return;
    }
#endif
    runSse2<Pass>(std::forward<Args>(args)...);
}

}  // namespace lane_path
}  // namespace velmora

#endif  // VELMORA_LANE_PATH
