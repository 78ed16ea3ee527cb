/*
 * Backs an element's indexed parameters with an array of atomics and gives each channel its own
 * run of one sample vector. Allocate sets the channel count and run length; PrepareOwnBuffers or
 * PointAt then fills the main list, and Slice derives a second list from it. So a Slice follows
 * one of those two calls. The format helpers at the end describe and check the sample layout that
 * the buffers use.
 */
#include "AUElement.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

void AUElement::UseIndexedParameters(UInt32 numberOfParameters)
{
    std::unique_ptr<std::atomic<Float32>[]> values(new std::atomic<Float32>[numberOfParameters]);
    for (UInt32 i = 0; i < numberOfParameters; ++i)
        values[i].store(0.0f, std::memory_order_relaxed);
    // The array is replaced before the count; both are plain members, so this call must not
    // overlap GetParameter or SetParameter on another thread.
    mParameters = std::move(values);
    mNumberOfParameters = numberOfParameters;
}

Float32 AUElement::GetParameter(AudioUnitParameterID id) const
{
    return HasParameter(id) ? mParameters[id].load(std::memory_order_relaxed) : 0.0f;
}

void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value)
{
    if (HasParameter(id))
        mParameters[id].store(value, std::memory_order_relaxed);
}

namespace {

std::size_t checkedProduct(std::size_t a, std::size_t b)
{
    if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b)
        throw std::bad_alloc();
    return a * b;
}

}  // namespace

std::vector<UInt64> AUBufferStorage::MakeList(UInt32 channels)
{
    // With 8-byte pointers, 2 channels need 8 + 2 * 16 = 40 bytes, which is 5 words, and one more
    // is added. UInt64 elements give the list the alignment its pointers need.
    const std::size_t bytes =
        offsetof(AudioBufferList, mBuffers) + checkedProduct(channels, sizeof(AudioBuffer));
    std::vector<UInt64> list((bytes + sizeof(UInt64) - 1) / sizeof(UInt64) + 1, 0);
    reinterpret_cast<AudioBufferList*>(list.data())->mNumberBuffers = channels;
    return list;
}

void AUBufferStorage::Allocate(UInt32 channels, UInt32 maxFrames)
{
    const std::size_t samples = checkedProduct(channels, maxFrames);
    std::vector<Float32> storage;
    // Beyond max_size, assign would throw std::length_error instead of std::bad_alloc.
    if (samples > storage.max_size())
        throw std::bad_alloc();
    storage.assign(samples, 0.0f);
    std::vector<UInt64> list = MakeList(channels);
    std::vector<UInt64> slice = MakeList(channels);
    // What can throw is done by now, and swaps do not throw, so a failure above leaves the old
    // buffers in place.
    mSamples.swap(storage);
    mList.swap(list);
    mSlice.swap(slice);
    mChannels = channels;
    mMaxFrames = maxFrames;
}

AudioBufferList& AUBufferStorage::PrepareOwnBuffers(UInt32 frames)
{
    AudioBufferList& list = List();
    list.mNumberBuffers = mChannels;
    for (UInt32 c = 0; c < mChannels; ++c) {
        list.mBuffers[c].mNumberChannels = 1;
        // Frames must not exceed mMaxFrames, or a buffer would run into the next channel's
        // samples.
        list.mBuffers[c].mDataByteSize = frames * static_cast<UInt32>(sizeof(Float32));
        list.mBuffers[c].mData = Channel(c);
    }
    return list;
}

AudioBufferList& AUBufferStorage::PointAt(const AudioBufferList& other, UInt32 frames)
{
    AudioBufferList& list = PrepareOwnBuffers(frames);
    // Channels that other lacks keep pointing at this storage, as PrepareOwnBuffers left them.
    for (UInt32 c = 0; c < mChannels && c < other.mNumberBuffers; ++c)
        list.mBuffers[c].mData = other.mBuffers[c].mData;
    return list;
}

AudioBufferList& AUBufferStorage::Slice(UInt32 offset, UInt32 frames)
{
    const AudioBufferList& whole = List();
    AudioBufferList& slice = *reinterpret_cast<AudioBufferList*>(mSlice.data());
    slice.mNumberBuffers = mChannels;
    for (UInt32 c = 0; c < mChannels; ++c) {
        slice.mBuffers[c].mNumberChannels = whole.mBuffers[c].mNumberChannels;
        slice.mBuffers[c].mDataByteSize = frames * static_cast<UInt32>(sizeof(Float32));
        // Counted in samples: an offset of 64 moves the pointer by 256 bytes. The next Slice
        // overwrites this same list.
        slice.mBuffers[c].mData = static_cast<Float32*>(whole.mBuffers[c].mData) + offset;
    }
    return slice;
}

AUIOElement::AUIOElement() : mStreamFormat(CanonicalFormat(44100.0, 2)) {}

bool AUIOElement::IsSupportedFormat(const AudioStreamBasicDescription& format)
{
    const AudioFormatFlags required = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
    // Packed may be set or not; a flag outside these three is refused.
    const AudioFormatFlags allowed = required | kAudioFormatFlagIsPacked;
    return format.mFormatID == kAudioFormatLinearPCM && (format.mFormatFlags & required) == required &&
           (format.mFormatFlags & ~allowed) == 0 && format.mBitsPerChannel == 32 &&
           format.mBytesPerFrame == sizeof(Float32) && format.mBytesPerPacket == sizeof(Float32) &&
           format.mFramesPerPacket == 1;
}

AudioStreamBasicDescription AUIOElement::CanonicalFormat(Float64 sampleRate, UInt32 channels)
{
    AudioStreamBasicDescription format;
    std::memset(&format, 0, sizeof format);
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = sizeof(Float32);
    format.mFramesPerPacket = 1;
    // Non-interleaved frames are counted per channel, so this stays 4 bytes whatever the channel
    // count.
    format.mBytesPerFrame = sizeof(Float32);
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}
