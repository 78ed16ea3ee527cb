#pragma once

#include <cstdint>

#include "control_view.h"
#include "mono_engine_state.h"
#include "precision.h"
#include "stereo_engine_state.h"

namespace velmora {

// Engine entry points. Wide selects double (DoubleWide) or extended
// (ExtendedWide) series and dither; the engine library compiles both
// (process.cpp), so includers compile none of the pipeline. Double
// precision runs on the lane path where the processor allows it and gives
// the frame pipeline's bits.

template <typename Wide = DoubleWide>
void processStereo32(StereoEngineState& state, const ControlView& view, double sampleRate, const float* inL,
                     const float* inR, float* outL, float* outR, std::int32_t frames);

// The 64-bit form adds no dither; the noise words advance as in the 32-bit form.
template <typename Wide = DoubleWide>
void processStereo64(StereoEngineState& state, const ControlView& view, double sampleRate, const double* inL,
                     const double* inR, double* outL, double* outR, std::int32_t frames);

// stride: distance in samples between consecutive frames of the channel.
template <typename Wide = DoubleWide>
void processMono32(MonoEngineState& state, const ControlView& view, double sampleRate, const float* in, float* out,
                   std::uint32_t frames, std::uint32_t stride);

}  // namespace velmora
