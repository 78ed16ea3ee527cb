#pragma once

#include <cstddef>
#include <cstdint>

#include "channel_chunk.h"
#include "chunk_passes.h"
#include "control_view.h"
#include "lane_path_available.h"
#include "lane_set.h"
#include "frame.h"
#include "mono_engine_state.h"
#include "serial_fill.h"
#include "stereo_engine_state.h"

#if VELMORA_LANE_PATH

// The lane path: the frame pipeline for double precision, split into
// chunks of up to chunkFrames frames. Per chunk:
//  1. the serial fill steps the gain scheduler (reading Pan and Fader on
//     update frames, as the frame pipeline does) and the noise words, in
//     frame order, into arrays on the stack;
//  2. lane passes over those arrays, a group of frames at a time: the input
//     guard for both channels, then per channel the series, the correction,
//     crossfade and gain, and the dither and store.
// The serial fill of the next chunk runs interleaved with the lane passes
// of the current one. The frame pipeline (frame.h) defines the stages; this
// computes the same values with the same operations in the same order per
// sample, so the output is bit-identical. Every input of a chunk is read
// before any of its outputs is written, so in-place buffers stay fine.

namespace velmora {
namespace lane_path {

// Chunk lengths. The first chunk of a call is filled before anything can
// overlap it, so it is kept short. Each later chunk is filled during the
// lane passes of the one before, which take about one and a half times as
// long per frame as the serial fill: the chunks grow by about that factor
// up to chunkFrames, so no fill outlasts the passes that hide it.
constexpr std::size_t rampFrames[] = {32, 48, 72, 104};

// The chunk arrays hold chunkFrames frames.
constexpr bool rampFitsChunks()
{
    for (const std::size_t frames : rampFrames)
        if (frames > chunkFrames)
            return false;
    return true;
}
static_assert(rampFitsChunks(), "a chunk of the ramp would overflow the chunk arrays");

// The length of the chunk that starts after done of total frames.
inline std::size_t chunkAt(std::size_t done, std::size_t total)
{
    std::size_t limit = chunkFrames;
    std::size_t start = 0;
    for (const std::size_t frames : rampFrames) {
        if (done == start) {
            limit = frames;
            break;
        }
        start += frames;
    }
    return total - done < limit ? total - done : limit;
}

// Chunk by chunk: guard, then shape and store; the serial fill of the next
// chunk runs interleaved with the lane passes of this one.
template <typename Sample, typename View>
void processStereo(LaneSet lanes, StereoEngineState& state, const View& view, double sampleRate, const Sample* inL,
                   const Sample* inR, Sample* outL, Sample* outR, std::int32_t frames)
{
    const frame_detail::CallControls call = frame_detail::readCallControls(view, sampleRate);
    if (frames <= 0)
        return;
    const std::size_t total = static_cast<std::size_t>(frames);
    ChannelChunk chunks[2][2];  // [chunk being shaped or filled][channel]
    SerialFill<2, StereoEngineState, View> fill(state, view, call.timing);
    fill.begin(chunks[0], chunkAt(0, total));
    fill.finish();
    for (std::size_t done = 0, b = 0; done < total; b ^= 1) {
        const std::size_t n = chunkAt(done, total);
        ChannelChunk& left = chunks[b][0];
        ChannelChunk& right = chunks[b][1];
        // Both channels' inputs are read before either channel's output is written.
        guardChunk(lanes, inL + done, n, left);
        guardChunk(lanes, inR + done, n, right);
        fill.begin(chunks[b ^ 1], chunkAt(done + n, total));
        shapeChunk(lanes, left, n, outL + done, state.historyL, call.blend, fill);
        shapeChunk(lanes, right, n, outR + done, state.historyR, call.blend, fill);
        fill.finish();
        done += n;
    }
    fill.storeInto(state);
}

// stride: distance in samples between consecutive frames; not 0.
template <typename View>
void processMono(LaneSet lanes, MonoEngineState& state, const View& view, double sampleRate, const float* in,
                 float* out, std::uint32_t frames, std::uint32_t stride)
{
    const frame_detail::CallControls call = frame_detail::readCallControls(view, sampleRate);
    const std::size_t step = stride;
    const std::size_t total = frames;
    if (total == 0)
        return;
    ChannelChunk chunk[2][1];
    float strided[chunkFrames];
    SerialFill<1, MonoEngineState, View> fill(state, view, call.timing);
    fill.begin(chunk[0], chunkAt(0, total));
    fill.finish();
    for (std::size_t done = 0, b = 0; done < total; b ^= 1) {
        const std::size_t n = chunkAt(done, total);
        const float* source = in + done * step;
        if (step != 1) {
            for (std::size_t i = 0; i < n; ++i)
                strided[i] = source[i * step];
            source = strided;
        }
        guardChunk(lanes, source, n, chunk[b][0]);
        fill.begin(chunk[b ^ 1], chunkAt(done + n, total));
        if (step == 1) {
            shapeChunk(lanes, chunk[b][0], n, out + done, state.history, call.blend, fill);
        } else {
            shapeChunk(lanes, chunk[b][0], n, strided, state.history, call.blend, fill);
            for (std::size_t i = 0; i < n; ++i)
                out[(done + i) * step] = strided[i];
        }
        fill.finish();
        done += n;
    }
    fill.storeInto(state);
}

// The drivers over the adapters' ControlView, compiled once in the engine
// library (process.cpp).
#define VELMORA_LANE_DRIVERS(prefix)                                                                               \
    prefix template void processStereo(LaneSet, StereoEngineState&, const ControlView&, double, const float*,      \
                                       const float*, float*, float*, std::int32_t);                                \
    prefix template void processStereo(LaneSet, StereoEngineState&, const ControlView&, double, const double*,     \
                                       const double*, double*, double*, std::int32_t);                             \
    prefix template void processMono(LaneSet, MonoEngineState&, const ControlView&, double, const float*, float*, \
                                     std::uint32_t, std::uint32_t);
VELMORA_LANE_DRIVERS(extern)

}  // namespace lane_path
}  // namespace velmora

#endif  // VELMORA_LANE_PATH
