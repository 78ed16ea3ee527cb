#pragma once

// A minimal Audio Unit host: loads a library and opens instances through
// either of its entries, as a host does:
//   - the AudioComponent factory (the one a Mac host finds in the bundle's
//     Info.plist): every request goes to the function that the plug-in
//     interface's Lookup answers for its selector;
//   - the Component Manager entry, playing the component manager: requests
//     packed as au/component_manager_entry.h describes.
// Either way the instance record carries the component's description, as
// the platform's does. No test framework: callers check the results. Shared
// by the gtest suites, the validator battery and the fuzz target.

#include <AudioToolbox/AudioUnitProperties.h>
#include <CoreServices/CoreServices.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "product/product.h"
#include "support/component_request.h"
#include "support/shared_library.h"

namespace au_host {

using component_request::Entry;
using component_request::request;
using Factory = AudioComponentPlugInInterface* (*)(const AudioComponentDescription*);

enum class Path { componentManager, factory };

inline const char* nameOf(Path path) { return path == Path::factory ? "factory" : "component manager"; }

// The description the product registers the unit with.
inline AudioComponentDescription descriptionOf(bool stereo)
{
    namespace product = velmora::product;
    AudioComponentDescription d = {};
    d.componentType = static_cast<OSType>(product::kAudioUnitType);
    d.componentSubType = static_cast<OSType>(stereo ? product::kAudioUnitSubtype : product::kAudioUnitMonoSubtype);
    d.componentManufacturer = static_cast<OSType>(product::kAudioUnitManufacturer);
    return d;
}

// One component as the host found it in a library: the entry it uses and
// the description it registered the component with.
struct Component {
    Path path = Path::componentManager;
    Entry entry = nullptr;
    Factory factory = nullptr;
    AudioComponentDescription description = {};

    bool found() const { return path == Path::factory ? factory != nullptr : entry != nullptr; }
};

class Library {
public:
    Library() = default;
    Library(const std::string& path, const char* symbol, Path via = Path::componentManager,
            const AudioComponentDescription& description = {})
    {
        open(path, symbol, via, description);
    }

    bool open(const std::string& path, const char* symbol, Path via = Path::componentManager,
              const AudioComponentDescription& description = {})
    {
        component_ = Component{via, nullptr, nullptr, description};
        void* found = library_.open(path) ? library_.symbol(symbol) : nullptr;
        if (via == Path::factory)
            component_.factory = reinterpret_cast<Factory>(found);
        else
            component_.entry = reinterpret_cast<Entry>(found);
        return component_.found();
    }
    const Component& component() const { return component_; }
    Entry entry() const { return component_.entry; }
    void* native() const { return library_.native(); }

private:
    SharedLibrary library_;
    Component component_;
};

// The bytes of a buffer list of the given number of buffers (the list's
// array is declared with one entry and allocated to fit).
constexpr std::size_t bufferListBytes(std::size_t buffers)
{
    return offsetof(AudioBufferList, mBuffers) + buffers * sizeof(AudioBuffer);
}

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

    explicit Unit(const Component& component) : path_(component.path), entry_(component.entry)
    {
        component_.description = component.description;
        component_.factory = nullptr;
        record_.component = &component_;
        if (!component.found())
            return;
        if (path_ == Path::componentManager) {
            openStatus_ = request(entry_, nullptr, kComponentOpenSelect, &record_);
            if (openStatus_ == noErr)
                obj_ = record_.storage;
            return;
        }
        AudioComponentPlugInInterface* plugIn = component.factory(&component.description);
        if (plugIn == nullptr) {
            openStatus_ = memFullErr;
            return;
        }
        openStatus_ = plugIn->Open(plugIn, &record_);  // a failed Open frees the interface
        if (openStatus_ == noErr) {
            record_.plugIn = plugIn;
            obj_ = plugIn;
        }
    }
    ~Unit() { close(); }
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    Path path() const { return path_; }
    bool isOpen() const { return obj_ != nullptr; }
    // What Open answered (paramErr when there was no entry to ask).
    ComponentResult openStatus() const { return openStatus_; }
    void* object() const { return obj_; }
    // The instance as other units (connections) and the platform see it.
    AudioUnit instance() { return &record_; }
    OSStatus close()
    {
        if (obj_ == nullptr)
            return noErr;
        OSStatus status;
        if (path_ == Path::componentManager) {
            status = call(kComponentCloseSelect, &record_);
        } else {
            auto* plugIn = static_cast<AudioComponentPlugInInterface*>(obj_);
            status = plugIn->Close(plugIn);
            record_.plugIn = nullptr;
        }
        obj_ = nullptr;
        return status;
    }

    // One request with its arguments, by the selector's number: packed for
    // the Component Manager entry, or passed to the function the plug-in
    // interface's Lookup answers (whose parameter types Args must be).
    template <typename... Args>
    ComponentResult call(SInt16 what, Args... args)
    {
        if (path_ == Path::componentManager)
            return request(entry_, obj_, what, args...);
        if (obj_ == nullptr)
            return badComponentInstance;
        auto* plugIn = static_cast<AudioComponentPlugInInterface*>(obj_);
        const AudioComponentMethod method = what >= 0 ? plugIn->Lookup(what) : nullptr;
        if (method == nullptr)
            return badComponentSelector;
        return reinterpret_cast<OSStatus (*)(void*, Args...)>(method)(plugIn, args...);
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
    OSStatus scheduleParameters(const AudioUnitParameterEvent* events, UInt32 count)
    {
        return call(kAudioUnitScheduleParametersSelect, events, count);
    }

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
    OSStatus setMaximumFrames(UInt32 frames)
    {
        return set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, frames);
    }
    // Input callback on element 0; Feed supplies a static callback(refCon, ...).
    template <typename Feed>
    OSStatus connect(Feed& feed)
    {
        const AURenderCallbackStruct callback = {&Feed::callback, &feed};
        return set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, callback);
    }

    // Renders into out (one vector per channel, each at least frames long,
    // its whole size offered) at the next sample time, the buffer list on
    // the stack so that nothing is allocated around the call.
    OSStatus render(UInt32 frames, std::vector<std::vector<float>>& out, AudioUnitRenderActionFlags flags = 0)
    {
        alignas(AudioBufferList) unsigned char storage[bufferListBytes(kMaxChannels)] = {};
        if (out.size() > kMaxChannels)
            return paramErr;
        auto* list = reinterpret_cast<AudioBufferList*>(storage);
        list->mNumberBuffers = static_cast<UInt32>(out.size());
        for (std::size_t c = 0; c < out.size(); ++c) {
            list->mBuffers[c].mNumberChannels = 1;
            list->mBuffers[c].mDataByteSize = static_cast<UInt32>(out[c].size() * sizeof(float));
            list->mBuffers[c].mData = out[c].data();
        }
        AudioTimeStamp stamp = {};
        stamp.mSampleTime = sampleTime_;
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        const OSStatus status = call(kAudioUnitRenderSelect, &flags, static_cast<const AudioTimeStamp*>(&stamp),
                                     UInt32{0}, frames, list);
        if (status == noErr)
            sampleTime_ += frames;
        return status;
    }

private:
    Path path_;
    Entry entry_;
    OpaqueAudioComponent component_ = {};
    ComponentInstanceRecord record_ = {};
    void* obj_ = nullptr;
    ComponentResult openStatus_ = paramErr;
    Float64 sampleTime_ = 0.0;
};

}  // namespace au_host
