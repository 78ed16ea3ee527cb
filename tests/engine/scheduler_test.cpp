// Gain scheduler: update timing, fade-in from a reset state, the hold on
// the target, and a change of Smooth in the middle of an interval.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/velmora_engine.h"

using namespace velmora;

namespace {

BlockTiming timingFor(std::int32_t n)
{
    const double nd = static_cast<double>(n);
    BlockTiming t;
    t.interval = n;
    t.phaseStep = 0.99999999 / nd;
    t.updateThreshold = 1.0 - (nd / (nd + 1.0)) * t.phaseStep;
    return t;
}

// Fader values handed out one per read, the last one repeating.
struct ScriptedView {
    float modeValue = 0.5f;
    float smoothValue = 0.5f;
    float panValue = 0.5f;
    std::vector<float> faders;
    mutable std::size_t next = 0;

    float mode() const { return modeValue; }
    float smooth() const { return smoothValue; }
    float pan() const { return panValue; }
    float fader() const { return faders[std::min(next++, faders.size() - 1)]; }
};

}  // namespace

// For every N from 1 to 99999, stepping from phase 0 fires on exactly the
// N-th step. Eight intervals are stepped side by side (independent chains
// run in parallel on the CPU) and the range is split into shards for ctest.
class UpdateOnNthFrame : public ::testing::TestWithParam<int> {};

TEST_P(UpdateOnNthFrame, EveryIntervalUpTo99999)
{
    constexpr int lanes = 8;
    constexpr int shards = 8;
    constexpr std::int32_t maxInterval = 99999;
    const int shard = GetParam();
    int checked = 0;
    for (std::int32_t base = 1 + shard * lanes; base <= maxInterval; base += shards * lanes) {
        BlockTiming timing[lanes];
        MonoGainScheduler scheduler[lanes];
        std::int32_t n[lanes];
        for (int j = 0; j < lanes; ++j) {
            n[j] = std::min(base + j, maxInterval);
            timing[j] = timingFor(n[j]);
        }
        // Up to the step before the shortest lane's N, nothing may fire.
        bool early = false;
        for (std::int32_t k = 1; k < base; ++k)
            for (int j = 0; j < lanes; ++j)
                early |= advance(scheduler[j], timing[j]);
        ASSERT_FALSE(early) << "an interval from " << base << " fired early";
        for (int j = 0; j < lanes; ++j) {
            for (std::int32_t k = base; k < n[j]; ++k)
                ASSERT_FALSE(advance(scheduler[j], timing[j])) << "N = " << n[j] << " fired on step " << k;
            ASSERT_TRUE(advance(scheduler[j], timing[j])) << "N = " << n[j] << " did not fire on step N";
            ++checked;
        }
    }
    EXPECT_GT(checked, maxInterval / shards - lanes);
}

INSTANTIATE_TEST_SUITE_P(Shards, UpdateOnNthFrame, ::testing::Range(0, 8));

// From a reset state at mode 0.5 a constant input of 1.0 comes out as the
// gain itself: zero for N frames, 0.5 * T * t^2 over the second interval,
// T / 2 on the update at 2N, exactly T on the update at 3N, and T after.
TEST(FadeIn, ShapeOfTheFirstThreeIntervals)
{
    const std::int32_t n = 512;  // 44100 Hz, Smooth 0.5
    const std::int32_t frames = 6 * n;
    EngineParams params;
    params.mode = 0.5f;
    params.pan = 0.3f;
    double targets[2];
    stereoTargets(params.pan, params.fader, targets);

    StereoEngineState state;
    resetEngineState(state);
    std::vector<double> in(frames, 1.0), outL(frames), outR(frames);
    processStereo64(state, viewOf(params), 44100.0, in.data(), in.data(), outL.data(), outR.data(), frames);

    const double step = 0.99999999 / n;
    for (int c = 0; c < 2; ++c) {
        const std::vector<double>& out = c == 0 ? outL : outR;
        const double target = targets[c];
        for (std::int32_t i = 0; i < n; ++i)
            ASSERT_EQ(out[i], 0.0) << "frame " << i;
        double t = 0.0;
        for (std::int32_t i = n - 1; i < 2 * n - 1; ++i) {
            ASSERT_EQ(out[i], ((target * t) * t) * 0.5) << "frame " << i;
            t = step + t;
        }
        EXPECT_EQ(out[2 * n - 1], target / 2);
        for (std::int32_t i = 2 * n; i < 3 * n - 1; ++i) {
            ASSERT_GT(out[i], out[i - 1]);
            ASSERT_LT(out[i], target);
        }
        for (std::int32_t i = 3 * n - 1; i < frames; ++i)
            ASSERT_EQ(out[i], target) << "frame " << i;
    }
}

