// The engine frame: read points of the control values, empty calls,
// in-place buffers, the stride, mode ends, mixed 32/64-bit calls and the
// handling of non-finite samples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/input_guard.h"
#include "engine/velmora_engine.h"
#include "support/bit_compare.h"
#include "support/literal_reference.h"
#include "support/signals.h"

using namespace velmora;
using velmora_test::sameBits;
namespace literal = velmora_literal;

namespace {

// Records every read with the noise word current at that moment. The left
// (or only) word advances once per frame, so the word tells the frame.
struct RecordingView {
    // One parameter read: a letter for the parameter and the noise word at that moment, which log
    // later turns into a frame index.
    struct Read {
        char which;
        std::uint32_t word;
    };
    EngineParams params;
    // Not owned. It must point at the left word (stereo) or the only word (mono) of the state
    // under test before the engine reads a parameter, because record dereferences it without a
    // check.
    const NoiseState* noise = nullptr;
    // Mutable because the accessors are const yet each one appends here. Tests clear it between
    // calls so that a log covers a single call.
    mutable std::vector<Read> reads;

    float mode() const { return record('m', params.mode); }
    float smooth() const { return record('s', params.smooth); }
    float pan() const { return record('p', params.pan); }
    float fader() const { return record('f', params.fader); }

    // Stores the word before returning the value unchanged, so recording does not alter what the
    // engine computes with.
    float record(char which, float value) const
    {
        reads.push_back({which, noise->word});
        return value;
    }

    // The reads as "which@frame", frames counted from the word at call start.
    std::string log(std::uint32_t startWord) const
    {
        // Finds each read's frame by replaying the noise from startWord and counting steps until
        // the words match. A fader read taken after 63 steps comes out as "f@63 ". Every entry
        // ends in a space, and the expected strings must match that exactly.
        std::string out;
        for (const Read& r : reads) {
            NoiseState n{startWord};
            int frame = 0;
            // The cap ends the search when the word cannot be reached, for example if startWord
            // was taken at the wrong time. Such a read shows up as @1000000 and fails the
            // comparison instead of hanging the test.
            while (n.word != r.word && frame < 1000000) {
                stepNoise(n);
                ++frame;
            }
            out += std::string(1, r.which) + "@" + std::to_string(frame) + " ";
        }
        return out;
    }
};

// Builds the expected log text for the given update frames, in the same format as
// RecordingView::log: fader before pan, a trailing space after each entry, and no pan entry for
// mono.
std::string updateReads(const std::vector<int>& frames, bool stereo)
{
    std::string out;
    for (int f : frames)
        out += "f@" + std::to_string(f) + " " + (stereo ? "p@" + std::to_string(f) + " " : std::string());
    return out;
}

// Whole-state byte comparisons of stereo states rely on there being no padding.
static_assert(sizeof(StereoEngineState) == 9 * 8 + 8 * 8 + 2 * 4, "StereoEngineState has padding");

StereoEngineState seededStereo(unsigned seed)
{
    // Seeding comes before the reset, so whatever the reset draws from std::rand is the same for
    // the same seed and a test's starting state is repeatable.
    std::srand(seed);
    StereoEngineState state;
    resetEngineState(state);
    return state;
}

}  // namespace

