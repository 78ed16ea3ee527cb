// The levels the processor publishes for an editor: the ring a reader
// drains, and the peaks of what enters the shaper and what leaves, against
// the blocks' own samples and the engine's gains.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gain_scheduler.h"
#include "plugin/effect_processor.h"
#include "plugin/level_registry.h"
#include "plugin/signal_levels.h"
#include "support/signals.h"

namespace {

using namespace velmora;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;
// -6 dBFS; at 1 kHz and 48 kHz every 48th sample sits on the crest.
const double kMinus6 = std::pow(10.0, -6.0 / 20.0);

LevelPeaks peaks(float in, float out) { return LevelPeaks{{in, in * 0.5f}, {out, out * 0.25f}}; }

TEST(SignalLevels, AReaderTakesTheLargestOfEveryEntrySinceItsLastRead)
{
    SignalLevels record;
    LevelReader reader(record);
    LevelPeaks got;
    EXPECT_FALSE(reader.read(got)) << "nothing written yet";

    record.publish(peaks(0.25f, 0.5f));
    record.publish(peaks(0.75f, 0.125f));
    record.publish(peaks(0.5f, 0.25f));
    ASSERT_TRUE(reader.read(got));
    EXPECT_EQ(got.input[0], 0.75f);
    EXPECT_EQ(got.input[1], 0.375f);
    EXPECT_EQ(got.output[0], 0.5f);
    EXPECT_EQ(got.output[1], 0.125f);

    // The next read sees only what came after, and a quiet block is 0.
    record.publish(peaks(0.0f, 0.0f));
    ASSERT_TRUE(reader.read(got));
    EXPECT_EQ(got.input[0], 0.0f);
    EXPECT_EQ(got.output[0], 0.0f);
    EXPECT_FALSE(reader.read(got));

    // A reader that fell more than a ring behind takes the newest entries;
    // a peak still in the ring is not lost.
    record.publish(peaks(0.9f, 0.9f));
    for (std::uint32_t i = 0; i < SignalLevels::kEntries - 1; ++i)
        record.publish(peaks(0.1f, 0.1f));
    ASSERT_TRUE(reader.read(got));
    EXPECT_EQ(got.input[0], 0.9f);
    record.publish(peaks(0.9f, 0.9f));
    for (std::uint32_t i = 0; i < SignalLevels::kEntries; ++i)
        record.publish(peaks(0.1f, 0.1f));
    ASSERT_TRUE(reader.read(got));
    EXPECT_EQ(got.input[0], 0.1f) << "older than the ring";

    // Two readers keep their own cursors; NaN never wins, infinity does.
    LevelReader other(record);
    record.publish(LevelPeaks{{NAN, 0.5f}, {INFINITY, 0.0f}});
    ASSERT_TRUE(other.read(got));
    EXPECT_EQ(got.input[0], 0.0f);
    EXPECT_EQ(got.input[1], 0.5f);
    EXPECT_EQ(got.output[0], INFINITY);
    ASSERT_TRUE(reader.read(got));
    EXPECT_EQ(got.output[0], INFINITY);
}

struct LevelCase {
    const char* name;
    ChannelLayout layout;
    float mode, pan, fader;
    bool bypass;
    double amplitude;
    bool inPlace;
    bool wide;  // 64-bit buffers
};

// The gain the channel encode's input carries at rest.
double restingGain(const LevelCase& c, int channel)
{
    if (c.layout == ChannelLayout::mono) {
        double t[1];
        monoTargets(c.fader, t);
        return t[0];
    }
    double t[2];
    stereoTargets(c.pan, c.fader, t);
    return t[channel];
}

class ProcessorLevels : public ::testing::TestWithParam<LevelCase> {};

// After the gains have settled, each block publishes once: the input's
// peak (bus side), or its peak times the channel's gain (channel side), or
// nothing (bypassed); and the peak of exactly what the host got back.
TEST_P(ProcessorLevels, EachBlockPublishesThePeaksEnteringTheShaperAndLeaving)
{
    const LevelCase& c = GetParam();
    EffectProcessor fx(c.layout);
    fx.setSampleRate(kRate);
    fx.parameters().set(Control::mode, c.mode);
    fx.parameters().set(Control::pan, c.pan);
    fx.parameters().set(Control::fader, c.fader);
    fx.setBypass(c.bypass);
    const std::uint32_t channels = fx.channels();
    LevelReader reader(fx.levels());

    for (int block = 0; block < 40; ++block) {
        std::vector<std::vector<double>> in(2);
        in[0] = velmora_test::widen(velmora_test::sine(kBlock, c.amplitude, 1000.0 / kRate));
        in[1] = velmora_test::widen(velmora_test::sine(kBlock, c.amplitude * 0.5, 1000.0 / kRate, 0.3));
        std::vector<std::vector<double>> out64 = in;
        std::vector<std::vector<float>> in32(2), out32(2);
        for (int ch = 0; ch < 2; ++ch) {
            in32[ch].assign(in[ch].begin(), in[ch].end());
            out32[ch] = in32[ch];
        }
        double inputPeak[2] = {0.0, 0.0};
        for (std::uint32_t ch = 0; ch < channels; ++ch)
            for (std::uint32_t i = 0; i < kBlock; ++i)
                inputPeak[ch] = std::max(inputPeak[ch], std::fabs(c.wide ? in[ch][i] : in32[ch][i]));

        const std::uint32_t before = fx.levels().written();
        EventList none(nullptr, 0);
        if (c.wide) {
            const double* ins[2] = {c.inPlace ? out64[0].data() : in[0].data(), c.inPlace ? out64[1].data() : in[1].data()};
            double* outs[2] = {out64[0].data(), out64[1].data()};
            fx.process(ins, outs, kBlock, none);
        } else {
            const float* ins[2] = {c.inPlace ? out32[0].data() : in32[0].data(),
                                   c.inPlace ? out32[1].data() : in32[1].data()};
            float* outs[2] = {out32[0].data(), out32[1].data()};
            fx.process(ins, outs, kBlock, none);
        }
        ASSERT_EQ(fx.levels().written(), before + 1);
        LevelPeaks got;
        ASSERT_TRUE(reader.read(got));
        if (block < 30)
            continue;  // the gains glide in from 0 over the first blocks

        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            float outputPeak = 0.0f;
            for (std::uint32_t i = 0; i < kBlock; ++i)
                outputPeak = std::max(outputPeak, static_cast<float>(std::fabs(c.wide ? out64[ch][i] : out32[ch][i])));
            float entering;
            if (c.bypass)
                entering = 0.0f;
            else if (c.mode > 0.5f)
                entering = static_cast<float>(inputPeak[ch]);
            else {
                const double gain = c.layout == ChannelLayout::stereo ? fx.stereoState().scheduler.curve[ch].gain
                                                                       : fx.monoState().scheduler.curve[0].gain;
                ASSERT_NEAR(gain, restingGain(c, static_cast<int>(ch)), 1e-12) << "the gain has settled";
                entering = static_cast<float>(static_cast<float>(inputPeak[ch]) * gain);
            }
            EXPECT_EQ(got.input[ch], entering) << c.name << " channel " << ch << " block " << block;
            EXPECT_EQ(got.output[ch], outputPeak) << c.name << " channel " << ch << " block " << block;
        }
        if (channels == 1) {
            EXPECT_EQ(got.input[1], 0.0f);
            EXPECT_EQ(got.output[1], 0.0f);
        }
        if (c.bypass && !c.wide) {
            EXPECT_EQ(got.output[0], static_cast<float>(inputPeak[0])) << "the input passes untouched";
        }
    }
}

