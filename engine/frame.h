#pragma once

#include <cstddef>
#include <cstdint>

#include "block_timing.h"
#include "dither.h"
#include "gain_scheduler.h"
#include "input_guard.h"
#include "noise_state.h"
#include "residual_history.h"
#include "shaper.h"

namespace velmora {
namespace frame_detail {

// The per-channel parts of an engine state, in channel order.
struct Lane {
    ResidualHistory& history;
    NoiseState& noise;
};

template <std::size_t Channels, typename View>
inline void readTargets(const View& view, double (&targets)[Channels])
{
    if constexpr (Channels == 2) {
        const float fader = view.fader();
        const float pan = view.pan();
        stereoTargets(pan, fader, targets);
    } else {
        static_assert(Channels == 1, "the engine runs one or two channels");
        monoTargets(view.fader(), targets);
    }
}

template <typename Wide>
inline void storeSample(float& out, double x, const NoiseState& noise)
{
    out = ditherToFloat<Wide>(x, noise);
}

// The 64-bit path stores the value as it is; the words still advance.
template <typename Wide>
inline void storeSample(double& out, double x, const NoiseState&)
{
    out = x;
}

// One frame of the pipeline: guard, bus decode, gain, channel encode,
// noise step and output. Every stage runs left before right.
template <typename Wide, std::size_t Channels, typename Sample, typename View>
inline void runFrame(double (&x)[Channels], Lane (&lanes)[Channels], GainScheduler<Channels>& scheduler,
                     const BlockTiming& timing, double mode, const View& view, Sample* const (&out)[Channels])
{
    for (std::size_t c = 0; c < Channels; ++c)
        x[c] = guardInput(x[c], lanes[c].noise);

    if (mode > 0.5) {
        double decoded[Channels];
        for (std::size_t c = 0; c < Channels; ++c)
            decoded[c] = busDecode<Wide>(x[c], lanes[c].history);
        for (std::size_t c = 0; c < Channels; ++c)
            x[c] = busCrossfade(x[c], decoded[c], mode);
    }

    if (advance(scheduler, timing)) {
        double targets[Channels];
        readTargets<Channels>(view, targets);
        installTargets(scheduler, targets);
    }
    for (std::size_t c = 0; c < Channels; ++c)
        refreshGain(scheduler.curve[c], scheduler.phase);
    for (std::size_t c = 0; c < Channels; ++c)
        x[c] = x[c] * scheduler.curve[c].gain;

    if (mode <= 0.5) {
        double encoded[Channels];
        for (std::size_t c = 0; c < Channels; ++c)
            encoded[c] = channelEncode<Wide>(x[c], lanes[c].history);
        for (std::size_t c = 0; c < Channels; ++c)
            x[c] = channelCrossfade(encoded[c], x[c], mode);
    }

    for (std::size_t c = 0; c < Channels; ++c) {
        stepNoise(lanes[c].noise);
        if constexpr (Channels == 2) {
            if (c == 1)
                spreadRight(lanes[0].noise, lanes[1].noise);
        }
        storeSample<Wide>(*out[c], x[c], lanes[c].noise);
    }
}

// Reads smooth and mode once, then runs every frame. Each frame reads all
// its inputs before writing any output, so in-place buffers are fine.
template <typename Wide, std::size_t Channels, typename Sample, typename View>
inline void runBlock(GainScheduler<Channels>& scheduler, Lane (&lanes)[Channels], const View& view,
                     double sampleRate, const Sample* const (&in)[Channels], Sample* const (&out)[Channels],
                     std::uint32_t frames, std::uint32_t stride)
{
    const double smooth = static_cast<double>(view.smooth());
    const BlockTiming timing = beginBlock(sampleRate, smooth);
    const double mode = static_cast<double>(view.mode());
    const std::size_t step = stride;
    for (std::size_t i = 0, offset = 0; i < frames; ++i, offset += step) {
        double x[Channels];
        Sample* outAt[Channels];
        for (std::size_t c = 0; c < Channels; ++c) {
            x[c] = static_cast<double>(in[c][offset]);
            outAt[c] = out[c] + offset;
        }
        runFrame<Wide>(x, lanes, scheduler, timing, mode, view, outAt);
    }
}

}  // namespace frame_detail
}  // namespace velmora
