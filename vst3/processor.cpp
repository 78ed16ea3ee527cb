#include "processor.h"

#include <cmath>

#include "ids.h"
#include "layout_message.h"
#include "plugin/level_registry.h"
#include "parameter_events.h"
#include "rate_message.h"
#include "state_stream.h"

namespace velmora {
namespace vst3 {

using namespace Steinberg;
using Vst::SpeakerArrangement;

namespace {

// Everything but mono maps to stereo, so the caller must have checked that the arrangement is
// supported.
ChannelLayout layoutOf(SpeakerArrangement arrangement)
{
    return arrangement == Vst::SpeakerArr::kMono ? ChannelLayout::mono : ChannelLayout::stereo;
}

SpeakerArrangement arrangementOf(ChannelLayout layout)
{
    return layout == ChannelLayout::mono ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
}

// Buffers of one bus in the call's sample size.
template <typename Sample>
Sample** channelsOf(Vst::AudioBusBuffers& bus);
template <>
float** channelsOf<float>(Vst::AudioBusBuffers& bus)
{
    return bus.channelBuffers32;
}
template <>
double** channelsOf<double>(Vst::AudioBusBuffers& bus)
{
    return bus.channelBuffers64;
}

// The channels of the first of `count` buses, when it has every channel
// the layout needs; null otherwise.
template <typename Sample>
Sample** usableChannels(Vst::AudioBusBuffers* buses, int32 count, int32 channels)
{
    if (count < 1 || !buses || buses[0].numChannels < channels)
        return nullptr;
    Sample** list = channelsOf<Sample>(buses[0]);
    if (!list)
        return nullptr;
    for (int32 c = 0; c < channels; ++c)
        if (!list[c])
            return nullptr;
    return list;
}

// False when there is no output to write. An input that is missing, has
// fewer channels or a null channel pointer, or whose bus the host switched
// off, is silence: inactive buses may come with null pointers.
template <typename Sample>
bool render(EffectProcessor& effect, Vst::ProcessData& data, bool inputOff, EventSource& events)
{
    const int32 channels = static_cast<int32>(effect.channels());
    Sample** out = usableChannels<Sample>(data.outputs, data.numOutputs, channels);
    if (!out)
        return false;
    Sample** in = inputOff ? nullptr : usableChannels<Sample>(data.inputs, data.numInputs, channels);
    const std::uint32_t frames = static_cast<std::uint32_t>(data.numSamples);
    if (in)
        effect.process(in, out, frames, events);
    else
        effect.processSilentInput(out, frames, events);
    // Dither makes every processed sample sound, so no output is silent.
    data.outputs[0].silenceFlags = 0;
    return true;
}

}  // namespace

Processor::Processor() : levels_(std::make_shared<SignalLevels>()), levelsId_(registerLevels(levels_))
{
    setControllerClass(fuidOf(product::kVst3ControllerId));
    useLayout(ChannelLayout::stereo);
}

Processor::~Processor() { withdrawLevels(levelsId_); }

// The cast chooses one of several inherited FUnknown bases, which a plain conversion could not do.
FUnknown* Processor::createInstance(void*) { return static_cast<Vst::IAudioProcessor*>(new Processor); }

tresult PLUGIN_API Processor::initialize(FUnknown* context)
{
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk)
        return result;
    // Buses are added only when there are none, so a repeated call does not add a second pair.
    if (audioInputs.empty()) {
        addAudioInput(STR16("Input"), Vst::SpeakerArr::kStereo);
        addAudioOutput(STR16("Output"), Vst::SpeakerArr::kStereo);
    }
    return kResultOk;
}

void Processor::useLayout(ChannelLayout layout)
{
    if (effect_ && effect_->layout() == layout)
        return;
    // A new engine for the layout, seeded from this instance's draws; the
    // controls, bypass and rate carry over.
    float values[product::kControlCount];
    bool bypass = false;
    double rate = 44100.0;
    if (effect_) {
        for (std::size_t i = 0; i < product::kControlCount; ++i)
            values[i] = effect_->parameters().get(product::kControls[i].control);
        bypass = effect_->bypassed();
        rate = effect_->sampleRate();
    }
    const bool carry = effect_.has_value();
    effect_.emplace(layout, seeds_.replay());
    if (carry) {
        for (std::size_t i = 0; i < product::kControlCount; ++i)
            effect_->parameters().set(product::kControls[i].control, values[i]);
        effect_->setBypass(bypass);
    }
    effect_->setSampleRate(rate);
    effect_->publishTo(*levels_);
}

tresult PLUGIN_API Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    if (active_)
        return kResultFalse;
    const bool supported = numIns == 1 && numOuts == 1 && inputs[0] == outputs[0] &&
                           (inputs[0] == Vst::SpeakerArr::kMono || inputs[0] == Vst::SpeakerArr::kStereo);
    if (supported) {
        useLayout(layoutOf(inputs[0]));
        AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
        tellLayout();
        return kResultTrue;
    }
    // Refused: the buses take the nearest supported arrangement, which the
    // host reads back. It follows the output the host asked for: mono for
    // one channel, stereo otherwise.
    ChannelLayout nearest = effect_->layout();
    if (numOuts > 0)
        nearest = Vst::SpeakerArr::getChannelCount(outputs[0]) == 1 ? ChannelLayout::mono : ChannelLayout::stereo;
    useLayout(nearest);
    SpeakerArrangement arrangement = arrangementOf(nearest);
    AudioEffect::setBusArrangements(&arrangement, 1, &arrangement, 1);
    tellLayout();
    return kResultFalse;
}

