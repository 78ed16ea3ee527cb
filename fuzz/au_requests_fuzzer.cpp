// Fuzzes both Audio Units through both their entries (the Component Manager
// entry and the AudioComponent factory's interface): property and parameter
// requests with fuzzed scope, element, id, size and data, interleaved with
// scheduling, life-cycle requests and renders.
//
// Requests keep the host's side of the contract (au/component_manager_entry.h): a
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

#include "fuzz_input.h"
#include "support/au_host.h"

extern "C" ComponentResult Velmora4Entry(ComponentParameters* params, void* storage);
extern "C" ComponentResult Velmora4MonoEntry(ComponentParameters* params, void* storage);
extern "C" void* Velmora4Factory(const AudioComponentDescription* inDesc);
extern "C" void* Velmora4MonoFactory(const AudioComponentDescription* inDesc);

namespace {

using au_host::Unit;

// Null when the fuzzer says so.
template <typename T>
T* maybe(bool null, T* p)
{
    return null ? nullptr : p;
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

// Restores a class info made from fuzzed bytes: the unit's own state with its
// data replaced by them, a damaged copy of the state, or a bare number.
void classInfoFrom(Unit& unit, const std::vector<unsigned char>& bytes, UInt32 scope, UInt32 element)
{
    CFPropertyListRef saved = nullptr;
    UInt32 size = sizeof saved;
    if (unit.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &saved, &size) != noErr)
        return;
    CFPropertyListRef state = nullptr;
    switch (bytes[0] % 3) {
    case 0: {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved));
        CFDataRef data = CFDataCreate(nullptr, bytes.data() + 1, static_cast<CFIndex>(bytes.size() - 1));
        CFDictionarySetValue(copy, CFSTR("data"), data);
        CFRelease(data);
        state = copy;
        break;
    }
    case 1: {
        CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved));
        static const char* const keys[] = {"version", "type", "subtype", "manufacturer", "data", "name", "part"};
        const SInt32 value = static_cast<SInt32>(bytes[1] | bytes[2] << 8);
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
        CFDictionarySetValue(copy, CFSTR("x"), number);
        CFStringRef key = CFStringCreateWithCString(nullptr, keys[bytes[3] % 7], kCFStringEncodingUTF8);
        if (bytes[4] & 1)
            CFDictionaryRemoveValue(copy, key);
        else
            CFDictionarySetValue(copy, key, number);
        CFRelease(key);
        CFRelease(number);
        state = copy;
        break;
    }
    default: {
        const SInt32 value = static_cast<SInt32>(bytes[1]);
        state = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
        break;
    }
    }
    unit.setProperty(kAudioUnitProperty_ClassInfo, scope, element, &state,
                     bytes[5] % 4 == 0 ? static_cast<UInt32>(bytes.size()) : static_cast<UInt32>(sizeof state));
    CFRelease(state);
    CFRelease(saved);
}

