/*
 * Produces a plug-in output and an expected output from one input, one block list and one change
 * list, then compares them. hostRun keeps the blocks whole and leaves it to the plug-in to honour
 * each change's offset, while Reference::run splits the blocks so that every engine call has
 * constant parameters. Both cycle through the block list and number changes from the start of the
 * input, so sameStreams can compare the results frame by frame. A Reference carries engine state
 * and parameters from one run to the next, so its runs must follow the same order as the
 * plug-in's.
 */
#pragma once

// What the processing checks compare: a stream run through the plug-in as
// a host runs it, with its parameter changes as queue points, and the
// engine seeded with the instance's draws fed the same frames directly,
// cut at every change. Bit for bit.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/velmora_engine.h"
#include "support/check_report.h"
#include "support/host_values.h"
#include "support/signals.h"
#include "support/vst3_test_host.h"

namespace vst3_host {

using namespace Steinberg;
using vst3_test::Effect;

// A change at an absolute frame of the stream.
struct Change {
    std::uint32_t frame;
    Vst::ParamID id;
    double value;
};

template <typename Sample>
using Channels = std::vector<std::vector<Sample>>;

// Stricter than ==: 0.0 and -0.0 differ, while NaNs with identical bits match.
inline bool sameBits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

// A different channel count or length counts as a mismatch. Frames before from are ignored; from
// must not exceed the channel length, because the subtraction is unsigned.
template <typename Sample>
bool sameStreams(const Channels<Sample>& a, const Channels<Sample>& b, std::size_t from = 0)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size() ||
            !sameBits(a[c].data() + from, b[c].data() + from, sizeof(Sample) * (a[c].size() - from)))
            return false;
    return true;
}

