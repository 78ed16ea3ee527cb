// Fuzzes both Audio Units through their component entries: property and
// parameter requests with fuzzed scope, element, id, size and data,
// interleaved with scheduling, life-cycle requests and renders.
//
// Requests keep the host's side of the contract (au/kit/Components.h): a
// buffer is as large as the size passed with it, a buffer list has as many
// buffers as it says, a render callback is a real function. Stream formats
// carry at most 16 channels and slice sizes are at most 16384 frames or
// beyond what a buffer can describe, so the fuzzer explores the units, not
// the machine's memory (AddressSanitizer's operator new stops the run
// instead of throwing when memory runs out).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AUElement.h"
#include "AudioUnitTypes.h"
#include "Components.h"
#include "fuzz_input.h"
#include "support/component_request.h"

extern "C" ComponentResult Velmora4Entry(ComponentParameters* params, void* obj);
extern "C" ComponentResult Velmora4MonoEntry(ComponentParameters* params, void* obj);

namespace {

using component_request::Entry;

using component_request::request;

template <typename T>
long ptr(T* p)
{
    return reinterpret_cast<long>(p);
}

// The upstream unit; its answer and silence flag are the fuzzer's.
struct Upstream {
    OSStatus answer = noErr;
    bool silent = false;
    bool ownMemory = false;
    std::vector<float> samples = std::vector<float>(16384 + 16, 0.25f);

    static OSStatus callback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32,
                             UInt32 frames, AudioBufferList* data)
    {
        Upstream& u = *static_cast<Upstream*>(refCon);
        if (u.answer != noErr)
            return u.answer;
        for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
            if (frames > 16384)
                return paramErr;
            if (u.ownMemory) {
                data->mBuffers[c].mData = u.samples.data();
            } else if (data->mBuffers[c].mData) {
                std::memcpy(data->mBuffers[c].mData, u.samples.data(), frames * sizeof(float));
            }
        }
        if (u.silent)
            *flags |= kAudioUnitRenderAction_OutputIsSilence;
        return noErr;
    }
};

UInt32 pickId(FuzzInput& in)
{
    const std::uint8_t b = in.take<std::uint8_t>();
    return b < 240 ? b % 32u : in.take<UInt32>();
}
UInt32 pickSmall(FuzzInput& in)
{
    const std::uint8_t b = in.take<std::uint8_t>();
    return b < 240 ? b % 5u : in.take<UInt32>();
}

// Plausible channel counts, and slice sizes that are plausible or refused.
void tame(AudioUnitPropertyID id, std::vector<unsigned char>& data)
{
    if (id == kAudioUnitProperty_StreamFormat && data.size() >= sizeof(AudioStreamBasicDescription)) {
        AudioStreamBasicDescription f;
        std::memcpy(&f, data.data(), sizeof f);
        f.mChannelsPerFrame %= 17;
        std::memcpy(data.data(), &f, sizeof f);
    }
    if (id == kAudioUnitProperty_MaximumFramesPerSlice && data.size() >= sizeof(UInt32)) {
        UInt32 frames;
        std::memcpy(&frames, data.data(), sizeof frames);
        frames = (frames & 0x80000000u) ? (frames | 0xC0000000u) : frames % 16385u;
        std::memcpy(data.data(), &frames, sizeof frames);
    }
}

