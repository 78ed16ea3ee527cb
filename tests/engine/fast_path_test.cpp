// The double-precision lane path against the frame-by-frame pipeline
// and the literal evaluation: whole output streams and final states, bit for
// bit, on every lane set the processor offers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/chunk_driver.h"
#include "engine/frame.h"
#include "engine/velmora_engine.h"
#include "support/literal_reference.h"
#include "support/signals.h"

#if VELMORA_LANE_PATH && !defined(__aarch64__)
#include <xmmintrin.h>
#endif

using namespace velmora;

namespace {

#if VELMORA_LANE_PATH

std::vector<lane_path::LaneSet> laneSets()
{
    const lane_path::LaneSet widest = lane_path::widestLaneSet();
    if (widest == lane_path::LaneSet::neon)
        return {widest};
    std::vector<lane_path::LaneSet> sets{lane_path::LaneSet::sse2};
    if (widest == lane_path::LaneSet::avx2 || widest == lane_path::LaneSet::avx512)
        sets.push_back(lane_path::LaneSet::avx2);
    if (widest == lane_path::LaneSet::avx512)
        sets.push_back(lane_path::LaneSet::avx512);
    return sets;
}

std::string laneName(lane_path::LaneSet lanes)
{
    switch (lanes) {
    case lane_path::LaneSet::avx512:
        return "avx512";
    case lane_path::LaneSet::avx2:
        return "avx2";
    case lane_path::LaneSet::neon:
        return "neon";
    default:
        return "sse2";
    }
}

// A view whose Pan and Fader drift on every read, and that logs every read,
// so both paths must read exactly the same controls in the same order.
class DriftingView {
public:
    explicit DriftingView(const EngineParams& p) : params_(p) {}
    float mode() const { return note('m', params_.mode); }
    float smooth() const { return note('s', params_.smooth); }
    float pan() const { return note('p', params_.pan + 0.001f * static_cast<float>(reads_ % 7)); }
    float fader() const { return note('f', params_.fader - 0.002f * static_cast<float>(reads_ % 5)); }
    const std::string& log() const { return log_; }
    EngineParams params_;

private:
    float note(char c, float v) const
    {
        ++reads_;
        log_ += c;
        return v;
    }
    mutable unsigned reads_ = 0;
    mutable std::string log_;
};

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A long signal that visits every region the stages treat differently:
// beyond both clamps, noise, silence, the guard zone, subnormals, impulses,
// huge values and non-finite samples, each for a few hundred frames.
std::vector<float> variedSignal(std::uint32_t seed)
{
    using namespace velmora_test;
    std::vector<float> out;
    auto append = [&](const std::vector<float>& part) { out.insert(out.end(), part.begin(), part.end()); };
    append(sine(3000, 2.5, 0.003 + 0.0001 * (seed % 7)));  // past both clamps
    append(noise(2000, 0.9, seed));
    append(silence(700));
    std::vector<float> guardZone = noise(900, 1.0, seed + 1);
    for (float& v : guardZone)
        v *= 1.3e-23f;  // straddles the 1.18e-23 guard threshold
    append(guardZone);
    std::vector<float> subnormal = noise(600, 1.0, seed + 2);
    for (float& v : subnormal)
        v *= 1e-39f;
    append(subnormal);
    append(impulse(500, 17, 1.0f));
    append(impulse(300, 3, -3.0e38f));
    append(sine(1200, 0.5, 0.01));
    std::vector<float> wild = noise(800, 1.0, seed + 3);
    for (std::size_t i = 0; i < wild.size(); i += 37)
        wild[i] = (i / 37) % 3 == 0 ? kNan : ((i / 37) % 3 == 1 ? kInf : -kInf);
    append(wild);
    append(sine(1500, 1.2, 0.0007));
    std::vector<float> huge = noise(400, 3.0e38, seed + 4);
    append(huge);
    append(noise(2500, 0.3, seed + 5));
    return out;
}

// Double input with values only a 64-bit host can send.
std::vector<double> variedSignal64(std::uint32_t seed)
{
    std::vector<double> out = velmora_test::widen(variedSignal(seed));
    for (std::size_t i = 500; i < out.size(); i += 997)
        out[i] = (i / 997) % 2 ? 1e300 : -std::numeric_limits<double>::max();
    for (std::size_t i = 800; i < out.size(); i += 1301)
        out[i] = 4.9e-324;
    return out;
}

// Around the lane path's chunk boundaries (chunks of 32, 48, 72 and 104
// frames, then of 128: 32, 80, 152, 256 and 384 end exactly on one).
const std::int32_t kBlockSizes[] = {0, 1, 7, 31, 32, 33, 80, 81, 152, 153, 255, 256, 257, 384, 512, 4096};
const float kModes[] = {0.0f, 0.25f, 0.5f, 0.50000006f, 0.75f, 1.0f, 1.5f, -0.25f, 0.1f, 0.9f, kNan};

struct Control {
    float mode, smooth, pan, fader;
};

// The controls for the k-th call: mode crossings, Smooth 0 (frequent
// updates) and other values, Pan and Fader moving between calls.
Control controlFor(std::size_t k, float baseMode, bool automate)
{
    Control c{baseMode, 0.5f, 0.5f, 1.0f};
    if (std::isnan(baseMode) || baseMode < -1.0f)
        c.mode = kModes[k % (sizeof kModes / sizeof kModes[0])];
    if (automate) {
        const float smooths[] = {0.0f, 0.0f, 0.25f, 0.6f, 0.0f};
        c.smooth = smooths[k % 5];
        c.pan = static_cast<float>(0.5 + 0.5 * std::sin(0.7 * static_cast<double>(k)));
        c.fader = static_cast<float>(1.1 + std::cos(0.3 * static_cast<double>(k)));
        if (k % 23 == 11)
            c.fader = kNan;  // a NaN target passes through the gain curve
    }
    return c;
}

template <typename T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
::testing::AssertionResult sameStream(const std::vector<T>& expected, const std::vector<T>& actual)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::memcmp(&expected[i], &actual[i], sizeof(T)) != 0)
            return ::testing::AssertionFailure() << "first difference at sample " << i << ": " << expected[i]
                                                 << " vs " << actual[i];
    return ::testing::AssertionSuccess();
}

