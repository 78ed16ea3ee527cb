// Whole output streams of the three variants against the literal
// evaluation, bit for bit, in double and extended form: long varied
// signals, many block sizes, automation between blocks and within calls,
// mode crossings both ways, several sample rates and mixed 32/64-bit calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/velmora_engine.h"
#include "support/bit_compare.h"
#include "support/literal_reference.h"
#include "support/signals.h"

using namespace velmora;
using velmora_test::sameBits;
namespace literal = velmora_literal;

namespace {

// Repeatable 32-bit xorshift source for control values and input placement. It is separate from
// std::rand, which the engine reset draws its noise seeds from, so drawing here never shifts those
// seeds.
class Random {
public:
    // A state of zero would stay zero under every shift and xor, so seed 0 is replaced by 1. A
    // nonzero state never steps to zero.
    explicit Random(std::uint32_t seed) : w_(seed ? seed : 1u) {}
    std::uint32_t next()
    {
        w_ ^= w_ << 13;
        w_ ^= w_ >> 17;
        w_ ^= w_ << 5;
        return w_;
    }
    // Takes the array by reference so that N is deduced from it. Each pick costs exactly one draw,
    // which keeps the sequence of later values independent of the table length.
    template <typename T, std::size_t N>
    T pick(const T (&values)[N])
    {
        return values[next() % N];
    }

private:
    std::uint32_t w_;
};

// Control values for one call. When drifting, Pan and Fader move on every
// read, so updates inside one call see different values; the engine and the
// reference each get their own copy and read in the same order.
struct AutomatedView {
    EngineParams params;
    bool drifting = false;
    // Mutable because the const getters advance it. Pan and Fader share this one counter, so
    // swapping two reads or adding one changes the values that later reads return.
    mutable std::uint32_t reads = 0;