// Smooth then mode once per call (also for empty calls); fader then pan on
// update frames only. 44100 Hz with Smooth 0 gives N = 64.
TEST(ReadPoints, ModeAndSmoothPerCallPanAndFaderOnUpdates)
{
    std::vector<float> in32 = velmora_test::noise(300, 0.5), out32(300), out32b(300);
    std::vector<double> in64 = velmora_test::widen(in32), out64(300), out64b(300);
    StereoEngineState state = seededStereo(3);
    RecordingView view;
    view.params.smooth = 0.0f;
    view.noise = &state.noiseL;

    // The start word has to be taken before the call, since processing moves it on by one step per
    // frame.
    std::uint32_t start = state.noiseL.word;
    processStereo32(state, viewOf(view), 44100.0, in32.data(), in32.data(), out32.data(), out32b.data(), 200);
    // With N = 64 the 64th, 128th and 192nd frames update, which are indices 63, 127 and 191. A
    // read at index 63 sees the word after 63 steps, so the parameters are read before that
    // frame's own noise step.
    EXPECT_EQ(view.log(start), "s@0 m@0 " + updateReads({63, 127, 191}, true));

    // The interval carries over: 8 frames are already done.
    view.reads.clear();
    // The word is now 200 steps further on, so the count needs a new origin for this call.
    start = state.noiseL.word;
    processStereo64(state, viewOf(view), 44100.0, in64.data(), in64.data(), out64.data(), out64b.data(), 100);
    // The last call ended 8 frames after its update at 191, so 56 more frames complete the
    // interval: index 55. The next update would fall at 119, beyond the 100 frames of this call.
    EXPECT_EQ(view.log(start), "s@0 m@0 " + updateReads({55}, true));

    // Null buffers show that a count of zero or less reaches no sample, and the minimum value
    // covers a count whose negation would overflow.
    for (std::int32_t frames : {0, -1, -100000, std::numeric_limits<std::int32_t>::min()}) {
        view.reads.clear();
        processStereo32(state, viewOf(view), 44100.0, nullptr, nullptr, nullptr, nullptr, frames);
        // The word is taken after the call here. Finding both reads at frame 0 therefore also
        // shows that the empty call did not step the noise.
        EXPECT_EQ(view.log(state.noiseL.word), "s@0 m@0 ") << frames;
        view.reads.clear();
        processStereo64(state, viewOf(view), 44100.0, nullptr, nullptr, nullptr, nullptr, frames);
        EXPECT_EQ(view.log(state.noiseL.word), "s@0 m@0 ") << frames;
    }

    // N = 1 (a rate far too low): an update on every frame.
    view.reads.clear();
    start = state.noiseL.word;
    // The earlier calls left the interval 44 frames in, after the update at index 55 of 100. The
    // very first frame must still update, so a partly run phase may not delay the shorter
    // interval.
    processStereo32(state, viewOf(view), 100.0, in32.data(), in32.data(), out32.data(), out32b.data(), 4);
    EXPECT_EQ(view.log(start), "s@0 m@0 " + updateReads({0, 1, 2, 3}, true));
}

// Mono has a single gain that depends on the fader alone, so a pan read would be a needless
// access. The stride of 2 also checks that the interval counts frames and not buffer samples.
TEST(ReadPoints, MonoReadsNoPan)
{
    std::srand(5);
    MonoEngineState state;
    resetEngineState(state);
    RecordingView view;
    view.params.smooth = 0.0f;
    view.noise = &state.noise;
    // 400 samples hold 200 frames at stride 2, processed in place.
    std::vector<float> buffer = velmora_test::noise(400, 0.5);
    const std::uint32_t start = state.noise.word;
    processMono32(state, viewOf(view), 44100.0, buffer.data(), buffer.data(), 200, 2);
    EXPECT_EQ(view.log(start), "s@0 m@0 " + updateReads({63, 127, 191}, false));
    view.reads.clear();
    processMono32(state, viewOf(view), 44100.0, nullptr, nullptr, 0, 1);
    EXPECT_EQ(view.log(state.noise.word), "s@0 m@0 ");
}

// An empty or negative call touches neither the state nor any buffer.
TEST(EmptyCalls, LeaveTheStateUntouched)
{
    StereoEngineState state = seededStereo(9);
    std::vector<float> warm = velmora_test::sine(1000, 0.8, 0.01);
    EngineParams params;
    params.mode = 0.8f;
    // Moves the state away from its reset values first, so that an empty call which wrongly
    // cleared or advanced something would show. Both channels write to the same buffer because
    // only the resulting state matters here.
    processStereo32(state, viewOf(params), 48000.0, warm.data(), warm.data(), warm.data(), warm.data(),
                    700);
    const StereoEngineState before = state;
    for (std::int32_t frames : {0, -1, -4096, std::numeric_limits<std::int32_t>::min()}) {
        processStereo32(state, viewOf(params), 48000.0, nullptr, nullptr, nullptr, nullptr, frames);
        processStereo64(state, viewOf(params), 48000.0, nullptr, nullptr, nullptr, nullptr, frames);
        // A byte comparison covers every field at once, including the noise words. It is valid
        // because the static_assert above rules out padding bytes with indeterminate contents.
        ASSERT_EQ(std::memcmp(&before, &state, sizeof state), 0) << frames;
    }

    std::srand(9);
    MonoEngineState mono;
    resetEngineState(mono);
    processMono32(mono, viewOf(params), 48000.0, warm.data(), warm.data(), 700, 1);
    const MonoEngineState monoBefore = mono;
    processMono32(mono, viewOf(params), 48000.0, nullptr, nullptr, 0, 1);
    // A stride of 0 is accepted too when there are no frames.
    processMono32(mono, viewOf(params), 48000.0, nullptr, nullptr, 0, 0);
    // The mono state has tail padding, so it is compared field by field.
    EXPECT_EQ(literal::snapshotOfMono(monoBefore), literal::snapshotOfMono(mono));
}

