#pragma once

#include <cstdint>
#include <type_traits>

#include "block_frame.h"
#include "frame.h"
#include "mono_engine_state.h"
#include "precision.h"
#include "stereo_engine_state.h"

namespace velmora {

// The frame pipeline, one frame at a time through every stage. It defines
// the order of stages and operations, and it is the path for extended
// precision; the double-precision entry points below give the same bits.
namespace scalar {

template <typename Wide = DoubleWide, typename View>
inline void processStereo32(StereoEngineState& state, const View& view, double sampleRate, const float* inL,
                            const float* inR, float* outL, float* outR, std::int32_t frames)
{
    frame_detail::Lane lanes[2] = {{state.historyL, state.noiseL}, {state.historyR, state.noiseR}};
    const float* const in[2] = {inL, inR};
    float* const out[2] = {outL, outR};
    const std::uint32_t count = frames > 0 ? static_cast<std::uint32_t>(frames) : 0u;
    frame_detail::runBlock<Wide>(state.scheduler, lanes, view, sampleRate, in, out, count, 1u);
}

template <typename Wide = DoubleWide, typename View>
inline void processStereo64(StereoEngineState& state, const View& view, double sampleRate, const double* inL,
                            const double* inR, double* outL, double* outR, std::int32_t frames)
{
    frame_detail::Lane lanes[2] = {{state.historyL, state.noiseL}, {state.historyR, state.noiseR}};
    const double* const in[2] = {inL, inR};
    double* const out[2] = {outL, outR};
    const std::uint32_t count = frames > 0 ? static_cast<std::uint32_t>(frames) : 0u;
    frame_detail::runBlock<Wide>(state.scheduler, lanes, view, sampleRate, in, out, count, 1u);
}

template <typename Wide = DoubleWide, typename View>
inline void processMono32(MonoEngineState& state, const View& view, double sampleRate, const float* in, float* out,
                          std::uint32_t frames, std::uint32_t stride)
{
    frame_detail::Lane lanes[1] = {{state.history, state.noise}};
    const float* const ins[1] = {in};
    float* const outs[1] = {out};
    frame_detail::runBlock<Wide>(state.scheduler, lanes, view, sampleRate, ins, outs, frames, stride);
}

}  // namespace scalar

// Engine entry points. View is any read-only view of the control values
// (see ControlView); Wide selects double or extended series and dither.
// Double precision runs block by block where the processor allows it.

template <typename Wide = DoubleWide, typename View>
inline void processStereo32(StereoEngineState& state, const View& view, double sampleRate, const float* inL,
                            const float* inR, float* outL, float* outR, std::int32_t frames)
{
#if VELMORA_BLOCK_PATH
    if constexpr (std::is_same<Wide, double>::value) {
        if (block::laneDitherExact()) {
            block::processStereo(block::widestLaneSet(), state, view, sampleRate, inL, inR, outL, outR, frames);
            return;
        }
    }
#endif
    scalar::processStereo32<Wide>(state, view, sampleRate, inL, inR, outL, outR, frames);
}

template <typename Wide = DoubleWide, typename View>
inline void processStereo64(StereoEngineState& state, const View& view, double sampleRate, const double* inL,
                            const double* inR, double* outL, double* outR, std::int32_t frames)
{
#if VELMORA_BLOCK_PATH
    if constexpr (std::is_same<Wide, double>::value) {
        block::processStereo(block::widestLaneSet(), state, view, sampleRate, inL, inR, outL, outR, frames);
        return;
    }
#endif
    scalar::processStereo64<Wide>(state, view, sampleRate, inL, inR, outL, outR, frames);
}

// stride: distance in samples between consecutive frames of the channel.
template <typename Wide = DoubleWide, typename View>
inline void processMono32(MonoEngineState& state, const View& view, double sampleRate, const float* in, float* out,
                          std::uint32_t frames, std::uint32_t stride)
{
#if VELMORA_BLOCK_PATH
    // A zero stride makes every frame reuse one sample (in place: the one
    // just written), which only the frame-by-frame pipeline reproduces.
    if constexpr (std::is_same<Wide, double>::value) {
        if (stride != 0 && block::laneDitherExact()) {
            block::processMono(block::widestLaneSet(), state, view, sampleRate, in, out, frames, stride);
            return;
        }
    }
#endif
    scalar::processMono32<Wide>(state, view, sampleRate, in, out, frames, stride);
}

}  // namespace velmora
