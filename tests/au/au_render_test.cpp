// Rendered streams of both units, compared bit for bit with the literal
// evaluation at extended precision, across rates, slice sizes, layouts,
// parameter events, resets, bypass, state restore and re-initialization.

#include <xmmintrin.h>

#include <limits>
#include <string>

#include "au_units.h"

namespace au_test {
namespace {

const double kRates[] = {11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
const UInt32 kSliceSizes[] = {64, 137, 512, 4096};
// Smooth stays at 0.5 or below: higher values stretch the update interval
// past the length of these streams, which would leave the gains at 0.
const Controls kControlSets[] = {
    {0.0f, 0.5f, 0.5f, 1.0f},   // the defaults: full channel encode
    {1.0f, 0.2f, 0.3f, 0.7f},   // full bus decode
    {0.5f, 0.35f, 0.8f, 0.5f},  // dry
    {0.3f, 0.0f, 0.1f, 1.0f},   // channel crossfade, shortest interval
    {0.8f, 0.1f, 0.6f, 0.9f},   // bus crossfade
};

// An initialized unit fed from its own input, renders kept.
struct Session {
    Session(const UnitKind& k, double rate, UInt32 channels, std::size_t frames, unsigned seed,
            const Controls& controls)
        : kind(k), unit(componentOf(k)), rate(rate), channels(channels)
    {
        feed.channels = testSignal(channels, frames);
        unit.setLayout(rate, channels, channels);
        EXPECT_EQ(unit.setMaximumFrames(4096), noErr);
        EXPECT_EQ(unit.connect(feed), noErr);
        applyControls(unit, kind, controls);
        std::srand(seed);
        EXPECT_EQ(unit.initialize(), noErr);
        out.assign(channels, {});
    }
    OSStatus render(UInt32 frames) { return unit.render(feed, frames, out); }

    const UnitKind& kind;
    HostedUnit unit;
    double rate;
    UInt32 channels;
    InputFeed feed;
    Channels out;
};

class RenderTest : public ::testing::TestWithParam<UnitKind> {
protected:
    const UnitKind& kind() const { return GetParam(); }
    UInt32 channels() const { return kind().stereo ? 2 : 3; }
};

// Every rate with every slice size; the controls cycle through the sets so
// each shaper path meets several rates. The double form may differ from the
// extended one only in the last bit.
TEST_P(RenderTest, MatchesLiteralExtendedEvaluationAtEveryRateAndSliceSize)
{
    unsigned combination = 0;
    for (double rate : kRates) {
        for (UInt32 slice : kSliceSizes) {
            const Controls& controls = kControlSets[combination % 5];
            const unsigned seed = 100 + combination++;
            const std::size_t frames = std::max<std::size_t>(3 * slice, 8000);
            const std::vector<UInt32> slices = {slice};
            const std::string what = std::to_string(rate) + " Hz, slices of " + std::to_string(slice);

            Session s(kind(), rate, channels(), frames, seed, controls);
            const Channels rendered = renderStream(s.unit, s.feed, channels(), slices);
            const Channels expected =
                ExtendedRun(kind(), channels(), seed).stream(controls, rate, s.feed.channels, slices);
            expectSameStreams(rendered, expected, what);

            const Channels plain =
                LiteralRun<double>(kind(), channels(), seed).stream(controls, rate, s.feed.channels, slices);
            for (std::size_t c = 0; c < channels(); ++c)
                EXPECT_LE(largestUlpDistance(rendered[c], plain[c]), 1u) << what;
        }
    }
}

// The forms round to different floats only where a value lies within the
// dither's reach of a float rounding tie. These steady inputs, found by
// search, decode (mode 1.0) and scale by the fader onto such a tie, so the
// extended form shows in many frames, each time by one float step.
TEST_P(RenderTest, ExtendedFormShowsAtRoundingTies)
{
    const float input = kind().stereo ? 0x1.271aeap-1f : 0x1.26bafep-1f;
    Controls controls = {1.0f, 0.5f, 0.5f, kind().stereo ? 0x1.93d70cp-1f : 0x1.8126eap-1f};
    Session s(kind(), 44100.0, channels(), 4096, 1, controls);
    for (auto& ch : s.feed.channels)
        std::fill(ch.begin(), ch.end(), input);
    const std::vector<UInt32> slices = {4096};
    const Channels rendered = renderStream(s.unit, s.feed, channels(), slices);
    expectSameStreams(rendered, ExtendedRun(kind(), channels(), 1).stream(controls, 44100.0, s.feed.channels, slices),
                      "steady input on a tie");
    const Channels plain = LiteralRun<double>(kind(), channels(), 1).stream(controls, 44100.0, s.feed.channels, slices);
    std::size_t differing = 0;
    for (std::size_t c = 0; c < channels(); ++c) {
        EXPECT_EQ(largestUlpDistance(rendered[c], plain[c]), 1u);
        for (std::size_t i = 0; i < rendered[c].size(); ++i)
            differing += rendered[c][i] != plain[c][i];
    }
    EXPECT_GT(differing, 100u);
}

TEST(MonoRender, KernelsRunEachChannelAlone)
{
    for (UInt32 count : {1u, 2u, 6u}) {
        const Controls& controls = kControlSets[count % 5];
        Session s(kMono, 48000.0, count, 3000, 40 + count, controls);
        const std::vector<UInt32> slices = {512, 137};
        const Channels rendered = renderStream(s.unit, s.feed, count, slices);
        expectSameStreams(rendered, ExtendedRun(kMono, count, 40 + count).stream(controls, 48000.0, s.feed.channels, slices),
                          std::to_string(count) + " channels");
    }
}

// In place (the default), into separate buffers, into kit memory (null
// mData) and from input the callback keeps in its own memory: one stream.
TEST_P(RenderTest, BufferArrangementsGiveTheSameStream)
{
    const Controls controls = kControlSets[1];
    const std::vector<UInt32> slices = {512};
    const Channels expected =
        ExtendedRun(kind(), channels(), 7).stream(controls, 44100.0, testSignal(channels(), 2048), slices);
    struct Arrangement {
        const char* name;
        UInt32 inPlace;
        bool hostBuffers;
        bool callbackMemory;
    };
    for (const Arrangement& a : {Arrangement{"in place", 1, true, false}, Arrangement{"separate", 0, true, false},
                                 Arrangement{"kit memory", 1, false, false},
                                 Arrangement{"callback memory, in place", 1, true, true},
                                 Arrangement{"callback memory, separate", 0, false, true}}) {
        Session s(kind(), 44100.0, channels(), 2048, 7, controls);
        const Channels input = s.feed.channels;
        s.feed.useOwnMemory = a.callbackMemory;
        ASSERT_EQ(s.unit.set(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, a.inPlace), noErr);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(s.unit.render(s.feed, 512, s.out, nullptr, a.hostBuffers), noErr);
        expectSameStreams(s.out, expected, a.name);
        // In place, the kit processes in the buffers the callback handed over.
        if (!(a.callbackMemory && a.inPlace)) {
            EXPECT_EQ(s.feed.channels, input) << a.name << ": the host's input is never written";
        }
    }
}

// A render of 0 frames writes nothing and changes nothing; the render after
// it, at the same time stamp, still renders.
TEST_P(RenderTest, ZeroFramesRenderNothingAndChangeNothing)
{
    const Controls controls = kControlSets[3];
    Session s(kind(), 44100.0, channels(), 1000, 3, controls);
    ASSERT_EQ(s.render(0), noErr);
    ASSERT_EQ(s.render(500), noErr);
    ASSERT_EQ(s.render(0), noErr);
    ASSERT_EQ(s.render(500), noErr);
    expectSameStreams(s.out, ExtendedRun(kind(), channels(), 3).stream(controls, 44100.0, s.feed.channels, {500}),
                      "with empty renders between");
}

// Events cut the render into slices; each slice is one engine call that
// re-reads every control. An event past the end applies afterwards.
TEST_P(RenderTest, ScheduledParameterEventsSliceTheRender)
{
    const UInt32 fader = kind().stereo ? 3 : 2;
    const Controls c0 = kControlSets[3];
    Session s(kind(), 48000.0, channels(), 2048, 11, c0);
    ASSERT_EQ(s.render(1024), noErr) << "let the gains settle first";
    AudioUnitParameterEvent events[4] = {};
    const auto immediate = [](AudioUnitParameterEvent& e, AudioUnitParameterID id, UInt32 at, Float32 v) {
        e.scope = kAudioUnitScope_Global;
        e.element = 0;
        e.parameter = id;
        e.eventType = kParameterEvent_Immediate;
        e.eventValues.immediate.bufferOffset = at;
        e.eventValues.immediate.value = v;
    };
    // Given out of order on purpose; the two at frame 100 keep their order.
    immediate(events[0], fader, 300, 0.25f);
    immediate(events[1], 0, 100, 1.0f);
    immediate(events[2], 1, 100, 0.2f);
    immediate(events[3], 0, 9000, 0.5f);
    ASSERT_EQ(s.unit.call(kAudioUnitScheduleParametersSelect, &events[0], UInt32{4}), noErr);
    ASSERT_EQ(s.render(512), noErr);
    EXPECT_EQ(s.unit.parameter(0), 0.5f);
    EXPECT_EQ(s.unit.parameter(fader), 0.25f);
    ASSERT_EQ(s.render(512), noErr) << "events serve one render only";

    ExtendedRun run(kind(), channels(), 11);
    Channels expected(channels(), std::vector<float>(2048));
    run.process(c0, 48000.0, s.feed.channels, expected, 0, 1024);
    run.process(c0, 48000.0, s.feed.channels, expected, 1024, 100);
    Controls c1 = c0;
    c1.mode = 1.0f;
    c1.smooth = 0.2f;
    run.process(c1, 48000.0, s.feed.channels, expected, 1124, 200);
    Controls c2 = c1;
    c2.fader = 0.25f;
    run.process(c2, 48000.0, s.feed.channels, expected, 1324, 212);
    Controls c3 = c2;
    c3.mode = 0.5f;
    run.process(c3, 48000.0, s.feed.channels, expected, 1536, 512);
    expectSameStreams(s.out, expected, "sliced at events");
}

// NaN and infinity written to any parameter, directly or as scheduled
// events, are refused (the kit's dispatch answers an invalid value, and a
// batch holding one schedules nothing): the stream is the one of the
// unchanged controls.
TEST_P(RenderTest, NonFiniteParameterWritesAreIgnored)
{
    const Controls c = kControlSets[4];
    Session s(kind(), 44100.0, channels(), 4096, 5, c);
    ASSERT_EQ(s.render(1024), noErr);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const float v : bad)
        for (UInt32 id = 0; id < kind().parameterCount; ++id)
            EXPECT_EQ(s.unit.setParameter(id, v), kAudioUnitErr_InvalidParameterValue);
    ASSERT_EQ(s.render(1024), noErr);
    std::vector<AudioUnitParameterEvent> events;
    for (UInt32 id = 0; id < kind().parameterCount; ++id) {
        AudioUnitParameterEvent e = {};
        e.parameter = id;
        e.eventType = kParameterEvent_Immediate;
        e.eventValues.immediate.bufferOffset = 100 * id + 50;
        e.eventValues.immediate.value = id == 0 ? 0.75f : bad[id % 3];
        events.push_back(e);
    }
    ASSERT_EQ(s.unit.scheduleParameters(events.data(), static_cast<UInt32>(events.size())),
              kAudioUnitErr_InvalidParameterValue);
    ASSERT_EQ(s.render(2048), noErr);
    for (UInt32 id = 0; id < kind().parameterCount; ++id)
        EXPECT_TRUE(std::isfinite(s.unit.parameter(id))) << id;
    EXPECT_EQ(s.unit.parameter(0), c.mode) << "the finite event of the refused batch is not applied either";
    ExtendedRun run(kind(), channels(), 5);
    Channels expected(channels(), std::vector<float>(4096));
    run.process(c, 44100.0, s.feed.channels, expected, 0, 1024);
    run.process(c, 44100.0, s.feed.channels, expected, 1024, 1024);
    run.process(c, 44100.0, s.feed.channels, expected, 2048, 2048);
    expectSameStreams(s.out, expected, "after non-finite writes");
}

// Parameter changes between renders take effect at the next read; Reset
// restarts the engine from a fresh seed; parameters survive it.
TEST_P(RenderTest, ParameterChangesAndResetFollowTheLiteralStream)
{
    Controls c = kControlSets[2];
    Session s(kind(), 96000.0, channels(), 3000, 21, c);
    ExtendedRun run(kind(), channels(), 21);
    Channels expected(channels(), std::vector<float>(3000));

    ASSERT_EQ(s.render(1000), noErr);
    run.process(c, 96000.0, s.feed.channels, expected, 0, 1000);
    c = kControlSets[4];
    applyControls(s.unit, kind(), c);
    ASSERT_EQ(s.render(1000), noErr);
    run.process(c, 96000.0, s.feed.channels, expected, 1000, 1000);

    std::srand(77);
    ASSERT_EQ(s.unit.reset(), noErr);
    run.reset(77);
    ASSERT_EQ(s.render(1000), noErr);
    run.process(c, 96000.0, s.feed.channels, expected, 2000, 1000);
    expectSameStreams(s.out, expected, "changes and a reset");
    EXPECT_EQ(s.unit.parameter(0), c.mode);
}

// Bypassed, input passes unchanged and the engine stands still; switching
// bypass off while initialized resets it; while uninitialized it does not.
TEST_P(RenderTest, BypassPassesInputAndSwitchingItOffResets)
{
    const Controls c = kControlSets[1];
    const UInt32 on = 1, off = 0;
    for (UInt32 inPlace : {1u, 0u}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        HostedUnit unit(componentOf(kind()));
        InputFeed feed;
        feed.channels = testSignal(channels(), 1536);
        unit.setLayout(44100.0, channels(), channels());
        ASSERT_EQ(unit.connect(feed), noErr);
        applyControls(unit, kind(), c);
        ASSERT_EQ(unit.set(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, inPlace), noErr);
        std::srand(5);
        ASSERT_EQ(unit.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, on), noErr);
        ASSERT_EQ(unit.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, off), noErr);
        ASSERT_EQ(unit.initialize(), noErr);  // draws right after srand(5): bypass off did not reset