StereoEngineState seededStereo(std::uint32_t left, std::uint32_t right)
{
    StereoEngineState state;
    state.noiseL.word = left;
    state.noiseR.word = right;
    return state;
}

// One call through the frame pipeline and one through the lane path from
// the same state; outputs and final states must agree bit for bit.
template <typename Sample>
void expectLanePathMatchesFrames(lane_path::LaneSet lanes, const StereoEngineState& start,
                                 const EngineParams& params, const std::vector<Sample>& inL,
                                 const std::vector<Sample>& inR)
{
    const ControlView view = viewOf(params);
    const std::int32_t n = static_cast<std::int32_t>(inL.size());
    std::vector<Sample> refL(inL.size()), refR(inL.size()), outL(inL.size()), outR(inL.size());
    StereoEngineState reference = start, candidate = start;
    if constexpr (std::is_same<Sample, float>::value)
        scalar::processStereo32(reference, view, 44100.0, inL.data(), inR.data(), refL.data(), refR.data(), n);
    else
        scalar::processStereo64(reference, view, 44100.0, inL.data(), inR.data(), refL.data(), refR.data(), n);
    lane_path::processStereo(lanes, candidate, view, 44100.0, inL.data(), inR.data(), outL.data(), outR.data(), n);
    EXPECT_TRUE(sameStream(refL, outL)) << "left";
    EXPECT_TRUE(sameStream(refR, outR)) << "right";
    EXPECT_TRUE(sameBits(reference, candidate)) << "final state";
}

struct StereoCase {
    const char* name;
    float mode;  // NaN: cycle through kModes call by call
    bool automate;
    double sampleRate;
    int width;  // 32, 64, or 0 for calls alternating between both
};

