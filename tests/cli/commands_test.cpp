// info, the output formats, the demo mix and the plot.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cli_paths.h"
#include "support/signals.h"
#include "test_host.h"

using namespace cli_test;

namespace {

// Runs the program as a child process and checks its output against a second source: the plug-in's
// own answers, fixed text, or the written files read back. The tests share no state. Each works in
// its own TempDir, passes that to the run or builds its paths from it, and looks at the exit code
// before the results. The info test goes further and loads the same plug-in through TestLibrary
// and TestEffect, then builds the expected lines with line(). The format, demo, report and plot
// tests judge files through readAudio or slurp.
std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats like printf and ends the text with a newline, so a search for the result also pins where
// the printed line stops: "inputs: 2" cannot match "inputs: 20". vsnprintf cuts anything past 1023
// characters, and the newline is added after the cut.
std::string line(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\n";
}

// What info prints is what the plug-in answers through its entry.
TEST(Info, ReportsWhatThePluginAnswers)
{
    for (const std::string& plugin : {velmoraPlugin(), lspPlugin("comp-delay-stereo"), lspPlugin("gate-mono")}) {
        SCOPED_TRACE(plugin);
        TempDir dir;
        const RunResult run = velmora4({"info", "--plugin", plugin}, dir);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");

        TestLibrary library(plugin);
        // This instance is separate from the one inside the program and has had nothing set, so
        // the values compared below are those of a newly opened effect.
        TestEffect fx(library, 44100.0f, 512);
        AEffect& e = fx.effect();
        // The unique id packs four characters, highest byte first. For 0x6B7A7277 the shift by 24
        // leaves 0x6B, which is 'k', and the later shifts give 'z', 'r' and 'w'. The mask drops
        // the higher bytes that remain after each shift.
        std::vector<std::string> expected{
            line("name: %s", fx.text(effGetEffectName).c_str()),
            line("vendor: %s", fx.text(effGetVendorString).c_str()),
            line("product: %s", fx.text(effGetProductString).c_str()),
            line("vendor version: %ld", static_cast<long>(fx.call(effGetVendorVersion))),
            line("unique id: '%c%c%c%c' (0x%08X)", (e.uniqueID >> 24) & 0xFF, (e.uniqueID >> 16) & 0xFF,
                 (e.uniqueID >> 8) & 0xFF, e.uniqueID & 0xFF, static_cast<unsigned>(e.uniqueID)),
            line("inputs: %d", e.numInputs),
            line("outputs: %d", e.numOutputs),
            line("programs: %d", e.numPrograms),
            line("parameters: %d", e.numParams),
            line("flags: 0x%08X", static_cast<unsigned>(e.flags)).substr(0, 16),
        };
        for (int i = 0; i < e.numParams; ++i)
            expected.push_back(line("  [%d] name \"%s\" label \"%s\" value %.6f display \"%s\"", i,
                                    fx.text(effGetParamName, i).c_str(), fx.text(effGetParamLabel, i).c_str(),
                                    static_cast<double>(e.getParameter(&e, i)),
                                    fx.text(effGetParamDisplay, i).c_str()));
        // Each text is searched for on its own, so the order of the lines and any additional
        // output do not matter here. A failure prints the whole output beside the missing text.
        for (const auto& text : expected)
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "in:\n" << run.out;
    }
}

// The expected text is written out here instead of being asked from the plug-in. The test above
// would still pass if plug-in and output changed together; this one fails when the identity, the
// parameter order or a default changes. The flags are a sum of bits: 0x10 for CanReplacing, 0x20
// for ProgramChunks and 0x1000 for CanDoubleReplacing give 0x1030.
TEST(Info, Velmora4IdentityAndParameters)
{
    TempDir dir;
    const RunResult run = velmora4({"info", "--plugin", velmoraPlugin()}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* text :
         {"name: Velmora4\n", "vendor: larkspire\n", "product: larkspire Velmora4\n", "vendor version: 1000\n",
          "unique id: 'kzrw' (0x6B7A7277)\n", "category: effect (1)\n", "inputs: 2\n", "outputs: 2\n",
          "programs: 0\n", "flags: 0x00001030 CanReplacing ProgramChunks CanDoubleReplacing\n", "parameters: 4\n",
          "  [0] name \"Cha/Bus\" label \"mode\" value 0.000000 display \"0.000000\"\n",
          "  [1] name \"Smooth\" label \"\" value 0.500000 display \"0.500000\"\n",
          "  [2] name \"Pan\" label \"\" value 0.500000 display \"0.500000\"\n",
          "  [3] name \"Fader\" label \"\" value 1.000000 display \"1.000000\"\n"})
        EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "in:\n" << run.out;
}

// Without --plugin the program takes the Velmora4.so built next to it.
TEST(Info, DefaultPluginIsTheOneBuiltNextToTheProgram)
{
    TempDir dir;
    const RunResult run = velmora4({"info"}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(run.out.rfind("plugin: ", 0), 0u) << run.out;
    // The prefix "plugin: " is 8 characters long. For "plugin: /x/y.so" the newline stands at
    // position 15, so 15 - 8 = 7 characters are taken, the bare path.
    const std::string shown = run.out.substr(8, run.out.find('\n') - 8);
    // realpath resolves links and ".." so that two spellings of one file compare equal. It returns
    // null for a path that does not exist, hence the assertion before the string comparison, and
    // otherwise a malloc'd buffer that has to be freed.
    char* a = realpath(shown.c_str(), nullptr);
    char* b = realpath(velmoraPlugin().c_str(), nullptr);
    ASSERT_TRUE(a && b) << shown;
    EXPECT_STREQ(a, b);
    std::free(a);
    std::free(b);
    EXPECT_NE(run.out.find("name: Velmora4\n"), std::string::npos);
}

// Progress shows only on a terminal (elsewhere stderr stays empty, as every
// other test checks), and --quiet silences it there too.
TEST(Progress, OnATerminalUnlessQuiet)
{
    TempDir dir;
    const auto tone = velmora_test::sine(48000 * 5, 0.5, 0.01);
    writeAudio(dir / "in.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone});
    const RunResult shown =
        runOnTerminal(program(), {"render", dir / "in.wav", dir / "a.wav", "--plugin", velmoraPlugin()});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.err.find("rendering"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("100%"), std::string::npos) << shown.err;
    // The second run writes to b.wav because a.wav now exists, and without --force an existing
    // output is refused with code 6.
    const RunResult quiet =
        runOnTerminal(program(), {"render", dir / "in.wav", dir / "b.wav", "--plugin", velmoraPlugin(), "--quiet"});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err, "");
}

// One output to ask for and the libsndfile format word it must have, container and sample encoding
// combined.
struct FormatCase {
    const char* file;
    const char* format;  // nullptr: default
    int expected;
};

// Containers by extension, samples by --format; inputs of every kind.
// Every encoding holds the same 64-bit render to within its resolution
// (integer outputs: half a step of rounding and up to one step of dither).
TEST(Formats, OutputContainerAndSamplesAsAsked)
{
    TempDir dir;
    const int frames = 3000;
    const auto l = velmora_test::sine(frames, 0.5, 0.01), r = velmora_test::sine(frames, 0.25, 0.02);
    writeAudio(dir / "in16.aiff", 44100, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, {l, r});
    writeAudio(dir / "in24.flac", 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, {l, r});
    writeAudio(dir / "inf.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {l, r});
    for (const char* in : {"in16.aiff", "in24.flac", "inf.wav"}) {
        // The double case has to stay first: its samples become the reference for the seven after
        // it. Mixed-case "g.FLAC" checks that the extension is matched without regard to case.
        const std::vector<FormatCase> cases{
            {"c.wav", "double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE},   {"a.wav", "float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
            {"b.wav", "pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},    {"d.aiff", "pcm24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
            {"e.aif", "float", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},    {"f.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
            {"g.FLAC", "pcm16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},  {"h.wav", "pcm32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
        };
        std::vector<double> reference;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(in) + " -> " + c.file);
            // The input's name is part of the output's, as in "in16.aiff.c.wav", so the three
            // inputs do not collide in the one directory.
            const std::string out = dir / (std::string(in) + "." + c.file);
            std::vector<std::string> args{"render", dir / in, out, "--plugin", velmoraPlugin(), "--precision", "64"};
            if (c.format)
                args.insert(args.end(), {"--format", c.format});
            const RunResult run = velmora4(args, dir);
            ASSERT_EQ(run.code, 0) << run.err;
            const Audio a = readAudio(out);
            // With no --format, FLAC takes its depth from the input: 16 bits for the 16-bit AIFF,
            // 24 bits for the 24-bit FLAC and the float WAV.
            const int expected = std::string(in) == "in16.aiff" && !c.format ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                                                                             : c.expected;
            EXPECT_EQ(a.format, expected);
            EXPECT_EQ(a.channels, 2);
            ASSERT_EQ(a.frames(), static_cast<std::size_t>(frames));
            if (reference.empty())
                reference = a.samples;
            const int sub = expected & SF_FORMAT_SUBMASK;
            // The step is the distance between neighbouring integer codes when full scale is 1.0,
            // so 16 bits give 1/32768. Float and double share 2^-24, which is the spacing of
            // floats between 0.5 and 1.
            const double step = sub == SF_FORMAT_PCM_16 ? 1.0 / 32768 : sub == SF_FORMAT_PCM_24 ? 1.0 / 8388608
                                                                      : sub == SF_FORMAT_PCM_32 ? 1.0 / 2147483648.0
                                                                                                : 0x1p-24;
            double worst = 0.0;
            for (std::size_t i = 0; i < a.samples.size(); ++i)
                worst = std::max(worst, std::fabs(a.samples[i] - reference[i]));
            // At 16 bits the limit is 1.5/32768, about 0.000046. The double case is compared with
            // itself and gives 0.
            EXPECT_LE(worst, 1.5 * step);
        }
    }
}

// The README's main command: no stems, a built-in demo, three outputs.
TEST(Demo, MixWritesMixDrySumAndReportTheSameEveryRun)
{
    TempDir dir;
    for (const char* name : {"1", "2"}) {
        const RunResult run = velmora4({"mix", "--plugin", velmoraPlugin(), "-o", dir / (std::string("mix") + name + ".wav"),
                                        "--dry", dir / (std::string("dry") + name + ".wav"), "--report",
                                        dir / (std::string("report") + name + ".svg")},
                                       dir);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    // The files are compared byte for byte, headers included. Using == inside EXPECT_TRUE keeps a
    // failure from printing whole audio files.
    for (const char* name : {"mix", "dry"})
        EXPECT_TRUE(slurp(dir / (std::string(name) + "1.wav")) == slurp(dir / (std::string(name) + "2.wav"))) << name;
    // The two runs were given different output names, so equal reports also mean that nothing
    // depending on those names or on the time of the run gets into the drawing.
    EXPECT_TRUE(slurp(dir / "report1.svg") == slurp(dir / "report2.svg"));

    const Audio mix = readAudio(dir / "mix1.wav"), dry = readAudio(dir / "dry1.wav");
    EXPECT_EQ(mix.rate, 48000);
    EXPECT_EQ(mix.frames(), 8u * 48000u);
    EXPECT_EQ(dry.frames(), mix.frames());
    // Left and right differ (parts are panned); console and plain sums
    // differ but stay close in level.
    double energyMix = 0, energyDry = 0, sideDry = 0;
    for (std::size_t i = 0; i < mix.frames(); ++i) {
        energyMix += mix.samples[2 * i] * mix.samples[2 * i];
        energyDry += dry.samples[2 * i] * dry.samples[2 * i];
        sideDry += std::fabs(dry.samples[2 * i] - dry.samples[2 * i + 1]);
    }
    // The sum runs over 384000 frames, so an average difference between the sides of about
    // 0.0000026 is enough to pass. It only rules out a demo whose sides are the same.
    EXPECT_GT(sideDry, 1.0);
    EXPECT_NE(mix.samples, dry.samples);
    // These are sums of squares of the left side, hence 10 and not 20 before the logarithm. Less
    // than 1 dB either way means a ratio between about 0.79 and 1.26.
    EXPECT_LT(std::fabs(10 * std::log10(energyMix / energyDry)), 1.0);
    const std::string svg = slurp(dir / "report1.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find("console sum"), std::string::npos);
}

// The report of one stem with a silent stretch: the figures of both sums
// side by side, the residual panels, the silence marked.
TEST(Report, FiguresResidualAndSilence)
{
    TempDir dir;
    auto tone = velmora_test::sine(48000 * 3, 0.5, 0.01);
    // Frames 48000 to 95999 are the second from 1 s to 2 s, with tone on both sides, so the
    // silence has a beginning and an end inside the file.
    std::fill(tone.begin() + 48000, tone.begin() + 96000, 0.0f);
    writeAudio(dir / "a.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, tone});
    const RunResult run = velmora4(
        {"mix", "-p", velmoraPlugin(), "-o", dir / "mix.wav", "--report", dir / "report.svg", dir / "a.wav"}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string svg = slurp(dir / "report.svg");
    for (const char* text : {"plain sum of 1 stem:", "console sum  integrated", "plain sum    integrated", " LUFS ",
                             " dBTP ", "no overs in the file", "(not written)", "Residual (console sum minus plain sum)",
                             "Residual spectrum", "silence in the plain sum"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // The silent second is shaded: one grey stretch from about 1 s to 2 s
    // on each time panel (three of them).
    std::size_t shades = 0;
    // Each search starts one character after the last match, so the loop moves on and ends at
    // npos. The exact count matters: silence split into two stretches would give 2 x 3 + 3 = 9
    // shapes.
    for (std::size_t at = svg.find("fill=\"#d9d9d9\"/>"); at != std::string::npos;
         at = svg.find("fill=\"#d9d9d9\"/>", at + 1))
        ++shades;
    EXPECT_EQ(shades, 3u + 3u);  // three stretches and three legend boxes
}

TEST(Plot, DrawsTheCurvesOfAPluginWithAModeControl)
{
    TempDir dir;
    const RunResult run = velmora4({"plot", dir / "curves.svg", "--plugin", velmoraPlugin()}, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string svg = slurp(dir / "curves.svg");
    for (const char* text : {"channel encode", "bus decode", "encode then decode", "</svg>"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // Another plug-in has no such curves to draw.
    const RunResult other = velmora4({"plot", dir / "other.svg", "--plugin", lspPlugin("comp-delay-stereo")}, dir);
    // Code 10 is also what the error tests expect when mix is given this plug-in. The refusal must
    // come without leaving an SVG behind.
    EXPECT_EQ(other.code, 10);
    EXPECT_NE(other.err.find("Velmora4"), std::string::npos) << other.err;
    EXPECT_FALSE(exists(dir / "other.svg"));
}

}  // namespace
