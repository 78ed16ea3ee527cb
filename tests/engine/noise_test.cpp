// Noise words (seeding, xorshift step, right-channel spread) and the output
// dither.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/dither.h"
#include "engine/velmora_engine.h"

using namespace velmora;

namespace {

// Hands out scripted draws and counts how many were taken.
struct ScriptedDraws {
    std::vector<std::uint32_t> values;
    std::size_t taken = 0;
    std::uint32_t operator()() { return values.at(taken++); }
};

// The draw r with r * 4294967295 = 2^32 - r (mod 2^32) equal to word.
constexpr std::uint32_t drawFor(std::uint32_t word) { return 0u - word; }

double ditherTerm(std::uint32_t word, int e)
{
    return ((static_cast<double>(word) - 2147483647.0) * 3.553e-44) * std::pow(2.0, e + 62);
}

}  // namespace

TEST(NoiseSeeding, ScriptedDraws)
{
    struct Case {
        std::vector<std::uint32_t> draws;
        std::uint32_t word;
        std::size_t taken;
    };
    const Case cases[] = {
        {{1}, 4294967295u, 1},
        {{0, 1}, 4294967295u, 2},
        {{0, 0, 0, 32767}, 4294934529u, 4},
        {{drawFor(16386)}, 16386u, 1},
        {{drawFor(16385), 5}, 4294967291u, 2},
        {{drawFor(1), drawFor(16385), 0, drawFor(16386)}, 16386u, 4},
        {{2147483647u}, 2147483649u, 1},
    };
    for (const Case& c : cases) {
        ScriptedDraws draws{c.draws};
        NoiseState noise;
        seedNoiseFrom(noise, draws);
        EXPECT_EQ(noise.word, c.word);
        EXPECT_EQ(draws.taken, c.taken);
    }
}

// After srand(1) the left word is seeded from the first draw, the right
// word from the second; a mono state takes the first.
TEST(NoiseSeeding, ResetFollowsTheCLibraryGenerator)
{
    std::srand(1);
    const int r1 = std::rand();
    const int r2 = std::rand();
    ASSERT_NE(r1, 0);
    ASSERT_NE(r2, 0);
#if defined(__GLIBC__)
    EXPECT_EQ(r1, 1804289383);
    EXPECT_EQ(r2, 846930886);
#endif
    std::srand(1);
    StereoEngineState stereo;
    stereo.scheduler.phase = 0.7;
    stereo.historyL.lastDelta2 = 3.0;
    stereo.scheduler.curve[1].gain = 0.4;
    resetEngineState(stereo);
    EXPECT_EQ(stereo.noiseL.word, 0u - static_cast<std::uint32_t>(r1));
    EXPECT_EQ(stereo.noiseR.word, 0u - static_cast<std::uint32_t>(r2));
#if defined(__GLIBC__)
    EXPECT_EQ(stereo.noiseL.word, 2490677913u);
    EXPECT_EQ(stereo.noiseR.word, 3448036410u);
#endif
    EXPECT_EQ(stereo.scheduler.phase, 0.0);
    EXPECT_EQ(stereo.historyL.lastDelta2, 0.0);
    EXPECT_EQ(stereo.scheduler.curve[1].gain, 0.0);

    std::srand(1);
    MonoEngineState mono;
    mono.history.lastResidual = 1.0;
    resetEngineState(mono);
    EXPECT_EQ(mono.noise.word, 0u - static_cast<std::uint32_t>(r1));
    EXPECT_EQ(mono.history.lastResidual, 0.0);

    // Whatever the library's range, every seed is at least 16386.
    std::srand(12345);
    for (int i = 0; i < 10000; ++i) {
        NoiseState noise;
        seedNoise(noise);
        ASSERT_GE(noise.word, 16386u);
        if (RAND_MAX == 2147483647) {
            ASSERT_GE(noise.word, 2147483649u);
        }
    }
}

TEST(NoiseStep, Xorshift32)
{
    NoiseState noise{1};
    stepNoise(noise);
    EXPECT_EQ(noise.word, 270369u);
    stepNoise(noise);
    EXPECT_EQ(noise.word, 67634689u);
    noise.word = 0x80000000u;
    stepNoise(noise);
    // 0x80000000: << 13 drops out, >> 17 gives 0x4000, << 5 gives 0x80000.
    EXPECT_EQ(noise.word, 0x80000000u ^ 0x4000u ^ ((0x80000000u ^ 0x4000u) << 5));
}

TEST(NoiseSpread, ExtraStepWithin2To30)
{
    struct Case {
        std::uint32_t left;
        std::uint32_t right;
        bool extraStep;
    };
    const Case cases[] = {
        {123456789u, 123456789u, true},                // equal: d1 = 0
        {0x50000000u, 0x10000000u, false},             // left 0x40000000 above
        {0x4FFFFFFFu, 0x10000000u, true},              // left 0x3FFFFFFF above
        {0x10000000u, 0x50000000u, false},             // right 0x40000000 above
        {0x10000000u, 0x4FFFFFFFu, true},              // right 0x3FFFFFFF above
        {5u, 0xFFFFFFF0u, true},                       // close across the wrap
        {0xFFFFFFF0u, 5u, true},
        {0x3FFFFFFFu, 0xFFFFFFFFu, false},             // left - right = 0x40000000 mod 2^32
        {1u, 0x80000001u, false},                      // opposite sides
    };
    for (const Case& c : cases) {
        NoiseState left{c.left}, right{c.right};
        NoiseState stepped{c.right};
        stepNoise(stepped);
        spreadRight(left, right);
        EXPECT_EQ(left.word, c.left);
        EXPECT_EQ(right.word, c.extraStep ? stepped.word : c.right) << std::hex << c.left << " " << c.right;
    }
}