const StereoCase kStereoCases[] = {
    {"channel", 0.0f, false, 44100.0, 32},
    {"channelBlend", 0.25f, true, 48000.0, 32},
    {"busBlend", 0.75f, true, 96000.0, 32},
    {"bus", 1.0f, false, 22050.0, 32},
    {"modeCrossings", kNan, true, 44100.0, 32},
    {"modeCrossings64", kNan, true, 192000.0, 64},
    {"channel64", 0.0f, true, 44100.0, 64},
    {"bus64", 1.0f, true, 88200.0, 64},
    {"mixedWidths", kNan, true, 44100.0, 0},
    {"lowRate", 0.3f, true, 300.0, 0},
};

// Runs the same sequence of calls through the frame pipeline, the literal
// evaluation and the lane path, then compares every output sample, the
// final states and the control reads.
void runStereoCase(const StereoCase& c, lane_path::LaneSet lanes, bool inPlace)
{
    const std::vector<float> inL32 = variedSignal(11), inR32 = variedSignal(29);
    const std::vector<double> inL64 = variedSignal64(11), inR64 = variedSignal64(29);
    const std::size_t total = inL32.size();
    std::vector<float> refL32(total), refR32(total), outL32(total), outR32(total);
    std::vector<double> refL64(total), refR64(total), outL64(total), outR64(total);
    std::vector<float> litL32(total), litR32(total);
    std::vector<double> litL64(total), litR64(total);
    if (inPlace) {
        outL32 = inL32, outR32 = inR32, outL64 = inL64, outR64 = inR64;
    }

    StereoEngineState reference = seededStereo(0x9E3779B9u, 0x7F4A7C15u);
    StereoEngineState candidate = reference;
    velmora_literal::StereoState literal;
    literal.wordL = reference.noiseL.word;
    literal.wordR = reference.noiseR.word;
    EngineParams params;
    DriftingView referenceView(params), candidateView(params), literalView(params);
    const ControlView referenceControls = viewOf(referenceView), candidateControls = viewOf(candidateView);

    std::vector<bool> wideAt(total);
    std::size_t at = 0;
    for (std::size_t k = 0; at < total; ++k) {
        const Control control = controlFor(k, c.mode, c.automate);
        referenceView.params_ = candidateView.params_ = literalView.params_ = {control.mode, control.smooth,
                                                                               control.pan, control.fader};
        std::int32_t frames = kBlockSizes[(k * 7 + 3) % (sizeof kBlockSizes / sizeof kBlockSizes[0])];
        if (static_cast<std::size_t>(frames) > total - at)
            frames = static_cast<std::int32_t>(total - at);
        const bool wide = c.width == 64 || (c.width == 0 && k % 3 == 1);
        // Same call on every path, for either sample width.
        auto call = [&](const auto& inL, const auto& inR, auto& refL, auto& refR, auto& outL, auto& outR, auto& litL,
                        auto& litR) {
            if constexpr (std::is_same<typename std::decay_t<decltype(inL)>::value_type, float>::value) {
                scalar::processStereo32(reference, referenceControls, c.sampleRate, &inL[at], &inR[at], &refL[at],
                                        &refR[at], frames);
                velmora_literal::processStereo32(literal, literalView, c.sampleRate, &inL[at], &inR[at], &litL[at],
                                                 &litR[at], frames);
            } else {
                scalar::processStereo64(reference, referenceControls, c.sampleRate, &inL[at], &inR[at], &refL[at],
                                        &refR[at], frames);
                velmora_literal::processStereo64(literal, literalView, c.sampleRate, &inL[at], &inR[at], &litL[at],
                                                 &litR[at], frames);
            }
            const auto* srcL = inPlace ? &outL[at] : &inL[at];
            const auto* srcR = inPlace ? &outR[at] : &inR[at];
            lane_path::processStereo(lanes, candidate, candidateControls, c.sampleRate, srcL, srcR, &outL[at],
                                     &outR[at], frames);
        };
        if (wide)
            call(inL64, inR64, refL64, refR64, outL64, outR64, litL64, litR64);
        else
            call(inL32, inR32, refL32, refR32, outL32, outR32, litL32, litR32);
        for (std::int32_t i = 0; i < frames; ++i)
            wideAt[at + static_cast<std::size_t>(i)] = wide;
        at += static_cast<std::size_t>(frames);
    }
    // Compare each width only on the frames it processed.
    for (std::size_t i = 0; i < total; ++i) {
        if (wideAt[i])
            refL32[i] = outL32[i] = refR32[i] = outR32[i] = litL32[i] = litR32[i] = 0.0f;
        else
            refL64[i] = outL64[i] = refR64[i] = outR64[i] = litL64[i] = litR64[i] = 0.0;
    }
    EXPECT_TRUE(sameStream(litL32, outL32)) << "left, 32-bit, literal evaluation";
    EXPECT_TRUE(sameStream(litR32, outR32)) << "right, 32-bit, literal evaluation";
    EXPECT_TRUE(sameStream(litL64, outL64)) << "left, 64-bit, literal evaluation";
    EXPECT_TRUE(sameStream(litR64, outR64)) << "right, 64-bit, literal evaluation";
    EXPECT_EQ(velmora_literal::snapshot(literal), velmora_literal::snapshotOfStereo(candidate));
    EXPECT_EQ(literalView.log(), candidateView.log());
    EXPECT_TRUE(sameStream(refL32, outL32)) << "left, 32-bit";
    EXPECT_TRUE(sameStream(refR32, outR32)) << "right, 32-bit";
    EXPECT_TRUE(sameStream(refL64, outL64)) << "left, 64-bit";
    EXPECT_TRUE(sameStream(refR64, outR64)) << "right, 64-bit";
    EXPECT_TRUE(sameBits(reference, candidate)) << "final state";
    EXPECT_EQ(referenceView.log(), candidateView.log());
}

