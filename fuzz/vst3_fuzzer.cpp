// Fuzzes the VST 3 plug-in through GetPluginFactory as a careless host
// drives it: the processor and the controller, then a list of calls (bus
// arrangements of any speakers and counts, setups of any sample size and
// rate, process with any parameter changes, buses, channel counts, sample
// sizes, null buffers and 0 to huge blocks, states through streams that
// stop short, fail, or claim more bytes than they moved, texts to values
// and back, controller writes of any value).
// After every call: the saved state's values and the controller's values
// stay within 0..1, processed output is finite (the input is), an output
// with all its channels is written whatever the input, and a refused state
// changes nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "support/vst3_test_host.h"

using fuzz_checks::require;
using fuzz_checks::requireInRange;
using namespace Steinberg;

extern "C" {
// The two entry points a host looks up in a VST 3 module on Linux, declared here so the target can
// be linked with the plug-in and call them directly.
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory();
SMTG_EXPORT_SYMBOL bool ModuleEntry(void*);
}

namespace {

// A queue whose point count may overstate its points; a point past the
// real ones fails to read.
class FuzzQueue : public Vst::IParamValueQueue {
public:
    VST3_TEST_HOST_OBJECT(Vst::IParamValueQueue)
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    // Can exceed the real points by up to 3: with 5 points and a claim of 8, getPoint refuses
    // indexes 5 to 7.
    int32 PLUGIN_API getPointCount() override { return claimed; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        // A refused read leaves offset and value untouched, so a caller that ignores the result
        // goes on with whatever it had in them.
        if (index < 0 || static_cast<std::size_t>(index) >= offsets.size())
            return kResultFalse;
        offset = offsets[static_cast<std::size_t>(index)];
        value = values[static_cast<std::size_t>(index)];
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    Vst::ParamID id = 0;
    // Kept apart from the vectors so that the count can overstate them; FuzzChanges sets it.
    int32 claimed = 0;
    // Runs parallel to values: FuzzChanges pushes to both together, and getPoint bounds its index
    // by this vector alone.
    std::vector<int32> offsets;
    std::vector<Vst::ParamValue> values;
};

// Parameter changes drawn entirely in the constructor. The queues are not resized afterwards, so
// the pointers given out by getParameterData hold for as long as this object lives.
class FuzzChanges : public Vst::IParameterChanges {
public:
    explicit FuzzChanges(FuzzInput& in)
    {
        queues_.resize(in.take<std::uint8_t>() % 8);
        for (FuzzQueue& q : queues_) {
            const std::uint8_t kind = in.take<std::uint8_t>();
            // Either any 32-bit id or 0..5, which is the five ids checkController reads and one
            // beyond them. Two queues may carry the same id.
            q.id = kind & 1 ? in.take<std::uint32_t>() : in.take<std::uint8_t>() % 6;
            const std::size_t points = in.take<std::uint8_t>() % 24;
            for (std::size_t i = 0; i < points; ++i) {
                // Offsets are not sorted: they may repeat, run backwards, lie past the block or,
                // in the raw form, be negative.
                q.offsets.push_back(kind & 2 ? in.take<std::int32_t>() : in.take<std::uint16_t>() % 1100);
                // The byte form gives 0 to 1.275 (255 / 200.0), so even it can exceed the
                // normalized range; the raw form also brings NaN and infinities.
                q.values.push_back(kind & 4 ? in.take<double>() : in.take<std::uint8_t>() / 200.0);
            }
            q.claimed = static_cast<int32>(points) + (kind & 8 ? in.take<std::uint8_t>() % 4 : 0);
        }
        // When two extra queues are claimed, getParameterData answers null for their indexes.
        claimed_ = static_cast<int32>(queues_.size()) + (in.take<std::uint8_t>() % 8 == 0 ? 2 : 0);
    }
    VST3_TEST_HOST_OBJECT(Vst::IParameterChanges)
    int32 PLUGIN_API getParameterCount() override { return claimed_; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && static_cast<std::size_t>(index) < queues_.size() ? &queues_[static_cast<std::size_t>(index)]
                                                                                : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override { return nullptr; }

private:
    std::vector<FuzzQueue> queues_;
    int32 claimed_ = 0;
};

// A stream over bytes from the input that reads at most `step` bytes a
// call, fails after `failAt`, may answer kResultFalse while moving bytes,
// and may claim more bytes than it moved.
class FuzzStream : public vst3_test::ByteStream {
public:
    FuzzStream(FuzzInput& in, std::vector<unsigned char> bytes) : ByteStream(std::move(bytes))
    {
        // One byte shapes the stream: its remainder gives a step of 1 to 24, bit 0x20 adds a
        // failure point, and the top two bits pick a lie. 0xC0 overstates the count, 0x40 alone
        // returns kResultFalse with bytes moved, so the two never combine. For example, 0xC0 gives
        // step 1 and overstating.
        const std::uint8_t shape = in.take<std::uint8_t>();
        setStep(1 + shape % 24);
        if (shape & 0x20)
            failAfter(in.take<std::uint8_t>() % 24);
        overstate_ = (shape & 0xC0) == 0xC0;
        falseWithBytes_ = (shape & 0xC0) == 0x40;
    }
    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // A local count, because the caller's numBytesRead may be null while the checks below
        // still need to know whether bytes moved.
        int32 got = 0;
        tresult result = ByteStream::read(buffer, numBytes, &got);
        if (falseWithBytes_ && got > 0)
            result = kResultFalse;
        // One more than was asked for, however few bytes really arrived; a read that moved nothing
        // stays truthful.
        if (overstate_ && got > 0)
            got = numBytes + 1;
        if (numBytesRead)
            *numBytesRead = got;
        return result;
    }

private:
    bool overstate_ = false;
    bool falseWithBytes_ = false;
};

// The plug-in under test through raw interface pointers. Each holds a reference that the end of
// the run must release; processor is a second interface queried from component. The active flag
// follows the last setActive that succeeded, so that teardown knows whether to deactivate.
struct Plugin {
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    bool active = false;
};

// Takes the state through a plain stream, where getState has no excuse to fail, and checks it as
// five 4-byte floats. NaN aborts too, since it fails both comparisons. The bytes are returned so
// that a caller can compare the state before and after a call.
std::vector<unsigned char> saved(const Plugin& p)
{
    vst3_test::ByteStream out;
    require(p.component->getState(&out) == kResultOk);
    const std::vector<unsigned char>& bytes = out.bytes();
    require(bytes.size() == 20);
    for (std::size_t i = 0; i < 5; ++i) {
        float value;
        std::memcpy(&value, bytes.data() + 4 * i, sizeof value);
        requireInRange(value);
    }
    return bytes;
}

// Builds one process call from the input, runs it and checks the result. Sample must match
// sampleSize: double for kSample64, float for everything else, including sizes that do not exist.
template <typename Sample>
void process(Plugin& p, FuzzInput& in, int32 frames, int32 sampleSize)
{
    // Bits 0-1 are the channel count, 4 processes in place, 8 nulls the last channel (of the
    // inputs with 16, else of the outputs), 32 drops the input channel list, 64 states no input
    // bus and 128 passes no input bus array. So 14 means two channels in place, with the second
    // output null.
    const std::uint8_t shape = in.take<std::uint8_t>();
    const int32 channels = shape % 4;  // the buses' channel counts, as the host states them
    // Zero or negative frames give empty buffers, while numSamples below still carries the raw
    // value.
    const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    std::vector<std::vector<Sample>> inputs(static_cast<std::size_t>(channels), std::vector<Sample>(n));
    // Copied before the inputs are filled, so separate output buffers start as zeros.
    std::vector<std::vector<Sample>> outputs = inputs;
    for (std::vector<Sample>& c : inputs)
        fuzz_checks::fillAudio(in, c);
    // Four entries cover the at most three channels; the unused ones stay null.
    std::vector<Sample*> inPointers(4, nullptr), outPointers(4, nullptr);
    for (int32 c = 0; c < channels; ++c) {
        inPointers[static_cast<std::size_t>(c)] = inputs[static_cast<std::size_t>(c)].data();
        outPointers[static_cast<std::size_t>(c)] =
            shape & 4 ? inputs[static_cast<std::size_t>(c)].data() : outputs[static_cast<std::size_t>(c)].data();
    }
    if (shape & 8 && channels > 0)
        (shape & 16 ? inPointers : outPointers)[static_cast<std::size_t>(channels - 1)] = nullptr;
    Vst::AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = outBus.numChannels = channels;
    if constexpr (sizeof(Sample) == sizeof(float)) {
        inBus.channelBuffers32 = shape & 32 ? nullptr : inPointers.data();
        outBus.channelBuffers32 = outPointers.data();
    } else {
        inBus.channelBuffers64 = shape & 32 ? nullptr : inPointers.data();
        outBus.channelBuffers64 = outPointers.data();
    }
    // Built even when the call will get null instead, and kept in this scope because data only
    // points to it.
    FuzzChanges changes(in);
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = shape & 64 ? 0 : 1;
    data.numOutputs = 1;
    data.inputs = shape & 128 ? nullptr : &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = in.take<std::uint8_t>() % 8 == 0 ? nullptr : &changes;
    const tresult result = p.processor->process(data);
    // An output with every channel of the arrangement is always written,
    // whatever the input (a missing one is silence).
    Vst::SpeakerArrangement arrangement = 0;
    if (n > 0 && (sampleSize == Vst::kSample32 || sampleSize == Vst::kSample64) &&
        p.processor->getBusArrangement(Vst::kOutput, 0, arrangement) == kResultOk) {
        // The arrangement in force decides what is owed: with stereo, three channels whose third
        // is null must still succeed, while a single channel demands nothing. The channel test
        // comes first and also keeps the index within outPointers, as an arrangement may have far
        // more speakers than that.
        const int32 needed = Vst::SpeakerArr::getChannelCount(arrangement);
        bool writable = channels >= needed;
        for (int32 c = 0; writable && c < needed; ++c)
            writable = outPointers[static_cast<std::size_t>(c)] != nullptr;
        if (writable)
            require(result == kResultOk);
    }
    // Covers at most the first two channels, and only after success. In place, these pointers lead
    // to the input buffers, which by now hold the output.
    if (result == kResultOk && n > 0)
        for (int32 c = 0; c < channels && c < 2; ++c)
            if (outPointers[static_cast<std::size_t>(c)])
                require(fuzz_checks::allFinite(outPointers[static_cast<std::size_t>(c)], n));
}

// The controller's counterpart of the range check in saved; NaN aborts here as well.
void checkController(const Plugin& p)
{
    for (Vst::ParamID id = 0; id < 5; ++id)
        requireInRange(p.controller->getParamNormalized(id));
}

// Four common layouts for one byte each, or any 64-bit speaker mask for eight bytes more.
Vst::SpeakerArrangement arrangementFrom(FuzzInput& in)
{
    switch (in.take<std::uint8_t>() % 5) {
    case 0: return Vst::SpeakerArr::kStereo;
    case 1: return Vst::SpeakerArr::kMono;
    case 2: return Vst::SpeakerArr::kEmpty;
    case 3: return Vst::SpeakerArr::k51;
    default: return in.take<Vst::SpeakerArrangement>();
    }
}

}  // namespace

// Creates a fresh component and controller for each input, plays up to 64 calls on them, checks
// both after every call and tears them down. No input bytes go to creation, so the first byte is
// already a call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A function-local static, so the module is entered once per process and not once per input.
    static const bool entered = ModuleEntry(nullptr);
    require(entered);
    IPluginFactory* factory = GetPluginFactory();
    require(factory != nullptr);
    Plugin p;
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info;
        require(factory->getClassInfo(i, &info) == kResultOk);
        void* object = nullptr;
        // Any class outside the audio effect category is taken for the controller. The interface
        // asked for must match the cast below, because the object comes back as a bare void
        // pointer.
        if (std::strcmp(info.category, kVstAudioEffectClass) == 0)
            require(factory->createInstance(info.cid, Vst::IComponent_iid, &object) == kResultOk);
        else
            require(factory->createInstance(info.cid, Vst::IEditController_iid, &object) == kResultOk);
        if (std::strcmp(info.category, kVstAudioEffectClass) == 0)
            p.component = static_cast<Vst::IComponent*>(object);
        else
            p.controller = static_cast<Vst::IEditController*>(object);
    }
    require(p.component && p.controller);
    require(p.component->initialize(nullptr) == kResultOk && p.controller->initialize(nullptr) == kResultOk);
    void* processor = nullptr;
    require(p.component->queryInterface(Vst::IAudioProcessor_iid, &processor) == kResultOk);
    p.processor = static_cast<Vst::IAudioProcessor*>(processor);

    FuzzInput in(data, size);
    // Follows the last accepted setup, so that process calls agree with it unless the input picks
    // another size.
    int32 sampleSize = Vst::kSample32;
    for (int calls = 0; !in.empty() && calls < 64; ++calls) {
        const std::uint8_t op = in.take<std::uint8_t>();
        switch (op % 10) {
        case 0: {
            Vst::SpeakerArrangement ins[3], outs[3];
            for (auto& a : ins)
                a = arrangementFrom(in);
            for (auto& a : outs)
                a = arrangementFrom(in);
            // Counts and null arrays are chosen independently: 26 gives two inputs and two
            // outputs, but a null input array.
            const std::uint8_t counts = in.take<std::uint8_t>();
            const int32 numIns = counts % 4, numOuts = (counts >> 2) % 4;
            p.processor->setBusArrangements(counts & 16 ? nullptr : ins, numIns, counts & 32 ? nullptr : outs, numOuts);
            Vst::SpeakerArrangement readBack;
            p.processor->getBusArrangement(in.take<std::uint8_t>() & 1 ? Vst::kInput : Vst::kOutput,
                                           in.take<std::uint8_t>() % 3 - 1, readBack);
            break;
        }
        case 1: {
            const std::uint8_t kind = in.take<std::uint8_t>();
            // The rate runs from 44100 to 107100 unless taken raw; kind 21 gives 64-bit samples at
            // 49100. The stated maximum of 4096 frames is exceeded by the huge blocks below.
            Vst::ProcessSetup setup{Vst::kRealtime, kind & 1 ? Vst::kSample64 : Vst::kSample32, 4096,
                                    kind & 2 ? in.take<double>() : 44100.0 + 1000.0 * (kind >> 2)};
            if (kind & 0x80)
                setup.symbolicSampleSize = in.take<int32>();
            if (p.processor->setupProcessing(setup) == kResultOk)
                sampleSize = setup.symbolicSampleSize;
            break;
        }
        case 2: {
            const bool on = in.take<std::uint8_t>() & 1;
            if (p.component->setActive(on) == kResultOk)
                p.active = on;
            // Called whether or not setActive accepted the change.
            p.processor->setProcessing(on);
            break;
        }
        case 3:
        case 4: {
            const std::uint8_t kind = in.take<std::uint8_t>();
            int32 frames = in.take<std::uint16_t>() % 2048;
            if (kind % 16 == 0)
                frames = 0;
            else if (kind % 16 == 1)
                frames = -static_cast<int32>(in.take<std::uint8_t>());
            else if (kind % 16 == 2)
                frames = 65536 + in.take<std::uint16_t>();  // a huge block
            // Any sample size, also one other than set up; the buffers are
            // of the size the call states (they share one union).
            const int32 size = kind & 0x10 ? in.take<int32>() : sampleSize;
            if (size == Vst::kSample64)
                process<double>(p, in, frames, size);
            else
                process<float>(p, in, frames, size);
            break;
        }
        case 5: {
            // Snapshot to compare with if setState refuses.
            const std::vector<unsigned char> before = saved(p);
            // Up to 43 bytes, so a state may be empty, cut short or longer than the 20 that
            // getState writes.
            std::vector<unsigned char> bytes(in.take<std::uint8_t>() % 44);
            in.fill(bytes.data(), bytes.size());
            FuzzStream stream(in, bytes);
            if (p.component->setState(&stream) != kResultOk)
                require(saved(p) == before);
            // A second stream over the same bytes, starting from the front with a shape of its
            // own.
            FuzzStream again(in, bytes);
            p.controller->setComponentState(&again);
            break;
        }
        case 6: {
            vst3_test::ByteStream target;
            const std::uint8_t shape = in.take<std::uint8_t>();
            target.setStep(1 + shape % 24);
            if (shape & 0x20)
                target.failAfter(shape % 21);
            // Success may only be reported once all 20 bytes have arrived, however small the steps
            // or early the failure.
            if (p.component->getState(&target) == kResultOk)
                require(target.bytes().size() == 20);
            break;
        }
        case 7: {
            Vst::String128 text;
            for (Vst::TChar& c : text)
                c = in.take<std::uint8_t>() & 0x80 ? static_cast<Vst::TChar>(in.take<std::uint16_t>())
                                                   : static_cast<Vst::TChar>(in.take<std::uint8_t>() % 0x80);
            // Guarantees a terminator somewhere in the 128 characters, whatever was drawn above.
            text[in.take<std::uint8_t>() % 128] = 0;
            const Vst::ParamID id = in.take<std::uint8_t>() % 7;
            // Starts out of range, so reporting success without writing a value aborts.
            Vst::ParamValue value = -1.0;
            if (p.controller->getParamValueByString(id, text, value) == kResultOk)
                requireInRange(value);
            Vst::String128 shown;
            p.controller->getParamStringByValue(id, in.take<double>(), shown);
            break;
        }
        case 8: {
            const Vst::ParamID id = in.take<std::uint8_t>() % 7;
            // Results are ignored here; the range check after the switch catches a bad value that
            // was stored.
            p.controller->setParamNormalized(id, in.take<double>());
            p.controller->normalizedParamToPlain(id, in.take<double>());
            p.controller->plainParamToNormalized(id, in.take<double>());
            Vst::ParameterInfo info;
            p.controller->getParameterInfo(in.take<std::int8_t>(), info);
            break;
        }
        case 9: {
            Vst::BusInfo info;
            p.component->getBusInfo(in.take<std::uint8_t>() & 1 ? Vst::kAudio : Vst::kEvent,
                                    in.take<std::uint8_t>() & 1 ? Vst::kInput : Vst::kOutput,
                                    in.take<std::uint8_t>() % 3 - 1, info);
            p.component->activateBus(Vst::kAudio, Vst::kInput, in.take<std::uint8_t>() % 3 - 1,
                                     in.take<std::uint8_t>() & 1);
            break;
        }
        }
        // Called for its checks alone; the returned bytes are dropped.
        saved(p);
        checkController(p);
    }
    // Undoes the setup in order: deactivate, terminate, then release each reference, including the
    // one queryInterface gave for the processor.
    if (p.active)
        p.component->setActive(false);
    p.controller->terminate();
    p.component->terminate();
    p.processor->release();
    p.controller->release();
    p.component->release();
    factory->release();
    return 0;
}