// Callers may pass the same pointer as input and output, so each input sample has to be read
// before its output is written. The test runs both arrangements from one state and compares the
// samples and the final states.
TEST(Buffers, InPlaceEqualsSeparate)
{
    const std::size_t frames = 5000;
    const std::vector<float> l = velmora_test::sine(frames, 3.0, 0.003), r = velmora_test::noise(frames, 1.2);
    // The modes cover the encoded end, a blend on the encode side, the dry middle and a blend on
    // the decode side.
    for (float mode : {0.0f, 0.3f, 0.5f, 0.9f}) {
        EngineParams params;
        params.mode = mode;
        params.smooth = 0.1f;
        // Every run below starts from a copy of this state. Separate states would need the same
        // noise words for their outputs to agree to the last bit.
        const StereoEngineState start = seededStereo(11);

        StereoEngineState a = start, b = start;
        std::vector<float> outL(frames), outR(frames), ioL = l, ioR = r;
        processStereo32(a, viewOf(params), 44100.0, l.data(), r.data(), outL.data(), outR.data(), frames);
        processStereo32(b, viewOf(params), 44100.0, ioL.data(), ioR.data(), ioL.data(), ioR.data(), frames);
        EXPECT_TRUE(sameBits(outL, ioL)) << mode;
        EXPECT_TRUE(sameBits(outR, ioR)) << mode;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

        a = start;
        b = start;
        std::vector<double> l64 = velmora_test::widen(l), r64 = velmora_test::widen(r), o64L(frames), o64R(frames);
        // This run has to come before the in-place one, which overwrites l64 and r64 with its
        // output.
        processStereo64(a, viewOf(params), 44100.0, l64.data(), r64.data(), o64L.data(), o64R.data(),
                        frames);
        processStereo64(b, viewOf(params), 44100.0, l64.data(), r64.data(), l64.data(), r64.data(), frames);
        EXPECT_TRUE(sameBits(o64L, l64)) << mode;
        EXPECT_TRUE(sameBits(o64R, r64)) << mode;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
}

// A strided channel gives the same samples as the same channel packed, and
// leaves the samples between its frames alone, in place or not.
TEST(Buffers, MonoStride)
{
    const std::uint32_t frames = 3000, stride = 3;
    const std::vector<float> channel = velmora_test::sine(frames, 2.0, 0.007);
    std::vector<float> interleaved(frames * stride);
    // Only every third sample belongs to the channel. The -7 and 9 between them are markers that
    // would expose a write at the wrong offset, or a read of a neighbouring channel.
    for (std::uint32_t i = 0; i < frames; ++i) {
        interleaved[i * stride] = channel[i];
        interleaved[i * stride + 1] = -7.0f;
        interleaved[i * stride + 2] = 9.0f;
    }
    EngineParams params;
    params.mode = 0.6f;
    params.smooth = 0.2f;
    std::srand(13);
    MonoEngineState start;
    resetEngineState(start);

    MonoEngineState packed = start, strided = start, inPlace = start;
    // The separate output is filled with 5 beforehand, so samples between frames must still be 5
    // afterwards. This tells "left alone" apart from "copied from the input", which would give -7
    // or 9.
    std::vector<float> packedOut(frames), stridedOut(frames * stride, 5.0f), inPlaceBuffer = interleaved;
    processMono32(packed, viewOf(params), 96000.0, channel.data(), packedOut.data(), frames, 1);
    processMono32(strided, viewOf(params), 96000.0, interleaved.data(), stridedOut.data(), frames, stride);
    processMono32(inPlace, viewOf(params), 96000.0, inPlaceBuffer.data(), inPlaceBuffer.data(), frames,
                  stride);
    for (std::uint32_t i = 0; i < frames; ++i) {
        ASSERT_EQ(std::memcmp(&packedOut[i], &stridedOut[i * stride], sizeof(float)), 0) << i;
        ASSERT_EQ(std::memcmp(&packedOut[i], &inPlaceBuffer[i * stride], sizeof(float)), 0) << i;
        ASSERT_EQ(stridedOut[i * stride + 1], 5.0f);
        ASSERT_EQ(inPlaceBuffer[i * stride + 1], -7.0f);
        ASSERT_EQ(inPlaceBuffer[i * stride + 2], 9.0f);
    }
    // The stride only affects addressing, so curve, history and noise must end up the same as for
    // the packed run.
    EXPECT_EQ(literal::snapshotOfMono(packed), literal::snapshotOfMono(strided));
    EXPECT_EQ(literal::snapshotOfMono(packed), literal::snapshotOfMono(inPlace));
}

// Mode 0.5 is dry (the gained input) yet the channel encode runs and
// updates the history.
TEST(Modes, HalfIsDryButTheHistoryMoves)
{
    const std::int32_t n = 64, frames = 4000;
    EngineParams params;
    params.mode = 0.5f;
    params.smooth = 0.0f;
    // Off centre, so the two channels settle on different gains and a swapped target would be
    // noticed.
    params.pan = 0.25f;
    double targets[2];
    stereoTargets(params.pan, params.fader, targets);
    StereoEngineState state = seededStereo(17);
    // Three full intervals of 64 frames let the gain curves arrive at their targets. The products
    // checked below hold only with a settled gain, since a moving one would differ from frame to
    // frame.
    std::vector<double> warm(3 * n, 0.5), sink(3 * n);
    processStereo64(state, viewOf(params), 44100.0, warm.data(), warm.data(), sink.data(), sink.data(),
                    3 * n);
    // Exact equality is a precondition for the rest of the test: the expected output multiplies by
    // targets, not by the gain stored in the state.
    ASSERT_EQ(state.scheduler.curve[0].gain, targets[0]);
    ASSERT_EQ(state.scheduler.curve[1].gain, targets[1]);

    const std::vector<double> inL = velmora_test::widen(velmora_test::sine(frames, 3.0, 0.01));
    const std::vector<double> inR = velmora_test::widen(velmora_test::noise(frames, 0.7));
    std::vector<double> outL(frames), outR(frames);
    const ResidualHistory historyBefore = state.historyL;
    processStereo64(state, viewOf(params), 44100.0, inL.data(), inR.data(), outL.data(), outR.data(),
                    frames);
    for (std::int32_t i = 0; i < frames; ++i) {
        // Quieter samples are replaced by the input guard before the gain is applied, so the plain
        // product does not hold for them and they are skipped.
        if (std::fabs(inL[i]) >= 1.18e-23) {
            ASSERT_EQ(outL[i], inL[i] * targets[0]) << i;
        }
        if (std::fabs(inR[i]) >= 1.18e-23) {
            ASSERT_EQ(outR[i], inR[i] * targets[1]) << i;
        }
    }
    // The output alone cannot show whether the encode ran, because at mode 0.5 its result has no
    // weight. The changed history is the evidence, and it matters when the mode later moves away
    // from 0.5.
    EXPECT_NE(std::memcmp(&historyBefore, &state.historyL, sizeof historyBefore), 0);
    EXPECT_NE(state.historyR.lastResidual, 0.0);
}

// Modes above 1 act as 1, modes below 0 as 0, in every variant.
TEST(Modes, BeyondTheEnds)
{
    const std::size_t frames = 3000;
    const std::vector<float> l = velmora_test::sine(frames, 2.5, 0.004), r = velmora_test::noise(frames, 1.5);
    const std::vector<double> l64 = velmora_test::widen(l), r64 = velmora_test::widen(r);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float mode;
        float same;
    };
    // The values just outside the range catch a wrong comparison at the ends. The infinities catch
    // a blend that is computed anyway, since an infinite weight times zero, or infinity minus
    // infinity, gives NaN.
    for (const Case c : {Case{1.0001f, 1.0f}, Case{2.0f, 1.0f}, Case{inf, 1.0f}, Case{-0.0001f, 0.0f},
                         Case{-3.0f, 0.0f}, Case{-inf, 0.0f}}) {
        EngineParams beyond, end;
        beyond.mode = c.mode;
        end.mode = c.same;
        beyond.smooth = end.smooth = 0.3f;
        const StereoEngineState start = seededStereo(21);
        StereoEngineState a = start, b = start;
        std::vector<float> aL(frames), aR(frames), bL(frames), bR(frames);
        processStereo32(a, viewOf(beyond), 48000.0, l.data(), r.data(), aL.data(), aR.data(), frames);
        processStereo32(b, viewOf(end), 48000.0, l.data(), r.data(), bL.data(), bR.data(), frames);
        EXPECT_TRUE(sameBits(aL, bL)) << c.mode;
        EXPECT_TRUE(sameBits(aR, bR)) << c.mode;
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

        std::vector<double> a64L(frames), a64R(frames), b64L(frames), b64R(frames);
        // Continues from the states the 32-bit calls left, which the comparison above requires to
        // be identical. The 64-bit path is thus tested from a running state and not just after a
        // reset.
        processStereo64(a, viewOf(beyond), 48000.0, l64.data(), r64.data(), a64L.data(), a64R.data(),
                        frames);
        processStereo64(b, viewOf(end), 48000.0, l64.data(), r64.data(), b64L.data(), b64R.data(), frames);
        EXPECT_TRUE(sameBits(a64L, b64L)) << c.mode;
        EXPECT_TRUE(sameBits(a64R, b64R)) << c.mode;

        std::srand(21);
        MonoEngineState ma, mb;
        resetEngineState(ma);
        // Copied instead of reset a second time, because another reset could draw different noise
        // words from std::rand.
        mb = ma;
        processMono32(ma, viewOf(beyond), 48000.0, l.data(), aL.data(), frames, 1);
        processMono32(mb, viewOf(end), 48000.0, l.data(), bL.data(), frames, 1);
        EXPECT_TRUE(sameBits(aL, bL)) << c.mode;
    }
}

