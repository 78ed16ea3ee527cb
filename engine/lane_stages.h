#pragma once

#include <cstddef>
#include <cstdint>

#include "channel_chunk.h"
#include "dither.h"
#include "input_guard.h"
#include "lane_path_available.h"
#include "noise_state.h"
#include "residual_history.h"
#include "shaper.h"
#include "simd_lanes.h"

#if VELMORA_LANE_PATH

// The stages of the frame pipeline on a group of lanes (consecutive frames
// of one channel), with the same operations in the same order per sample.

namespace velmora {
namespace lane_path {

// Widens the words and guards the input: a sample below guardThreshold in
// magnitude becomes the frame's (not yet stepped) word times guardWordScale.
template <int W, typename Sample>
VELMORA_INLINE void guardChunkLanes(const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
    using L = lanes::Lanes<W>;
    using D = typename L::D;
    const std::size_t grouped = frames - frames % W;
    for (std::size_t i = 0; i < grouped; i += W) {
        const D word = L::load(chunk.rawWord + i);
        const D x = L::load(in + i);
        L::store(chunk.word + i, word);
        L::store(chunk.guarded + i, L::magnitude(x) < L::splat(guardThreshold) ? word * guardWordScale : x);
    }
    for (std::size_t i = grouped; i < frames; ++i) {
        chunk.word[i] = static_cast<double>(chunk.rawWord[i]);
        chunk.guarded[i] = guardInput(static_cast<double>(in[i]), NoiseState{chunk.rawWord[i]});
    }
    chunk.word[frames] = static_cast<double>(chunk.rawWord[frames]);
}

// The shaper's series, clamped as shaper_detail::clampTo clamps.
template <class L, bool Alternating>
VELMORA_INLINE typename L::D seriesLanes(const typename L::D& x, double limit, const double (&coefficients)[10])
{
    using D = typename L::D;
    const D a = L::maximum(L::minimum(x, L::splat(limit)), L::splat(-limit));
    return shaper_detail::oddSeries<D, Alternating>(a, coefficients);
}

// The residual and its backward differences across a group of frames; the
// previous values come from the group before (or the history).
template <class L>
struct ResidualLanes {
    using D = typename L::D;
    D residual, delta1, delta2, delta3;

    VELMORA_INLINE explicit ResidualLanes(const ResidualHistory& h)
        : residual(L::splat(h.lastResidual)), delta1(L::splat(h.lastDelta1)), delta2(L::splat(h.lastDelta2)),
          delta3(L::splat(h.lastDelta3))
    {
    }

    VELMORA_INLINE D correct(const D& x, const D& y)
    {
        const D r = x - y;
        const D d1 = L::previous(residual, r) - r;
        const D d2 = L::previous(delta1, d1) - d1;
        const D d3 = L::previous(delta2, d2) - d2;
        const D d4 = L::previous(delta3, d3) - d3;
        residual = r;
        delta1 = d1;
        delta2 = d2;
        delta3 = d3;
        return y * shaper_detail::correctionGain(L::magnitude(d2), L::magnitude(d3), L::magnitude(d4));
    }

    VELMORA_INLINE void storeInto(ResidualHistory& h) const
    {
        h.lastResidual = residual[L::width - 1];
        h.lastDelta1 = delta1[L::width - 1];
        h.lastDelta2 = delta2[L::width - 1];
        h.lastDelta3 = delta3[L::width - 1];
    }
};

// 64-bit output: the value as it is.
template <class L>
VELMORA_INLINE void storeLanes(double* out, const typename L::D& v, const double*)
{
    L::store(out, v);
}

// 32-bit output with the dither term: the exponent is read from the value
// rounded to float (widened back, so subnormal floats read like any other),
// and the power of two is written straight into an exponent field.
template <class L>
VELMORA_INLINE void storeLanes(float* out, const typename L::D& v, const double* words)
{
    using D = typename L::D;
    using U = typename L::U;
    const D rounded = L::roundThroughFloat(v);
    const U exponentBits = (U)rounded & UINT64_C(0x7FF0000000000000);
    // The field holds e + 1022 for the frexp exponent e, and the field of
    // 2^(e + ditherExponentOffset) is that plus ditherExponentOffset + 1.
    const D scaled = (D)(exponentBits + (static_cast<std::uint64_t>(ditherExponentOffset + 1) << 52));
    // Zero takes e = 0. So do infinity and NaN in the frame pipeline; here
    // they get some finite power instead, which leaves the sum as it is.
    const double zeroPower = dither_detail::powerOfTwo(ditherExponentOffset);
    const D power = rounded == L::splat(0.0) ? L::splat(zeroPower) : scaled;
    const D term = ((L::load(words) - ditherCentre) * ditherScale<double>) * power;
    L::store(out, v + term);
}

}  // namespace lane_path
}  // namespace velmora

#endif  // VELMORA_LANE_PATH