void step(Entry entry, void* obj, Upstream& upstream, FuzzInput& in)
{
    switch (in.take<std::uint8_t>() % 10) {
    case 0: {  // GetPropertyInfo
        const UInt32 id = pickId(in), scope = pickSmall(in), element = pickSmall(in);
        const std::uint8_t which = in.take<std::uint8_t>();
        UInt32 size = 0;
        Boolean writable = 0;
        request(entry, obj, kAudioUnitGetPropertyInfoSelect, static_cast<long>(id), static_cast<long>(scope),
                static_cast<long>(element), (which & 1) ? ptr(&size) : 0, (which & 2) ? ptr(&writable) : 0);
        break;
    }
    case 1: {  // GetProperty
        const UInt32 id = pickId(in), scope = pickSmall(in), element = pickSmall(in);
        std::vector<unsigned char> room(in.take<std::uint16_t>() % 1024 + 1);
        UInt32 size = static_cast<UInt32>(in.take<std::uint16_t>() % (room.size() + 1));
        const bool nullData = in.take<std::uint8_t>() % 8 == 0;
        request(entry, obj, kAudioUnitGetPropertySelect, static_cast<long>(id), static_cast<long>(scope),
                static_cast<long>(element), nullData ? 0 : ptr(room.data()), ptr(&size));
        break;
    }
    case 2: {  // SetProperty
        const UInt32 id = pickId(in), scope = pickSmall(in), element = pickSmall(in);
        std::vector<unsigned char> data(in.take<std::uint16_t>() % 512 + 1);
        in.fill(data.data(), data.size());
        if (id == kAudioUnitProperty_SetRenderCallback && data.size() >= sizeof(AURenderCallbackStruct)) {
            const AURenderCallbackStruct cb = {(data[0] & 1) ? &Upstream::callback : nullptr, &upstream};
            std::memcpy(data.data(), &cb, sizeof cb);
        } else if (id == kAudioUnitProperty_SetRenderCallback) {
            data.assign(data.size(), 0);  // too short to name a function
        }
        tame(id, data);
        request(entry, obj, kAudioUnitSetPropertySelect, static_cast<long>(id), static_cast<long>(scope),
                static_cast<long>(element), ptr(data.data()), static_cast<long>(data.size()));
        break;
    }
    case 3: {  // GetParameter
        const UInt32 id = pickSmall(in), scope = pickSmall(in), element = pickSmall(in);
        Float32 value = 0.0f;
        const bool nullOut = in.take<std::uint8_t>() % 8 == 0;
        request(entry, obj, kAudioUnitGetParameterSelect, static_cast<long>(id), static_cast<long>(scope),
                static_cast<long>(element), nullOut ? 0 : ptr(&value));
        break;
    }
    case 4: {  // SetParameter
        const UInt32 id = pickSmall(in), scope = pickSmall(in), element = pickSmall(in);
        const Float32 value = in.take<Float32>();
        request(entry, obj, kAudioUnitSetParameterSelect, static_cast<long>(id), static_cast<long>(scope),
                static_cast<long>(element), value, static_cast<long>(in.take<UInt32>()));
        break;
    }
    case 5: {  // ScheduleParameters
        const UInt32 n = in.take<std::uint8_t>() % 9;
        std::vector<AudioUnitParameterEvent> events(n + 1);
        in.fill(events.data(), n * sizeof(AudioUnitParameterEvent));
        for (UInt32 i = 0; i < n; ++i)
            if (in.take<std::uint8_t>() % 4 != 0) {  // mostly well-formed
                events[i].scope = kAudioUnitScope_Global;
                events[i].element = 0;
                events[i].parameter %= 5;
                events[i].eventType = kParameterEvent_Immediate;
                events[i].eventValues.immediate.bufferOffset %= 5000;
            }
        const bool nullList = n == 0 && in.take<std::uint8_t>() % 2 == 0;
        request(entry, obj, kAudioUnitScheduleParametersSelect, nullList ? 0 : ptr(events.data()),
                static_cast<long>(n));
        break;
    }
    case 6: {  // life cycle
        const std::uint8_t which = in.take<std::uint8_t>() % 4;
        if (which == 0)
            request(entry, obj, kAudioUnitInitializeSelect);
        else if (which == 1)
            request(entry, obj, kAudioUnitUninitializeSelect);
        else if (which == 2) {
            const UInt32 scope = pickSmall(in);
            request(entry, obj, kAudioUnitResetSelect, scope, pickSmall(in));
        } else
            request(entry, obj, kComponentVersionSelect);
        break;
    }
    case 7:
    case 8: {  // Render
        const UInt32 frames = in.take<std::uint16_t>() % 5000;
        const UInt32 bus = in.take<std::uint8_t>() < 240 ? 0 : in.take<UInt32>();
        const UInt32 buffers = in.take<std::uint8_t>() % 5;
        upstream.answer = in.take<std::uint8_t>() % 16 == 0 ? -50 : noErr;
        const std::uint8_t mode = in.take<std::uint8_t>();
        upstream.silent = (mode & 1) != 0;
        upstream.ownMemory = (mode & 2) != 0;
        struct {
            AudioBufferList head;
            AudioBuffer more[8];
        } list = {};
        list.head.mNumberBuffers = buffers;
        std::vector<std::vector<float>> memory(buffers);
        for (UInt32 c = 0; c < buffers; ++c) {
            const std::uint8_t kind = in.take<std::uint8_t>();
            AudioBuffer& b = list.head.mBuffers[c];
            b.mNumberChannels = 1;
            if (kind % 4 == 0) {
                b.mData = nullptr;  // the unit points it at its own memory
                b.mDataByteSize = 0;
            } else {
                const std::size_t samples = kind % 4 == 1 ? in.take<std::uint16_t>() % 5000 : frames;
                memory[c].assign(samples + 1, 0.0f);
                b.mData = memory[c].data();
                b.mDataByteSize = static_cast<UInt32>(samples * sizeof(float));
            }
        }
        AudioUnitRenderActionFlags flags = in.take<UInt32>();
        const AudioTimeStamp stamp = {};
        const bool nullStamp = (mode & 4) != 0;
        request(entry, obj, kAudioUnitRenderSelect, ptr(&flags), nullStamp ? 0 : ptr(&stamp), static_cast<long>(bus),
                static_cast<long>(frames), ptr(&list.head));
        break;
    }
    case 9: {  // selectors the kit does not know, and CanDo
        SInt16 what = in.take<SInt16>();
        const bool known = (what >= -4 && what <= 7) || what == 9 || what == 14 || what == 17;
        if (what == kComponentCanDoSelect)
            request(entry, obj, what, static_cast<long>(in.take<SInt16>()));
        else if (!known)
            request(entry, obj, what, 0, 0, 0, 0, 0);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const Entry entry = (in.take<std::uint8_t>() & 1) ? Velmora4MonoEntry : Velmora4Entry;
    ComponentInstanceRecord record = {nullptr};
    if (request(entry, nullptr, kComponentOpenSelect, ptr(&record)) != noErr || record.storage == nullptr)
        std::abort();
    void* obj = record.storage;
    Upstream upstream;
    // Most runs start connected, so renders reach the effect.
    if (in.take<std::uint8_t>() % 4 != 0) {
        const AURenderCallbackStruct cb = {&Upstream::callback, &upstream};
        request(entry, obj, kAudioUnitSetPropertySelect, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                ptr(&cb), sizeof cb);
    }
    for (int i = 0; i < 128 && !in.empty(); ++i)
        step(entry, obj, upstream, in);
    request(entry, obj, kComponentCloseSelect, ptr(&record));
    return 0;
}
