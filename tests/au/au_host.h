#pragma once

// A small component manager for the tests: loads an Audio Unit library, finds
// its entry and sends it ComponentParameters requests, packing arguments as
// au/kit/Components.h describes. It also plays the upstream unit, feeding
// input through a render callback.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "AudioUnitTypes.h"
#include "Components.h"

namespace au_test {

using Entry = ComponentResult (*)(ComponentParameters*, void*);

class AudioUnitLibrary {
public:
    AudioUnitLibrary(const std::string& path, const char* entryName)
    {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr)
            entry_ = reinterpret_cast<Entry>(dlsym(handle_, entryName));
    }
    ~AudioUnitLibrary()
    {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    AudioUnitLibrary(const AudioUnitLibrary&) = delete;
    AudioUnitLibrary& operator=(const AudioUnitLibrary&) = delete;

    void* handle() const { return handle_; }
    Entry entry() const { return entry_; }

private:
    void* handle_ = nullptr;
    Entry entry_ = nullptr;
};

template <typename T>
long toSlot(T value)
{
    if constexpr (std::is_same<T, Float32>::value) {
        UInt32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        return static_cast<long>(bits);
    } else if constexpr (std::is_pointer<T>::value || std::is_null_pointer<T>::value) {
        return reinterpret_cast<long>(value);
    } else if constexpr (std::is_signed<T>::value) {
        return static_cast<long>(value);
    } else {
        return static_cast<long>(static_cast<UInt64>(value));
    }
}

// Sends one request to an entry; obj is the instance's stored object.
template <typename... Args>
ComponentResult request(Entry entry, void* obj, SInt16 what, Args... args)
{
    constexpr std::size_t count = sizeof...(Args);
    alignas(ComponentParameters) unsigned char storage[sizeof(ComponentParameters) + 8 * sizeof(long)] = {};
    auto* params = reinterpret_cast<ComponentParameters*>(storage);
    params->what = what;
    params->paramSize = static_cast<UInt8>(count * sizeof(long));
    long* slots = reinterpret_cast<long*>(storage + offsetof(ComponentParameters, params));
    const long packed[count + 1] = {toSlot(args)..., 0};
    for (std::size_t i = 0; i < count; ++i)
        slots[i] = packed[i];
    return entry(params, obj);
}

// The host's side of one render: per-channel input, where it starts, and what
// the callback reports.
struct InputFeed {
    std::vector<std::vector<float>> channels;
    std::size_t position = 0;
    bool flagSilent = false;
    bool useOwnMemory = false;  // point mData at our memory instead of filling
    OSStatus status = noErr;
    UInt32 lastMxcsr = 0;

    static OSStatus Callback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32 bus,
                             UInt32 frames, AudioBufferList* data);
};

// The kit's canonical format: 32-bit float, packed, non-interleaved.
AudioStreamBasicDescription canonicalFormat(Float64 rate, UInt32 channels);

// One open instance.
class HostedUnit {
public:
    explicit HostedUnit(Entry entry);
    ~HostedUnit() { close(); }
    HostedUnit(const HostedUnit&) = delete;
    HostedUnit& operator=(const HostedUnit&) = delete;

    bool isOpen() const { return obj_ != nullptr; }
    void* object() const { return obj_; }
    OSStatus close();

    template <typename... Args>
    ComponentResult call(SInt16 what, Args... args)
    {
        return request(entry_, obj_, what, args...);
    }

    OSStatus getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                             Boolean* writable)
    {
        return call(kAudioUnitGetPropertyInfoSelect, id, scope, element, size, writable);
    }
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                         UInt32* size)
    {
        return call(kAudioUnitGetPropertySelect, id, scope, element, data, size);
    }
    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size)
    {
        return call(kAudioUnitSetPropertySelect, id, scope, element, data, size);
    }
    template <typename T>
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, T& value, AudioUnitElement element = 0)
    {
        UInt32 size = sizeof(T);
        const OSStatus status = getProperty(id, scope, element, &value, &size);
        if (status == noErr)
            EXPECT_EQ(size, sizeof(T));
        return status;
    }
    template <typename T>
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, const T& value, AudioUnitElement element = 0)
    {
        return setProperty(id, scope, element, &value, sizeof(T));
    }

    OSStatus setParameter(AudioUnitParameterID id, Float32 value)
    {
        return call(kAudioUnitSetParameterSelect, id, UInt32{kAudioUnitScope_Global}, UInt32{0}, value, UInt32{0});
    }
    Float32 parameter(AudioUnitParameterID id);

    OSStatus initialize() { return call(kAudioUnitInitializeSelect); }
    OSStatus uninitialize() { return call(kAudioUnitUninitializeSelect); }
    OSStatus reset() { return call(kAudioUnitResetSelect, UInt32{kAudioUnitScope_Global}, UInt32{0}); }

    // Canonical format on both elements.
    OSStatus setFormat(AudioUnitScope scope, Float64 rate, UInt32 channels);
    void setLayout(Float64 rate, UInt32 inChannels, UInt32 outChannels);
    OSStatus connect(InputFeed& feed);

    // Renders frames from the feed into out (one vector per output channel,
    // appended). hostBuffers false passes ioData with null mData.
    OSStatus render(InputFeed& feed, UInt32 frames, std::vector<std::vector<float>>& out,
                    AudioUnitRenderActionFlags* flagsOut = nullptr, bool hostBuffers = true);

private:
    Entry entry_;
    ComponentInstanceRecord record_ = {nullptr};
    void* obj_ = nullptr;
};

// Renders the whole feed in slices of the given sizes, cycling through them.
std::vector<std::vector<float>> renderStream(HostedUnit& unit, InputFeed& feed, UInt32 outChannels,
                                             const std::vector<UInt32>& slices);

std::string libraryPath(const char* fileName);

}  // namespace au_test