TEST(FastPathStereo, MatchesFramePipelineBitForBit)
{
    for (lane_path::LaneSet lanes : laneSets())
        for (const StereoCase& c : kStereoCases) {
            SCOPED_TRACE(laneName(lanes) + " " + c.name);
            runStereoCase(c, lanes, false);
        }
}

TEST(FastPathStereo, InPlaceBuffersMatchFramePipeline)
{
    for (lane_path::LaneSet lanes : laneSets())
        for (const StereoCase& c : kStereoCases) {
            SCOPED_TRACE(laneName(lanes) + " " + c.name);
            runStereoCase(c, lanes, true);
        }
}

// The left output buffer is the right input buffer: each frame still reads
// both inputs before writing, so the lane path must read a whole chunk of
// both channels before any output of it.
TEST(FastPathStereo, OutputOverRightInputMatchesFramePipeline)
{
    const std::vector<float> inL = variedSignal(3), inR = variedSignal(5);
    for (lane_path::LaneSet lanes : laneSets()) {
        SCOPED_TRACE(laneName(lanes));
        std::vector<float> refShared = inR, refR(inR.size()), shared = inR, outR(inR.size());
        StereoEngineState reference = seededStereo(123456789u, 987654321u), candidate = reference;
        const EngineParams params{0.8f, 0.0f, 0.3f, 0.9f};
        const ControlView view = viewOf(params);
        for (std::size_t at = 0; at < inL.size(); at += 700) {
            const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(700, inL.size() - at));
            scalar::processStereo32(reference, view, 44100.0, &inL[at], &refShared[at], &refShared[at], &refR[at], n);
            lane_path::processStereo(lanes, candidate, view, 44100.0, &inL[at], &shared[at], &shared[at], &outR[at], n);
        }
        EXPECT_TRUE(sameStream(refShared, shared));
        EXPECT_TRUE(sameStream(refR, outR));
        EXPECT_TRUE(sameBits(reference, candidate));
    }
}

