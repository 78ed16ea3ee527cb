// Stated figures of the shapers, the block timing and the pan law, each
// checked to the last bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/shaper.h"
#include "engine/velmora_engine.h"
#include "support/literal_reference.h"

using namespace velmora;

namespace {

// Applies a shaper to the same input five times from a zero history.
template <typename Shaper>
std::vector<double> fiveTimes(Shaper shaper, double x)
{
    ResidualHistory history;
    std::vector<double> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(shaper(x, history));
    return out;
}

double bus(double x, ResidualHistory& h) { return busDecode(x, h); }
double channel(double x, ResidualHistory& h) { return channelEncode(x, h); }

}  // namespace

TEST(ShaperFigures, FiveSamplesOfHalf)
{
    EXPECT_EQ(fiveTimes(bus, 0.5), (std::vector<double>{0.5238777794938344, 0.5236477053852707, 0.5236232399322654,
                                                         0.5238533140408294, 0.5235987744792603}));
    EXPECT_EQ(fiveTimes(channel, 0.5), (std::vector<double>{0.4796482659682957, 0.47946459973625816,
                                                             0.47944506917023055, 0.4796287354022681,
                                                             0.479425538604203}));
}

// From the fifth equal input on, the correction gain is exactly 1 and the
// shaper returns its bare series value, which stops growing at the clamp.
TEST(ShaperFigures, SeriesValuesAtAndBeyondTheClamps)
{
    struct Case {
        bool busSide;
        double x;
        double series;
    };
    const Case cases[] = {
        {true, 1.0, 1.400084981752905},
        {true, 1.1, 1.9635082986310903},
        {true, 1.2, 1.9635082986310903},
        {true, 40.0, 1.9635082986310903},
        {true, -1.1, -1.9635082986310903},
        {true, -7.0, -1.9635082986310903},
        {false, 1.5707963267948966, 1.0000000000000002},
        {false, 1.6, 1.0000000000000002},
        {false, 1e6, 1.0000000000000002},
        {false, -1.5707963267948966, -1.0000000000000002},
        {false, -3.0, -1.0000000000000002},
    };
    for (const Case& c : cases) {
        const std::vector<double> out = c.busSide ? fiveTimes(bus, c.x) : fiveTimes(channel, c.x);
        EXPECT_EQ(out[4], c.series) << (c.busSide ? "bus " : "channel ") << c.x;
        // Later samples keep G at exactly 1.
        ResidualHistory h;
        for (int i = 0; i < 9; ++i)
            c.busSide ? busDecode(c.x, h) : channelEncode(c.x, h);
        EXPECT_EQ(c.busSide ? busDecode(c.x, h) : channelEncode(c.x, h), c.series);
    }
}

// On the first sample after a reset every difference equals the residual
// (up to sign), so G = ((|r| * 0.0618 + 1) - |r| * 0.05982) + |r| * 0.0206;
// beyond the clamp the residual comes from the unclamped input.
TEST(ShaperFigures, FirstSampleCorrectionGain)
{
    struct Case {
        bool busSide;
        double x;
        double series;
    };
    const Case cases[] = {
        {true, 0.5, 0.5235987744792603},         {false, 0.5, 0.479425538604203},
        {true, 1.1, 1.9635082986310903},         {true, 5.0, 1.9635082986310903},
        {true, -30.0, -1.9635082986310903},      {false, 1.5707963267948966, 1.0000000000000002},
        {false, 4.0, 1.0000000000000002},        {false, -100.0, -1.0000000000000002},
    };
    for (const Case& c : cases) {
        const double r = c.x - c.series;
        const double g = ((std::fabs(r) * 0.0618 + 1.0) - std::fabs(r) * 0.05982) + std::fabs(r) * 0.0206;
        ResidualHistory h;
        const double first = c.busSide ? busDecode(c.x, h) : channelEncode(c.x, h);
        EXPECT_EQ(first, c.series * g) << c.x;
        EXPECT_EQ(h.lastResidual, r);
        EXPECT_EQ(h.lastDelta1, -r);
        EXPECT_EQ(h.lastDelta2, r);
        EXPECT_EQ(h.lastDelta3, -r);
    }
}