        Channels out(channels());
        ASSERT_EQ(unit.render(feed, 512, out), noErr);
        ASSERT_EQ(unit.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, on), noErr);
        UInt32 bypass = 0;
        EXPECT_EQ(unit.get(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, bypass), noErr);
        EXPECT_EQ(bypass, 1u);
        ASSERT_EQ(unit.render(feed, 512, out), noErr);
        std::srand(99);
        ASSERT_EQ(unit.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, off), noErr);
        ASSERT_EQ(unit.render(feed, 512, out), noErr);

        ExtendedRun run(kind(), channels(), 5);
        Channels expected(channels(), std::vector<float>(1536));
        run.process(c, 44100.0, feed.channels, expected, 0, 512);
        for (std::size_t ch = 0; ch < channels(); ++ch)
            std::copy(feed.channels[ch].begin() + 512, feed.channels[ch].begin() + 1024, expected[ch].begin() + 512);
        run.reset(99);
        run.process(c, 44100.0, feed.channels, expected, 1024, 512);
        expectSameStreams(out, expected, "bypass on, then off");
    }
}

// The input's silence flag: in place the output is rendered and the flag
// passes on; into separate buffers a silent-flagged output is zeroed.
TEST_P(RenderTest, SilenceFlagPassesOnAndZeroesSeparateOutput)
{
    const Controls c = kControlSets[3];
    for (UInt32 inPlace : {1u, 0u}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        Session s(kind(), 44100.0, channels(), 1024, 8, c);  // c: a short interval, audible at once
        ASSERT_EQ(s.unit.set(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, inPlace), noErr);
        AudioUnitRenderActionFlags flags = 0xFFFF;
        ASSERT_EQ(s.unit.render(s.feed, 512, s.out, &flags), noErr);
        EXPECT_EQ(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
        s.feed.flagSilent = true;
        ASSERT_EQ(s.unit.render(s.feed, 512, s.out, &flags), noErr);
        EXPECT_NE(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);

        Channels expected = ExtendedRun(kind(), channels(), 8).stream(c, 44100.0, s.feed.channels, {512});
        if (!inPlace)
            for (auto& ch : expected)
                std::fill(ch.begin() + 512, ch.end(), 0.0f);
        expectSameStreams(s.out, expected, "second render flagged silent");
    }
}

TEST_P(RenderTest, UninitializeKeepsParametersAndInitializeResetsAgain)
{
    Controls c = kControlSets[3];
    Session s(kind(), 22050.0, channels(), 1500, 31, c);
    ASSERT_EQ(s.render(700), noErr);
    ASSERT_EQ(s.unit.uninitialize(), noErr);
    EXPECT_EQ(s.render(100), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(s.unit.uninitialize(), noErr) << "twice is harmless";
    EXPECT_EQ(s.unit.parameter(0), c.mode);
    EXPECT_EQ(s.unit.parameter(1), c.smooth);

    std::srand(32);
    ASSERT_EQ(s.unit.initialize(), noErr);
    ASSERT_EQ(s.render(800), noErr);
    ExtendedRun run(kind(), channels(), 31);
    Channels expected(channels(), std::vector<float>(1500));
    run.process(c, 22050.0, s.feed.channels, expected, 0, 700);
    run.reset(32);
    run.process(c, 22050.0, s.feed.channels, expected, 700, 800);
    expectSameStreams(s.out, expected, "after re-initializing");
}

TEST(MonoRender, ReinitializesWithAnotherChannelCount)
{
    const Controls c = kControlSets[4];
    HostedUnit unit(componentOf(kMono));
    applyControls(unit, kMono, c);
    for (UInt32 count : {2u, 6u, 1u}) {
        SCOPED_TRACE(std::to_string(count) + " channels");
        ASSERT_EQ(unit.uninitialize(), noErr);
        unit.setLayout(44100.0, count, count);
        InputFeed feed;
        feed.channels = testSignal(count, 600);
        ASSERT_EQ(unit.connect(feed), noErr);
        std::srand(50 + count);
        ASSERT_EQ(unit.initialize(), noErr);
        Channels out(count);
        ASSERT_EQ(unit.render(feed, 600, out), noErr);
        expectSameStreams(out, ExtendedRun(kMono, count, 50 + count).stream(c, 44100.0, feed.channels, {600}),
                          "fresh kernels");
    }
}

TEST_P(RenderTest, RenderSetsFlushToZeroOnlyWhileItRuns)
{
    Session s(kind(), 44100.0, channels(), 64, 1, kControlSets[0]);
    const unsigned before = _mm_getcsr();
    ASSERT_EQ(before & 0x8040u, 0u) << "the test starts with IEEE modes";
    ASSERT_EQ(s.render(64), noErr);
    EXPECT_EQ(s.feed.lastMxcsr & 0x8040u, 0x8040u) << "flush-to-zero and denormals-are-zero during the render";
    EXPECT_EQ(_mm_getcsr(), before) << "restored afterwards";
    s.feed.status = -1234;
    EXPECT_EQ(s.render(64), -1234) << "the callback's failure is the render's";
    EXPECT_EQ(_mm_getcsr(), before) << "restored on failure too";
}

INSTANTIATE_TEST_SUITE_P(BothUnits, RenderTest, ::testing::Values(kStereo, kMono),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace au_test