// The entry points pick the lane set themselves; they must agree too, and
// the extended-precision form must stay the frame pipeline.
TEST(FastPathStereo, EntryPointsMatchFramePipeline)
{
    const std::vector<float> inL = variedSignal(7), inR = variedSignal(9);
    std::vector<float> refL(inL.size()), refR(inL.size()), outL(inL.size()), outR(inL.size());
    StereoEngineState reference = seededStereo(2654435769u, 40503u), candidate = reference;
    for (float mode : {0.0f, 0.4f, 0.6f, 1.0f}) {
        const EngineParams params{mode, 0.1f, 0.2f, 0.7f};
        const ControlView view = viewOf(params);
        const std::int32_t n = static_cast<std::int32_t>(inL.size());
        scalar::processStereo32(reference, view, 48000.0, inL.data(), inR.data(), refL.data(), refR.data(), n);
        processStereo32(candidate, view, 48000.0, inL.data(), inR.data(), outL.data(), outR.data(), n);
        EXPECT_TRUE(sameStream(refL, outL)) << "mode " << mode;
        EXPECT_TRUE(sameStream(refR, outR)) << "mode " << mode;
    }
    EXPECT_TRUE(sameBits(reference, candidate));

    StereoEngineState extended = reference, extendedReference = reference;
    const EngineParams params{0.7f, 0.0f, 0.5f, 1.0f};
    const ControlView view = viewOf(params);
    const std::int32_t n = static_cast<std::int32_t>(inL.size());
    scalar::processStereo32<ExtendedWide>(extendedReference, view, 44100.0, inL.data(), inR.data(), refL.data(),
                                          refR.data(), n);
    processStereo32<ExtendedWide>(extended, view, 44100.0, inL.data(), inR.data(), outL.data(), outR.data(), n);
    EXPECT_TRUE(sameStream(refL, outL));
    EXPECT_TRUE(sameBits(extendedReference, extended));
}

// Mono: strides, in place, every block size and mode crossings.
TEST(FastPathMono, MatchesFramePipelineBitForBit)
{
    const std::vector<float> signal = variedSignal(41);
    for (lane_path::LaneSet lanes : laneSets())
        for (std::uint32_t stride : {1u, 2u, 3u})
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(laneName(lanes) + " stride " + std::to_string(stride) + (inPlace ? " in place" : ""));
                const std::size_t frames = signal.size();
                std::vector<float> in(frames * stride, 0.25f);
                for (std::size_t i = 0; i < frames; ++i)
                    in[i * stride] = signal[i];
                std::vector<float> ref(in.size(), -7.0f), lit = ref, out = inPlace ? in : ref;
                MonoEngineState reference;
                reference.noise.word = 0xDEADBEEFu;
                MonoEngineState candidate = reference;
                velmora_literal::MonoState literal;
                literal.word = reference.noise.word;
                EngineParams params;
                DriftingView referenceView(params), candidateView(params), literalView(params);
                const ControlView referenceControls = viewOf(referenceView);
                const ControlView candidateControls = viewOf(candidateView);
                std::size_t at = 0;
                for (std::size_t k = 0; at < frames; ++k) {
                    const Control control = controlFor(k, kNan, true);
                    referenceView.params_ = candidateView.params_ = literalView.params_ = {
                        control.mode, control.smooth, control.pan, control.fader};
                    std::uint32_t n = static_cast<std::uint32_t>(
                        kBlockSizes[(k * 5 + 1) % (sizeof kBlockSizes / sizeof kBlockSizes[0])]);
                    n = static_cast<std::uint32_t>(std::min<std::size_t>(n, frames - at));
                    const double rate = k % 4 == 3 ? 96000.0 : 44100.0;
                    scalar::processMono32(reference, referenceControls, rate, &in[at * stride], &ref[at * stride], n,
                                          stride);
                    velmora_literal::processMono32(literal, literalView, rate, &in[at * stride], &lit[at * stride], n,
                                                   stride);
                    const float* src = inPlace ? &out[at * stride] : &in[at * stride];
                    lane_path::processMono(lanes, candidate, candidateControls, rate, src, &out[at * stride], n,
                                           stride);
                    at += n;
                }
                if (inPlace)  // untouched samples between frames are the input's
                    for (std::size_t i = 0; i < ref.size(); ++i)
                        if (i % stride != 0)
                            ref[i] = lit[i] = in[i];
                EXPECT_TRUE(sameStream(ref, out));
                EXPECT_TRUE(sameStream(lit, out)) << "literal evaluation";
                EXPECT_TRUE(sameBits(reference, candidate));
                EXPECT_EQ(velmora_literal::snapshot(literal), velmora_literal::snapshotOfMono(candidate));
                EXPECT_EQ(referenceView.log(), candidateView.log());
                EXPECT_EQ(literalView.log(), candidateView.log());
            }
}