void step(Unit& unit, Upstream& upstream, FuzzInput& in)
{
    switch (in.take<std::uint8_t>() % 10) {
    case 0: {  // GetPropertyInfo
        const UInt32 id = pickId(in), scope = pickSmall(in), element = pickSmall(in);
        const std::uint8_t which = in.take<std::uint8_t>();
        UInt32 size = 0;
        Boolean writable = 0;
        unit.getPropertyInfo(id, scope, element, maybe(!(which & 1), &size), maybe(!(which & 2), &writable));
        break;
    }
    case 1: {  // GetProperty
        const UInt32 id = pickId(in), scope = pickSmall(in), element = pickSmall(in);
        std::vector<unsigned char> room(in.take<std::uint16_t>() % 1024 + 1);
        UInt32 size = static_cast<UInt32>(in.take<std::uint16_t>() % (room.size() + 1));
        const bool nullData = in.take<std::uint8_t>() % 8 == 0;
        void* out = maybe(nullData, room.data());
        // The platform's contract for a class-info value: the caller releases it.
        if (id == kAudioUnitProperty_ClassInfo && out != nullptr && size < sizeof(CFPropertyListRef))
            size = 0;
        if (unit.getProperty(id, scope, element, out, &size) == noErr && id == kAudioUnitProperty_ClassInfo &&
            out != nullptr && size == sizeof(CFPropertyListRef)) {
            CFPropertyListRef state;
            std::memcpy(&state, room.data(), sizeof state);
            CFRelease(state);
        }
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
        // A class-info value is a property list; the fuzzer builds one from its bytes.
        if (id == kAudioUnitProperty_ClassInfo && data.size() >= sizeof(CFPropertyListRef)) {
            classInfoFrom(unit, data, scope, element);
            break;
        }
        // These carry object references, which the fuzzer cannot forge.
        if (id == kAudioUnitProperty_MakeConnection || id == kAudioUnitProperty_ElementName ||
            id == kAudioUnitProperty_ContextName || id == kAudioUnitProperty_NickName ||
            id == kAudioUnitProperty_PresentPreset || id == kAudioUnitProperty_HostCallbacks)
            break;
        unit.setProperty(id, scope, element, data.data(), static_cast<UInt32>(data.size()));
        break;
    }
    case 3: {  // GetParameter
        const UInt32 id = pickSmall(in), scope = pickSmall(in), element = pickSmall(in);
        Float32 value = 0.0f;
        const bool nullOut = in.take<std::uint8_t>() % 8 == 0;
        unit.call(kAudioUnitGetParameterSelect, id, scope, element, maybe(nullOut, &value));
        break;
    }
    case 4: {  // SetParameter
        const UInt32 id = pickSmall(in), scope = pickSmall(in), element = pickSmall(in);
        const Float32 value = in.take<Float32>();
        unit.call(kAudioUnitSetParameterSelect, id, scope, element, value, in.take<UInt32>());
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
        unit.scheduleParameters(maybe(nullList, events.data()), n);
        break;
    }
    case 6: {  // life cycle
        const std::uint8_t which = in.take<std::uint8_t>() % 4;
        if (which == 0)
            unit.initialize();
        else if (which == 1)
            unit.uninitialize();
        else if (which == 2) {
            const UInt32 scope = pickSmall(in);
            unit.call(kAudioUnitResetSelect, scope, pickSmall(in));
        } else
            unit.call(kComponentVersionSelect);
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
        alignas(AudioBufferList) unsigned char listBytes[au_host::bufferListBytes(8)] = {};
        AudioBufferList& head = *reinterpret_cast<AudioBufferList*>(listBytes);
        head.mNumberBuffers = buffers;
        std::vector<std::vector<float>> memory(buffers);
        for (UInt32 c = 0; c < buffers; ++c) {
            const std::uint8_t kind = in.take<std::uint8_t>();
            AudioBuffer& b = head.mBuffers[c];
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
        AudioTimeStamp stamp = {};
        stamp.mSampleTime = static_cast<Float64>(in.take<std::uint16_t>());
        const bool nullStamp = (mode & 4) != 0;
        unit.call(kAudioUnitRenderSelect, maybe((mode & 8) != 0, &flags),
                  static_cast<const AudioTimeStamp*>(maybe(nullStamp, &stamp)), bus, frames, &head);
        break;
    }
    case 9: {  // selectors the kit does not know, and CanDo
        SInt16 what = in.take<SInt16>();
        const bool known = (what >= -4 && what <= 21);
        if (what == kComponentCanDoSelect)
            unit.call(what, in.take<SInt16>());
        else if (!known)
            unit.call(what, UInt32{0}, UInt32{0}, UInt32{0}, UInt32{0}, UInt32{0});
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t choice = in.take<std::uint8_t>();
    const bool mono = (choice & 1) != 0;
    au_host::Component component;
    component.description = au_host::descriptionOf(!mono);
    if (choice & 2) {
        component.path = au_host::Path::factory;
        component.factory = reinterpret_cast<au_host::Factory>(mono ? Velmora4MonoFactory : Velmora4Factory);
    } else {
        component.entry = mono ? Velmora4MonoEntry : Velmora4Entry;
    }
    Unit unit(component);
    if (!unit.isOpen())
        std::abort();
    Upstream upstream;
    // Most runs start connected, so renders reach the effect.
    if (in.take<std::uint8_t>() % 4 != 0)
        unit.connect(upstream);
    for (int i = 0; i < 128 && !in.empty(); ++i)
        step(unit, upstream, in);
    return 0;
}

#ifdef VELMORA_FUZZ_DRIVER
// A driver for builds without libFuzzer (GCC's sanitizers): it takes the
// arguments run_fuzzer.sh gives libFuzzer, runs every input of the corpus
// folders, then mutations of them (byte changes, insertions, cuts, splices)
// until the time is up. No coverage guides it. When a sanitizer stops the
// run, the input at hand is written to <artifact_prefix>crash-current.
#include <sanitizer/common_interface_defs.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

std::vector<std::uint8_t> gCurrent;
std::string gArtifact = "./";

void saveCurrent()
{
    std::ofstream out(gArtifact + "crash-current", std::ios::binary);
    out.write(reinterpret_cast<const char*>(gCurrent.data()), static_cast<std::streamsize>(gCurrent.size()));
}

void run(const std::vector<std::uint8_t>& input)
{
    gCurrent = input;
    LLVMFuzzerTestOneInput(gCurrent.data(), gCurrent.size());
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 60.0;
    std::vector<std::vector<std::uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-max_total_time=", 0) == 0)
            seconds = std::stod(arg.substr(16));
        else if (arg.rfind("-artifact_prefix=", 0) == 0)
            gArtifact = arg.substr(17);
        else if (arg.rfind("-", 0) != 0 && std::filesystem::is_directory(arg))
            for (const auto& file : std::filesystem::directory_iterator(arg)) {
                std::ifstream in(file.path(), std::ios::binary);
                corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
    }
    __sanitizer_set_death_callback(saveCurrent);
    std::printf("INFO: seed corpus: files: %zu\n", corpus.size());
    std::size_t executed = 0;
    for (const auto& input : corpus) {
        run(input);
        ++executed;
    }
    if (corpus.empty())
        corpus.emplace_back(64, 0);
    std::mt19937_64 random(0x5EED);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::vector<std::uint8_t> input = corpus[random() % corpus.size()];
        for (int m = 1 + static_cast<int>(random() % 8); m > 0; --m) {
            const std::size_t at = input.empty() ? 0 : random() % input.size();
            switch (random() % 5) {
            case 0: if (!input.empty()) input[at] = static_cast<std::uint8_t>(random()); break;
            case 1: if (!input.empty()) input[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
            case 2: input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
            case 3: if (input.size() > 1) input.erase(input.begin() + static_cast<std::ptrdiff_t>(at)); break;
            default: {
                const auto& other = corpus[random() % corpus.size()];
                if (!other.empty())
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), other.begin(),
                                 other.begin() + static_cast<std::ptrdiff_t>(random() % other.size() + 1));
            }
            }
        }
        if (input.size() > 4096)
            input.resize(4096);
        run(input);
        ++executed;
        if (executed % 64 == 0 && corpus.size() < 4096)
            corpus.push_back(input);
    }
    std::printf("stat::number_of_executed_units: %zu\n#%zu DONE\n", executed, executed);
    return 0;
}
#endif