const LevelCase kLevelCases[] = {
    {"BusSide", ChannelLayout::stereo, 1.0f, 0.5f, 1.0f, false, kMinus6, false, false},
    {"BusSideInPlace", ChannelLayout::stereo, 0.8f, 0.5f, 1.0f, false, kMinus6, true, false},
    {"BusSideWideInPlace", ChannelLayout::stereo, 1.0f, 0.3f, 0.5f, false, 1.5, true, true},
    {"ChannelSidePanned", ChannelLayout::stereo, 0.0f, 0.2f, 0.8f, false, kMinus6, false, false},
    {"ChannelSideWideInPlace", ChannelLayout::stereo, 0.25f, 0.5f, 1.0f, false, kMinus6, true, true},
    {"DryIsTheChannelSide", ChannelLayout::stereo, 0.5f, 0.5f, 0.5f, false, kMinus6, false, false},
    {"Bypassed", ChannelLayout::stereo, 1.0f, 0.5f, 1.0f, true, kMinus6, true, false},
    {"Silence", ChannelLayout::stereo, 1.0f, 0.5f, 1.0f, false, 0.0, false, false},
    {"MonoBusSide", ChannelLayout::mono, 1.0f, 0.5f, 1.0f, false, kMinus6, true, false},
    {"MonoChannelSide", ChannelLayout::mono, 0.1f, 0.5f, 0.7f, false, kMinus6, false, false},
    {"MonoWide", ChannelLayout::mono, 0.0f, 0.5f, 0.5f, false, 2.0, true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ProcessorLevels, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A block cut by events still publishes once, with the largest of its
// pieces; a 0-frame call publishes nothing; a record handed over takes the
// peaks from then on.
TEST(ProcessorLevelsPublishing, OncePerBlockWithFramesIntoTheRecordGiven)
{
    EffectProcessor fx(ChannelLayout::stereo);
    fx.setSampleRate(kRate);
    fx.parameters().set(Control::mode, 1.0f);
    std::vector<float> l = velmora_test::sine(kBlock, 0.25, 1000.0 / kRate), r = l;
    l[400] = 0.9f;  // in the last piece
    const float* ins[2] = {l.data(), r.data()};
    std::vector<float> ol(kBlock), orr(kBlock);
    float* outs[2] = {ol.data(), orr.data()};
    const ParameterEvent cuts[] = {{100, EventTarget::fader, 0.5}, {300, EventTarget::mode, 0.9}};
    EventList events(cuts, 2);
    LevelReader reader(fx.levels());
    fx.process(ins, outs, kBlock, events);
    EXPECT_EQ(fx.levels().written(), 1u);
    LevelPeaks got;
    ASSERT_TRUE(reader.read(got));
    EXPECT_EQ(got.input[0], 0.9f);

    EventList none(nullptr, 0);
    fx.process(ins, outs, 0, none);
    EXPECT_FALSE(reader.read(got));

    // Any length, NaN anywhere: the largest finite |x| (here in the tail
    // past the last group of eight), in both precisions.
    for (std::uint32_t n : {1u, 7u, 8u, 13u, 21u}) {
        std::vector<float> a(n, -0.125f), b(n, 0.0625f);
        a[n / 2] = NAN;
        a[n - 1] = n > 1 ? -0.75f : 0.75f;
        if (n > 9)
            b[5] = NAN;
        const float* p32[2] = {a.data(), b.data()};
        fx.process(p32, outs, n, none);
        ASSERT_TRUE(reader.read(got));
        EXPECT_EQ(got.input[0], 0.75f) << n;
        EXPECT_EQ(got.input[1], 0.0625f) << n;
        const std::vector<double> wa(a.begin(), a.end()), wb(b.begin(), b.end());
        std::vector<double> o1(n), o2(n);
        const double* p64[2] = {wa.data(), wb.data()};
        double* outs64[2] = {o1.data(), o2.data()};
        fx.process(p64, outs64, n, none);
        ASSERT_TRUE(reader.read(got));
        EXPECT_EQ(got.input[0], 0.75f) << n;
        EXPECT_EQ(got.input[1], 0.0625f) << n;
    }

    SignalLevels shared;
    fx.publishTo(shared);
    fx.process(ins, outs, kBlock, none);
    EXPECT_EQ(shared.written(), 1u);
    EXPECT_EQ(fx.levels().written(), 1u);
    EXPECT_EQ(&fx.levels(), &shared);
}

// A record registered by one side is found by the other under its id and
// stays alive while either holds it; a withdrawn or unknown id finds none.
TEST(LevelRegistry, SharesARecordUnderAnIdUntilWithdrawn)
{
    std::weak_ptr<SignalLevels> watched;
    std::shared_ptr<SignalLevels> found;
    {
        auto record = std::make_shared<SignalLevels>();
        watched = record;
        const std::uint64_t id = registerLevels(record);
        const std::uint64_t other = registerLevels(std::make_shared<SignalLevels>());
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, other);
        found = findLevels(id);
        EXPECT_EQ(found, record);
        record->publish(LevelPeaks{{0.5f, 0.0f}, {0.25f, 0.0f}});
        EXPECT_EQ(found->written(), 1u);
        withdrawLevels(id);
        withdrawLevels(other);
        EXPECT_EQ(findLevels(id), nullptr);
        EXPECT_EQ(findLevels(other), nullptr);
    }
    EXPECT_FALSE(watched.expired()) << "the finder still holds it";
    found.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(findLevels(0), nullptr);
    EXPECT_EQ(registerLevels(nullptr), 0u);
}

}  // namespace
