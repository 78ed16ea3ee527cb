#pragma once

// What the LV2 plug-ins' output is compared with: the shipped VST 2.4
// effect (stereo) and the mono engine as the mono Audio Unit runs it
// (mono), fed the same blocks with the same control changes before them.
// Both take their noise seeds from the C library's generator as it stands.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/velmora_engine.h"
#include "support/host_values.h"
#include "support/vst_test_host.h"

namespace lv2_test {

using Channels = std::vector<std::vector<float>>;

// A control change made before a given block; kEnable is the enable port.
constexpr int kEnable = -1;
struct Change {
    std::size_t block;
    int control;  // a velmora::Control, or kEnable
    float value;
};

inline std::uint32_t blockLength(const std::vector<std::uint32_t>& blocks, std::size_t b, std::size_t left)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(blocks[b % blocks.size()], left));
}

// The VST 2.4 effect, created now, at the rate, with setParameter before
// the blocks of each value as the LV2 plug-ins take it (held to 0..1,
// NaN and infinities left out).
inline Channels vstReference(const vst_test::PluginLibrary& library, const Channels& in, double rate,
                             const std::vector<std::uint32_t>& blocks, const std::vector<Change>& changes)
{
    vst_test::hostState().sampleRate = static_cast<float>(rate);
    vst_test::Effect fx(library.create());
    fx.start(static_cast<float>(rate), 4096);
    const std::size_t frames = in[0].size();
    Channels out(2, std::vector<float>(frames));
    std::size_t at = 0;
    for (std::size_t b = 0; at < frames; ++b) {
        float value;
        for (const Change& change : changes)
            if (change.block == b && velmora_test::heldHostValue(change.value, value))
                fx.setParameter(change.control, value);
        const std::uint32_t count = blockLength(blocks, b, frames - at);
        fx.process32(&in[0][at], &in[1][at], &out[0][at], &out[1][at], static_cast<VstInt32>(count));
        at += count;
    }
    return out;
}

// The mono engine in extended precision, seeded now; each write taken as
// above, and Pan is not a mono control.
inline Channels monoReference(const Channels& in, double rate, const std::vector<std::uint32_t>& blocks,
                              const std::vector<Change>& changes)
{
    using namespace velmora;
    MonoEngineState state;
    resetEngineState(state);
    EngineParams params;
    float* fields[] = {&params.mode, &params.smooth, &params.pan, &params.fader};
    const std::size_t frames = in[0].size();
    Channels out(1, std::vector<float>(frames));
    std::size_t at = 0;
    for (std::size_t b = 0; at < frames; ++b) {
        float value;
        for (const Change& change : changes)
            if (change.block == b && change.control >= 0 && change.control != int(Control::pan) &&
                velmora_test::heldHostValue(change.value, value))
                *fields[change.control] = value;
        const std::uint32_t count = blockLength(blocks, b, frames - at);
        processMono32<ExtendedWide>(state, viewOf(params), rate, &in[0][at], &out[0][at], count, 1);
        at += count;
    }
    return out;
}

}  // namespace lv2_test
