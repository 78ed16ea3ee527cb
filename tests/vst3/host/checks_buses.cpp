// Buses a host leaves out. An input bus the host switched off, or one
// without channel pointers (or with fewer channels than the arrangement),
// is silence: the output is the engine's for a zero input, bit for bit,
// and the engine runs on from there; switched on again, the input is read.
// Without an output the changes still apply and nothing is written.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The engine first: the Windows headers define words it uses as names.
#include "reference_run.h"
#include "host_checks.h"

namespace vst3_host {

using namespace Steinberg;

namespace {

template <typename Sample>
Vst::AudioBusBuffers busOf(Sample** channels, int32 count)
{
    Vst::AudioBusBuffers bus{};
    bus.numChannels = count;
    if constexpr (sizeof(Sample) == sizeof(float))
        bus.channelBuffers32 = channels;
    else
        bus.channelBuffers64 = channels;
    return bus;
}

// One call with the buses as given.
template <typename Sample>
tresult processBuses(Effect& fx, Vst::AudioBusBuffers* inputs, int32 numInputs, Vst::AudioBusBuffers* outputs,
                     int32 numOutputs, int32 frames, Vst::IParameterChanges* changes)
{
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = sizeof(Sample) == sizeof(float) ? Vst::kSample32 : Vst::kSample64;
    data.numSamples = frames;
    data.numInputs = numInputs;
    data.numOutputs = numOutputs;
    data.inputs = inputs;
    data.outputs = outputs;
    data.inputParameterChanges = changes;
    return fx.processor()->process(data);
}

// How a block's input bus is missing.
enum class Missing { nullChannels, offWithBuffers, noBus, noBusArray, noChannelArray, oneNullChannel, fewerChannels };

struct MissingBlock {
    const char* what;
    Missing how;
    Change change;  // its frame within the block
};

constexpr int32 kBlock = 64;

template <typename Sample>
void missingInputRuns(HostContext& ctx, bool mono)
{
    const int32 channels = mono ? 1 : 2;
    const double rate = 44100.0;
    const std::string kind = std::string(mono ? "mono" : "stereo") + (sizeof(Sample) == 8 ? ", 64-bit" : ", 32-bit");
    const Sample nan = std::numeric_limits<Sample>::quiet_NaN();
    const Channels<float> noise = mono ? Channels<float>{velmora_test::varied(kBlock, 91)} : stereoInput(kBlock, 91);

    // Two instances: one whose input bus the host switched off before
    // activating it, one whose buses are as the host left them.
    const std::vector<MissingBlock> switchedOff = {
        {"bus off, null channels", Missing::nullChannels, {10, 3, 0.3}},
        {"bus off, buffers given", Missing::offWithBuffers, {20, 0, 0.8}},
    };
    const std::vector<MissingBlock> leftOut = {
        {"no input bus", Missing::noBus, {10, 3, 0.3}},
        {"no bus array", Missing::noBusArray, {0, 1, 0.1}},
        {"no channel array", Missing::noChannelArray, {63, 0, 0.9}},
        {"a null channel", Missing::oneNullChannel, {5, 2, 0.0}},
        {"fewer channels", Missing::fewerChannels, {33, 3, 0.6}},
    };
    for (bool off : {true, false}) {
        const std::vector<MissingBlock>& blocks = off ? switchedOff : leftOut;
        HostContext::Created created = ctx.create();
        Effect& fx = created.effect;
        Vst::SpeakerArrangement arrangement = mono ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
        if (!REPORT_CHECK(fx.valid() && fx.processor()->setBusArrangements(&arrangement, 1, &arrangement, 1) == kResultTrue))
            return;
        if (off)
            REPORT_CHECK(fx.component()->activateBus(Vst::kAudio, Vst::kInput, 0, false) == kResultTrue &&
                         fx.component()->activateBus(Vst::kAudio, Vst::kOutput, 0, true) == kResultTrue);
        if (!REPORT_CHECK(fx.start(rate, sizeof(Sample) == 8 ? Vst::kSample64 : Vst::kSample32, 512)))
            return;

        const std::size_t total = kBlock * (blocks.size() + 1);
        Channels<Sample> got(static_cast<std::size_t>(channels), std::vector<Sample>(total, nan));
        Channels<float> fed(static_cast<std::size_t>(channels), std::vector<float>(total, 0.0f));
        std::vector<Change> changes;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const MissingBlock& block = blocks[b];
            const std::size_t at = b * kBlock;
            std::vector<Sample> given[2];
            Sample* ins[2] = {};
            Sample* outs[2] = {};
            for (int32 c = 0; c < channels; ++c) {
                given[c].assign(noise[static_cast<std::size_t>(c)].begin(), noise[static_cast<std::size_t>(c)].end());
                ins[c] = given[c].data();
                outs[c] = got[static_cast<std::size_t>(c)].data() + at;
            }
            Vst::AudioBusBuffers in = busOf(ins, channels);
            Vst::AudioBusBuffers out = busOf(outs, channels);
            int32 numInputs = 1;
            Vst::AudioBusBuffers* inputs = &in;
            switch (block.how) {
            case Missing::nullChannels: ins[0] = ins[1] = nullptr; break;
            case Missing::offWithBuffers: break;
            case Missing::noBus: numInputs = 0; break;
            case Missing::noBusArray: inputs = nullptr; break;
            case Missing::noChannelArray: in = busOf(static_cast<Sample**>(nullptr), channels); break;
            case Missing::oneNullChannel: ins[channels - 1] = nullptr; break;
            case Missing::fewerChannels: in.numChannels = channels - 1; break;
            }
            vst3_test::ParameterChanges queue;
            queue.add(block.change.id, static_cast<int32>(block.change.frame), block.change.value);
            changes.push_back({static_cast<std::uint32_t>(at) + block.change.frame, block.change.id, block.change.value});
            REPORT_CHECK_MSG(processBuses<Sample>(fx, inputs, numInputs, &out, 1, kBlock, &queue) == kResultOk,
                             kind + ", " + block.what);
        }
        const std::size_t at = blocks.size() * kBlock;
        std::vector<Sample> given[2];
        Sample* ins[2] = {};
        Sample* outs[2] = {};
        for (int32 c = 0; c < channels; ++c) {
            given[c].assign(noise[static_cast<std::size_t>(c)].begin(), noise[static_cast<std::size_t>(c)].end());
            ins[c] = given[c].data();
        }
        Vst::AudioBusBuffers in = busOf(ins, channels);
        if (off) {
            // Switched on again (while inactive, as hosts switch buses): the
            // input is read again.
            fx.deactivate();
            REPORT_CHECK(fx.component()->activateBus(Vst::kAudio, Vst::kInput, 0, true) == kResultTrue &&
                         fx.start(rate, sizeof(Sample) == 8 ? Vst::kSample64 : Vst::kSample32, 512));
        } else {
            // Without an output: refused, the change applies (from the next
            // block's start), nothing is written and the engine stands.
            std::vector<Sample> held(kBlock, nan);
            outs[0] = held.data();
            outs[channels - 1] = nullptr;
            Vst::AudioBusBuffers out = busOf(outs, channels);
            vst3_test::ParameterChanges queue;
            queue.add(3, 7, 0.45);
            changes.push_back({static_cast<std::uint32_t>(at), 3, 0.45});
            REPORT_CHECK_MSG(processBuses<Sample>(fx, &in, 1, &out, 1, kBlock, &queue) != kResultOk, kind + ", no output");
            REPORT_CHECK_MSG(processBuses<Sample>(fx, &in, 1, nullptr, 0, kBlock, &queue) != kResultOk,
                             kind + ", no output bus");
            REPORT_CHECK_MSG(std::all_of(held.begin(), held.end(), [](Sample s) { return std::isnan(s); }),
                             kind + ", no output: nothing written");
        }
        // Then a block with its input: the engine goes on from the silent
        // blocks.
        for (int32 c = 0; c < channels; ++c) {
            outs[c] = got[static_cast<std::size_t>(c)].data() + at;
            std::copy(noise[static_cast<std::size_t>(c)].begin(), noise[static_cast<std::size_t>(c)].end(),
                      fed[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(at));
        }
        Vst::AudioBusBuffers out = busOf(outs, channels);
        vst3_test::ParameterChanges last;
        last.add(0, 30, 0.2);
        changes.push_back({static_cast<std::uint32_t>(at) + 30, 0, 0.2});
        REPORT_CHECK_MSG(processBuses<Sample>(fx, &in, 1, &out, 1, kBlock, &last) == kResultOk, kind + ", input back");

        Reference reference(created.draws, mono);
        const std::vector<std::uint32_t> cuts = {static_cast<std::uint32_t>(kBlock)};
        const Channels<Sample> want = reference.run(rate, widened<Sample>(fed), cuts, changes);
        REPORT_CHECK_MSG(sameStreams(got, want), kind + (off ? ", input bus off" : ", input left out"));
    }
}

}  // namespace

void checkMissingInput(HostContext& ctx)
{
    for (bool mono : {false, true}) {
        missingInputRuns<float>(ctx, mono);
        missingInputRuns<double>(ctx, mono);
    }
    check_report::report().figures("8 streams with the input missing, against the engine fed zeros");
}

}  // namespace vst3_host
