#pragma once

#include <cstddef>
#include <cstdint>

#include "block_timing.h"
#include "control_view.h"
#include "dither.h"
#include "gain_scheduler.h"
#include "input_guard.h"
#include "mode_blend.h"
#include "mono_engine_state.h"
#include "noise_state.h"
#include "precision.h"
#include "residual_history.h"
#include "shaper.h"
#include "stereo_engine_state.h"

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

// What a call reads once at its start: Smooth (for the timing), then mode.
struct CallControls {
    BlockTiming timing;
    ModeBlend blend;
};

template <typename View>
inline CallControls readCallControls(const View& view, double sampleRate)
{
    const double smooth = static_cast<double>(view.smooth());
    const BlockTiming timing = beginBlock(sampleRate, smooth);
    return CallControls{timing, modeBlend(static_cast<double>(view.mode()))};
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
                     const BlockTiming& timing, const ModeBlend& blend, const View& view,
                     Sample* const (&out)[Channels])
{
    for (std::size_t c = 0; c < Channels; ++c)
        x[c] = guardInput(x[c], lanes[c].noise);

    if (blend.shaper == Shaper::bus)
        for (std::size_t c = 0; c < Channels; ++c)
            x[c] = busStage<Wide>(x[c], lanes[c].history, blend);

    if (advance(scheduler, timing)) {
        double targets[Channels];
        readTargets<Channels>(view, targets);
        installTargets(scheduler, targets);
    }
    for (std::size_t c = 0; c < Channels; ++c)
        refreshGain(scheduler.curve[c], scheduler.phase);
    for (std::size_t c = 0; c < Channels; ++c)
        x[c] = x[c] * scheduler.curve[c].gain;

    if (blend.shaper == Shaper::channel)
        for (std::size_t c = 0; c < Channels; ++c)
            x[c] = channelStage<Wide>(x[c], lanes[c].history, blend);

    for (std::size_t c = 0; c < Channels; ++c) {
        stepNoise(lanes[c].noise);
        if constexpr (Channels == 2) {
            if (c == 1)
                spreadRight(lanes[0].noise, lanes[1].noise);
        }
        storeSample<Wide>(*out[c], x[c], lanes[c].noise);
    }
}

// One processing call: reads smooth and mode once, then runs every frame.
// Each frame reads all its inputs before writing any output, so in-place
// buffers are fine.
template <typename Wide, std::size_t Channels, typename Sample, typename View>
inline void runCall(GainScheduler<Channels>& scheduler, Lane (&lanes)[Channels], const View& view, double sampleRate,
                    const Sample* const (&in)[Channels], Sample* const (&out)[Channels], std::uint32_t frames,
                    std::uint32_t stride)
{
    const CallControls call = readCallControls(view, sampleRate);
    const std::size_t step = stride;
    for (std::size_t i = 0, offset = 0; i < frames; ++i, offset += step) {
        double x[Channels];
        Sample* outAt[Channels];
        for (std::size_t c = 0; c < Channels; ++c) {
            x[c] = static_cast<double>(in[c][offset]);
            outAt[c] = out[c] + offset;
        }
        runFrame<Wide>(x, lanes, scheduler, call.timing, call.blend, view, outAt);
    }
}

template <typename Wide, typename Sample, typename View>
inline void runStereoCall(StereoEngineState& state, const View& view, double sampleRate, const Sample* inL,
                          const Sample* inR, Sample* outL, Sample* outR, std::int32_t frames)
{
    Lane lanes[2] = {{state.historyL, state.noiseL}, {state.historyR, state.noiseR}};
    const Sample* const in[2] = {inL, inR};
    Sample* const out[2] = {outL, outR};
    const std::uint32_t count = frames > 0 ? static_cast<std::uint32_t>(frames) : 0u;
    runCall<Wide>(state.scheduler, lanes, view, sampleRate, in, out, count, 1u);
}

}  // namespace frame_detail

// The frame pipeline, one frame at a time through every stage. It defines
// the order of stages and operations, and it is the path for extended
// precision; the lane path gives the same bits for double precision. View
// is any read-only view of the control values with mode(), smooth(), pan()
// and fader().
namespace scalar {

template <typename Wide = DoubleWide, typename View>
void processStereo32(StereoEngineState& state, const View& view, double sampleRate, const float* inL, const float* inR,
                     float* outL, float* outR, std::int32_t frames)
{
    frame_detail::runStereoCall<Wide>(state, view, sampleRate, inL, inR, outL, outR, frames);
}

template <typename Wide = DoubleWide, typename View>
void processStereo64(StereoEngineState& state, const View& view, double sampleRate, const double* inL,
                     const double* inR, double* outL, double* outR, std::int32_t frames)
{
    frame_detail::runStereoCall<Wide>(state, view, sampleRate, inL, inR, outL, outR, frames);
}

// stride: distance in samples between consecutive frames of the channel.
template <typename Wide = DoubleWide, typename View>
void processMono32(MonoEngineState& state, const View& view, double sampleRate, const float* in, float* out,
                   std::uint32_t frames, std::uint32_t stride)
{
    frame_detail::Lane lanes[1] = {{state.history, state.noise}};
    const float* const ins[1] = {in};
    float* const outs[1] = {out};
    frame_detail::runCall<Wide>(state.scheduler, lanes, view, sampleRate, ins, outs, frames, stride);
}

// The forms over the adapters' ControlView, compiled once in the engine
// library (process.cpp).
#define VELMORA_FRAME_PIPELINE_FORMS(prefix, Wide)                                                                \
    prefix template void processStereo32<Wide>(StereoEngineState&, const ControlView&, double, const float*,      \
                                               const float*, float*, float*, std::int32_t);                       \
    prefix template void processStereo64<Wide>(StereoEngineState&, const ControlView&, double, const double*,     \
                                               const double*, double*, double*, std::int32_t);                    \
    prefix template void processMono32<Wide>(MonoEngineState&, const ControlView&, double, const float*, float*, \
                                             std::uint32_t, std::uint32_t);
VELMORA_FRAME_PIPELINE_FORMS(extern, DoubleWide)
#if VELMORA_DISTINCT_EXTENDED  // else the extended form is the double one
VELMORA_FRAME_PIPELINE_FORMS(extern, ExtendedWide)
#endif

}  // namespace scalar
}  // namespace velmora
