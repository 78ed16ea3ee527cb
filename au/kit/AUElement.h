#pragma once

// Elements of an Audio Unit: the global element with its indexed parameter
// store, and the input and output elements with their stream formats and
// render buffers.

#include <atomic>
#include <memory>
#include <vector>

#include "AudioUnitTypes.h"

class AUElement {
public:
    AUElement() = default;
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;
    virtual ~AUElement() = default;

    // Ids 0 to n-1, each 0.0 until set.
    void UseIndexedParameters(UInt32 numberOfParameters);
    UInt32 GetNumberOfParameters() const { return mNumberOfParameters; }
    bool HasParameter(AudioUnitParameterID id) const { return id < mNumberOfParameters; }

    // Each value is one 32-bit float, read and written whole without a lock,
    // so the render thread may read while a host thread writes. An unknown id
    // reads 0.0 and is not written.
    Float32 GetParameter(AudioUnitParameterID id) const;
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value);

private:
    std::unique_ptr<std::atomic<Float32>[]> mParameters;
    UInt32 mNumberOfParameters = 0;
};

// Sample storage and the buffer list that describes it: one non-interleaved
// buffer of maxFrames samples per channel.
class AUBufferStorage {
public:
    // Sizes are checked; a size that cannot be represented or allocated
    // throws std::bad_alloc and leaves the storage as it was.
    void Allocate(UInt32 channels, UInt32 maxFrames);

    UInt32 NumberChannels() const { return mChannels; }
    Float32* Channel(UInt32 c) { return mSamples.data() + static_cast<std::size_t>(c) * mMaxFrames; }

    // The list, each buffer pointing at this storage and sized for frames.
    AudioBufferList& PrepareOwnBuffers(UInt32 frames);
    // The list, each buffer pointing where the same buffer of other points.
    AudioBufferList& PointAt(const AudioBufferList& other, UInt32 frames);
    AudioBufferList& List() { return *reinterpret_cast<AudioBufferList*>(mList.data()); }
    // A second list over the same buffers, moved on by offset frames.
    AudioBufferList& Slice(UInt32 offset, UInt32 frames);

private:
    static std::vector<UInt64> MakeList(UInt32 channels);

    std::vector<Float32> mSamples;
    std::vector<UInt64> mList;   // an AudioBufferList of mChannels buffers
    std::vector<UInt64> mSlice;  // the same shape, for slices
    UInt32 mChannels = 0;
    UInt32 mMaxFrames = 0;
};

class AUIOElement : public AUElement {
public:
    AUIOElement();

    const AudioStreamBasicDescription& GetStreamFormat() const { return mStreamFormat; }
    void SetStreamFormat(const AudioStreamBasicDescription& format) { mStreamFormat = format; }
    UInt32 NumberChannels() const { return mStreamFormat.mChannelsPerFrame; }
    AUBufferStorage& Buffers() { return mBuffers; }

    // 32-bit float, non-interleaved linear PCM, at any rate and channel count.
    static bool IsSupportedFormat(const AudioStreamBasicDescription& format);
    // The kit's canonical format: 32-bit float, packed, non-interleaved.
    static AudioStreamBasicDescription CanonicalFormat(Float64 sampleRate, UInt32 channels);

private:
    AudioStreamBasicDescription mStreamFormat;
    AUBufferStorage mBuffers;
};