// The 64-bit path advances the words exactly like the 32-bit one, and the
// dither never feeds back, so alternating the two leaves every state number
// where either path alone leaves it; each block's output is the one that
// path gives.
TEST(MixedPaths, SameWordsAndStateWhicheverPathRuns)
{
    // The lengths are uneven so that blocks end part-way through an interval, and blocks of 1, 2
    // and 7 frames are shorter than one. The interval position must therefore carry across calls
    // and across both paths.
    const std::int32_t blocks[] = {512, 1, 7, 4096, 333, 64, 1000, 2};
    std::size_t total = 0;
    for (std::int32_t b : blocks)
        total += static_cast<std::size_t>(b);
    const std::vector<float> l = velmora_test::sine(total, 2.0, 0.002), r = velmora_test::noise(total, 0.8);
    const std::vector<double> l64 = velmora_test::widen(l), r64 = velmora_test::widen(r);
    EngineParams params;
    params.smooth = 0.05f;
    // only32 and only64 each stay on one path for the whole run, while mixed switches between them
    // after every block.
    StereoEngineState only32 = seededStereo(23), only64 = only32, mixed = only32;
    std::size_t at = 0;
    int index = 0;
    for (std::int32_t frames : blocks) {
        // The mode changes every third block and the path every second one, so each path meets
        // both sides: blocks 0 and 2 run 32-bit at 0.2 and 0.7, blocks 1 and 3 run 64-bit at 0.7
        // and 0.2.
        params.mode = (index % 3 == 0) ? 0.2f : 0.7f;
        std::vector<float> o32L(frames), o32R(frames), m32L(frames), m32R(frames);
        std::vector<double> o64L(frames), o64R(frames), m64L(frames), m64R(frames);
        processStereo32(only32, viewOf(params), 44100.0, &l[at], &r[at], o32L.data(), o32R.data(), frames);
        processStereo64(only64, viewOf(params), 44100.0, &l64[at], &r64[at], o64L.data(), o64R.data(),
                        frames);
        if (index % 2 == 0) {
            processStereo32(mixed, viewOf(params), 44100.0, &l[at], &r[at], m32L.data(), m32R.data(),
                            frames);
            EXPECT_TRUE(sameBits(m32L, o32L));
            EXPECT_TRUE(sameBits(m32R, o32R));
        } else {
            processStereo64(mixed, viewOf(params), 44100.0, &l64[at], &r64[at], m64L.data(), m64R.data(),
                            frames);
            EXPECT_TRUE(sameBits(m64L, o64L));
            EXPECT_TRUE(sameBits(m64R, o64R));
        }
        // Checked after every block, so a failure names the block where the paths part and not
        // just the end of the run.
        EXPECT_EQ(std::memcmp(&only32, &only64, sizeof only32), 0) << "after block " << index;
        EXPECT_EQ(std::memcmp(&only32, &mixed, sizeof only32), 0) << "after block " << index;
        at += static_cast<std::size_t>(frames);
        ++index;
    }
}

