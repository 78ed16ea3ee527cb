#pragma once

// A minimal Audio Unit host: loads a library, finds its component entry and
// plays the component manager for it (requests packed as au/kit/Components.h
// describes). No test framework: callers check the results. Shared by the
// gtest suites and the validator battery.

#include <cstddef>
#include <string>
#include <vector>

#include "AudioUnitTypes.h"
#include "Components.h"
#include "support/component_request.h"
#include "support/shared_library.h"

namespace au_host {

using component_request::Entry;
using component_request::request;

class Library {
public:
    Library() = default;
    Library(const std::string& path, const char* entryName) { open(path, entryName); }

    bool open(const std::string& path, const char* entryName)
    {
        entry_ = library_.open(path) ? reinterpret_cast<Entry>(library_.symbol(entryName)) : nullptr;
        return entry_ != nullptr;
    }
    Entry entry() const { return entry_; }
    void* native() const { return library_.native(); }

private:
    SharedLibrary library_;
    Entry entry_ = nullptr;
};

// The kit's canonical format: 32-bit float, packed, one buffer per channel.
inline AudioStreamBasicDescription canonicalFormat(Float64 rate, UInt32 channels)
{
    AudioStreamBasicDescription format = {};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = 4;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 4;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

// One instance, opened on construction and closed on destruction.
class Unit {
public:
    static constexpr std::size_t kMaxChannels = 16;

    explicit Unit(Entry entry) : entry_(entry)
    {
        if (entry_ == nullptr)
            return;
        openStatus_ = request(entry_, nullptr, kComponentOpenSelect, &record_);
        if (openStatus_ == noErr)
            obj_ = record_.storage;
    }
    ~Unit() { close(); }
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    bool isOpen() const { return obj_ != nullptr; }
    // What Open answered (paramErr when there was no entry to ask).
    ComponentResult openStatus() const { return openStatus_; }
    void* object() const { return obj_; }
    OSStatus close()
    {
        if (obj_ == nullptr)
            return noErr;
        const OSStatus status = call(kComponentCloseSelect, &record_);
        obj_ = nullptr;
        return status;
    }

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
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, const T& value, AudioUnitElement element = 0)
    {
        return setProperty(id, scope, element, &value, sizeof(T));
    }

    OSStatus setParameter(AudioUnitParameterID id, Float32 value)
    {
        return call(kAudioUnitSetParameterSelect, id, UInt32{kAudioUnitScope_Global}, UInt32{0}, value, UInt32{0});
    }
    // The parameter's value; value is left as given when the unit refuses.
    OSStatus getParameter(AudioUnitParameterID id, Float32& value)
    {
        return call(kAudioUnitGetParameterSelect, id, UInt32{kAudioUnitScope_Global}, UInt32{0}, &value);
    }
    // The parameter's value, or unset when the unit refuses.
    Float32 parameter(AudioUnitParameterID id, Float32 unset = -12345.0f)
    {
        Float32 value = unset;
        getParameter(id, value);
        return value;
    }

    OSStatus initialize() { return call(kAudioUnitInitializeSelect); }
    OSStatus uninitialize() { return call(kAudioUnitUninitializeSelect); }
    OSStatus reset() { return call(kAudioUnitResetSelect, UInt32{kAudioUnitScope_Global}, UInt32{0}); }

    // Canonical format on element 0 of the scope.
    OSStatus setFormat(AudioUnitScope scope, Float64 rate, UInt32 channels)
    {
        return set(kAudioUnitProperty_StreamFormat, scope, canonicalFormat(rate, channels));
    }
    bool setLayout(Float64 rate, UInt32 inChannels, UInt32 outChannels)
    {
        return setFormat(kAudioUnitScope_Input, rate, inChannels) == noErr &&
            setFormat(kAudioUnitScope_Output, rate, outChannels) == noErr;
    }
    // Input callback on element 0; Feed supplies a static callback(refCon, ...).
    template <typename Feed>
    OSStatus connect(Feed& feed)
    {
        const AURenderCallbackStruct callback = {&Feed::callback, &feed};
        return set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, callback);
    }

    // Renders into out (one vector per channel, each at least frames long,
    // its whole size offered), the buffer list on the stack so that nothing
    // is allocated around the call.
    OSStatus render(UInt32 frames, std::vector<std::vector<float>>& out, AudioUnitRenderActionFlags flags = 0)
    {
        struct {
            AudioBufferList head;
            AudioBuffer more[kMaxChannels];
        } storage = {};
        if (out.size() > kMaxChannels + 1)
            return paramErr;
        AudioBufferList* list = &storage.head;
        list->mNumberBuffers = static_cast<UInt32>(out.size());
        for (std::size_t c = 0; c < out.size(); ++c) {
            list->mBuffers[c].mNumberChannels = 1;
            list->mBuffers[c].mDataByteSize = static_cast<UInt32>(out[c].size() * sizeof(float));
            list->mBuffers[c].mData = out[c].data();
        }
        const AudioTimeStamp stamp = {};
        return call(kAudioUnitRenderSelect, &flags, &stamp, UInt32{0}, frames, list);
    }

private:
    Entry entry_;
    ComponentInstanceRecord record_ = {nullptr};
    void* obj_ = nullptr;
    ComponentResult openStatus_ = paramErr;
};

}  // namespace au_host