tresult PLUGIN_API Processor::connect(Vst::IConnectionPoint* other)
{
    const tresult result = AudioEffect::connect(other);
    if (result == kResultOk) {
        tellLayout();
        tellRate();
    }
    return result;
}

// Without the host's message objects (or a connected controller) there is
// nothing to send, and the controller keeps the stereo layout.
void Processor::tellLayout()
{
    if (!peerConnection)
        return;
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    if (!message || !message->getAttributes())
        return;
    message->setMessageID(kLayoutMessageId);
    message->getAttributes()->setInt(kLayoutMonoAttribute, effect_->layout() == ChannelLayout::mono ? 1 : 0);
    message->getAttributes()->setInt(kLevelsIdAttribute, static_cast<int64>(levelsId_));
    message->getAttributes()->setInt(kLevelsProcessAttribute, currentProcessId());
    sendMessage(message);
}

// Only a host's explicit switch counts: buses start inactive in the SDK,
// and many hosts never activate them but pass their buffers all the same.
tresult PLUGIN_API Processor::activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    const tresult result = AudioEffect::activateBus(type, dir, index, state);
    if (result == kResultTrue && type == Vst::kAudio && dir == Vst::kInput && index == 0)
        inputSwitchedOff_.store(state == 0, std::memory_order_relaxed);
    return result;
}

void Processor::tellRate()
{
    if (!peerConnection || !rateSetUp_)
        return;
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    if (!message || !message->getAttributes())
        return;
    message->setMessageID(kRateMessageId);
    message->getAttributes()->setFloat(kRateAttribute, effect_->sampleRate());
    sendMessage(message);
}

tresult PLUGIN_API Processor::setActive(TBool state)
{
    active_ = state != 0;
    return AudioEffect::setActive(state);
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == Vst::kSample32 || symbolicSampleSize == Vst::kSample64 ? kResultTrue
                                                                                         : kResultFalse;
}

tresult PLUGIN_API Processor::setupProcessing(Vst::ProcessSetup& setup)
{
    if (!(std::isfinite(setup.sampleRate) && setup.sampleRate > 0.0) || canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    effect_->setSampleRate(setup.sampleRate);
    rateSetUp_ = true;
    tellRate();
    return AudioEffect::setupProcessing(setup);
}

tresult PLUGIN_API Processor::process(Vst::ProcessData& data)
{
    ParameterEvents events(data.inputParameterChanges);
    if (data.numSamples <= 0) {
        // A flush: the changes apply, no buffer is touched.
        effect_->process(static_cast<const float* const*>(nullptr), nullptr, 0, events);
        return kResultOk;
    }
    const bool inputOff = inputSwitchedOff_.load(std::memory_order_relaxed);
    bool rendered = false;
    if (data.symbolicSampleSize == Vst::kSample64)
        rendered = render<double>(*effect_, data, inputOff, events);
    else if (data.symbolicSampleSize == Vst::kSample32)
        rendered = render<float>(*effect_, data, inputOff, events);
    if (!rendered) {
        // No output to write: the changes still apply, no buffer is
        // touched.
        effect_->process(static_cast<const float* const*>(nullptr), nullptr, 0, events);
        return kInvalidArgument;
    }
    return kResultOk;
}

tresult PLUGIN_API Processor::setState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    const PluginStateBytes bytes = readState(*state);
    bool bypass = false;
    if (!restorePluginState(bytes, effect_->parameters(), bypass))
        return kResultFalse;
    // Bypass is handed over separately, and only once the restore has succeeded.
    effect_->setBypass(bypass);
    return kResultOk;
}

tresult PLUGIN_API Processor::getState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    // The state has a fixed size, so a local array holds it and saving needs no allocation here.
    unsigned char bytes[kPluginStateSize];
    savePluginState(effect_->parameters(), effect_->bypassed(), bytes);
    const bool written = writeState(*state, bytes);
    return written ? kResultOk : kResultFalse;
}

}  // namespace vst3
}  // namespace velmora
