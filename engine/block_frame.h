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

#if !defined(__aarch64__)
#include <xmmintrin.h>
#endif

// The block-split form of the frame pipeline for double precision. A call
// runs in chunks of up to chunkFrames frames:
//  1. a serial pass in frame order steps the gain scheduler (reading Pan and
//     Fader on update frames, as the frame pipeline does) and the noise
//     words into arrays on the stack;
//  2. lane passes over those arrays, a group of frames at a time: the input
//     guard for both channels, then per channel the series, the correction,
//     crossfade and gain, and the dither and store.
// The serial pass of the next chunk runs interleaved with the lane passes of
// the current one. The frame pipeline (frame.h) defines the stages; this
// computes the same values with the same operations in the same order per
// sample, so the output is bit-identical. Every input of a chunk is read
// before any of its outputs is written, so in-place buffers stay fine.

namespace velmora {
namespace block {

// GCC for Windows cannot align the stack for 32- and 64-byte spills, so
// there the wider lanes are compiled only when the assembler turns aligned
// vector moves into unaligned ones (cmake/Numerics.cmake sets this up).
// arm64 has only the two NEON lanes.
#if defined(__aarch64__)
#define VELMORA_WIDE_LANES 0
#elif !defined(_WIN32) || defined(VELMORA_UNALIGNED_VECTOR_MOVES)
#define VELMORA_WIDE_LANES 1
#else
#define VELMORA_WIDE_LANES 0
#endif

enum class LaneSet { sse2, avx2, avx512, neon };

// The widest lanes the processor has.
inline LaneSet widestLaneSet()
{
#if defined(__aarch64__)
    return LaneSet::neon;
#else
#if VELMORA_WIDE_LANES
    __builtin_cpu_init();
#if !defined(VELMORA_NO_AVX512)  // for builds that must not lower the clock of older Intel cores
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return LaneSet::avx512;
#endif
    if (__builtin_cpu_supports("avx2"))
        return LaneSet::avx2;
#endif
    return LaneSet::sse2;
#endif
}

// The lane passes read a 32-bit output's exponent by widening the float
// back to double. With denormal inputs read as zero (DAZ) but denormal
// results kept (no FTZ), that widening zeroes subnormal floats, which the
// frame pipeline reads from the bits; in that rare mode the 32-bit entry
// points keep to the frame pipeline. On arm64 FPCR.FZ flushes inputs and
// results alike, which the lanes follow; the newer input-only flush (FIZ)
// and the alternate handling (AH) keep to the frame pipeline.
inline bool laneDitherExact()
{
#if defined(__aarch64__)
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    const std::uint64_t inputFlushOrAlternate = 0x3u;  // FIZ (bit 0), AH (bit 1)
    return (fpcr & inputFlushOrAlternate) == 0;
#else
    const unsigned csr = _mm_getcsr();
    return (csr & 0x0040u) == 0 || (csr & 0x8000u) != 0;
#endif
}

#define VELMORA_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl")))

template <Shaper S, typename Sample, typename Fill>
inline void shapeChunkSse2(const ChannelChunk& chunk, std::size_t frames, Sample* out, ResidualHistory& history,
                           const ModeBlend& blend, Fill& fill)
{
    shapeChunkLanes<2, S>(chunk, frames, out, history, blend, fill);
}

#if VELMORA_WIDE_LANES
template <Shaper S, typename Sample, typename Fill>
__attribute__((target("avx2"))) inline void shapeChunkAvx2(const ChannelChunk& chunk, std::size_t frames, Sample* out,
                                                           ResidualHistory& history, const ModeBlend& blend,
                                                           Fill& fill)
{
    shapeChunkLanes<4, S>(chunk, frames, out, history, blend, fill);
}

template <Shaper S, typename Sample, typename Fill>
VELMORA_TARGET_AVX512 inline void shapeChunkAvx512(const ChannelChunk& chunk, std::size_t frames, Sample* out,
                                                   ResidualHistory& history, const ModeBlend& blend, Fill& fill)
{
    shapeChunkLanes<8, S>(chunk, frames, out, history, blend, fill);
}
#endif

template <Shaper S, typename Sample, typename Fill>
inline void shapeChunkOn([[maybe_unused]] LaneSet lanes, const ChannelChunk& chunk, std::size_t frames, Sample* out,
                         ResidualHistory& history, const ModeBlend& blend, Fill& fill)
{
#if VELMORA_WIDE_LANES
    if (lanes == LaneSet::avx512) {
        shapeChunkAvx512<S>(chunk, frames, out, history, blend, fill);
        return;
    }
    if (lanes == LaneSet::avx2) {
        shapeChunkAvx2<S>(chunk, frames, out, history, blend, fill);
        return;
    }
#endif
    shapeChunkSse2<S>(chunk, frames, out, history, blend, fill);
}

template <typename Sample, typename Fill>
inline void shapeChunk(LaneSet lanes, const ChannelChunk& chunk, std::size_t frames, Sample* out,
                       ResidualHistory& history, const ModeBlend& blend, Fill& fill)
{
    switch (blend.shaper) {
    case Shaper::bus:
        shapeChunkOn<Shaper::bus>(lanes, chunk, frames, out, history, blend, fill);
        return;
    case Shaper::channel:
        shapeChunkOn<Shaper::channel>(lanes, chunk, frames, out, history, blend, fill);
        return;
    case Shaper::none:
        shapeChunkOn<Shaper::none>(lanes, chunk, frames, out, history, blend, fill);
        return;
    }
}

template <typename Sample>
inline void guardChunkSse2(const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
    guardChunkLanes<2>(in, frames, chunk);
}

#if VELMORA_WIDE_LANES
template <typename Sample>
__attribute__((target("avx2"))) inline void guardChunkAvx2(const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
    guardChunkLanes<4>(in, frames, chunk);
}

template <typename Sample>
VELMORA_TARGET_AVX512 inline void guardChunkAvx512(const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
    guardChunkLanes<8>(in, frames, chunk);
}
#endif

template <typename Sample>
inline void guardChunk([[maybe_unused]] LaneSet lanes, const Sample* in, std::size_t frames, ChannelChunk& chunk)
{
#if VELMORA_WIDE_LANES
    if (lanes == LaneSet::avx512) {
        guardChunkAvx512(in, frames, chunk);
        return;
    }
    if (lanes == LaneSet::avx2) {
        guardChunkAvx2(in, frames, chunk);
        return;
    }
#endif
    guardChunkSse2(in, frames, chunk);
}

// spreadRight with the shortest dependency chain: the right word is the
// serial pass's critical path. The two range tests fold into one unsigned
// compare (left - right + 2^30 - 1 < 2^31 - 1 exactly when the words lie
// within 2^30 of each other), and a conditional move keeps the branch out
// (arm64's compiler picks a conditional select by itself).
VELMORA_INLINE void spreadRightShort(const NoiseState& left, NoiseState& right)
{
    NoiseState stepped = right;
    stepNoise(stepped);
    std::uint32_t word = right.word;
    const std::uint32_t offset = left.word - right.word + 0x3FFFFFFFu;
#if defined(__aarch64__)
    right.word = offset < 0x7FFFFFFFu ? stepped.word : word;
#else
    __asm__("cmpl %[limit], %[offset]\n\tcmovbl %[stepped], %[word]"
            : [word] "+r"(word)
            : [offset] "r"(offset), [limit] "i"(0x7FFFFFFF), [stepped] "r"(stepped.word)
            : "cc");
    right.word = word;
#endif
}

inline void readWords(const StereoEngineState& state, NoiseState (&words)[2])
{
    words[0] = state.noiseL;
    words[1] = state.noiseR;
}
inline void writeWords(StereoEngineState& state, const NoiseState (&words)[2])
{
    state.noiseL = words[0];
    state.noiseR = words[1];
}
inline void readWords(const MonoEngineState& state, NoiseState (&words)[1]) { words[0] = state.noise; }
inline void writeWords(MonoEngineState& state, const NoiseState (&words)[1]) { state.noise = words[0]; }

// The serial pass of the pipeline, frame by frame into a chunk's arrays:
// gain scheduler (reading Pan and Fader on update frames) and noise words.
// It keeps the state in locals while it runs.
template <std::size_t Channels, typename State, typename View>
class SerialFill {
public:
    SerialFill(State& state, const View& view, const BlockTiming& timing)
        : state_(state), view_(view), timing_(timing), scheduler_(state.scheduler)
    {
        readWords(state, noise_);
    }

