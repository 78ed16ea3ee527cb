// Bad requests from a host: each gets the kit's status code, changes nothing
// and never crashes. The proof that nothing changed is the rendered stream,
// which still matches the literal evaluation bit for bit.

#include <cstring>
#include <functional>
#include <string>

#include "au_units.h"

namespace au_test {
namespace {

// Tables of requests, each a name, a function that sends it and the status it must return, run
// against a hosted stereo or mono unit. One test mixes them into the renders of an initialized
// unit and then compares the gathered output with a reference run of the same seed, controls and
// input. Another sends the tables that apply before Initialize, and two more cover a failed
// allocation and malformed calls to the component entry. Seeding, connecting and setting the
// layout come before Initialize, since the noise seed must match and the stream format is fixed
// afterwards.
class BadInputTest : public ::testing::TestWithParam<UnitKind> {
protected:
    const UnitKind& kind() const { return GetParam(); }
    UInt32 channels() const { return kind().stereo ? 2 : 1; }
};


// One table entry. send must leave the unit and the feed as it found them, because the same unit
// goes on to the next entry and to good renders.
struct BadRequest {
    std::string name;
    std::function<OSStatus(HostedUnit&, InputFeed&)> send;
    OSStatus expected;
};

// Requests that are wrong whether or not the unit is initialized.
std::vector<BadRequest> alwaysBad(const UnitKind& kind)
{
    // Some entries capture kind by reference, so the returned list must not outlive the UnitKind
    // passed in. g is captured by value because it is a local.
    const UInt32 g = kAudioUnitScope_Global;
    return {
        {"get with null data asks for the size",
         [](HostedUnit& u, InputFeed&) {
             // 99 is a value the call must overwrite: with null data the answer is noErr and the
             // size becomes 8, that of a Float64.
             UInt32 size = 99;
             const OSStatus s = u.getProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, nullptr, &size);
             EXPECT_EQ(size, sizeof(Float64));
             return s;
         },
         noErr},
        {"get with null size",
         [](HostedUnit& u, InputFeed&) {
             UInt32 v = 5;
             return u.getProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &v, nullptr);
         },
         paramErr},
        {"get into too small a buffer gets what fits",
         [](HostedUnit& u, InputFeed&) {
             unsigned char bytes[sizeof(AudioStreamBasicDescription)];
             std::memset(bytes, 0xAB, sizeof bytes);
             // Eight bytes hold just the leading mSampleRate of the 40-byte description. The call
             // succeeds, the other 32 bytes must keep their 0xAB fill, and size stays 8.
             UInt32 size = 8;
             const OSStatus s = u.getProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, bytes, &size);
             Float64 rate = 0.0;
             std::memcpy(&rate, bytes, sizeof rate);
             // 44100 holds in both tests that send this: one sets it through setLayout, the other
             // relies on the rate a new unit starts with.
             EXPECT_EQ(rate, 44100.0);
             for (std::size_t i = 8; i < sizeof bytes; ++i)
                 EXPECT_EQ(bytes[i], 0xAB) << i;
             EXPECT_EQ(size, 8u);
             return s;
         },
         noErr},
        {"get with a zero size",
         [](HostedUnit& u, InputFeed&) {
             // Zero is refused, unlike the short size of 8 above, which gets a partial copy.
             UInt32 v = 5, size = 0;
             return u.getProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &v, &size);
         },
         paramErr},
        {"set with null data",
         [](HostedUnit& u, InputFeed&) { return u.setProperty(kAudioUnitProperty_BypassEffect, 0, 0, nullptr, 4); },
         paramErr},
        {"set from too small a buffer",
         [](HostedUnit& u, InputFeed&) {
             const UInt32 on = 1;
             // Two bytes are offered for a four-byte UInt32. Unlike a read, a short write is an
             // error and not a partial copy, and its code differs from the one for null data.
             return u.setProperty(kAudioUnitProperty_BypassEffect, 0, 0, &on, 2);
         },
         kAudioUnitErr_InvalidPropertyValue},
        {"unknown scope",
         [](HostedUnit& u, InputFeed&) {
             AudioStreamBasicDescription f;
             return u.get(kAudioUnitProperty_StreamFormat, 7, f);
         },
         kAudioUnitErr_InvalidScope},
        {"global-only property on the input scope",
         [](HostedUnit& u, InputFeed&) {
             Float64 v;
             return u.get(kAudioUnitProperty_Latency, kAudioUnitScope_Input, v);
         },
         kAudioUnitErr_InvalidScope},
        {"unknown element",
         [](HostedUnit& u, InputFeed&) {
             AudioStreamBasicDescription f;
             // The last argument is the element. The scope and property are valid, so element 1
             // alone is the reason for the refusal.
             return u.get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, f, 1);
         },
         kAudioUnitErr_InvalidElement},
        {"unknown property",
         [](HostedUnit& u, InputFeed&) {
             UInt32 v;
             return u.get(9999, kAudioUnitScope_Global, v);
         },
         kAudioUnitErr_InvalidProperty},
        {"set a read-only property",
         [](HostedUnit& u, InputFeed&) { return u.set(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 1.0); },
         kAudioUnitErr_InvalidProperty},
        {"read the write-only input callback",
         [](HostedUnit& u, InputFeed&) {
             AURenderCallbackStruct cb;
             return u.get(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, cb);
         },
         kAudioUnitErr_InvalidProperty},
        {"parameter out of range",
         [&kind](HostedUnit& u, InputFeed&) { return u.setParameter(kind.parameterCount, 0.0f); },
         kAudioUnitErr_InvalidParameter},
        {"parameter on element 1",
         [g](HostedUnit& u, InputFeed&) {
             // Goes through the raw selector to name the element. The arguments are parameter 0,
             // global scope, element 1, value and buffer offset.
             return u.call(kAudioUnitSetParameterSelect, UInt32{0}, g, UInt32{1}, 0.0f, UInt32{0});
         },
         kAudioUnitErr_InvalidElement},
        {"ramped parameter event (its value is not applied)",
         [](HostedUnit& u, InputFeed&) {
             AudioUnitParameterEvent e = {};
             e.eventType = kParameterEvent_Ramped;
             // The zeroed event addresses parameter 0 on the global scope, element 0. As the
             // status is noErr, only the rendered stream can show that 0.9 was not applied: the
             // test's first control is 0.8.
             e.eventValues.ramp.startValue = e.eventValues.ramp.endValue = 0.9f;
             return u.scheduleParameters(&e, 1);
         },
         noErr},
        {"events for a missing parameter, scope or element, or of no known type",
         [&kind](HostedUnit& u, InputFeed&) {
             AudioUnitParameterEvent e[4] = {};
             for (AudioUnitParameterEvent& one : e) {
                 one.eventType = kParameterEvent_Immediate;
                 one.eventValues.immediate.value = 0.9f;
             }
             // Each of the four events gets one fault and is otherwise a valid immediate change to
             // 0.9. The call still answers noErr, so bad events are dropped without an error.
             e[0].parameter = kind.parameterCount;
             e[1].scope = kAudioUnitScope_Input;
             e[2].element = 1;
             e[3].eventType = 7;
             return u.scheduleParameters(e, 4);
         },
         noErr},
        {"null events",
         [](HostedUnit& u, InputFeed&) { return u.scheduleParameters(nullptr, 3); }, paramErr},
        {"unknown selector", [](HostedUnit& u, InputFeed&) { return u.call(SInt16{99}); }, badComponentSelector},
    };
}