// A NaN, an infinity or a finite sample large enough to overflow the
// residual differences never stays in the history: the history returns to
// zero, that sample's output is as computed, the channel recovers at once,
// and the other channel is unaffected.
TEST(NonFiniteInput, HistoryRecoversAndTheOtherChannelIsUntouched)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::int32_t frames = 2000, bad = 900;
    const std::vector<double> l = velmora_test::widen(velmora_test::sine(frames, 0.9, 0.013));
    const std::vector<double> r = velmora_test::widen(velmora_test::noise(frames, 0.9));
    // The two large finite values fit in a double, but their differences may not. A residual r is
    // stored with a first difference of -r, so on the next frame the second difference comes to
    // about -2r; for 1.7e308 that is 3.4e308, beyond the double limit of about 1.8e308.
    for (double value : {nan, inf, -inf, 1.7e308, -1.6e308}) {
        for (float mode : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            EngineParams params;
            params.mode = mode;
            params.smooth = 0.0f;
            const StereoEngineState start = seededStereo(29);
            std::vector<double> dirtyL = l;
            dirtyL[bad] = value;

            // The clean run supplies the expected right channel for all frames and the expected
            // left channel for the frames before the bad one.
            StereoEngineState clean = start, dirty = start;
            std::vector<double> cleanL(frames), cleanR(frames), outL(frames), outR(frames);
            processStereo64(clean, viewOf(params), 44100.0, l.data(), r.data(), cleanL.data(),
                            cleanR.data(), frames);
            // Up to and including the bad sample, then one more frame.
            processStereo64(dirty, viewOf(params), 44100.0, dirtyL.data(), r.data(), outL.data(),
                            outR.data(), bad + 1);
            // Only NaN and the infinities must have cleared the history by the end of the bad
            // frame itself. A large finite residual can still be stored then and overflow one
            // frame later, so it is not checked at this point.
            if (!std::isfinite(value)) {
                EXPECT_EQ(dirty.historyL.lastResidual, 0.0) << value << " " << mode;
                EXPECT_EQ(dirty.historyL.lastDelta3, 0.0);
            }
            // Resumes at frame 901 for the remaining 1099 frames. Pausing there is what makes the
            // history visible directly after the bad sample.
            processStereo64(dirty, viewOf(params), 44100.0, dirtyL.data() + bad + 1, r.data() + bad + 1,
                            outL.data() + bad + 1, outR.data() + bad + 1, frames - bad - 1);

            EXPECT_TRUE(sameBits(outR, cleanR)) << value << " " << mode;
            // Starts at bad + 2 because, after a large finite sample, the frame at bad + 1 is the
            // one whose differences can overflow, and its output is allowed to be non-finite.
            for (std::int32_t i = bad + 2; i < frames; ++i)
                ASSERT_TRUE(std::isfinite(outL[i])) << value << " mode " << mode << " frame " << i;
            EXPECT_TRUE(std::isfinite(dirty.historyL.lastResidual) && std::isfinite(dirty.historyL.lastDelta1) &&
                        std::isfinite(dirty.historyL.lastDelta2) && std::isfinite(dirty.historyL.lastDelta3));
            // Only the 900 frames before the bad sample are compared, since its effect on the left
            // channel starts at index 900.
            EXPECT_TRUE(sameBits(outL.data(), cleanL.data(), bad)) << value << " " << mode;

            // Sample for sample as the literal evaluation computes it.
            literal::StereoState ref = literal::stereoStateFrom(start);
            std::vector<double> refL(frames), refR(frames);
            // The literal evaluation takes all 2000 frames in one call while the engine needed
            // two, so a match also shows that splitting the block changes nothing.
            literal::processStereo64(ref, viewOf(params), 44100.0, dirtyL.data(), r.data(), refL.data(),
                                     refR.data(), frames);
            EXPECT_TRUE(sameBits(outL, refL)) << value << " " << mode;
            EXPECT_EQ(literal::snapshot(ref), literal::snapshotOfStereo(dirty));
        }
    }
}