template <typename Wide>
class DitherTest : public ::testing::Test {};
using WideTypes = ::testing::Types<DoubleWide, ExtendedWide>;
TYPED_TEST_SUITE(DitherTest, WideTypes);

// A zero output is the term alone: |term| <= 3.52e-16, zero only for the
// word 2147483647.
TYPED_TEST(DitherTest, ZeroGivesTheTerm)
{
    const std::uint32_t words[] = {1u, 2u, 16386u, 2147483646u, 2147483647u, 2147483648u, 3000000000u, 4294967295u};
    for (std::uint32_t w : words) {
        const float out = ditherToFloat<TypeParam>(0.0, NoiseState{w});
        EXPECT_EQ(out, static_cast<float>(ditherTerm(w, 0))) << w;
        EXPECT_EQ(out == 0.0f, w == 2147483647u) << w;
        EXPECT_LE(std::fabs(out), 3.52e-16f);
        EXPECT_EQ(ditherToFloat<TypeParam>(-0.0, NoiseState{w}), out);
    }
    NoiseState noise{2463534242u};
    for (int i = 0; i < 100000; ++i) {
        stepNoise(noise);
        if (noise.word != 2147483647u) {
            ASSERT_NE(ditherToFloat<TypeParam>(0.0, noise), 0.0f) << noise.word;
        }
    }
}

// Values that are floats (1.0, and others away from a rounding midpoint)
// come through unchanged for every word.
TYPED_TEST(DitherTest, FloatValuesStayPut)
{
    std::vector<std::uint32_t> words = {1u, 2u, 2147483646u, 2147483647u, 2147483648u, 4294967294u, 4294967295u};
    NoiseState noise{2463534242u};
    for (int i = 0; i < 100000; ++i) {
        stepNoise(noise);
        words.push_back(noise.word);
    }
    const double values[] = {1.0, -1.0, 0.5, 1.9635082986310903f, 1e-30f, 3e38f, 1.17549435e-38f, 1e-45f};
    for (double v : values)
        for (std::uint32_t w : words)
            ASSERT_EQ(ditherToFloat<TypeParam>(v, NoiseState{w}), static_cast<float>(v)) << v << " " << w;
}

// Near a midpoint between two floats the term decides the rounding.
TYPED_TEST(DitherTest, TermDecidesNearTies)
{
    const double below = 1.0, above = 1.0 + std::ldexp(1.0, -23);
    const double midpoint = 1.0 + std::ldexp(1.0, -24);
    struct Case {
        double v;
        std::uint32_t word;
        double expected;
    };
    const Case cases[] = {
        {midpoint, 4294967295u, above},   // +3.2 double ulps: up
        {midpoint, 1u, below},            // -3.2 double ulps: down
        {midpoint, 2147483647u, below},   // no term: tie to even
        {midpoint, 2147483648u, below},   // term far below half a double ulp
        {std::nextafter(midpoint, 0.0), 4294967295u, above},
        {std::nextafter(midpoint, 2.0), 1u, below},
        {midpoint + 8 * std::ldexp(1.0, -52), 1u, above},  // beyond the term's reach
    };
    for (const Case& c : cases)
        EXPECT_EQ(ditherToFloat<TypeParam>(c.v, NoiseState{c.word}), static_cast<float>(c.expected))
            << c.v << " " << c.word;
    // The double form is the stated sum rounded twice.
    if (std::is_same<TypeParam, double>::value) {
        for (std::uint32_t w : {1u, 77777u, 4294967295u})
            EXPECT_EQ(ditherToFloat<double>(midpoint, NoiseState{w}),
                      static_cast<float>(midpoint + ditherTerm(w, 1)));
    }
}

// The exponent is the frexp one of the value rounded to float. At the
// midpoint above every float (subnormals included) the term alone decides:
// a word above 2147483647 rounds up, one below rounds down.
TYPED_TEST(DitherTest, TermScalesWithTheFloatExponent)
{
    for (int e = -149; e <= 127; ++e) {
        const float low = std::ldexp(1.0f, e);
        const float high = std::nextafter(low, std::numeric_limits<float>::infinity());
        const double midpoint = (static_cast<double>(low) + static_cast<double>(high)) / 2;
        int exponent = 0;
        std::frexp(static_cast<float>(midpoint), &exponent);
        EXPECT_EQ(ditherToFloat<TypeParam>(midpoint, NoiseState{3000000000u}), high) << e;
        EXPECT_EQ(ditherToFloat<TypeParam>(midpoint, NoiseState{1u}), low) << e;
        if (std::is_same<TypeParam, double>::value) {
            EXPECT_EQ(ditherToFloat<double>(midpoint, NoiseState{3000000000u}),
                      static_cast<float>(midpoint + ditherTerm(3000000000u, exponent)));
        }
    }
}
