#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame.h"
#include "input_guard.h"
#include "noise_state.h"
#include "precision.h"
#include "residual_history.h"
#include "shaper.h"
#include "simd_lanes.h"

#if VELMORA_BLOCK_PATH

namespace velmora {
namespace block {

// Frames per chunk: the serial pass fills these arrays on the stack, the
// array passes then run over them.
constexpr std::size_t chunkFrames = 128;

// What the serial pass leaves for one channel of one chunk.
struct ChannelChunk {
    std::uint32_t rawWord[chunkFrames + 1];  // noise word: [0] before the chunk, [i + 1] after frame i's step
    double word[chunkFrames + 1];            // the same words as doubles
    double guarded[chunkFrames];             // input after the guard
    double gain[chunkFrames];                // the channel's gain on each frame
};

enum class Shaper { bus, channel, none };

// The call's mode reduced to what the stages need. A NaN mode runs neither
// shaper, as in the frame pipeline.
struct ModeBlend {
    double mode = 0.0;
    Shaper shaper = Shaper::none;
    bool shapedOnly = false;  // no crossfade: the shaped value itself
    double shapedShare = 0.0;
    double dryShare = 0.0;
};

inline ModeBlend modeBlend(double mode)
{
    ModeBlend blend;
    blend.mode = mode;
    if (mode > 0.5) {
        blend.shaper = Shaper::bus;
        blend.shapedOnly = !(mode < 1.0);
        const double f = (mode - 0.5) + (mode - 0.5);
        blend.dryShare = 1.0 - f;
        blend.shapedShare = f;
    } else if (mode <= 0.5) {
        blend.shaper = Shaper::channel;
        blend.shapedOnly = !(mode > 0.0);
        const double w = mode + mode;
        blend.shapedShare = 1.0 - w;
        blend.dryShare = w;
    }
    return blend;
}

// One frame of one channel from the chunk arrays, through the scalar stages.
template <Shaper S>
inline double shapeFrame(double guarded, double gain, ResidualHistory& history, double mode)
{
    if constexpr (S == Shaper::bus) {
        const double decoded = busDecode<DoubleWide>(guarded, history);
        return busCrossfade(guarded, decoded, mode) * gain;
    } else if constexpr (S == Shaper::channel) {
        const double dry = guarded * gain;
        const double encoded = channelEncode<DoubleWide>(dry, history);
        return channelCrossfade(encoded, dry, mode);
    } else {
        return guarded * gain;
    }
}

template <Shaper S, typename Sample>
inline void shapeFrames(const ChannelChunk& chunk, std::size_t from, std::size_t to, Sample* out,
                        ResidualHistory& history, double mode)
{
    for (std::size_t i = from; i < to; ++i) {
        const double x = shapeFrame<S>(chunk.guarded[i], chunk.gain[i], history, mode);
        const NoiseState noise{static_cast<std::uint32_t>(chunk.word[i + 1])};
        frame_detail::storeSample<DoubleWide>(out[i], x, noise);
    }
}

// Widens the words and guards the input: a sample below 1.18e-23 in
// magnitude becomes the frame's (not yet stepped) word times 1.18e-17.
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
        L::store(chunk.guarded + i, L::magnitude(x) < L::splat(1.18e-23) ? word * 1.18e-17 : x);
    }
    for (std::size_t i = grouped; i < frames; ++i) {
        chunk.word[i] = static_cast<double>(chunk.rawWord[i]);
        chunk.guarded[i] = guardInput(static_cast<double>(in[i]), NoiseState{chunk.rawWord[i]});
    }
    chunk.word[frames] = static_cast<double>(chunk.rawWord[frames]);
}

// The truncated odd series of the shaper, lane by lane, in the same order
// of operations as the scalar series.
template <class L, bool Alternating>
VELMORA_INLINE typename L::D seriesLanes(const typename L::D& x, double limit, const double (&coefficients)[10])
{
    using D = typename L::D;
    const D a = L::maximum(L::minimum(x, L::splat(limit)), L::splat(-limit));
    const D a2 = a * a;
    D power = a2 * a;
    D sum = a;
    for (int i = 0; i < 10; ++i) {
        const D term = power * coefficients[i];
        if (Alternating && (i % 2 == 0))
            sum = sum - term;
        else
            sum = sum + term;
        power = power * a2;
    }
    return sum;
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
        const D g = ((L::magnitude(d2) * 0.0618 + 1.0) - L::magnitude(d3) * 0.05982) + L::magnitude(d4) * 0.0206;
        return y * g;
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
    const D scaled = (D)(exponentBits + (UINT64_C(63) << 52));  // 2^(e + 62)
    // Zero takes e = 0. So do infinity and NaN in the frame pipeline; here
    // they get some finite power instead, which leaves the sum as it is.
    const D power = rounded == L::splat(0.0) ? L::splat(4611686018427387904.0) : scaled;
    const D term = ((L::load(words) - 2147483647.0) * 3.553e-44) * power;
    L::store(out, v + term);
}