// The 32-bit paths widen their input, so even the largest float, about 3.4e38, is far from
// overflowing the double history. Stereo and mono are both held to the literal evaluation for each
// bad value and mode.
TEST(NonFiniteInput, ThirtyTwoBitPaths)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::uint32_t frames = 1500, bad = 700;
    for (float value : {nan, inf, -inf, std::numeric_limits<float>::max()}) {
        for (float mode : {0.0f, 0.4f, 0.6f, 1.0f}) {
            EngineParams params;
            params.mode = mode;
            params.smooth = 0.0f;
            std::vector<float> in = velmora_test::sine(frames, 0.9, 0.011);
            in[bad] = value;
            std::vector<float> out(frames), outR(frames), refOut(frames), refR(frames);

            const StereoEngineState start = seededStereo(31);
            StereoEngineState stereo = start;
            literal::StereoState ref = literal::stereoStateFrom(start);
            processStereo32(stereo, viewOf(params), 44100.0, in.data(), in.data(), out.data(), outR.data(),
                            frames);
            literal::processStereo32(ref, viewOf(params), 44100.0, in.data(), in.data(), refOut.data(),
                                     refR.data(), frames);
            EXPECT_TRUE(sameBits(out, refOut)) << value << " " << mode;
            EXPECT_TRUE(sameBits(outR, refR)) << value << " " << mode;
            // A non-finite sample empties the history, so output must be finite from the very next
            // frame. The largest float leaves a huge but finite residual that still shapes later
            // gains, so that case is only compared with the literal evaluation.
            if (!std::isfinite(value)) {
                for (std::uint32_t i = bad + 1; i < frames; ++i)
                    ASSERT_TRUE(std::isfinite(out[i])) << value << " " << mode << " " << i;
            }

            std::srand(31);
            MonoEngineState mono;
            resetEngineState(mono);
            // Taken from the engine state after its reset, so both evaluations start with the same
            // noise word.
            literal::MonoState monoRef = literal::monoStateFrom(mono);
            processMono32(mono, viewOf(params), 44100.0, in.data(), out.data(), frames, 1);
            literal::processMono32(monoRef, viewOf(params), 44100.0, in.data(), refOut.data(), frames, 1);
            EXPECT_TRUE(sameBits(out, refOut)) << value << " " << mode;
            EXPECT_EQ(literal::snapshot(monoRef), literal::snapshotOfMono(mono));
        }
    }
}