TEST(ShaperFigures, CrossfadeEnds)
{
    // mode 1 (and above) returns the decoded value, mode 0 (and below) the
    // encoded one, untouched by any blend; mode 0.5 on the channel side is dry.
    const double dry = 0.3, shaped = 0.7;
    for (double m : {1.0, 1.5, 1e9, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(busCrossfade(dry, shaped, m), shaped) << m;
    for (double m : {0.0, -0.0, -0.25, -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(channelCrossfade(shaped, dry, m), shaped) << m;
    EXPECT_EQ(channelCrossfade(shaped, dry, 0.5), dry);
    EXPECT_EQ(busCrossfade(dry, shaped, 0.75), 0.5 * dry + 0.5 * shaped);
    EXPECT_EQ(channelCrossfade(shaped, dry, 0.25), 0.5 * shaped + 0.5 * dry);
}

TEST(BlockTimingFigures, IntervalTable)
{
    struct Row {
        float rate;
        int n[5];
    };
    const float smooth[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    const Row rows[] = {
        {22050.0f, {32, 75, 256, 2048, 99999}},   {44100.0f, {64, 151, 512, 4096, 99999}},
        {48000.0f, {69, 165, 557, 4458, 99999}},  {88200.0f, {128, 303, 1024, 8192, 99999}},
        {96000.0f, {139, 330, 1114, 8916, 99999}}, {192000.0f, {278, 660, 2229, 17832, 99999}},
    };
    for (const Row& row : rows)
        for (int i = 0; i < 5; ++i) {
            const BlockTiming t = beginBlock(static_cast<double>(row.rate), static_cast<double>(smooth[i]));
            EXPECT_EQ(t.interval, row.n[i]) << row.rate << " Hz, Smooth " << smooth[i];
            const double n = static_cast<double>(row.n[i]);
            EXPECT_EQ(t.phaseStep, 0.99999999 / n);
            EXPECT_EQ(t.updateThreshold, 1.0 - (n / (n + 1.0)) * (0.99999999 / n));
        }
    // Smooth 1 gives 99999 at every rate.
    for (double rate : {8000.0, 11025.0, 384000.0, 768000.0, 1e7})
        EXPECT_EQ(beginBlock(rate, 1.0).interval, 99999) << rate;
}

// Over a grid of 32-bit rates and Smooth values every field of the timing
// matches the literal evaluation bit for bit.
TEST(BlockTimingFigures, GridAgainstLiteral)
{
    const float rates[] = {8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f,
                           96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f, 12345.678f, 700.0f, 689.0f};
    for (float rate : rates)
        for (int i = 0; i <= 2000; ++i) {
            const float smooth = static_cast<float>(i) / 2000.0f;
            const BlockTiming t = beginBlock(static_cast<double>(rate), static_cast<double>(smooth));
            const velmora_literal::Timing ref =
                velmora_literal::blockTiming(static_cast<double>(rate), static_cast<double>(smooth));
            ASSERT_EQ(t.interval, ref.interval) << rate << " " << smooth;
            ASSERT_EQ(std::memcmp(&t.phaseStep, &ref.phaseStep, sizeof(double)), 0) << rate << " " << smooth;
            ASSERT_EQ(std::memcmp(&t.updateThreshold, &ref.updateThreshold, sizeof(double)), 0)
                << rate << " " << smooth;
        }
}

// Rates too low for an interval of one frame, and rates or Smooth values
// that are not numbers, still give a usable timing: N >= 1, a finite step
// and a threshold the step can cross.
TEST(BlockTimingFigures, DegenerateRatesGiveUsableTiming)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double rates[] = {0.0, -0.0, 1.0, 100.0, 688.0, 689.0, -44100.0, nan, -inf, inf, 1e-300, 5e-324, 1e300};
    const double smooths[] = {0.0, 0.5, 1.0, -1.0, 2.0, -1e200, nan, inf, -inf};
    for (double rate : rates)
        for (double smooth : smooths) {
            const BlockTiming t = beginBlock(rate, smooth);
            ASSERT_GE(t.interval, 1) << rate << " " << smooth;
            ASSERT_LE(t.interval, 99999) << rate << " " << smooth;
            ASSERT_TRUE(std::isfinite(t.phaseStep) && t.phaseStep > 0.0) << rate << " " << smooth;
            ASSERT_TRUE(std::isfinite(t.updateThreshold) && t.updateThreshold < 1.0) << rate << " " << smooth;
        }
    EXPECT_EQ(beginBlock(0.0, 0.0).interval, 1);
    EXPECT_EQ(beginBlock(100.0, 0.0).interval, 1);
    EXPECT_EQ(beginBlock(nan, 0.0).interval, 99999);
    EXPECT_EQ(beginBlock(-44100.0, 0.0).interval, 99999);
}

TEST(PanLawFigures, EndsAndCentre)
{
    for (float fader : {1.0f, 0.5f, 0.25f, 0.7f, 0.0f}) {
        const double level = static_cast<double>(fader) * 1.414213562373094;
        double t[2];
        stereoTargets(0.0f, fader, t);
        EXPECT_EQ(t[0], level);
        EXPECT_EQ(t[1], 0.0);
        EXPECT_FALSE(std::signbit(t[1]));
        stereoTargets(1.0f, fader, t);
        EXPECT_EQ(t[0], 0.0);
        EXPECT_EQ(t[1], level);
        stereoTargets(0.5f, fader, t);
        EXPECT_EQ(t[0], t[1]);
    }
    double t[2];
    stereoTargets(0.5f, 1.0f, t);
    EXPECT_EQ(t[0], 0.9999999999999992);
    stereoTargets(0.5f, 0.5f, t);
    EXPECT_EQ(t[0], 0.5 * 0.9999999999999992);
    stereoTargets(0.0f, 1.0f, t);
    EXPECT_EQ(t[0], 1.414213562373094);
    // The factor is deliberately below the double nearest sqrt(2).
    EXPECT_LT(1.414213562373094, std::sqrt(2.0));

    for (float fader : {1.0f, 0.3f, 0.0f, 1e-20f}) {
        double m[1];
        monoTargets(fader, m);
        EXPECT_EQ(m[0], static_cast<double>(fader));
    }
}