    float mode() const { return params.mode; }
    float smooth() const { return params.smooth; }
    float pan() const { return drifting ? drift(params.pan) : params.pan; }
    float fader() const { return drifting ? drift(params.fader) : params.fader; }
    // The counter goes up before use, so the first read gives base + 0.013 - 0.1 = base - 0.087.
    // Over a cycle of 17 reads the offset runs from -0.1 to +0.108, so a base of 0 or 1 also
    // yields values below 0 or above 1.
    float drift(float base) const
    {
        ++reads;
        return base + 0.013f * static_cast<float>(reads % 17) - 0.1f;
    }
};

// None keeps the default parameters for the whole run. PerBlock redraws them before each call, and
// Drifting does that too, with Pan and Fader also moving on every read.
enum class Automation { None, PerBlock, Drifting };
enum class Paths { Stereo32, Stereo64, MixedStereo, Mono };

struct Scenario {
    const char* name;
    double sampleRate;
    // Must hold at least one nonzero size: an empty list would make the cycling index divide by
    // zero, and a list of zeros would never advance the stream. Single zeros are deliberate and
    // exercise empty calls.
    std::vector<std::int32_t> blockSizes;  // cycled
    Automation automation;
    Paths paths;
    std::uint32_t stride;  // mono only
    std::size_t frames;
    std::uint32_t seed;
};

// GoogleTest finds this overload through the namespace of Scenario and prints the name in place of
// the raw bytes of the object.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The names become test name suffixes, so they must be unique and made of letters and digits. The
// seeds drive the signals, the noise seeding and the automation, so changing one changes the whole
// scenario.
const Scenario scenarios[] = {
    {"Defaults44100Block512", 44100.0, {512}, Automation::None, Paths::Stereo32, 1, 300000, 1},
    {"Automated48000VariedBlocks", 48000.0, {0, 1, 7, 137, 4096, 513}, Automation::PerBlock, Paths::Stereo32, 1,
     400000, 2},
    {"Automated96000SingleFrames", 96000.0, {1}, Automation::PerBlock, Paths::Stereo64, 1, 30000, 3},
    {"Drifting44100Mixed", 44100.0, {4096, 0, 137, 7, 1}, Automation::Drifting, Paths::MixedStereo, 1, 400000, 4},
    {"Automated88200Stereo64", 88200.0, {4096, 333, 8192}, Automation::PerBlock, Paths::Stereo64, 1, 400000, 5},
    {"Automated22050MixedOdd", 22050.0, {7, 137, 1, 0, 2049}, Automation::PerBlock, Paths::MixedStereo, 1, 200000,
     6},
    {"Mono44100Stride1", 44100.0, {512, 7, 0, 1, 4096}, Automation::PerBlock, Paths::Mono, 1, 300000, 7},
    {"Mono192000Stride2Drifting", 192000.0, {137, 4096, 1}, Automation::Drifting, Paths::Mono, 2, 300000, 8},
    {"Mono48000Stride5", 48000.0, {1000, 3}, Automation::PerBlock, Paths::Mono, 5, 100000, 9},
    {"IntervalOfOneFrame", 300.0, {64, 1, 7}, Automation::PerBlock, Paths::MixedStereo, 1, 50000, 10},
};

// Makes five draws whichever way Smooth is chosen, so the random sequence stays in step from block
// to block. Adding or reordering a draw changes every scenario that uses automation.
EngineParams automatedParams(Random& random)
{
    // The values sit on 0.5 and just to either side of it, so successive blocks cross the middle
    // both ways. 1.3 and -0.2 lie outside the 0 to 1 range on purpose.
    static const float modes[] = {0.0f, 0.1f, 0.25f, 0.4999f, 0.5f, 0.5001f, 0.75f, 0.9f, 1.0f, 1.3f, -0.2f};
    static const float smooths[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
    static const float pans[] = {0.0f, 0.2f, 0.5f, 0.8f, 1.0f};
    static const float faders[] = {0.0f, 0.3f, 0.5f, 0.77f, 1.0f};
    EngineParams p;
    p.mode = random.pick(modes);
    // Long intervals are kept rare so the curves keep moving.
    p.smooth = random.next() % 4 == 0 ? random.pick(smooths) : 0.05f * static_cast<float>(random.next() % 8);
    // By here Smooth has come from the full table in about one block of four. Otherwise it is a
    // multiple of 0.05 from 0 to 0.35.
    p.pan = random.pick(pans);
    p.fader = random.pick(faders);
    return p;
}

// The 64-bit input: the 32-bit signal widened, with values no float holds
// sprinkled in: the guard bound itself and its neighbours, tiny and
// subnormal doubles, and huge finite values that overflow the residual.
std::vector<double> widenedWithDoubleOnlyValues(const std::vector<float>& in, std::uint32_t seed)
{
    std::vector<double> out = velmora_test::widen(in);
    const double specials[] = {1.18e-23,  std::nextafter(1.18e-23, 0.0), std::nextafter(1.18e-23, 1.0),
                               -1.18e-23, -std::nextafter(1.18e-23, 0.0), 1e-300,
                               5e-324,    -5e-324,                        1e-200,
                               1.7e308,   0.1234567890123456789};
    // The multiplier gives this generator another starting state than the one that draws the
    // automation from the same scenario seed.
    Random random(seed * 7919u);
    // Index 0 is always replaced, and each further step is 1 to 997 samples, so specials can also
    // land on neighbouring samples. The rest keep their exact float values, as widening to double
    // loses nothing.
    for (std::size_t i = 0; i < out.size(); i += 1 + random.next() % 997)
        out[i] = random.pick(specials);
    return out;
}

// Feeds the engine and the reference the same blocks and compares outputs, states and read counts
// after each one. It must return void because the ASSERT macros return from it. The first mismatch
// thus ends the scenario, as blocks run from diverged states would say nothing new.
template <typename Wide>
void runScenario(const Scenario& s)
{
    // The reset below seeds the noise words from std::rand, so this must come first for a run to
    // be repeatable.
    std::srand(s.seed);
    const std::vector<float> left = velmora_test::varied(s.frames, s.seed);
    const std::vector<float> right = velmora_test::varied(s.frames, s.seed + 1000u);
    const std::vector<double> left64 = widenedWithDoubleOnlyValues(left, s.seed);
    const std::vector<double> right64 = widenedWithDoubleOnlyValues(right, s.seed + 1000u);

    StereoEngineState stereo;
    MonoEngineState mono;
    resetEngineState(stereo);
    resetEngineState(mono);
    // The reference states are taken from the engine states after the reset, so both sides start
    // with the same noise words.
    literal::StereoState refStereo = literal::stereoStateFrom(stereo);
    literal::MonoState refMono = literal::monoStateFrom(mono);

    Random random(s.seed);
    AutomatedView view;
    view.drifting = s.automation == Automation::Drifting;
    std::size_t at = 0;
    std::size_t block = 0;
    while (at < s.frames) {
        // The last block is cut to what is left: 300000 frames in blocks of 512 make 585 full
        // blocks, 299520 frames, and then one of 480.
        const std::int32_t size = std::min<std::int32_t>(s.blockSizes[block % s.blockSizes.size()],
                                                         static_cast<std::int32_t>(s.frames - at));
        if (s.automation != Automation::None)
            view.params = automatedParams(random);
        // Copied after the new parameters are set and before either side runs, so both begin the
        // block with the same read counter.
        AutomatedView refView = view;
        // Only MixedStereo spends a draw here, because the other paths settle the condition first.
        // Both widths run on the same stereo state, so a 64-bit call carries on from what a 32-bit
        // call left.
        const bool use64 = s.paths == Paths::Stereo64 || (s.paths == Paths::MixedStereo && random.next() % 2);
        const std::string where = std::string(s.name) + ", block " + std::to_string(block) + " at frame " +
                                  std::to_string(at) + ", mode " + std::to_string(view.params.mode) + ", smooth " +
                                  std::to_string(view.params.smooth);
        if (s.paths == Paths::Mono) {
            // The channel sits at every stride-th sample of the buffer.
            std::vector<float> in(static_cast<std::size_t>(size) * s.stride + 1, 0.5f);
            // With stride 5 and 3 frames the buffer has 16 samples and the channel sits at 0, 5
            // and 10. The extra sample keeps the buffer non-empty for a block of zero frames.
            for (std::int32_t i = 0; i < size; ++i)
                in[static_cast<std::size_t>(i) * s.stride] = left[at + i];
            // Both outputs start as copies of the input and are compared in full, so a write
            // between the channel's samples that the reference does not make is caught too.
            std::vector<float> out = in, refOut = in;
            processMono32<Wide>(mono, viewOf(view), s.sampleRate, in.data(), out.data(), size, s.stride);
            literal::processMono32<Wide>(refMono, refView, s.sampleRate, in.data(), refOut.data(), size, s.stride);
            ASSERT_TRUE(sameBits(out, refOut)) << where;
            ASSERT_EQ(literal::snapshot(refMono), literal::snapshotOfMono(mono)) << where;
        } else if (use64) {
            std::vector<double> outL(size), outR(size), refL(size), refR(size);
            // Taking these addresses is valid even for an empty block, since the loop condition
            // keeps the position below the signal length.
            processStereo64<Wide>(stereo, viewOf(view), s.sampleRate, &left64[at], &right64[at], outL.data(),
                                  outR.data(), size);
            literal::processStereo64<Wide>(refStereo, refView, s.sampleRate, &left64[at], &right64[at], refL.data(),
                                           refR.data(), size);
            ASSERT_TRUE(sameBits(outL, refL)) << where << " (64-bit left)";
            ASSERT_TRUE(sameBits(outR, refR)) << where << " (64-bit right)";
        } else {
            std::vector<float> outL(size), outR(size), refL(size), refR(size);
            processStereo32<Wide>(stereo, viewOf(view), s.sampleRate, &left[at], &right[at], outL.data(),
                                  outR.data(), size);
            literal::processStereo32<Wide>(refStereo, refView, s.sampleRate, &left[at], &right[at], refL.data(),
                                           refR.data(), size);
            ASSERT_TRUE(sameBits(outL, refL)) << where << " (32-bit left)";
            ASSERT_TRUE(sameBits(outR, refR)) << where << " (32-bit right)";
        }
        if (s.paths != Paths::Mono) {
            // Comparing the states as well catches a divergence in the block where it arises, even
            // if the output does not show it yet or the block is empty.
            ASSERT_EQ(literal::snapshot(refStereo), literal::snapshotOfStereo(stereo)) << where;
        }
        // Without drift both counts stay 0. With drift, an extra or missing read would shift every
        // later Pan and Fader value.
        ASSERT_EQ(view.reads, refView.reads) << where;
        at += static_cast<std::size_t>(size);
        // Advances even after an empty block, so the next pass takes the next size instead of
        // repeating the zero.
        ++block;
    }
}

class StreamAgainstLiteral : public ::testing::TestWithParam<Scenario> {};

TEST_P(StreamAgainstLiteral, DoubleForm) { runScenario<DoubleWide>(GetParam()); }
TEST_P(StreamAgainstLiteral, ExtendedForm) { runScenario<ExtendedWide>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scenarios, StreamAgainstLiteral, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Distance in representable values between two finite numbers of one type.
std::int64_t ulpDistance(double a, double b)
{
    // Read as integers, non-negative IEEE doubles sort in numeric order. Negative ones are
    // mirrored below zero: -0.0 maps to 0, the same as +0.0, and -5e-324 maps to -1, so it lies 2
    // away from 5e-324.
    const auto ordered = [](double x) {
        std::int64_t i;
        std::memcpy(&i, &x, sizeof i);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

std::int64_t ulpDistance(float a, float b)
{
    const auto ordered = [](float x) {
        std::int32_t i;
        std::memcpy(&i, &x, sizeof i);
        // Widened to 64 bits before the subtraction, so the distance between floats of opposite
        // sign cannot overflow.
        return static_cast<std::int64_t>(i < 0 ? std::numeric_limits<std::int32_t>::min() - i : i);
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

template <typename T>
void countDifferences(const std::vector<T>& a, const std::vector<T>& b, std::size_t& differing, std::int64_t& worst)
{
    // Adds to the caller's totals, so one pair of counters can cover both channels. They must
    // start at zero, and b must be at least as long as a.
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::int64_t d = ulpDistance(a[i], b[i]);
        differing += d != 0;
        worst = std::max(worst, d);
    }
}

}  // namespace

// The extended form changes only the last bits: on a long signal the 64-bit
// outputs differ somewhere whenever a shaper reaches the output, by a few
// units in the last place at most, and the 32-bit outputs by at most one
// float unit (the dither rounds near-ties either way). Where the processor
// has no 80-bit type (arm64) the extended form is the double form: the same
// bits everywhere.
TEST(ExtendedForm, DiffersFromDoubleOnlyInTheLastBits)
{
    const bool hasExtendedType = !std::is_same<ExtendedWide, double>::value;
    const std::size_t frames = 400000;
    const std::vector<float> l = velmora_test::varied(frames, 41), r = velmora_test::varied(frames, 42);
    const std::vector<double> l64 = velmora_test::widen(l), r64 = velmora_test::widen(r);
    for (float mode : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        EngineParams params;
        params.mode = mode;
        params.smooth = 0.1f;
        // Reseeded for each mode, so all five runs start from the same noise words.
        std::srand(43);
        StereoEngineState start;
        resetEngineState(start);
        // All four runs start from copies of one state, leaving the arithmetic form as the only
        // difference within each pair.
        StereoEngineState d64 = start, e64 = start, d32 = start, e32 = start;
        std::vector<double> dL(frames), dR(frames), eL(frames), eR(frames);
        std::vector<float> fL(frames), fR(frames), gL(frames), gR(frames);
        processStereo64<DoubleWide>(d64, viewOf(params), 44100.0, l64.data(), r64.data(), dL.data(),
                                    dR.data(), frames);
        processStereo64<ExtendedWide>(e64, viewOf(params), 44100.0, l64.data(), r64.data(), eL.data(),
                                      eR.data(), frames);
        processStereo32<DoubleWide>(d32, viewOf(params), 44100.0, l.data(), r.data(), fL.data(), fR.data(),
                                    frames);
        processStereo32<ExtendedWide>(e32, viewOf(params), 44100.0, l.data(), r.data(), gL.data(),
                                      gR.data(), frames);
        std::size_t differing64 = 0, differing32 = 0;
        std::int64_t worst64 = 0, worst32 = 0;
        countDifferences(dL, eL, differing64, worst64);
        countDifferences(dR, eR, differing64, worst64);
        countDifferences(fL, gL, differing32, worst32);
        countDifferences(fR, gR, differing32, worst32);
        // The exact comparison is sound because 0.5 is listed as the same float literal.
        if (mode == 0.5f || !hasExtendedType)
            EXPECT_EQ(differing64, 0u);  // dry output (no shaper value reaches it) or no extended type
        else
            EXPECT_GT(differing64, 0u) << mode;
        EXPECT_LE(worst64, 8) << mode;
        EXPECT_LE(worst32, hasExtendedType ? 1 : 0) << mode;
        // The noise word is integer state, so the choice of floating-point form must not affect
        // it.
        EXPECT_EQ(d64.noiseL.word, e64.noiseL.word);
        // Stores the count in the test report under a key per mode, such as mode25_differing64 for
        // 0.25. Modes that truncate to the same whole percentage would share a key and overwrite
        // each other.
        RecordProperty("mode" + std::to_string(static_cast<int>(mode * 100)) + "_differing64",
                       std::to_string(differing64));
    }
}
