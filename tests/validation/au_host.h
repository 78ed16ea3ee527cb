/*
 * Opens one component instance through a library's entry and drives it with packed requests.
 * Library finds the entry; Unit opens an instance with it, keeps the storage pointer the component
 * leaves in the record, and sends later requests with that pointer. The usual path is setLayout(),
 * connect() with a Feed, initialize(), then render(), during which the component pulls input from
 * Feed::callback. The Library, and the Feed once connected, must outlive the Unit's use of them.
 */
#pragma once

// A minimal Audio Unit host for the validator battery: plays the
// component manager for a library's exported entry (requests packed as
// au/kit/Components.h describes) and the upstream unit that feeds input
// through a render callback. No test framework: callers check the results.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "AUElement.h"
#include "AudioUnitTypes.h"
#include "Components.h"
#include "shared_library.h"
#include "support/component_request.h"

namespace au_host {

using component_request::Entry;

class Library {
public:
    bool open(const std::string& path, const char* entryName)
    {
        entry_ = lib_.open(path) ? reinterpret_cast<Entry>(lib_.symbol(entryName)) : nullptr;
        return entry_ != nullptr;
    }
    Entry entry() const { return entry_; }
    void* native() const { return lib_.native(); }

private:
    SharedLibrary lib_;
    Entry entry_ = nullptr;
};

using component_request::request;

// The upstream unit: hands out consecutive frames of per-channel input.
struct Feed {
    std::vector<std::vector<float>> channels;
    std::size_t position = 0;

    static OSStatus callback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                             AudioBufferList* data)
    {
        Feed& f = *static_cast<Feed*>(refCon);
        for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
            float* to = static_cast<float*>(data->mBuffers[c].mData);
            // Channels repeat when the unit asks for more buffers than the feed has, and each
            // channel loops by its own length: with 4 samples, 3 frames from position 3 take
            // indices 3, 0, 1. Neither list may be empty, as the modulo would divide by zero.
            const std::vector<float>& from = f.channels[c % f.channels.size()];
            for (UInt32 i = 0; i < frames; ++i)
                to[i] = from[(f.position + i) % from.size()];
        }
        // Advanced after the loop so that all channels of one pull start at the same frame; the
        // time stamp plays no part.
        f.position += frames;
        return noErr;
    }
};

// One open instance.
class Unit {
public:
    static constexpr std::size_t kMaxChannels = 16;
    explicit Unit(Entry entry) : entry_(entry)
    {
        // There is no instance yet, so the open request goes with a null object and the record, in
        // which the component stores its instance pointer.
        if (entry_ && request(entry_, nullptr, kComponentOpenSelect, &record_) == noErr)
            obj_ = record_.storage;
    }
    // A copy would send a second close for the same instance, and record_'s address was given to
    // the component.
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    ~Unit() { close(); }

    bool open() const { return obj_ != nullptr; }
    void close()
    {
        if (obj_)
            request(entry_, obj_, kComponentCloseSelect, &record_);
        obj_ = nullptr;
    }
    // The argument types are deduced and passed on as they are, so callers must give exactly the
    // types the selector takes; hence UInt32{0} where a bare 0 would be an int.
    template <typename... Args>
    ComponentResult call(SInt16 what, Args... args)
    {
        return request(entry_, obj_, what, args...);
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
    OSStatus setParameter(AudioUnitParameterID id, Float32 value)
    {
        return call(kAudioUnitSetParameterSelect, id, UInt32{kAudioUnitScope_Global}, UInt32{0}, value, UInt32{0});
    }
    Float32 parameter(AudioUnitParameterID id)
    {
        // Returned as is when the unit writes no value, so a failed read shows up as -12345.
        Float32 v = -12345.0f;
        call(kAudioUnitGetParameterSelect, id, UInt32{kAudioUnitScope_Global}, UInt32{0}, &v);
        return v;
    }
    OSStatus initialize() { return call(kAudioUnitInitializeSelect); }
    OSStatus uninitialize() { return call(kAudioUnitUninitializeSelect); }
    OSStatus reset() { return call(kAudioUnitResetSelect, UInt32{kAudioUnitScope_Global}, UInt32{0}); }

    OSStatus setFormat(AudioUnitScope scope, Float64 rate, UInt32 channels)
    {
        // 32-bit float, packed, one buffer per channel.
        AudioStreamBasicDescription f = {};
        f.mSampleRate = rate;
        f.mFormatID = kAudioFormatLinearPCM;
        f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
        // Non-interleaved sizes count one channel's buffer: 4 bytes per frame whether channels is
        // 1 or 8.
        f.mBytesPerPacket = 4;
        f.mFramesPerPacket = 1;
        f.mBytesPerFrame = 4;
        f.mChannelsPerFrame = channels;
        f.mBitsPerChannel = 32;
        return setProperty(kAudioUnitProperty_StreamFormat, scope, 0, &f, sizeof f);
    }
    bool setLayout(Float64 rate, UInt32 in, UInt32 out)
    {
        return setFormat(kAudioUnitScope_Input, rate, in) == noErr &&
            setFormat(kAudioUnitScope_Output, rate, out) == noErr;
    }
    OSStatus connect(Feed& feed)
    {
        const AURenderCallbackStruct cb = {&Feed::callback, &feed};
        return setProperty(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb);
    }
    // Renders into out (one vector per channel, each at least frames long).
    OSStatus render(UInt32 frames, std::vector<std::vector<float>>& out, AudioUnitRenderActionFlags flags = 0)
    {
        // On the stack: the validator counts allocations made while rendering.
        struct {
            AudioBufferList head;
            AudioBuffer more[kMaxChannels];
        } storage = {};
        // The head already holds one buffer, so the array makes 16 + 1 = 17 channels the most that
        // fit.
        if (out.size() > kMaxChannels + 1)
            return paramErr;
        AudioBufferList* list = &storage.head;
        list->mNumberBuffers = static_cast<UInt32>(out.size());
        for (std::size_t c = 0; c < out.size(); ++c) {
            list->mBuffers[c].mNumberChannels = 1;
            // The whole vector's size, which may be more than frames * 4 bytes.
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
};

}  // namespace au_host