// Sample rates of 0, below one frame per interval, negative, infinite or
// NaN still process: the timing is usable and the states follow the
// literal evaluation.
TEST(DegenerateRates, ProcessWithoutFault)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::uint32_t frames = 600;
    const std::vector<float> in = velmora_test::sine(frames, 0.7, 0.02);
    // Comparisons with NaN are false, negative rates reverse the sign of the interval calculation,
    // and 1e-310 is subnormal, so each reaches the interval limits in a different way.
    for (double rate : {0.0, -0.0, 1.0, 300.0, -48000.0, nan, inf, -inf, 1e-310}) {
        for (float smooth : {0.0f, 0.5f, 1.0f}) {
            EngineParams params;
            params.smooth = smooth;
            params.mode = 0.3f;
            const StereoEngineState start = seededStereo(37);
            StereoEngineState state = start;
            literal::StereoState ref = literal::stereoStateFrom(start);
            std::vector<float> outL(frames), outR(frames), refL(frames), refR(frames);
            processStereo32(state, viewOf(params), rate, in.data(), in.data(), outL.data(), outR.data(),
                            frames);
            literal::processStereo32(ref, viewOf(params), rate, in.data(), in.data(), refL.data(),
                                     refR.data(), frames);
            EXPECT_TRUE(sameBits(outL, refL)) << rate << " " << smooth;
            EXPECT_EQ(literal::snapshot(ref), literal::snapshotOfStereo(state)) << rate << " " << smooth;
            for (float v : outL)
                ASSERT_TRUE(std::isfinite(v)) << rate << " " << smooth;
            // With an interval of one frame the gain must have arrived by the end of any frame.
            // Longer intervals are left out: a NaN rate at Smooth 0 gives 99999, more than the 600
            // frames run here, so the gain may still be on its way.
            if (beginBlock(rate, smooth).interval == 1) {
                EXPECT_EQ(state.scheduler.curve[0].gain, state.scheduler.curve[0].target) << rate;
            }
        }
    }
}

