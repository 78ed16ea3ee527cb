#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "channel_chunk.h"
#include "frame.h"
#include "lane_path_available.h"
#include "lane_set.h"
#include "lane_stages.h"
#include "mode_blend.h"
#include "noise_state.h"
#include "residual_history.h"
#include "shaper.h"
#include "simd_lanes.h"

#if VELMORA_LANE_PATH

// The lane passes over one channel of one chunk: the guard, then the
// shaping, blending and store.

namespace velmora {
namespace lane_path {

struct GuardPass {
    template <int W, typename Sample>
    static VELMORA_INLINE void run(const Sample* in, std::size_t frames, ChannelChunk& chunk)
    {
        guardChunkLanes<W>(in, frames, chunk);
    }
};

template <typename Sample>
inline void guardChunk(LaneSet lanes, const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
    runOn<GuardPass>(lanes, in, frames, chunk);
}

// One frame of one channel from the chunk arrays, through the scalar stages.
template <Shaper S>
inline double shapeFrame(double guarded, double gain, ResidualHistory& history, const ModeBlend& blend)
{
    if constexpr (S == Shaper::bus)
        return busStage<DoubleWide>(guarded, history, blend) * gain;
    else if constexpr (S == Shaper::channel)
        return channelStage<DoubleWide>(guarded * gain, history, blend);
    else
        return guarded * gain;
}

template <Shaper S, typename Sample>
inline void shapeFrames(const ChannelChunk& chunk, std::size_t from, std::size_t to, Sample* out,
                        ResidualHistory& history, const ModeBlend& blend)
{
    for (std::size_t i = from; i < to; ++i) {
        const double x = shapeFrame<S>(chunk.guarded[i], chunk.gain[i], history, blend);
        const NoiseState noise{static_cast<std::uint32_t>(chunk.word[i + 1])};
        frame_detail::storeSample<DoubleWide>(out[i], x, noise);
    }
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
                                    ResidualHistory& history, const ModeBlend& callBlend, Fill& fill)
{
    using L = lanes::Lanes<W>;
    using D = typename L::D;
    const ModeBlend blend = callBlend;  // a local copy: no store can alias it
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
        for (std::size_t i = 0; i < grouped; i += W) {
            fill.template run<W>();
            const D guarded = L::load(chunk.guarded + i);
            const D gain = L::load(chunk.gain + i);
            const D y = L::load(shaped + i);
            if constexpr (S == Shaper::bus) {
                const D decoded = lanes.correct(guarded, y);
                L::store(value + i, busCrossfade(guarded, decoded, blend) * gain);
            } else {
                const D dry = guarded * gain;
                const D encoded = lanes.correct(dry, y);
                L::store(value + i, channelCrossfade(encoded, dry, blend));
            }
        }
        if (grouped > 0)
            lanes.storeInto(history);
    }
    for (std::size_t i = 0; i < grouped; i += W) {
        fill.template run<W>();
        storeLanes<L>(out + i, L::load(value + i), chunk.word + i + 1);
    }
    shapeFrames<S>(chunk, grouped, frames, out, history, blend);
}

template <Shaper S>
struct ShapePass {
    template <int W, typename Sample, typename Fill>
    static VELMORA_INLINE void run(const ChannelChunk& chunk, std::size_t frames, Sample* out,
                                   ResidualHistory& history, const ModeBlend& blend, Fill& fill)
    {
        shapeChunkLanes<W, S>(chunk, frames, out, history, blend, fill);
    }
};

template <Shaper S, typename Sample, typename Fill>
inline void shapeChunkAs(LaneSet lanes, const ChannelChunk& chunk, std::size_t frames, Sample* out,
                         ResidualHistory& history, const ModeBlend& blend, Fill& fill)
{
    runOn<ShapePass<S>>(lanes, chunk, frames, out, history, blend, fill);
}

template <typename Sample, typename Fill>
inline void shapeChunk(LaneSet lanes, const ChannelChunk& chunk, std::size_t frames, Sample* out,
                       ResidualHistory& history, const ModeBlend& blend, Fill& fill)
{
    switch (blend.shaper) {
    case Shaper::bus:
        shapeChunkAs<Shaper::bus>(lanes, chunk, frames, out, history, blend, fill);
        return;
    case Shaper::channel:
        shapeChunkAs<Shaper::channel>(lanes, chunk, frames, out, history, blend, fill);
        return;
    case Shaper::none:
        shapeChunkAs<Shaper::none>(lanes, chunk, frames, out, history, blend, fill);
        return;
    }
}

}  // namespace lane_path
}  // namespace velmora

#endif  // VELMORA_LANE_PATH