    // Starts filling the chunks (one per channel) of the given length.
    void begin(ChannelChunk (&chunks)[Channels], std::size_t frames)
    {
        chunks_ = &chunks;
        next_ = 0;
        frames_ = frames;
        for (std::size_t c = 0; c < Channels; ++c)
            chunks[c].rawWord[0] = noise_[c].word;
    }

    // A turn comes with every group of W frames of each of the three passes
    // of each channel: this many frames per turn keep pace.
    template <int W>
    VELMORA_INLINE void run()
    {
        constexpr int share = (W + 3 * static_cast<int>(Channels) - 1) / (3 * static_cast<int>(Channels));
        for (int k = 0; k < share; ++k)
            if (next_ < frames_)
                frame(next_++);
    }

    void finish()
    {
        while (next_ < frames_)
            frame(next_++);
    }

    void storeInto(State& state) const
    {
        state.scheduler = scheduler_;
        writeWords(state, noise_);
    }

private:
    VELMORA_INLINE void frame(std::size_t i)
    {
        ChannelChunk(&chunks)[Channels] = *chunks_;
        if (advance(scheduler_, timing_)) {
            // A view that looks at the state sees the scheduler and the words
            // as the frame pipeline has them at this read.
            storeInto(state_);
            double targets[Channels];
            frame_detail::readTargets<Channels>(view_, targets);
            installTargets(scheduler_, targets);
        }
        for (std::size_t c = 0; c < Channels; ++c) {
            refreshGain(scheduler_.curve[c], scheduler_.phase);
            chunks[c].gain[i] = scheduler_.curve[c].gain;
        }
        stepNoise(noise_[0]);
        if constexpr (Channels == 2) {
            stepNoise(noise_[1]);
            spreadRightShort(noise_[0], noise_[1]);
        }
        for (std::size_t c = 0; c < Channels; ++c)
            chunks[c].rawWord[i + 1] = noise_[c].word;
    }