// Any input, full encode: the 64-bit path gives exact zeros for the first N
// frames, and the 32-bit path gives the dither term of a zero sample alone.
TEST(FadeIn, SilentStartInBothPaths)
{
    const std::int32_t n = 69;  // 48000 Hz, Smooth 0
    EngineParams params;
    params.smooth = 0.0f;
    std::vector<double> in(n + 1);
    for (std::int32_t i = 0; i <= n; ++i)
        in[i] = (i % 2 ? -0.9 : 0.8) + 0.01 * i;
    std::vector<float> in32(in.begin(), in.end());

    StereoEngineState state64, state32;
    resetEngineState(state64);
    state32 = state64;
    std::vector<double> out64L(n + 1), out64R(n + 1);
    std::vector<float> out32L(n + 1), out32R(n + 1);
    processStereo64(state64, viewOf(params), 48000.0, in.data(), in.data(), out64L.data(), out64R.data(),
                    n + 1);
    NoiseState left = state32.noiseL, right = state32.noiseR;
    processStereo32(state32, viewOf(params), 48000.0, in32.data(), in32.data(), out32L.data(),
                    out32R.data(), n + 1);
    for (std::int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(out64L[i], 0.0) << i;
        ASSERT_EQ(out64R[i], 0.0) << i;
        stepNoise(left);
        stepNoise(right);
        spreadRight(left, right);
        const double termL = ((static_cast<double>(left.word) - 2147483647.0) * 3.553e-44) * 4611686018427387904.0;
        const double termR = ((static_cast<double>(right.word) - 2147483647.0) * 3.553e-44) * 4611686018427387904.0;
        ASSERT_EQ(out32L[i], static_cast<float>(termL)) << i;
        ASSERT_EQ(out32R[i], static_cast<float>(termR)) << i;
    }
    EXPECT_NE(out64L[n], 0.0);
    EXPECT_NE(out64R[n], 0.0);
}

TEST(FadeIn, MonoReachesTheFaderAtThreeIntervals)
{
    const std::int32_t n = 139;  // 96000 Hz, Smooth 0
    EngineParams params;
    params.smooth = 0.0f;
    params.fader = 0.6f;
    MonoEngineState state;
    resetEngineState(state);
    std::vector<float> buffer(3 * n, 0.25f);
    processMono32(state, viewOf(params), 96000.0, buffer.data(), buffer.data(), n, 1);
    EXPECT_EQ(state.scheduler.curve[0].gain, 0.0);
    processMono32(state, viewOf(params), 96000.0, buffer.data(), buffer.data(), 2 * n - 1, 1);
    EXPECT_LT(state.scheduler.curve[0].gain, static_cast<double>(params.fader));
    processMono32(state, viewOf(params), 96000.0, buffer.data(), buffer.data(), 1, 1);
    EXPECT_EQ(state.scheduler.curve[0].gain, static_cast<double>(params.fader));
    EXPECT_EQ(state.scheduler.curve[0].target, static_cast<double>(params.fader));
}

// Targets 0, 1, 0.5 put the gain at exactly 0.5 on the update frame; as
// that equals the target the gain stays there instead of following the curve.
TEST(GainHold, OnTheTargetForTheWholeInterval)
{
    GainCurve curve{0.5, 1.0, 0.0, 0.123};
    refreshGain(curve, 0.0);
    EXPECT_EQ(curve.gain, 0.5);
    refreshGain(curve, 0.4);
    EXPECT_EQ(curve.gain, 0.5);

    const std::int32_t n = 32;  // 22050 Hz, Smooth 0
    ScriptedView view;
    view.smoothValue = 0.0f;
    view.faders = {0.0f, 1.0f, 0.5f};
    MonoEngineState state;
    resetEngineState(state);
    std::vector<float> buffer(4 * n, 0.5f);
    processMono32(state, viewOf(view), 22050.0, buffer.data(), buffer.data(), 3 * n, 1);
    const GainCurve& c = state.scheduler.curve[0];
    EXPECT_EQ(c.olderTarget, 0.0);
    EXPECT_EQ(c.prevTarget, 1.0);
    EXPECT_EQ(c.target, 0.5);
    EXPECT_EQ(c.gain, 0.5);
    for (std::int32_t i = 1; i < n; ++i) {
        processMono32(state, viewOf(view), 22050.0, buffer.data(), buffer.data(), 1, 1);
        ASSERT_EQ(state.scheduler.curve[0].gain, 0.5) << "frame " << i << " of the interval";
    }
    // The curve itself would have moved on.
    GainCurve moving{0.5, 1.0, 0.0, 0.0};
    refreshGain(moving, 0.99999999 / n);
    EXPECT_NE(moving.gain, 0.5);
}

// Smooth 1 -> 0 at 44100 Hz with the phase near 0.5: the remaining half
// interval runs at the new step, so the update fires on the 32nd frame of
// the new call (not the 64th).
TEST(SmoothChange, MidIntervalFiresOnThe32ndFrame)
{
    EngineParams params;
    params.smooth = 1.0f;
    StereoEngineState state;
    resetEngineState(state);
    std::vector<float> buffer(50000, 0.1f);
    processStereo32(state, viewOf(params), 44100.0, buffer.data(), buffer.data(), buffer.data(),
                    buffer.data(), 50000);
    ASSERT_NEAR(state.scheduler.phase, 0.5, 0.001);
    ASSERT_EQ(state.scheduler.curve[0].target, 0.0);

    params.smooth = 0.0f;
    StereoEngineState before = state;
    processStereo32(before, viewOf(params), 44100.0, buffer.data(), buffer.data(), buffer.data(),
                    buffer.data(), 31);
    EXPECT_GT(before.scheduler.phase, 0.9);
    EXPECT_EQ(before.scheduler.curve[0].target, 0.0);
    StereoEngineState at = state;
    processStereo32(at, viewOf(params), 44100.0, buffer.data(), buffer.data(), buffer.data(),
                    buffer.data(), 32);
    EXPECT_EQ(at.scheduler.phase, 0.0);
    EXPECT_EQ(at.scheduler.curve[0].target, 0.9999999999999992);
}