// Bounds under which the residual r and its differences d1, d2, d3 of every
// frame stay finite: the series value is at most 2 in magnitude, so from
// |x| <= 2^1019 and this history, |r| < 2^1020, |d1| <= 2^1021, |d2| <= 2^1022
// and |d3| <= 2^1023, and the history left behind keeps the same bounds.
constexpr double finiteInputBound = 0x1p1019;

inline bool historyWithinBounds(const ResidualHistory& h)
{
    return std::fabs(h.lastResidual) <= 0x1p1020 && std::fabs(h.lastDelta1) <= 0x1p1021 &&
           std::fabs(h.lastDelta2) <= 0x1p1022;
}

// True when every shaper input of the chunk lies within finiteInputBound
// (false for NaN): then no residual value can become non-finite.
template <class L, Shaper S>
VELMORA_INLINE bool inputsWithinBounds(const ChannelChunk& chunk, std::size_t grouped)
{
    using D = typename L::D;
    using I = typename L::I;
    I within = (I)(L::splat(0.0) == L::splat(0.0));
    for (std::size_t i = 0; i < grouped; i += L::width) {
        D x = L::load(chunk.guarded + i);
        if constexpr (S == Shaper::channel)
            x = x * L::load(chunk.gain + i);
        within = within & (I)(L::magnitude(x) <= L::splat(finiteInputBound));
    }
    bool all = true;
    for (int k = 0; k < L::width; ++k)
        all = all && within[k] != 0;
    return all;
}

// Shapes, blends and stores one channel of one chunk, W frames at a time,
// in three passes (series; correction and crossfade; dither and store):
// each pass has a short dependency chain per group, so the processor keeps
// many groups in flight. A non-finite residual value resets the history,
// which makes the next frame depend on it; a chunk whose values could reach
// that is shaped frame by frame instead, as are the frames past the last
// whole group.
//
// Each group also gives the caller's serial work (fill.run) a turn: the
// processor then runs that latency-bound chain alongside these passes.
template <int W, Shaper S, typename Sample, typename Fill>
VELMORA_INLINE void shapeChunkLanes(const ChannelChunk& chunk, std::size_t frames, Sample* __restrict out,
                                    ResidualHistory& history, const ModeBlend& blend, Fill& fill)
{
    using L = lanes::Lanes<W>;
    using D = typename L::D;
    std::size_t grouped = frames - frames % W;
    double value[chunkFrames];
    if constexpr (S == Shaper::none) {
        for (std::size_t i = 0; i < grouped; i += W) {
            fill.template run<W>();
            L::store(value + i, L::load(chunk.guarded + i) * L::load(chunk.gain + i));
        }
    } else {
        if (!historyWithinBounds(history) || !inputsWithinBounds<L, S>(chunk, grouped))
            grouped = 0;
        double shaped[chunkFrames];
        for (std::size_t i = 0; i < grouped; i += W) {
            fill.template run<W>();
            if constexpr (S == Shaper::bus) {
                const D x = L::load(chunk.guarded + i);
                L::store(shaped + i, seriesLanes<L, false>(x, shaper_detail::busLimit, shaper_detail::busCoefficients));
            } else {
                const D x = L::load(chunk.guarded + i) * L::load(chunk.gain + i);
                L::store(shaped + i,
                         seriesLanes<L, true>(x, shaper_detail::channelLimit, shaper_detail::channelCoefficients));
            }
        }
        ResidualLanes<L> lanes(history);
        const bool shapedOnly = blend.shapedOnly;
        const double shapedShare = blend.shapedShare;
        const double dryShare = blend.dryShare;
        for (std::size_t i = 0; i < grouped; i += W) {
            fill.template run<W>();
            const D guarded = L::load(chunk.guarded + i);
            const D gain = L::load(chunk.gain + i);
            const D y = L::load(shaped + i);
            if constexpr (S == Shaper::bus) {
                const D decoded = lanes.correct(guarded, y);
                const D blended = shapedOnly ? decoded : dryShare * guarded + shapedShare * decoded;
                L::store(value + i, blended * gain);
            } else {
                const D dry = guarded * gain;
                const D encoded = lanes.correct(dry, y);
                L::store(value + i, shapedOnly ? encoded : shapedShare * encoded + dryShare * dry);
            }
        }
        if (grouped > 0)
            lanes.storeInto(history);
    }
    for (std::size_t i = 0; i < grouped; i += W) {
        fill.template run<W>();
        storeLanes<L>(out + i, L::load(value + i), chunk.word + i + 1);
    }
    shapeFrames<S>(chunk, grouped, frames, out, history, blend.mode);
}

}  // namespace block
}  // namespace velmora


#endif  // VELMORA_BLOCK_PATH