// A residual value that turns non-finite resets the history mid-chunk; the
// frames after it, in the same chunk and later, depend on that reset. One
// case per place in a group of lanes and per shaper.
TEST(FastPathStereo, NonFiniteResidualResetsHistoryAsFramePipeline)
{
    for (lane_path::LaneSet lanes : laneSets())
        for (float mode : {0.0f, 0.3f, 0.8f, 1.0f})
            for (std::size_t at : {0u, 1u, 2u, 3u, 130u, 255u}) {
                SCOPED_TRACE(laneName(lanes) + " mode " + std::to_string(mode) + " at " + std::to_string(at));
                std::vector<double> in = velmora_test::widen(velmora_test::sine(600, 0.8, 0.01));
                in[at] = std::numeric_limits<double>::max();  // overflows d1 once r is taken
                in[at + 300] = -std::numeric_limits<double>::infinity();
                StereoEngineState start = seededStereo(77u, 99u);
                start.scheduler.curve[0].gain = start.scheduler.curve[0].target = 1.0;
                start.scheduler.curve[1].gain = start.scheduler.curve[1].target = 3.0;
                expectLanePathMatchesFrames(lanes, start, EngineParams{mode, 1.0f, 0.5f, 1.0f}, in, in);
            }
}

// The dither term only decides values within a few units of a midpoint
// between two floats. With no shaper (NaN mode) and a fixed gain the output
// is input times gain, so chosen gains put many outputs exactly on
// midpoints: normal floats, subnormal floats, the largest floats, overflow
// to infinity and zero, where the term is the whole output.
TEST(FastPathDither, DecidesMidpointsAsFramePipeline)
{
    struct GainCase {
        const char* name;
        double gain;
        float scale;  // applied to the noise input
    };
    const GainCase cases[] = {
        {"normal", 1.5, 1.0f},
        {"subnormal", 0x1p-126, 1.0f},
        {"deepSubnormal", 0x1p-140, 1.0f},
        {"largest", 1.5, 2.0e38f},
        {"overflow", 3.0, 3.0e38f},
        {"zero", 0.0, 1.0f},
    };
    std::vector<float> in = velmora_test::noise(5000, 1.0);
    for (std::size_t i = 0; i < in.size(); ++i)
        if (i % 3 == 0)  // odd multiples of 2^-24: exact midpoints once scaled by 2^-126
            in[i] = static_cast<float>(static_cast<double>(2 * (i * 2654435761u % 4194304u) + 1) * 0x1p-24);
    for (lane_path::LaneSet lanes : laneSets())
        for (const GainCase& c : cases) {
            SCOPED_TRACE(laneName(lanes) + " " + c.name);
            std::vector<float> scaled(in);
            for (float& v : scaled)
                v *= c.scale;
            StereoEngineState start = seededStereo(0x12345678u, 0x9ABCDEF0u);
            for (GainCurve& curve : start.scheduler.curve)
                curve.gain = curve.target = curve.prevTarget = curve.olderTarget = c.gain;
            const EngineParams params{kNan, 1.0f, 0.5f, 1.0f};
            const ControlView view = viewOf(params);
            expectLanePathMatchesFrames(lanes, start, params, scaled, in);

            std::vector<float> refL(in.size()), outL(in.size());
            MonoEngineState monoReference;
            monoReference.noise.word = 0x2468ACE1u;
            monoReference.scheduler.curve[0] = start.scheduler.curve[0];
            MonoEngineState monoCandidate = monoReference;
            scalar::processMono32(monoReference, view, 44100.0, scaled.data(), refL.data(), in.size(), 1);
            lane_path::processMono(lanes, monoCandidate, view, 44100.0, scaled.data(), outL.data(), in.size(), 1);
            EXPECT_TRUE(sameStream(refL, outL)) << "mono";
        }
}