// Formats the kit does not take (only while uninitialized is any accepted).
std::vector<BadRequest> badFormats(UInt32 channels)
{
    return {
        {"format not float",
         [](HostedUnit& u, InputFeed&) {
             AudioStreamBasicDescription f = canonicalFormat(44100.0, 2);
             f.mFormatFlags = 0x4 | 0x8 | 0x20;  // signed integer
             f.mBitsPerChannel = 16;
             // The sizes are changed to agree with 16 bits, so that the description is consistent
             // and the sample type is what gets refused.
             f.mBytesPerFrame = f.mBytesPerPacket = 2;
             return u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, f);
         },
         kAudioUnitErr_FormatNotSupported},
        {"format interleaved",
         [channels](HostedUnit& u, InputFeed&) {
             AudioStreamBasicDescription f = canonicalFormat(44100.0, channels);
             // Assigning the flags, rather than adding to them, drops the non-interleaved flag. A
             // frame then holds all channels in one buffer, 4 * 2 = 8 bytes for stereo.
             f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
             f.mBytesPerFrame = f.mBytesPerPacket = 4 * channels;
             return u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, f);
         },
         kAudioUnitErr_FormatNotSupported},
        {"format 64-bit float",
         [channels](HostedUnit& u, InputFeed&) {
             AudioStreamBasicDescription f = canonicalFormat(44100.0, channels);
             f.mBitsPerChannel = 64;
             f.mBytesPerFrame = f.mBytesPerPacket = 8;
             return u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, f);
         },
         kAudioUnitErr_FormatNotSupported},
        {"format big-endian float",
         [channels](HostedUnit& u, InputFeed&) {
             AudioStreamBasicDescription f = canonicalFormat(44100.0, channels);
             // Adds one flag to an otherwise canonical format, so the byte order is the sole
             // difference.
             f.mFormatFlags |= 0x2;
             return u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, f);
         },
         kAudioUnitErr_FormatNotSupported},
    };
}

