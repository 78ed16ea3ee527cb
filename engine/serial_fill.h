#pragma once

#include <cstddef>
#include <cstdint>

#include "always_inline.h"
#include "block_timing.h"
#include "channel_chunk.h"
#include "frame.h"
#include "gain_scheduler.h"
#include "lane_path_available.h"
#include "mono_engine_state.h"
#include "noise_state.h"
#include "stereo_engine_state.h"

#if VELMORA_LANE_PATH

namespace velmora {
namespace lane_path {

// spreadRight with the shortest dependency chain: the right word is the
// serial fill's critical path. With D = spreadDistance the two range tests
// fold into one unsigned compare (left - right + D - 1 < 2D - 1 exactly
// when the words lie within D of each other), and a conditional move keeps
// the branch out.
VELMORA_INLINE void spreadRightShort(const NoiseState& left, NoiseState& right)
{
    NoiseState stepped = right;
    stepNoise(stepped);
    std::uint32_t word = right.word;
    const std::uint32_t offset = left.word - right.word + (spreadDistance - 1u);
#if defined(__aarch64__)
    // arm64's compiler picks a conditional select by itself.
    right.word = offset < 2u * spreadDistance - 1u ? stepped.word : word;
#else
    __asm__("cmpl %[limit], %[offset]\n\tcmovbl %[stepped], %[word]"
            : [word] "+r"(word)
            : [offset] "r"(offset), [limit] "i"(2u * spreadDistance - 1u), [stepped] "r"(stepped.word)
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

// The serial part of the pipeline, frame by frame into a chunk's arrays:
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

}  // namespace lane_path
}  // namespace velmora

#endif  // VELMORA_LANE_PATH
