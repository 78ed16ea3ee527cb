#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "always_inline.h"
#include "lane_path_available.h"

// Fixed-width groups of doubles for the lane passes, written with the
// compiler's vector extensions so one source serves SSE2 (2 lanes), AVX2
// (4 lanes) and AVX-512 (8 lanes). Every operation is a lane-wise IEEE
// operation or an exact bit operation; nothing is fused or reordered.

#if VELMORA_LANE_PATH

namespace velmora {
namespace lanes {

// Vector types need a literal size, hence one definition per width.
template <int W>
struct LaneTypes;

#define VELMORA_LANE_TYPES(W)                                      \
    template <>                                                    \
    struct LaneTypes<W> {                                          \
        typedef double D __attribute__((vector_size(W * 8)));      \
        typedef std::int64_t I __attribute__((vector_size(W * 8))); \
        typedef std::uint64_t U __attribute__((vector_size(W * 8)));\
        typedef float F __attribute__((vector_size(W * 4)));       \
        typedef std::int32_t J __attribute__((vector_size(W * 4))); \
    };
VELMORA_LANE_TYPES(2)
VELMORA_LANE_TYPES(4)
VELMORA_LANE_TYPES(8)
#undef VELMORA_LANE_TYPES

template <int W>
struct Lanes {
    static constexpr int width = W;
    using D = typename LaneTypes<W>::D;
    using I = typename LaneTypes<W>::I;
    using U = typename LaneTypes<W>::U;
    using F = typename LaneTypes<W>::F;
    using J = typename LaneTypes<W>::J;

    static VELMORA_INLINE D load(const double* p)
    {
        D v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static VELMORA_INLINE D load(const float* p)
    {
        F f;
        std::memcpy(&f, p, sizeof f);
        D d;
        for (int k = 0; k < W; ++k)
            d[k] = static_cast<double>(f[k]);
        return d;
    }
    // Unsigned 32-bit words, exactly: flipping the top bit makes them signed
    // values 2^31 lower, which convert directly.
    static VELMORA_INLINE D load(const std::uint32_t* p)
    {
        J w;
        std::memcpy(&w, p, sizeof w);
        w = w ^ INT32_MIN;
        D d;
        for (int k = 0; k < W; ++k)
            d[k] = static_cast<double>(w[k]);
        return d + 2147483648.0;
    }
    static VELMORA_INLINE void store(double* p, const D& v) { std::memcpy(p, &v, sizeof v); }
    static VELMORA_INLINE void store(float* p, const D& v)
    {
        const F f = __builtin_convertvector(v, F);
        std::memcpy(p, &f, sizeof f);
    }

    static VELMORA_INLINE D splat(double x)
    {
        D v;
        for (int k = 0; k < W; ++k)
            v[k] = x;
        return v;
    }

    static VELMORA_INLINE D select(const I& mask, const D& yes, const D& no) { return (D)((mask & (I)yes) | (~mask & (I)no)); }

    // x < limit ? x : limit, lane by lane (a NaN lane gives limit).
    static VELMORA_INLINE D minimum(const D& x, const D& limit) { return x < limit ? x : limit; }
    // x > limit ? x : limit, lane by lane (a NaN lane gives limit).
    static VELMORA_INLINE D maximum(const D& x, const D& limit) { return x > limit ? x : limit; }

    static VELMORA_INLINE D magnitude(const D& x) { return (D)((I)x & INT64_C(0x7FFFFFFFFFFFFFFF)); }

    // Each lane takes the value one lane earlier; lane 0 takes the last lane
    // of the previous group, so the groups read as one shifted stream.
    static VELMORA_INLINE D previous(const D& before, const D& now) { return previous(before, now, std::make_integer_sequence<int, W>{}); }

    // Rounds each lane to float and back: exact, and subnormal floats come
    // back as normal doubles whose exponent field is easy to read.
    // (Widened lane by lane: GCC splits a whole-vector conversion here.)
    static VELMORA_INLINE D roundThroughFloat(const D& v)
    {
        const F f = __builtin_convertvector(v, F);
        D d;
        for (int k = 0; k < W; ++k)
            d[k] = static_cast<double>(f[k]);
        return d;
    }

private:
    template <int... K>
    static VELMORA_INLINE D previous(const D& before, const D& now, std::integer_sequence<int, K...>)
    {
        return __builtin_shufflevector(before, now, (W - 1 + K)...);
    }
};

}  // namespace lanes
}  // namespace velmora

#endif  // VELMORA_LANE_PATH