// Render requests that must fail on an initialized unit.
std::vector<BadRequest> badRenders(UInt32 channels)
{
    // Calls the render selector directly, so that an entry can choose a bus, buffer count or byte
    // size that differs from a proper request.
    const auto renderWith = [](HostedUnit& u, AudioUnitRenderActionFlags* flags, UInt32 bus, UInt32 frames,
                               UInt32 buffers, UInt32 bytes) {
        std::vector<float> memory(8192);
        // AudioBufferList declares a single buffer and is extended by the caller, so it is laid
        // over 256 raw bytes. UInt64 elements give the alignment its pointers need.
        std::vector<UInt64> listBytes(32, 0);
        auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
        list->mNumberBuffers = buffers;
        // Buffers start 1024 floats apart in the 8192, so up to eight fit; the largest request
        // here uses channels + 1, three for stereo.
        for (UInt32 c = 0; c < buffers; ++c)
            list->mBuffers[c] = {1, bytes, memory.data() + 1024 * c};
        AudioTimeStamp stamp = {};
        stamp.mFlags = kAudioTimeStampSampleTimeValid;
        return u.call(kAudioUnitRenderSelect, flags, static_cast<const AudioTimeStamp*>(&stamp), bus, frames, list);
    };
    // The entries run after this function has returned, so they capture channels and renderWith by
    // value.
    return {
        {"more frames than the maximum per slice",
         [channels](HostedUnit& u, InputFeed& feed) {
             Channels out(channels);
             // One frame above a limit of 4096. The request must fail before it takes input, or
             // the next good render would start at the wrong place in the feed.
             return u.render(feed, 4097, out);
         },
         kAudioUnitErr_TooManyFramesToProcess},
        {"render of bus 1",
         [=](HostedUnit& u, InputFeed&) {
             AudioUnitRenderActionFlags f = 0;
             // 256 bytes is exactly 64 frames of 4-byte floats, which leaves the bus number as the
             // one fault.
             return renderWith(u, &f, 1, 64, channels, 256);
         },
         kAudioUnitErr_InvalidElement},
        {"render with the wrong buffer count",
         [=](HostedUnit& u, InputFeed&) {
             AudioUnitRenderActionFlags f = 0;
             return renderWith(u, &f, 0, 64, channels + 1, 256);
         },
         paramErr},
        {"render into too small buffers",
         [=](HostedUnit& u, InputFeed&) {
             AudioUnitRenderActionFlags f = 0;
             // One byte short of the 64 * 4 = 256 that the slice needs.
             return renderWith(u, &f, 0, 64, channels, 255);
         },
         paramErr},
        {"render without time stamp",
         [](HostedUnit& u, InputFeed&) {
             AudioUnitRenderActionFlags f = 0;
             AudioBufferList list = {};
             return u.call(kAudioUnitRenderSelect, &f, static_cast<const AudioTimeStamp*>(nullptr), UInt32{0},
                           UInt32{64}, &list);
         },
         paramErr},
        {"render without buffer list",
         [](HostedUnit& u, InputFeed&) {
             AudioUnitRenderActionFlags f = 0;
             const AudioTimeStamp stamp = {};
             // The cast gives the null the pointer type the selector expects, instead of passing a
             // bare nullptr_t.
             return u.call(kAudioUnitRenderSelect, &f, &stamp, UInt32{0}, UInt32{64},
                           static_cast<AudioBufferList*>(nullptr));
         },
         paramErr},
        {"input callback fails",
         [channels](HostedUnit& u, InputFeed& feed) {
             Channels out(channels);
             // The callback's own status must come back from the render unchanged, so the expected
             // value below is this same expression.
             feed.status = kAudioUnitErr_NoConnection - 1;
             const OSStatus s = u.render(feed, 64, out);
             // Restored at once, because the caller's next render uses the same feed and must
             // succeed.
             feed.status = noErr;
             return s;
         },
         kAudioUnitErr_NoConnection - 1},
        {"stream format change while initialized",
         [channels](HostedUnit& u, InputFeed&) {
             // The format itself is acceptable; it is refused because the unit is initialized.
             return u.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, canonicalFormat(48000.0, channels));
         },
         kAudioUnitErr_PropertyNotWritable},
        {"sample rate change while initialized",
         [](HostedUnit& u, InputFeed&) {
             return u.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, Float64{48000.0});
         },
         kAudioUnitErr_PropertyNotWritable},
        {"maximum frames change while initialized",
         [](HostedUnit& u, InputFeed&) {
             // Also refused for being initialized, but with a different code from the format and
             // sample rate changes above.
             return u.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, UInt32{8192});
         },
         kAudioUnitErr_Initialized},
    };
}