// The processor's denormal modes, as hosts set them: on x86 denormals
// flushed (MXCSR FTZ), read as zero (DAZ), both or neither; on arm64 flushed
// and read as zero together (FPCR.FZ) or neither.
struct DenormalMode {
    const char* name;
    std::uint64_t bits;
    bool lanePathExact;  // false: the entry points route to the frame pipeline
};
#if defined(__aarch64__)
const DenormalMode denormalModes[] = {{"none", 0u, true}, {"FZ", 1u << 24, true}};
const std::uint64_t denormalBits = 1u << 24;
std::uint64_t readFloatControl()
{
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    return fpcr;
}
void writeFloatControl(std::uint64_t fpcr) { __asm__ volatile("msr fpcr, %0" : : "r"(fpcr)); }
#else
const DenormalMode denormalModes[] = {
    {"none", 0x0000u, true}, {"FTZ", 0x8000u, true}, {"DAZ", 0x0040u, false}, {"FTZ+DAZ", 0x8040u, true}};
const std::uint64_t denormalBits = 0x8040u;
std::uint64_t readFloatControl() { return _mm_getcsr(); }
void writeFloatControl(std::uint64_t csr) { _mm_setcsr(static_cast<unsigned>(csr)); }
#endif

// The entry points must match the frame pipeline in every mode; the block
// path itself in every mode but x86's DAZ alone.
TEST(FastPathDither, EveryDenormalModeMatchesFramePipeline)
{
    std::vector<float> in(3000);
    for (std::size_t i = 0; i < in.size(); ++i)  // exact midpoints of subnormal floats once scaled
        in[i] = static_cast<float>(static_cast<double>(2 * (i * 2654435761u % 4194304u) + 1) * 0x1p-24);
    const std::uint64_t saved = readFloatControl();
    for (const DenormalMode& m : denormalModes) {
        writeFloatControl((saved & ~denormalBits) | m.bits);
        for (double gain : {0x1p-126, 0x1p-140, 1.5}) {
            StereoEngineState start = seededStereo(0x12345678u, 0x9ABCDEF0u);
            for (GainCurve& curve : start.scheduler.curve)
                curve.gain = curve.target = curve.prevTarget = curve.olderTarget = gain;
            const EngineParams params{kNan, 1.0f, 0.5f, 1.0f};
            const ControlView view = viewOf(params);
            const std::int32_t n = static_cast<std::int32_t>(in.size());
            std::vector<float> refL(in.size()), refR(in.size()), outL(in.size()), outR(in.size());
            StereoEngineState reference = start, candidate = start;
            scalar::processStereo32(reference, view, 44100.0, in.data(), in.data(), refL.data(), refR.data(), n);
            processStereo32(candidate, view, 44100.0, in.data(), in.data(), outL.data(), outR.data(), n);
            EXPECT_TRUE(sameStream(refL, outL)) << m.name << " gain " << gain;

            MonoEngineState monoReference;
            monoReference.noise.word = 0x2468ACE1u;
            monoReference.scheduler.curve[0] = start.scheduler.curve[0];
            MonoEngineState monoCandidate = monoReference;
            scalar::processMono32(monoReference, view, 44100.0, in.data(), refL.data(), in.size(), 1);
            processMono32(monoCandidate, view, 44100.0, in.data(), outL.data(), in.size(), 1);
            EXPECT_TRUE(sameStream(refL, outL)) << m.name << " mono, gain " << gain;

            if (!m.lanePathExact)
                continue;
            for (lane_path::LaneSet lanes : laneSets()) {
                StereoEngineState laneState = start;
                lane_path::processStereo(lanes, laneState, view, 44100.0, in.data(), in.data(), outL.data(),
                                         outR.data(), n);
                EXPECT_TRUE(sameStream(refR, outR)) << m.name << " " << laneName(lanes) << " gain " << gain;
            }
        }
    }
    writeFloatControl(saved);
}

#endif  // VELMORA_LANE_PATH

}  // namespace