    State& state_;
    const View& view_;
    const BlockTiming& timing_;
    GainScheduler<Channels> scheduler_;
    NoiseState noise_[Channels];
    ChannelChunk (*chunks_)[Channels] = nullptr;
    std::size_t next_ = 0, frames_ = 0;
};

// Chunk lengths. The first chunk of a call is filled before anything can
// overlap it, so it is kept short. Each later chunk is filled during the
// lane passes of the one before, which take about one and a half times as
// long per frame as the serial pass: the chunks grow by about that factor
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

// Chunk by chunk: guard, then shape and store; the serial pass of the next
// chunk runs interleaved with the lane passes of this one.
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
    ChannelChunk chunks[2][2];  // [chunk being shaped or filled][channel]
    SerialFill<2, StereoEngineState, View> fill(state, view, timing);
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
        shapeChunk(lanes, left, n, outL + done, state.historyL, blend, fill);
        shapeChunk(lanes, right, n, outR + done, state.historyR, blend, fill);
        fill.finish();
        done += n;
    }
    fill.storeInto(state);
}

template <typename View>
inline void processMono(LaneSet lanes, MonoEngineState& state, const View& view, double sampleRate, const float* in,
                        float* out, std::uint32_t frames, std::uint32_t stride)
{
    const double smooth = static_cast<double>(view.smooth());
    const BlockTiming timing = beginBlock(sampleRate, smooth);
    const ModeBlend blend = modeBlend(static_cast<double>(view.mode()));
    const std::size_t step = stride;
    const std::size_t total = frames;
    if (total == 0)
        return;
    ChannelChunk chunk[2][1];
    float strided[chunkFrames];
    SerialFill<1, MonoEngineState, View> fill(state, view, timing);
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
            shapeChunk(lanes, chunk[b][0], n, out + done, state.history, blend, fill);
        } else {
            shapeChunk(lanes, chunk[b][0], n, strided, state.history, blend, fill);
            for (std::size_t i = 0; i < n; ++i)
                out[(done + i) * step] = strided[i];
        }
        fill.finish();
        done += n;
    }
    fill.storeInto(state);
}

}  // namespace block
}  // namespace velmora

#endif  // VELMORA_BLOCK_PATH