// Every bad request between renders of one stream: the stream is the one an
// untroubled unit renders, and the formats and parameters are as they were.
TEST_P(BadInputTest, BadRequestsChangeNothing)
{
    const Controls controls = {0.8f, 0.3f, 0.4f, 0.9f};
    auto requests = alwaysBad(kind());
    for (auto& r : badRenders(channels()))
        requests.push_back(std::move(r));

    HostedUnit unit(componentOf(kind()));
    InputFeed feed;
    // One block of 128 before the first request and one after each: 18 + 10 requests need 29 * 128
    // = 3712 frames. The count follows the tables when entries are added.
    feed.channels = testSignal(channels(), 128 * (requests.size() + 1));
    unit.setLayout(44100.0, channels(), channels());
    ASSERT_EQ(unit.connect(feed), noErr);
    applyControls(unit, kind(), controls);
    // Seeded just before Initialize with the 17 that ExtendedRun gets below, so that both runs
    // start from the same random numbers.
    std::srand(17);
    ASSERT_EQ(unit.initialize(), noErr);

    Channels out(channels());
    ASSERT_EQ(unit.render(feed, 128, out), noErr);
    for (const BadRequest& r : requests) {
        EXPECT_EQ(r.send(unit, feed), r.expected) << r.name;
        // Rendering after each request ties a failure to the request that caused it. ASSERT stops
        // here, since a missing block would make the stream comparison meaningless.
        ASSERT_EQ(unit.render(feed, 128, out), noErr) << "after " << r.name;
    }
    // out has gathered all the blocks by now, so input consumed, a parameter changed or state
    // reset by any request would show as a difference.
    expectSameStreams(out, ExtendedRun(kind(), channels(), 17).stream(controls, 44100.0, feed.channels, {128}),
                      "with bad requests between the renders");
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        AudioStreamBasicDescription f;
        ASSERT_EQ(unit.get(kAudioUnitProperty_StreamFormat, scope, f), noErr);
        const AudioStreamBasicDescription expected = canonicalFormat(44100.0, channels());
        // Compares the whole description byte by byte, so a change to any field counts.
        EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0) << "format of scope " << scope;
    }
}

TEST_P(BadInputTest, UninitializedUnitRefusesToRenderAndRefusesBadFormats)
{
    HostedUnit unit(componentOf(kind()));
    InputFeed feed;
    // Two channels for the mono unit as well: no layout is set here, and the unit's initial format
    // has two channels, as checked below.
    feed.channels = testSignal(2, 256);
    Channels out(2);
    EXPECT_EQ(unit.render(feed, 64, out), kAudioUnitErr_Uninitialized) << "before Initialize";
    // The entries of alwaysBad must give the same answers here as on an initialized unit.
    // badFormats belongs only here, since an initialized unit refuses any format change with
    // another code.
    for (const auto& list : {alwaysBad(kind()), badFormats(2)})
        for (const BadRequest& r : list)
            EXPECT_EQ(r.send(unit, feed), r.expected) << r.name;
    // Reads the input format back to show that no refused format was stored, not even in part.
    AudioStreamBasicDescription f;
    ASSERT_EQ(unit.get(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, f), noErr);
    EXPECT_EQ(f.mChannelsPerFrame, 2u);
    EXPECT_EQ(f.mBitsPerChannel, 32u);

    ASSERT_EQ(unit.initialize(), noErr);
    EXPECT_EQ(unit.render(feed, 64, out), kAudioUnitErr_NoConnection) << "no input connected";
    // None of the refused requests or renders so far may have pulled input.
    EXPECT_EQ(feed.position, 0u);
    // Needed before the next step, because the maximum cannot be changed while the unit is
    // initialized.
    ASSERT_EQ(unit.uninitialize(), noErr);

    // The kit takes a slice of no frames, and then renders none.
    ASSERT_EQ(unit.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, UInt32{0}), noErr);
    ASSERT_EQ(unit.connect(feed), noErr);
    ASSERT_EQ(unit.initialize(), noErr);
    // With a maximum of 0, even a single frame is too many, and the refusal comes before any input
    // is pulled.
    EXPECT_EQ(unit.render(feed, 1, out), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(feed.position, 0u);
}