// Through the plug-in: the host's blocks, each change a point at its
// offset in its block's queue.
template <typename Sample>
Channels<Sample> hostRun(Effect& fx, const Channels<Sample>& in, const std::vector<std::uint32_t>& blocks,
                         const std::vector<Change>& changes)
{
    // Needs one or two channels of equal length and a non-empty block list.
    const std::size_t frames = in[0].size();
    const int32 channels = static_cast<int32>(in.size());
    // A frame that is never written keeps -3, so it cannot pass for silence.
    Channels<Sample> out(in.size(), std::vector<Sample>(frames, Sample(-3)));
    std::size_t at = 0;
    for (std::size_t b = 0; at < frames; ++b) {
        // The block list repeats and the last block is shortened: sizes {64, 100} over 200 frames
        // give 64, 100 and 36.
        const std::size_t n = std::min<std::size_t>(blocks[b % blocks.size()], frames - at);
        vst3_test::ParameterChanges queue;
        // The range is half-open: with blocks of 64 and 100, a change at frame 70 gets offset 6 in
        // the second block, and one at frame 64 gets offset 0 there, not a place in the first.
        for (const Change& c : changes)
            if (c.frame >= at && c.frame < at + n)
                queue.add(c.id, static_cast<int32>(c.frame - at), c.value);
        std::vector<Sample> inputs[2], outputs[2];
        Sample* ins[2] = {};
        Sample* outs[2] = {};
        for (int32 c = 0; c < channels; ++c) {
            inputs[c].assign(in[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(at),
                             in[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(at + n));
            outputs[c].assign(n, Sample(-3));
            ins[c] = inputs[c].data();
            outs[c] = outputs[c].data();
        }
        REPORT_CHECK(fx.process(ins, outs, channels, static_cast<int32>(n), &queue) == kResultOk);
        for (int32 c = 0; c < channels; ++c)
            std::copy(outputs[c].begin(), outputs[c].end(), out[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(at));
        at += n;
    }
    return out;
}

// The engine seeded with the instance's draws, fed the blocks cut at
// every change, each value set from its frame on. Mono runs the mono
// engine (extended precision) and ignores Pan; 64-bit mono goes through
// it as floats, as the processor does.
class Reference {
public:
    Reference(const std::vector<int>& draws, bool mono) : mono_(mono)
    {
        // Replays the recorded draws in order, including those the seeding rejects, so draws must
        // hold as many values as the seeding asks for.
        std::size_t at = 0;
        const auto replay = [&] { return draws[at++]; };
        if (mono)
            velmora::resetEngineStateFrom(monoState_, replay);
        else
            velmora::resetEngineStateFrom(stereoState_, replay);
    }

    template <typename Sample>
    Channels<Sample> run(double rate, const Channels<Sample>& in, const std::vector<std::uint32_t>& blocks,
                         std::vector<Change> changes)
    {
        // Stable, so of several changes to one parameter at the same frame, the last listed wins.
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Change& a, const Change& b) { return a.frame < b.frame; });
        const std::size_t frames = in[0].size();
        Channels<Sample> out(in.size(), std::vector<Sample>(frames));
        std::size_t next = 0;
        for (std::size_t at = 0, b = 0; at < frames; ++b) {
            const std::size_t end = at + std::min<std::size_t>(blocks[b % blocks.size()], frames - at);
            std::size_t cursor = at;
            while (cursor < end) {
                // Pieces end exactly on change frames, so equality is enough to find each change.
                // One on a block boundary is applied as the next block starts; one at or past the
                // end of the input is never applied.
                while (next < changes.size() && changes[next].frame == cursor)
                    apply(changes[next++]);
                // With a block covering 64 to 164 and a change at 70, the pieces are 64 to 70 and
                // 70 to 164.
                std::size_t stop = end;
                if (next < changes.size() && changes[next].frame < end)
                    stop = changes[next].frame;
                piece(rate, in, out, cursor, stop - cursor);
                cursor = stop;
            }
            at = end;
        }
        return out;
    }

    // Values set here before run hold until a change replaces them, and carry over into the next
    // run.
    velmora::EngineParams params;
    bool bypassed = false;

private:
    void apply(const Change& c)
    {
        // Indexed by parameter ID, so the order matters. Other IDs, and values heldHostValue turns
        // down, leave the parameters as they were.
        float* fields[] = {&params.mode, &params.smooth, &params.pan, &params.fader};
        float value;
        if (c.id < 4 && velmora_test::heldHostValue(c.value, value))
            *fields[c.id] = value;
    }
    void piece(double rate, const Channels<float>& in, Channels<float>& out, std::size_t at, std::size_t n)
    {
        // Taken anew for each piece, after the changes at its first frame have been applied.
        const velmora::ControlView view = velmora::viewOf(params);
        if (mono_)
            velmora::processMono32<velmora::ExtendedWide>(monoState_, view, rate, &in[0][at], &out[0][at], n, 1);
        else
            velmora::processStereo32(stereoState_, view, rate, &in[0][at], &in.back()[at], &out[0][at],
                                     &out.back()[at], static_cast<std::int32_t>(n));
    }
    void piece(double rate, const Channels<double>& in, Channels<double>& out, std::size_t at, std::size_t n)
    {
        const velmora::ControlView view = velmora::viewOf(params);
        if (!mono_) {
            velmora::processStereo64(stereoState_, view, rate, &in[0][at], &in.back()[at], &out[0][at],
                                     &out.back()[at], static_cast<std::int32_t>(n));
            return;
        }
        // Processed in place: the float copy is both input and output, then is widened back to
        // double.
        std::vector<float> narrow(in[0].begin() + static_cast<std::ptrdiff_t>(at),
                                  in[0].begin() + static_cast<std::ptrdiff_t>(at + n));
        velmora::processMono32<velmora::ExtendedWide>(monoState_, view, rate, narrow.data(), narrow.data(), n, 1);
        std::copy(narrow.begin(), narrow.end(), out[0].begin() + static_cast<std::ptrdiff_t>(at));
    }

    bool mono_;
    velmora::StereoEngineState stereoState_{};
    velmora::MonoEngineState monoState_{};
};

inline Channels<float> stereoInput(std::size_t frames, std::uint32_t seed)
{
    return {velmora_test::varied(frames, seed), velmora_test::varied(frames, seed + 1)};
}

template <typename Sample>
Channels<Sample> widened(const Channels<float>& in)
{
    // Every float is exact as a double, so widening adds no rounding of its own.
    Channels<Sample> out;
    for (const std::vector<float>& c : in)
        out.emplace_back(c.begin(), c.end());
    return out;
}

}  // namespace vst3_host