// Inputs of magnitude below 1.18e-23 (strictly) become the channel's word
// times 1.18e-17; the guard only reads the word. NaN passes through.
TEST(InputGuard, ReplacesNearSilenceOnly)
{
    const double bound = 1.18e-23;
    // The largest possible word gives the largest possible substitute, about 5.068e-8.
    const NoiseState noise{4294967295u};
    const double substitute = 4294967295.0 * 1.18e-17;
    struct Case {
        double x;
        bool replaced;
    };
    // The neighbouring doubles on both sides of the bound pin the comparison as strict: the bound
    // itself passes, the next value towards zero does not. The sign is lost on replacement, so
    // -1e-24 also becomes a positive value.
    const Case cases[] = {
        {0.0, true},
        {-0.0, true},
        {1e-24, true},
        {-1e-24, true},
        {std::nextafter(bound, 0.0), true},
        {-std::nextafter(bound, 0.0), true},
        {5e-324, true},
        {static_cast<double>(1e-40f), true},
        {bound, false},
        {-bound, false},
        {std::nextafter(bound, 1.0), false},
        {1e-3, false},
        {-std::numeric_limits<double>::infinity(), false},
    };
    for (const Case& c : cases) {
        const double guarded = guardInput(c.x, noise);
        if (c.replaced)
            EXPECT_EQ(guarded, substitute) << c.x;
        else
            EXPECT_EQ(guarded, c.x) << c.x;
    }
    // NaN is unequal to itself, so it needs isnan and cannot be a row of the table.
    EXPECT_TRUE(std::isnan(guardInput(std::numeric_limits<double>::quiet_NaN(), noise)));
    // Sets a ceiling on how loud replaced silence can be, whatever the word.
    EXPECT_LT(substitute, 5.07e-8);
    EXPECT_EQ(guardInput(0.0, NoiseState{16386u}), 16386.0 * 1.18e-17);
}

// Silence reaches the stages as non-negative values that change from frame
// to frame: at mode 0.5 with the gain settled, the 64-bit output is the
// substitute times the gain.
TEST(InputGuard, SilenceBecomesSmallChangingValues)
{
    EngineParams params;
    params.mode = 0.5f;
    params.smooth = 0.0f;
    double targets[2];
    stereoTargets(params.pan, params.fader, targets);
    StereoEngineState state = seededStereo(47);
    const std::int32_t frames = 1000;
    std::vector<double> silence(frames, 0.0), outL(frames), outR(frames);
    // Three intervals of 64 frames settle the gain, so that the second call multiplies by targets
    // exactly.
    processStereo64(state, viewOf(params), 44100.0, silence.data(), silence.data(), outL.data(),
                    outR.data(), 3 * 64);
    // Copied after the settling call, so the replay below starts on the same words as the second
    // call.
    NoiseState left = state.noiseL, right = state.noiseR;
    processStereo64(state, viewOf(params), 44100.0, silence.data(), silence.data(), outL.data(),
                    outR.data(), frames);
    for (std::int32_t i = 0; i < frames; ++i) {
        // The word is used as it stands before this frame's step, so the comparison has to come
        // before the stepping at the end of the loop.
        ASSERT_EQ(outL[i], static_cast<double>(left.word) * 1.18e-17 * targets[0]) << i;
        ASSERT_EQ(outR[i], static_cast<double>(right.word) * 1.18e-17 * targets[1]) << i;
        ASSERT_GT(outL[i], 0.0);
        if (i > 0) {
            ASSERT_NE(outL[i], outL[i - 1]);
        }
        stepNoise(left);
        stepNoise(right);
        // The order matters: both words step first, then the right one is spread against the left
        // one's new value. Any other order would give a different right word from the next frame
        // on.
        spreadRight(left, right);
    }
    // Equal words at the end confirm that replacing a sample on every frame cost no additional
    // noise steps.
    EXPECT_EQ(left.word, state.noiseL.word);
    EXPECT_EQ(right.word, state.noiseR.word);
}

// The mono word takes exactly one step per frame, never a spread step.
TEST(InputGuard, MonoWordStepsOncePerFrame)
{
    std::srand(53);
    MonoEngineState state;
    resetEngineState(state);
    NoiseState expected = state.noise;
    // Silence makes the guard use the word on every frame, so an additional step taken there would
    // be caught as well.
    std::vector<float> buffer = velmora_test::silence(5000);
    // The temporary parameters live until the end of this full expression, so a view that refers
    // to them stays valid for the whole call.
    processMono32(state, viewOf(EngineParams{}), 44100.0, buffer.data(), buffer.data(), 5000, 1);
    for (int i = 0; i < 5000; ++i)
        stepNoise(expected);
    EXPECT_EQ(state.noise.word, expected.word);
}
