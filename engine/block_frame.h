#pragma once

#include <cstddef>
#include <cstdint>

#include "block_shaper.h"
#include "block_timing.h"
#include "frame.h"
#include "gain_scheduler.h"
#include "input_guard.h"
#include "mono_engine_state.h"
#include "noise_state.h"
#include "stereo_engine_state.h"

#if VELMORA_BLOCK_PATH

// The block-split form of the frame pipeline for double precision. Each
// chunk of up to chunkFrames frames runs in two steps:
//  1. a serial pass in frame order: read and guard the inputs, advance the
//     gain scheduler (reading Pan and Fader on update frames, as the frame
//     pipeline does) and step the noise words, into arrays on the stack;
//  2. per channel, passes over those arrays: shaper, correction, crossfade,
//     gain and dither, a group of frames at a time.
// The frame pipeline (frame.h) defines the stages; this computes the same
// values in the same order of operations per sample, so the output is
// bit-identical. Every input of a chunk is read before any of its outputs
// is written, so in-place buffers stay fine.

namespace velmora {
namespace block {

enum class LaneSet { sse2, avx2 };

// AVX2 is used where the processor has it. Windows x64 does not keep the
// stack aligned for 32-byte spills, so the DLLs stay on SSE2.
inline LaneSet widestLaneSet()
{
#if !defined(_WIN32)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return LaneSet::avx2;
#endif
    return LaneSet::sse2;
}

template <Shaper S, typename Sample>
inline void shapeChunkSse2(const ChannelChunk& chunk, std::size_t frames, Sample* out, ResidualHistory& history,
                           const ModeBlend& blend)
{
    shapeChunkLanes<2, S>(chunk, frames, out, history, blend);
}

#if !defined(_WIN32)
template <Shaper S, typename Sample>
__attribute__((target("avx2"))) inline void shapeChunkAvx2(const ChannelChunk& chunk, std::size_t frames, Sample* out,
                                                           ResidualHistory& history, const ModeBlend& blend)
{
    shapeChunkLanes<4, S>(chunk, frames, out, history, blend);
}

#endif

template <Shaper S, typename Sample>
inline void shapeChunkOn(LaneSet lanes, const ChannelChunk& chunk, std::size_t frames, Sample* out,
                         ResidualHistory& history, const ModeBlend& blend)
{
    switch (lanes) {
#if !defined(_WIN32)
    case LaneSet::avx2:
        shapeChunkAvx2<S>(chunk, frames, out, history, blend);
        return;
#endif
    default:
        shapeChunkSse2<S>(chunk, frames, out, history, blend);
        return;
    }
}

template <typename Sample>
inline void shapeChunk(LaneSet lanes, const ChannelChunk& chunk, std::size_t frames, Sample* out,
                       ResidualHistory& history, const ModeBlend& blend)
{
    switch (blend.shaper) {
    case Shaper::bus:
        shapeChunkOn<Shaper::bus>(lanes, chunk, frames, out, history, blend);
        return;
    case Shaper::channel:
        shapeChunkOn<Shaper::channel>(lanes, chunk, frames, out, history, blend);
        return;
    case Shaper::none:
        shapeChunkOn<Shaper::none>(lanes, chunk, frames, out, history, blend);
        return;
    }
}

template <typename Sample>
inline void guardChunkSse2(const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
    guardChunkLanes<2>(in, frames, chunk);
}

#if !defined(_WIN32)
template <typename Sample>
__attribute__((target("avx2"))) inline void guardChunkAvx2(const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
    guardChunkLanes<4>(in, frames, chunk);
}
#endif

template <typename Sample>
inline void guardChunk(LaneSet lanes, const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
#if !defined(_WIN32)
    if (lanes == LaneSet::avx2) {
        guardChunkAvx2(in, frames, chunk);
        return;
    }
#endif
    guardChunkSse2(in, frames, chunk);
}

// Serial pass of the stereo pipeline over one chunk: gains and noise words.
template <typename View>
inline void fillStereoChunk(StereoEngineState& state, const View& view, const BlockTiming& timing,
                            std::size_t frames, ChannelChunk& left, ChannelChunk& right)
{
    NoiseState noiseL = state.noiseL;
    NoiseState noiseR = state.noiseR;
    StereoGainScheduler scheduler = state.scheduler;
    left.rawWord[0] = noiseL.word;
    right.rawWord[0] = noiseR.word;
    for (std::size_t i = 0; i < frames; ++i) {
        if (advance(scheduler, timing)) {
            double targets[2];
            frame_detail::readTargets<2>(view, targets);
            installTargets(scheduler, targets);
        }
        refreshGain(scheduler.curve[0], scheduler.phase);
        refreshGain(scheduler.curve[1], scheduler.phase);
        left.gain[i] = scheduler.curve[0].gain;
        right.gain[i] = scheduler.curve[1].gain;
        stepNoise(noiseL);
        stepNoise(noiseR);
        spreadRight(noiseL, noiseR);
        left.rawWord[i + 1] = noiseL.word;
        right.rawWord[i + 1] = noiseR.word;
    }
    state.noiseL = noiseL;
    state.noiseR = noiseR;
    state.scheduler = scheduler;
}

// Serial pass of the mono pipeline over one chunk: gains and noise words.
template <typename View>
inline void fillMonoChunk(MonoEngineState& state, const View& view, const BlockTiming& timing, std::size_t frames,
                          ChannelChunk& chunk)
{
    NoiseState noise = state.noise;
    MonoGainScheduler scheduler = state.scheduler;
    chunk.rawWord[0] = noise.word;
    for (std::size_t i = 0; i < frames; ++i) {
        if (advance(scheduler, timing)) {
            double targets[1];
            frame_detail::readTargets<1>(view, targets);
            installTargets(scheduler, targets);
        }
        refreshGain(scheduler.curve[0], scheduler.phase);
        chunk.gain[i] = scheduler.curve[0].gain;
        stepNoise(noise);
        chunk.rawWord[i + 1] = noise.word;
    }
    state.noise = noise;
    state.scheduler = scheduler;
}

template <typename Sample, typename View>
inline void processStereo(LaneSet lanes, StereoEngineState& state, const View& view, double sampleRate,
                          const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, std::int32_t frames)
{
    const double smooth = static_cast<double>(view.smooth());
    const BlockTiming timing = beginBlock(sampleRate, smooth);
    const ModeBlend blend = modeBlend(static_cast<double>(view.mode()));
    if (frames <= 0)
        return;
    const std::size_t total = static_cast<std::size_t>(frames);
    ChannelChunk left, right;
    for (std::size_t done = 0; done < total; done += chunkFrames) {
        const std::size_t n = total - done < chunkFrames ? total - done : chunkFrames;
        fillStereoChunk(state, view, timing, n, left, right);
        // Both channels' inputs are read before either channel's output is written.
        guardChunk(lanes, inL + done, n, left);
        guardChunk(lanes, inR + done, n, right);
        shapeChunk(lanes, left, n, outL + done, state.historyL, blend);
        shapeChunk(lanes, right, n, outR + done, state.historyR, blend);
    }
}

template <typename View>
inline void processMono(LaneSet lanes, MonoEngineState& state, const View& view, double sampleRate, const float* in,
                        float* out, std::uint32_t frames, std::uint32_t stride)
{
    const double smooth = static_cast<double>(view.smooth());
    const BlockTiming timing = beginBlock(sampleRate, smooth);
    const ModeBlend blend = modeBlend(static_cast<double>(view.mode()));
    const std::size_t step = stride;
    ChannelChunk chunk;
    float strided[chunkFrames];
    for (std::size_t done = 0; done < frames; done += chunkFrames) {
        const std::size_t n = frames - done < chunkFrames ? frames - done : chunkFrames;
        fillMonoChunk(state, view, timing, n, chunk);
        const float* source = in + done * step;
        if (step != 1) {
            for (std::size_t i = 0; i < n; ++i)
                strided[i] = source[i * step];
            source = strided;
        }
        guardChunk(lanes, source, n, chunk);
        if (step == 1) {
            shapeChunk(lanes, chunk, n, out + done, state.history, blend);
        } else {
            shapeChunk(lanes, chunk, n, strided, state.history, blend);
            for (std::size_t i = 0; i < n; ++i)
                out[(done + i) * step] = strided[i];
        }
    }
}

}  // namespace block
}  // namespace velmora

#endif  // VELMORA_BLOCK_PATH
