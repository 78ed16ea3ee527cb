/*
 * Drives an opened audio unit as a host would and checks the steps with gtest expectations. A
 * render builds a buffer list, sends the render request and expects the unit to pull its input
 * through the feed's callback, which copies or lends samples and moves the feed's position on.
 * That position is the shared state: it sets the time stamp, picks the next input samples and ends
 * the streaming loop. The feed has to be connected to the unit beforehand, since nothing here does
 * so.
 */
#include "au_host.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

namespace au_test {

OSStatus InputFeed::callback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32 bus,
                             UInt32 frames, AudioBufferList* data)
{
    auto& feed = *static_cast<InputFeed*>(refCon);
    // Read before the status check, so the floating-point control state of the rendering thread is
    // recorded even when the feed then reports an error.
    feed.lastMxcsr = _mm_getcsr();
    if (feed.status != noErr)
        return feed.status;
    EXPECT_EQ(bus, 0u);
    EXPECT_EQ(data->mNumberBuffers, feed.channels.size());
    // A failed expectation does not stop the callback, so the loop keeps to the smaller of the two
    // channel counts.
    for (UInt32 c = 0; c < data->mNumberBuffers && c < feed.channels.size(); ++c) {
        const std::vector<float>& source = feed.channels[c];
        EXPECT_GE(source.size(), feed.position + frames);
        EXPECT_EQ(data->mBuffers[c].mDataByteSize, frames * sizeof(float));
        if (feed.useOwnMemory)
            data->mBuffers[c].mData = const_cast<float*>(source.data() + feed.position);
        else
            std::memcpy(data->mBuffers[c].mData, source.data() + feed.position, frames * sizeof(float));
    }
    feed.position += frames;
    if (feed.flagSilent)
        *flags |= kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

HostedUnit::HostedUnit(const Component& component) : Unit(component)
{
    EXPECT_EQ(openStatus(), noErr);
    EXPECT_NE(object(), nullptr);
}

Float32 HostedUnit::parameter(AudioUnitParameterID id)
{
    Float32 value = -1.0f;
    EXPECT_EQ(getParameter(id, value), noErr);
    return value;
}

void HostedUnit::setLayout(Float64 rate, UInt32 inChannels, UInt32 outChannels)
{
    EXPECT_EQ(setFormat(kAudioUnitScope_Input, rate, inChannels), noErr);
    EXPECT_EQ(setFormat(kAudioUnitScope_Output, rate, outChannels), noErr);
}

OSStatus HostedUnit::render(InputFeed& feed, UInt32 frames, std::vector<std::vector<float>>& out,
                            AudioUnitRenderActionFlags* flagsOut, bool hostBuffers)
{
    const std::size_t channels = out.size();
    std::vector<std::vector<float>> target(channels, std::vector<float>(frames, -7.0f));
    // AudioBufferList ends in an array of variable length, so its storage is built by hand from
    // 8-byte words, which also align its pointers. With 64-bit pointers the header takes one word
    // and each buffer two: stereo gets 1 + 4 + 1 = 6 words, one of them spare.
    std::vector<UInt64> listBytes(1 + channels * 2 + 1, 0);
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
    list->mNumberBuffers = static_cast<UInt32>(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        list->mBuffers[c].mNumberChannels = 1;
        list->mBuffers[c].mDataByteSize = hostBuffers ? frames * 4u : 0u;
        list->mBuffers[c].mData = hostBuffers ? target[c].data() : nullptr;
    }
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp time = {};
    time.mSampleTime = static_cast<Float64>(feed.position);
    time.mFlags = kAudioTimeStampSampleTimeValid;
    const std::size_t positionBefore = feed.position;
    const OSStatus status = call(kAudioUnitRenderSelect, &flags, static_cast<const AudioTimeStamp*>(&time), UInt32{0}, frames, list);
    if (flagsOut != nullptr)
        *flagsOut = flags;
    if (status != noErr) {
        // A failed render consumes no input, even if the unit had already pulled some.
        feed.position = positionBefore;
        return status;
    }
    for (std::size_t c = 0; c < channels; ++c) {
        EXPECT_EQ(list->mBuffers[c].mDataByteSize, frames * 4u);
        const float* data = static_cast<const float*>(list->mBuffers[c].mData);
        EXPECT_TRUE(data != nullptr);
        if (hostBuffers && frames > 0) {
            EXPECT_EQ(data, target[c].data());
        }
        if (data != nullptr)
            out[c].insert(out[c].end(), data, data + frames);
    }
    return status;
}

std::vector<std::vector<float>> renderStream(HostedUnit& unit, InputFeed& feed, UInt32 outChannels,
                                             const std::vector<UInt32>& slices)
{
    std::vector<std::vector<float>> out(outChannels);
    const std::size_t total = feed.channels.empty() ? 0 : feed.channels[0].size();
    // With 100 samples and slices {64, 10} the renders are 64, 10 and 26 frames, the last cut to
    // what remains. The slice list must not be empty when there is input.
    for (std::size_t i = 0; feed.position < total; ++i) {
        const UInt32 frames =
            static_cast<UInt32>(std::min<std::size_t>(slices[i % slices.size()], total - feed.position));
        const OSStatus status = unit.render(feed, frames, out);
        EXPECT_EQ(status, noErr);
        // The position did not move, so going on could repeat the failing render without end.
        if (status != noErr)
            break;
    }
    return out;
}

std::string libraryPath(const char* fileName) { return std::string(VELMORA_AU_DIR) + "/" + fileName; }

}  // namespace au_test