// Buffers too large to allocate: -108, and the unit still initializes later.
// (The kit refuses a format of more than 1024 channels outright.)
TEST_P(BadInputTest, AllocationFailureAnswersMemFullErr)
{
    HostedUnit unit(componentOf(kind()));
    EXPECT_EQ(unit.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, canonicalFormat(44100.0, 1025)),
              kAudioUnitErr_FormatNotSupported);
    unit.setLayout(44100.0, 2, 2);
    // Accepted as a setting; the failure appears only at Initialize. At 4 bytes a frame this is
    // 0xFFFFFFC0 bytes per channel, 64 short of 2^32, so the byte count does not wrap in 32 bits.
    ASSERT_EQ(unit.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, UInt32{0x3FFFFFF0}), noErr);
    EXPECT_EQ(unit.initialize(), memFullErr);

    // Succeeds only if the failed Initialize left the unit uninitialized, as an initialized one
    // refuses this property.
    ASSERT_EQ(unit.set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, UInt32{512}), noErr);
    const Controls controls = {0.3f, 0.0f, 0.1f, 1.0f};
    applyControls(unit, kind(), controls);
    InputFeed feed;
    feed.channels = testSignal(2, 2048);
    ASSERT_EQ(unit.connect(feed), noErr);
    // Seeded after the failed attempt, so that random numbers drawn there could not shift the ones
    // this Initialize gets.
    std::srand(3);
    ASSERT_EQ(unit.initialize(), noErr);
    // 2048 frames in slices of 512 make four full-size renders.
    const Channels out = renderStream(unit, feed, 2, {512});
    expectSameStreams(out, ExtendedRun(kind(), 2, 3).stream(controls, 44100.0, feed.channels, {512}),
                      "after a failed initialize");
}

// The Component Manager entry refuses a request without an instance, one
// with fewer arguments than its selector takes, and a selector it does not
// know.
TEST_P(BadInputTest, MalformedComponentManagerRequestsAreRefused)
{
    const Entry entry = componentOf(kind(), au_host::Path::componentManager).entry;
    // Initialize takes no arguments, so the missing instance is all that is wrong.
    EXPECT_EQ(request(entry, nullptr, kAudioUnitInitializeSelect), badComponentInstance);
    EXPECT_EQ(request(entry, nullptr, kComponentCloseSelect, nullptr), badComponentInstance);
    EXPECT_EQ(request(entry, nullptr, kComponentOpenSelect, nullptr), badComponentInstance);
    // Without its argument, open answers paramErr and not badComponentInstance: the argument count
    // is checked before the instance.
    EXPECT_EQ(request(entry, nullptr, kComponentOpenSelect), paramErr);
    EXPECT_EQ(entry(nullptr, nullptr), paramErr);

    HostedUnit unit(componentOf(kind(), au_host::Path::componentManager));
    UInt32 size = 0;
    // Leaves out the last argument, the pointer for the writable flag.
    EXPECT_EQ(unit.call(kAudioUnitGetPropertyInfoSelect, UInt32{kAudioUnitProperty_Latency}, UInt32{0}, UInt32{0},
                        &size),
              paramErr)
        << "four of five arguments";
    // The same request with a null fifth argument succeeds: a null pointer counts as an argument,
    // and the caller may decline the writable flag this way.
    EXPECT_EQ(unit.call(kAudioUnitGetPropertyInfoSelect, UInt32{kAudioUnitProperty_Latency}, UInt32{0}, UInt32{0},
                        &size, static_cast<Boolean*>(nullptr)),
              noErr);
    EXPECT_EQ(size, sizeof(Float64));
    // Five arguments go with each selector, so that badComponentSelector cannot be confused with
    // the paramErr for too few. The values include a negative one, the range of the Component
    // Manager's own requests.
    for (SInt16 unknown : {SInt16{8}, SInt16{kAudioUnitProcessSelect}, SInt16{99}, SInt16{-7}})
        EXPECT_EQ(unit.call(unknown, UInt32{0}, UInt32{0}, UInt32{0}, UInt32{0}, UInt32{0}), badComponentSelector)
            << unknown;
}

// Runs each test once per unit kind, with the kind's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothUnits, BadInputTest, ::testing::Values(kStereo, kMono),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace au_test
