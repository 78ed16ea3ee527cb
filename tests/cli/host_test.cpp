// What the program adds around the plug-in: the pre-roll, sample-accurate
// automation, latency compensation and tail, the overs report, and output
// files that follow their input (format, channels, dither, tags, bext).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli_paths.h"
#include "support/bit_compare.h"
#include "support/literal_reference.h"
#include "support/signals.h"

using namespace cli_test;

namespace {

constexpr int kProbeDelay = 64;  // the latency probe's delay

// Picks one channel out of interleaved samples: frame i of channel c sits at i * channels + c, so
// in a stereo file frame 3 of channel 1 is samples[7]. The index c counts from 0 and must be below
// a.channels, which nothing here checks.
std::vector<double> channel(const Audio& a, int c)
{
    std::vector<double> out(a.frames());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = a.samples[i * static_cast<std::size_t>(a.channels) + static_cast<std::size_t>(c)];
    return out;
}

// One render, described once for both sides: the same values go to the program as options and to
// the literal reference as parameters.
struct PrerollCase {
    const char* name;
    // 64 runs the reference in double; the other value used, 32, runs it in float.
    int precision;
    float mode, smooth, pan, fader;
    // Used for -b and also as the size of the pieces the reference is fed, so both sides cut the
    // stream alike.
    int block;
};

// With the pre-roll, the output from frame 0 on is the engine's stream
// after three control intervals of silence at the same values (when its
// gains first stand at their targets), computed here by the literal
// evaluation: frame 0 is processed at the values set.
TEST(Preroll, FrameZeroIsTheSettledEngineOutput)
{
    // The 6000 input frames divide evenly by none of these block sizes, so each case ends on a
    // short block: 368 frames after eleven of 512, 71 after seventy-seven of 77, and 1904 after
    // one of 4096.
    const std::vector<PrerollCase> cases{{"dry, 64-bit", 64, 0.5f, 0.5f, 0.3f, 0.8f, 512},
                                         {"encode, 32-bit, odd blocks", 32, 0.0f, 0.25f, 0.5f, 1.0f, 77},
                                         {"decode, slow smoothing", 64, 1.0f, 0.9f, 0.7f, 0.5f, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const int rate = 48000, frames = 6000;
        const auto inL = velmora_test::sine(frames, 0.5, 0.003, 0.4), inR = velmora_test::noise(frames, 0.3, 9);
        writeAudio(dir / "in.wav", rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {inL, inR});
        // std::to_string writes six decimals, which is enough for the values in the table: 0.3f
        // becomes "0.300000" and reads back as the same float. A value that needs more digits
        // would reach the program as a different number from the one the reference gets, and the
        // bit comparison would fail.
        const auto set = [](const char* name, float v) { return std::string(name) + "=" + std::to_string(v); };
        // The output is asked for in double so that the 64-bit results reach the file without
        // being rounded to float. The 32-bit case loses nothing by it, since a float widens to
        // double exactly.
        const RunResult run = velmora4({"render", dir / "in.wav", dir / "out.wav", "-p", velmoraPlugin(), "-b",
                                        std::to_string(c.block), "--precision", std::to_string(c.precision),
                                        "--format", "double", "-s", set("mode", c.mode), "-s", set("smooth", c.smooth),
                                        "-s", set("pan", c.pan), "-s", set("fader", c.fader)},
                                       dir);
        ASSERT_EQ(run.code, 0) << run.err;

        // Seed 1 is the state rand() has in a process that never calls srand. Setting it again for
        // each case keeps the reference from depending on the cases or tests that ran before it in
        // this process.
        std::srand(1);
        velmora_literal::StereoState state;
        velmora_literal::reset(state);
        velmora_literal::LiteralParams params;
        params.mode = c.mode;
        params.smooth = c.smooth;
        params.pan = c.pan;
        params.fader = c.fader;
        const velmora_literal::LiteralView view(params);
        // The settling time follows from the rate and the Smooth value, so it differs between
        // cases. With the 557-frame interval of 48 kHz and Smooth 0.5, the first case settles for
        // 1671 frames.
        const int settle = 3 * velmora_literal::blockTiming(rate, c.smooth).interval;
        std::vector<double> expectL, expectR;
        // Feeds the reference block by block. The state is captured by reference and carries over
        // from one call to the next, so the settling run and the input form one stream. A new call
        // starts a new block, however: with 1671 settling frames and blocks of 512, the silence
        // ends in a 135-frame piece and the input begins on a block boundary.
        const auto runFrames = [&](const std::vector<float>& l, const std::vector<float>& r, bool keep) {
            for (std::size_t start = 0; start < l.size(); start += static_cast<std::size_t>(c.block)) {
                const auto n = std::min<std::size_t>(static_cast<std::size_t>(c.block), l.size() - start);
                std::vector<double> ol(n), orr(n);
                if (c.precision == 64) {
                    // The input signals are floats; widening them here is exact, so the reference
                    // starts from the values stored in the float WAV.
                    std::vector<double> dl(l.begin() + static_cast<std::ptrdiff_t>(start),
                                           l.begin() + static_cast<std::ptrdiff_t>(start + n));
                    std::vector<double> dr(r.begin() + static_cast<std::ptrdiff_t>(start),
                                           r.begin() + static_cast<std::ptrdiff_t>(start + n));
                    velmora_literal::processStereo64(state, view, rate, dl.data(), dr.data(), ol.data(), orr.data(),
                                                     static_cast<std::int32_t>(n));
                } else {
                    std::vector<float> fl(n), fr(n);
                    velmora_literal::processStereo32(state, view, rate, &l[start], &r[start], fl.data(), fr.data(),
                                                     static_cast<std::int32_t>(n));
                    // Float results are widened to double so that both precisions are compared as
                    // the doubles read back from the file.
                    ol.assign(fl.begin(), fl.end());
                    orr.assign(fr.begin(), fr.end());
                }
                if (keep) {
                    expectL.insert(expectL.end(), ol.begin(), ol.end());
                    expectR.insert(expectR.end(), orr.begin(), orr.end());
                }
            }
        };
        // The silence moves the state forward, but its output is dropped: the program's pre-roll
        // must not show up in the file either.
        runFrames(velmora_test::silence(static_cast<std::size_t>(settle)),
                  velmora_test::silence(static_cast<std::size_t>(settle)), false);
        // The gains stand at their targets when the input starts.
        EXPECT_EQ(state.curveL.gain, state.curveL.target);
        // Without this check the comparison above would also pass if gain and target were both
        // still zero, and the settling would prove nothing.
        EXPECT_NE(state.curveL.gain, 0.0);
        runFrames(inL, inR, true);
        const Audio out = readAudio(dir / "out.wav");
        EXPECT_TRUE(velmora_test::sameBits(channel(out, 0), expectL));
        EXPECT_TRUE(velmora_test::sameBits(channel(out, 1), expectR));
    }
}

// --no-preroll keeps the effect's own fade-in: silent for one interval.
TEST(Preroll, OffKeepsTheFadeIn)
{
    TempDir dir;
    // A constant input makes the output level show the gain directly.
    const std::vector<float> dc(4000, 0.5f);
    writeAudio(dir / "in.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {dc, dc});
    // Two spellings of the same request, expected to behave alike. The flag also names the output
    // file, so the two renders do not share one.
    for (const char* flag : {"--no-preroll", "--preroll=0s"}) {
        const RunResult run = velmora4({"render", dir / "in.wav", dir / (std::string(flag) + ".wav"), "-p",
                                        velmoraPlugin(), "--precision", "64", "--format", "double", "-s", "mode=0.5", flag},
                                       dir);
        ASSERT_EQ(run.code, 0) << run.err;
        const auto left = channel(readAudio(dir / (std::string(flag) + ".wav")), 0);
        EXPECT_EQ(left[0], 0.0);
        // Frames count from 0, so 556 is the last frame of the first 557-frame interval; with
        // frame 0 it brackets the silent stretch.
        EXPECT_EQ(left[556], 0.0);  // N = 557 at 48 kHz and Smooth 0.5
        // Five intervals end at frame 2785, so by frame 3000 the gain has had time to rise. This
        // also rules out a render that is silent throughout.
        EXPECT_GT(left[3000], 0.4);
    }
}

// The latency probe applies its gain, then delays by 64 frames. The
// program drops those frames and runs as many more at the end: every
// output frame lines up with its input frame, the step lands on frame 1000
// whatever the block size, and the file keeps its length (plus the tail).
TEST(GenericHost, LatencyCompensatedStepOnItsFrameAndTail)
{
    TempDir dir;
    const int frames = 3000;
    const auto l = velmora_test::noise(frames, 0.5, 3), r = velmora_test::sine(frames, 0.5, 0.01);
    writeAudio(dir / "in.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {l, r});
    // Blocks of 1 put each frame in a call of its own, 300 puts the step inside the block of
    // frames 900 to 1199, and 4096 holds the whole 3000-frame input in one block.
    for (const std::string block : {"1", "300", "4096"}) {
        SCOPED_TRACE(block);
        const std::string out = dir / ("out" + block + ".wav");
        // The probe's gain can change between processing calls but not within one. To land on
        // frame 1000 inside a larger block, the step needs the block split into two calls at that
        // frame.
        const RunResult run = velmora4({"render", dir / "in.wav", out, "-p", LATENCY_PROBE_PLUGIN, "-b", block, "-s",
                                        "gain=step:1@0s,0.5@1000smp", "--tail", "100smp"},
                                       dir);
        ASSERT_EQ(run.code, 0) << run.err;
        const Audio a = readAudio(out);
        // 3000 input frames plus 100 of tail. The probe's 64 frames of latency must add nothing to
        // the length.
        ASSERT_EQ(a.frames(), static_cast<std::size_t>(frames + 100));
        std::vector<double> expect;
        for (int i = 0; i < frames + 100; ++i) {
            // The gain is a float and the product is taken in float, as in the probe's own loop;
            // multiplying in double could differ in the last bits. Since the probe applies gain
            // before its delay, the step belongs to input frame 1000 and is found there once the
            // delay is removed.
            const float gain = i < 1000 ? 1.0f : 0.5f;
            const auto at = static_cast<std::size_t>(i);
            // Past the input's end the probe is fed silence, so the 100 tail frames are exact
            // zeros.
            expect.push_back(i < frames ? static_cast<double>(l[at] * gain) : 0.0);
            expect.push_back(i < frames ? static_cast<double>(r[at] * gain) : 0.0);
        }
        EXPECT_TRUE(velmora_test::sameBits(a.samples, expect));
    }
}

// Every form of time the options take, through --tail: the output is the
// input plus that many frames.
TEST(GenericHost, TimeForms)
{
    TempDir dir;
    writeAudio(dir / "in.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {velmora_test::sine(1000, 0.5, 0.01)});
    // Frame counts at the file's 48 kHz: 250ms is 0.25 * 48000 = 12000, "0:01.5" is minutes and
    // seconds (72000), and "0:00:02" is hours, minutes and seconds (96000). 0.3 has no exact
    // binary form, yet "0.3s" must give exactly 14400.
    const std::vector<std::pair<const char*, std::size_t>> forms{
        {"480smp", 480},   {"250ms", 12000},    {"2.5s", 120000},    {"0.3s", 14400},
        {"1min", 2880000}, {"0:01.5", 72000}, {"0:00:02", 96000}, {"0s", 0}};
    for (const auto& [form, frames] : forms) {
        SCOPED_TRACE(form);
        // The same out.wav is written on each pass, hence -f. The count below is in frames, so it
        // would not depend on the number of channels.
        const RunResult run = velmora4({"render", dir / "in.wav", dir / "out.wav", "-p", LATENCY_PROBE_PLUGIN,
                                        "--channels", "1", "--tail", form, "-f"},
                                       dir);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(readAudio(dir / "out.wav").frames(), 1000 + frames);
    }
}

// Values as the plug-in's own text (effString2Parameter), and for Velmora4
// the Fader in decibels on its linear law.
TEST(GenericHost, ValuesAsText)
{
    TempDir dir;
    const std::vector<float> dc(2000, 0.5f);
    writeAudio(dir / "in.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {dc, dc});
    const RunResult probe =
        velmora4({"render", dir / "in.wav", dir / "probe.wav", "-p", LATENCY_PROBE_PLUGIN, "-s", "gain=-6dB"}, dir);
    ASSERT_EQ(probe.code, 0) << probe.err;
    // The probe turns "-6dB" into pow(10, -6 / 20) in double and then casts to float. The expected
    // value takes the same steps in the same order, which is why exact equality can be asked for.
    // Sample 0 is the first input frame, not delay-line silence, because the latency is
    // compensated.
    EXPECT_EQ(readAudio(dir / "probe.wav").samples[0], static_cast<double>(0.5f * static_cast<float>(std::pow(10.0, -0.3))));

    // Renders with the given Fader text and returns the samples. The exit code is checked with
    // EXPECT because ASSERT returns without a value, which a function that returns one cannot do.
    const auto fader = [&](const std::string& value, const std::string& name) {
        const RunResult run = velmora4({"render", dir / "in.wav", dir / name, "-p", velmoraPlugin(), "--precision", "64",
                                        "--format", "double", "-s", "mode=0.5", "-s", "fader=" + value},
                                       dir);
        EXPECT_EQ(run.code, 0) << run.err;
        return readAudio(dir / name).samples;
    };
    char linear[32];
    // Nine significant digits are enough to bring any float back unchanged, so the linear text
    // names the very float that -6 dB rounds to, and the two renders can be compared for equality.
    std::snprintf(linear, sizeof linear, "%.9g", static_cast<double>(static_cast<float>(std::pow(10.0, -0.3))));
    EXPECT_EQ(fader("-6dB", "db.wav"), fader(linear, "linear.wav"));
}

// sox's warnings (and failures) about a file.
std::string soxWarnings(const std::string& path, const TempDir& dir)
{
    // The stat effect prints its figures on the error stream too, so the text has to be filtered
    // before it can be compared with an empty string. The -n means no audio is written.
    const std::string err = runProgram("/usr/bin/sox", {path, "-n", "stat"}, dir.path()).err;
    std::string warnings;
    for (std::size_t start = 0; start < err.size();) {
        const auto end = err.find('\n', start);
        // The line is kept with its newline, so collected warnings stay on separate lines. A last
        // line without a newline is taken up to the end of the text.
        const std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        if (line.find("WARN") != std::string::npos || line.find("FAIL") != std::string::npos)
            warnings += line;
        // Moving start to the end of the text after an unterminated line ends the loop; npos + 1
        // would wrap round to 0 and scan the text again for ever.
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return warnings;
}

// One line per output with overs, as sox writes them; --fail-on-clip makes
// it exit 11; the samples are as they would be without the report.
TEST(Overs, CountedReportedAndOptionallyFatal)
{
    TempDir dir;
    // 0.1 dB below full scale, about 0.989: the input itself has no overs, so those found below
    // arise in processing.
    const float level = static_cast<float>(std::pow(10.0, -0.1 / 20.0));
    const auto tone = velmora_test::sine(24000, level, 0.01);
    writeAudio(dir / "in.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone});
    for (const char* format : {"float", "pcm24"}) {
        SCOPED_TRACE(format);
        const std::string out = dir / (std::string(format) + ".wav");
        // Dither is off so that its noise cannot move samples onto or away from the end codes
        // counted below.
        const RunResult run = velmora4(
            {"render", dir / "in.wav", out, "-p", velmoraPlugin(), "-s", "mode=1", "--format", format, "--no-dither"}, dir);
        ASSERT_EQ(run.code, 0) << run.err;
        const Audio a = readAudio(out);
        // The total sample count stands for "no over found yet", as no valid index can equal it.
        std::size_t over = 0, first = a.samples.size();
        double peak = 0.0;
        for (std::size_t i = 0; i < a.samples.size(); ++i) {
            // Float files keep values beyond 1.0, so overs can be read off directly. In 24-bit a
            // clipped sample is stored as the highest code, 8388607 / 8388608, or the lowest,
            // -1.0, so samples at those ends are counted instead.
            const bool isOver = std::string(format) == "float" ? std::fabs(a.samples[i]) > 1.0
                                                               : a.samples[i] >= 8388607.0 / 8388608 || a.samples[i] <= -1.0;
            over += isOver;
            if (isOver && first == a.samples.size())
                first = i;
            peak = std::max(peak, std::fabs(a.samples[i]));
        }
        // Makes sure the signal really goes over many times; with no overs the message check would
        // have nothing to match.
        ASSERT_GT(over, 1000u);
        const std::string expected = "velmora4: warning: " + out + ": " + std::to_string(over) + " samples " +
                                     (std::string(format) == "float" ? "above full scale" : "clipped") + ", peak +";
        // rfind with position 0 matches at the very start of the text, so nothing may be printed
        // before the warning. The text stops at "peak +": the sign is checked here, the figure is
        // not.
        EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
        // The index runs over interleaved stereo samples, so halving it gives the frame: samples 6
        // and 7 both belong to frame 3.
        EXPECT_NE(run.err.find("(frame " + std::to_string(first / 2) + ")\n"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        if (std::string(format) == "float") {
            // Asked of the float file alone, as a clipped integer file cannot hold a peak above
            // 1.0.
            EXPECT_GT(peak, 1.3);
        }
    }
    const RunResult fatal = velmora4({"render", dir / "in.wav", dir / "fatal.wav", "-p", velmoraPlugin(), "-s",
                                      "mode=1", "--fail-on-clip"},
                                     dir);
    // The exit code reports the overs, but the output must still have been written.
    EXPECT_EQ(fatal.code, 11) << fatal.err;
    EXPECT_TRUE(exists(dir / "fatal.wav"));
    // Within full scale: no word at all.
    const RunResult quiet = velmora4({"render", dir / "in.wav", dir / "quiet.wav", "-p", velmoraPlugin()}, dir);
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err, "");

    // Two stems near full scale drive the bus decoder over: mix says so.
    const auto loud = velmora_test::sine(24000, std::pow(10.0, -2.0 / 20.0), 0.005);
    writeAudio(dir / "a.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {loud, loud});
    const RunResult mix =
        velmora4({"mix", "-p", velmoraPlugin(), "-o", dir / "mix.wav", dir / "a.wav", dir / "a.wav"}, dir);
    // Without --fail-on-clip the overs are warnings and the exit code stays 0.
    EXPECT_EQ(mix.code, 0);
    EXPECT_EQ(mix.err.rfind("velmora4: warning: " + dir / "mix.wav" + ": ", 0), 0u) << mix.err;
    // The leading newline in the searched text requires this second warning to start a line of its
    // own after the first.
    EXPECT_NE(mix.err.find("\nvelmora4: warning: the channel sum goes beyond the bus decode's range (1.1) in "),
              std::string::npos)
        << mix.err;
}

struct FollowCase {
    const char* name;
    // A libsndfile format word, container and sample format combined, as is expectedFormat.
    int inputFormat;
    int inputChannels;
    // Further options, appended after the plug-in argument.
    std::vector<std::string> extra;
    // Output name; its extension stands for the container expected in the result.
    const char* out;
    int expectedFormat;
    int expectedChannels;
};

// Without --format the output takes the input's sample format (where the
// container holds it); a mono input gives stereo unless --channels 1. Float
// WAVs are read by sox without warnings.
TEST(Formats, OutputFollowsTheInput)
{
    // The FLAC case is the one where the sample format cannot follow: FLAC stores integers, so a
    // float input is expected to come out as 24-bit. The mono cases give two channels unless
    // --channels 1 is passed.
    const std::vector<FollowCase> cases{
        {"16-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {}, "o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
        {"16-bit mono to mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, {"--channels", "1"}, "o.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"24-bit AIFF to WAV", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, {}, "o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2},
        {"32-bit integer", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, {}, "o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, {}, "o.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
        {"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, {}, "o.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2},
        {"float to FLAC", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, {}, "o.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2},
        {"16-bit FLAC to AIFF", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, {}, "o.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto tone = velmora_test::sine(3000, 0.5, 0.01);
        // The container bits of the input format choose the extension, so the input's name agrees
        // with its contents; anything but AIFF and FLAC is named .wav.
        const std::string ext = (c.inputFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF   ? ".aiff"
                                : (c.inputFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? ".flac"
                                                                                          : ".wav";
        // Repeats the same tone for as many channels as the case asks for.
        writeAudio(dir / ("in" + ext), 44100, c.inputFormat,
                   std::vector<std::vector<float>>(static_cast<std::size_t>(c.inputChannels), tone));
        std::vector<std::string> args{"render", dir / ("in" + ext), dir / c.out, "-p", velmoraPlugin()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult run = velmora4(args, dir);
        ASSERT_EQ(run.code, 0) << run.err;
        const Audio a = readAudio(dir / c.out);
        // The whole format word is compared, so a different WAV variant or an explicit byte order
        // would fail as well as a wrong sample format.
        EXPECT_EQ(a.format, c.expectedFormat);
        EXPECT_EQ(a.channels, c.expectedChannels);
        EXPECT_EQ(a.frames(), 3000u);
        // Runs on each case's output, the integer, AIFF and FLAC ones included.
        EXPECT_EQ(soxWarnings(dir / c.out, dir), "");
    }
}

// TPDF dither at the output's step: the error against the float render
// stays within 1.5 steps, has no offset, and has the variance of rounding
// plus triangular noise (1/12 + 1/6 = 1/4 step squared); --no-dither
// rounds to the nearest step.
TEST(Formats, IntegerOutputsAreDitheredUnlessAskedNot)
{
    TempDir dir;
    const auto tone = velmora_test::sine(48000, 0.3, 0.0123);
    writeAudio(dir / "in.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone});
    const auto render = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args{"render", dir / "in.wav", dir / name, "-p", velmoraPlugin()};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = velmora4(args, dir);
        EXPECT_EQ(run.code, 0) << run.err;
        return readAudio(dir / name).samples;
    };
    // With no --format the output follows the float input, which gives the unrounded render that
    // both 16-bit files are measured against.
    const auto reference = render("float.wav", {});
    const auto dithered = render("dithered.wav", {"--format", "pcm16"});
    const auto rounded = render("rounded.wav", {"--format", "pcm16", "--no-dither"});
    double sum = 0.0, squares = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        // Multiplying by 32768 expresses the error in 16-bit steps. The 0.3 tone is there to stay
        // well inside full scale, since clipping would add errors that are not rounding.
        const double error = (dithered[i] - reference[i]) * 32768.0;
        sum += error;
        squares += error * error;
        // Triangular noise reaches at most one step either way and rounding adds at most half a
        // step, hence the limit of 1.5.
        worst = std::max(worst, std::fabs(error));
        // nearbyint follows the current rounding mode, by default nearest with ties to even.
        EXPECT_EQ(rounded[i] * 32768.0, std::nearbyint(reference[i] * 32768.0)) << i;
    }
    // Counts samples of both channels, 96000 in all. With a variance of 0.25 the mean of that many
    // independent errors spreads by about 0.0016, so the 0.02 limit leaves ample room for chance.
    const double n = static_cast<double>(reference.size());
    EXPECT_LE(worst, 1.5);
    EXPECT_LT(std::fabs(sum / n), 0.02);
    // Tight enough to tell the kinds of dither apart: plain rounding would give about 0.083, and
    // rectangular noise one step wide about 0.167.
    EXPECT_NEAR(squares / n, 0.25, 0.02);
}

// Tags and the Broadcast Wave chunk (with its time reference) reach the
// output, WAV to WAV byte for byte; tags also into AIFF.
TEST(Formats, TagsAndBextCarriedOver)
{
    TempDir dir;
    const auto tone = velmora_test::sine(2000, 0.5, 0.01);
    {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* f = sf_open((dir / "in.wav").c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        // Zeroed first, so the fields not set below are empty and the copied texts are followed by
        // zeros.
        SF_BROADCAST_INFO bext{};
        std::strcpy(bext.description, "take 3");
        std::strcpy(bext.originator, "field recorder");
        bext.time_reference_low = 172800000u;  // one hour at 48 kHz
        // The time reference is one 64-bit sample count stored in two halves. A nonzero upper half
        // shows up a copy that carries over the lower 32 bits alone.
        bext.time_reference_high = 1u;
        bext.version = 1;
        // The chunk and the tags are set before any audio is written, because libsndfile has to
        // place the chunk ahead of the samples.
        ASSERT_EQ(sf_command(f, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        sf_set_string(f, SF_STR_TITLE, "Song");
        sf_set_string(f, SF_STR_ARTIST, "Band");
        sf_set_string(f, SF_STR_COMMENT, "rough mix");
        std::vector<float> frames;
        for (float v : tone)
            frames.insert(frames.end(), {v, v});
        // The count is in frames: 2000 frames are 4000 interleaved floats.
        sf_writef_float(f, frames.data(), 2000);
        // Closing completes the file's header, so it has to happen before the program reads the
        // file.
        sf_close(f);
    }
    for (const char* out : {"out.wav", "out.aiff"}) {
        SCOPED_TRACE(out);
        const RunResult run = velmora4({"render", dir / "in.wav", dir / out, "-p", velmoraPlugin()}, dir);
        ASSERT_EQ(run.code, 0) << run.err;
        // libsndfile expects a zeroed format field when it opens a file for reading.
        SF_INFO info{};
        SNDFILE* f = sf_open((dir / out).c_str(), SFM_READ, &info);
        ASSERT_TRUE(f);
        // A missing tag comes back as a null pointer, which EXPECT_STREQ reports as a mismatch
        // instead of reading through it.
        EXPECT_STREQ(sf_get_string(f, SF_STR_TITLE), "Song");
        EXPECT_STREQ(sf_get_string(f, SF_STR_ARTIST), "Band");
        EXPECT_STREQ(sf_get_string(f, SF_STR_COMMENT), "rough mix");
        // The Broadcast chunk belongs to WAV, so the AIFF output is checked for tags alone.
        if (std::string(out) == "out.wav") {
            SF_BROADCAST_INFO bext{};
            ASSERT_EQ(sf_command(f, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
            EXPECT_STREQ(bext.description, "take 3");
            EXPECT_STREQ(bext.originator, "field recorder");
            EXPECT_EQ(bext.time_reference_low, 172800000u);
            EXPECT_EQ(bext.time_reference_high, 1u);
        }
        sf_close(f);
    }
}

// A cut file: refused with exit 12 (covered with the other errors), or
// with --allow-truncated processed to its cut with one warning line.
TEST(Formats, TruncatedInputWarnsWithBothCounts)
{
    TempDir dir;
    const auto tone = velmora_test::sine(10000, 0.5, 0.01);
    writeAudio(dir / "whole.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {tone, tone});
    // The cut keeps the 44 header bytes and 6000 frames of 4 bytes (two 16-bit channels), 24044
    // bytes in all. The header is left as it was and still declares 10000 frames. The stream is a
    // temporary, so the cut file is flushed and closed before the program runs.
    const std::string bytes = slurp(dir / "whole.wav");
    { std::ofstream(dir / "cut.wav", std::ios::binary) << bytes.substr(0, 44 + 4 * 6000); }
    const RunResult refused = velmora4({"render", dir / "cut.wav", dir / "a.wav", "-p", velmoraPlugin()}, dir);
    EXPECT_EQ(refused.code, 12);
    EXPECT_NE(refused.err.find("declares 10000 frames, 6000 could be read"), std::string::npos) << refused.err;
    const RunResult allowed =
        velmora4({"render", dir / "cut.wav", dir / "b.wav", "-p", velmoraPlugin(), "--allow-truncated"}, dir);
    EXPECT_EQ(allowed.code, 0);
    // The whole error text is compared, so a second line or any other message would fail.
    EXPECT_EQ(allowed.err, "velmora4: warning: " + dir / "cut.wav" +
                               " ends early: its header declares 10000 frames, 6000 could be read\n");
    // The output ends at the cut; the 4000 lost frames are not filled in with silence.
    EXPECT_EQ(readAudio(dir / "b.wav").frames(), 6000u);
}

}  // namespace
