// The velmora4 program against hosts of the tests' own: the same instances
// driven by hand through the plug-in's entry must give the same samples.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli_paths.h"
#include "engine/block_timing.h"
#include "support/signals.h"
#include "test_host.h"

using namespace cli_test;

namespace {

struct StemSetting {
    int index;
    float value;
};

struct StemFile {
    std::string argument;  // as given on the command line
    std::string path;
    std::vector<StemSetting> settings;
};

// Counts samples that differ in any bit.
std::size_t mismatches(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += std::memcmp(&a[i], &b[i], sizeof(double)) != 0;
    return n;
}

// One block through the effect; at 32 bits the inputs are rounded to float.
void runAt(int precision, TestEffect& fx, const std::vector<double>& l, const std::vector<double>& r,
           std::vector<double>& outL, std::vector<double>& outR)
{
    const std::size_t n = l.size();
    if (precision == 64) {
        fx.run64(l.data(), r.data(), outL.data(), outR.data(), static_cast<int>(n));
        return;
    }
    std::vector<float> fl(l.begin(), l.end()), fr(r.begin(), r.end()), gl(n), gr(n);
    fx.run32(fl.data(), fr.data(), gl.data(), gr.data(), static_cast<int>(n));
    outL.assign(gl.begin(), gl.end());
    outR.assign(gr.begin(), gr.end());
}

// What the program runs before the input: silence at the starting values
// for three control intervals at the instance's Smooth, in plug-in blocks.
void preroll(int precision, TestEffect& fx, float rate, float smooth, int block)
{
    const int frames = 3 * velmora::beginBlock(rate, smooth).interval;
    for (int done = 0; done < frames; done += block) {
        const auto n = static_cast<std::size_t>(std::min(block, frames - done));
        std::vector<double> zero(n, 0.0), l(n), r(n);
        runAt(precision, fx, zero, zero, l, r);
    }
}

class MixByHand : public ::testing::TestWithParam<int> {};

// Three stems (stereo float, mono 24-bit, stereo 16-bit AIFF) of different
// lengths; mode, pan, fader and smooth set by name, by label and by case.
TEST_P(MixByHand, MixAndDrySumEqualTheSameInstancesRunThroughTheEntry)
{
    const int precision = GetParam();
    TempDir dir;
    const int rate = 44100, block = 300;
    writeAudio(dir / "a.wav", rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               {velmora_test::sine(5000, 0.7, 0.01), velmora_test::noise(5000, 0.4, 7)});
    writeAudio(dir / "b.wav", rate, SF_FORMAT_WAV | SF_FORMAT_PCM_24, {velmora_test::noise(4000, 0.5, 11)});
    writeAudio(dir / "c.aiff", rate, SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
               {velmora_test::sine(3000, 0.9, 0.003), velmora_test::sine(3000, 0.2, 0.05)});
    const std::vector<StemFile> stems{{dir / "a.wav:pan=0.2,fader=0.9", dir / "a.wav", {{2, 0.2f}, {3, 0.9f}}},
                                      {dir / "b.wav:Pan=0.8,SMOOTH=0.1", dir / "b.wav", {{2, 0.8f}, {1, 0.1f}}},
                                      {dir / "c.aiff:mode=0.25", dir / "c.aiff", {{0, 0.25f}}}};

    std::vector<std::string> args{"mix", "--plugin", velmoraPlugin(), "-o", dir / "mix.wav", "--dry", dir / "dry.wav",
                                  "--block", std::to_string(block), "--precision", std::to_string(precision),
                                  "--bus-set", "smooth=0.2"};
    if (precision == 64)
        args.insert(args.end(), {"--format", "double"});
    for (const auto& s : stems)
        args.push_back(s.argument);
    const RunResult run = velmora4(args, dir);
    ASSERT_EQ(run.code, 0) << run.err;
    // The stems add up above full scale: one warning line per output.
    EXPECT_EQ(run.err.rfind("velmora4: warning: " + dir / "mix.wav" + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nvelmora4: warning: " + dir / "dry.wav" + ": "), std::string::npos) << run.err;

    // The same instances in the same creation order: channels, bus, dry.
    std::srand(1);
    TestLibrary library(velmoraPlugin());
    std::vector<std::unique_ptr<TestEffect>> channels, dry;
    std::vector<Audio> inputs;
    for (const auto& s : stems) {
        inputs.push_back(readAudio(s.path));
        channels.push_back(std::make_unique<TestEffect>(library, static_cast<float>(rate), block));
        channels.back()->set(0, 0.0f);
        for (const auto& p : s.settings)
            channels.back()->set(p.index, p.value);
    }
    TestEffect bus(library, static_cast<float>(rate), block);
    bus.set(0, 1.0f);
    bus.set(1, 0.2f);
    for (const auto& s : stems) {
        dry.push_back(std::make_unique<TestEffect>(library, static_cast<float>(rate), block));
        for (const auto& p : s.settings)
            dry.back()->set(p.index, p.value);
        dry.back()->set(0, 0.5f);
    }
    for (std::size_t s = 0; s < stems.size(); ++s) {
        const float smooth = s == 1 ? 0.1f : 0.5f;
        preroll(precision, *channels[s], static_cast<float>(rate), smooth, block);
        preroll(precision, *dry[s], static_cast<float>(rate), smooth, block);
    }
    preroll(precision, bus, static_cast<float>(rate), 0.2f, block);

    const std::size_t length = 5000;
    std::vector<double> expectMix, expectDry;
    for (std::size_t start = 0; start < length; start += block) {
        const std::size_t n = std::min<std::size_t>(block, length - start);
        std::vector<double> sum(2 * n, 0.0), plain(2 * n, 0.0);
        for (std::size_t s = 0; s < stems.size(); ++s) {
            // Stem samples, mono to both sides, silence past the end.
            std::vector<double> l(n, 0.0), r(n, 0.0);
            const Audio& a = inputs[s];
            for (std::size_t i = 0; i < n && start + i < a.frames(); ++i) {
                l[i] = a.samples[(start + i) * a.channels];
                r[i] = a.samples[(start + i) * a.channels + a.channels - 1];
            }
            for (int pass = 0; pass < 2; ++pass) {
                TestEffect& fx = pass == 0 ? *channels[s] : *dry[s];
                std::vector<double>& into = pass == 0 ? sum : plain;
                std::vector<double> ol(n), orr(n);
                runAt(precision, fx, l, r, ol, orr);
                for (std::size_t i = 0; i < n; ++i) {
                    into[2 * i] += ol[i];
                    into[2 * i + 1] += orr[i];
                }
            }
        }
        std::vector<double> sl(n), sr(n), ml(n), mr(n);
        for (std::size_t i = 0; i < n; ++i) {
            sl[i] = sum[2 * i];
            sr[i] = sum[2 * i + 1];
        }
        runAt(precision, bus, sl, sr, ml, mr);
        for (std::size_t i = 0; i < n; ++i) {
            expectMix.push_back(ml[i]);
            expectMix.push_back(mr[i]);
            // The dry file holds the double sum rounded as the output format does.
            expectDry.push_back(precision == 32 ? static_cast<float>(plain[2 * i]) : plain[2 * i]);
            expectDry.push_back(precision == 32 ? static_cast<float>(plain[2 * i + 1]) : plain[2 * i + 1]);
        }
    }

    const Audio mix = readAudio(dir / "mix.wav");
    const Audio drySum = readAudio(dir / "dry.wav");
    EXPECT_EQ(mix.rate, rate);
    EXPECT_EQ(mix.channels, 2);
    EXPECT_EQ(mismatches(mix.samples, expectMix), 0u);
    EXPECT_EQ(mismatches(drySum.samples, expectDry), 0u);
    // The console is not the plain sum.
    EXPECT_NE(mismatches(mix.samples, drySum.samples), 0u);
}

INSTANTIATE_TEST_SUITE_P(Precisions, MixByHand, ::testing::Values(32, 64));

// Automation: linear and stepwise courses and a constant by index. The
// program sets them at each block's start and on the frames of the points
// (1323 and 2205 here), which a host by hand cuts its blocks at too.
TEST(Render, AppliesAutomationOnThePointsFrames)
{
    TempDir dir;
    const int rate = 44100, block = 256, frames = 8820;
    const auto inL = velmora_test::sine(frames, 0.6, 0.004), inR = velmora_test::noise(frames, 0.3, 5);
    writeAudio(dir / "in.wav", rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {inL, inR});
    const RunResult run = velmora4({"render", dir / "in.wav", dir / "out.wav", "--plugin", velmoraPlugin(), "--block",
                                    "256", "--set", "pan=0@0s,1@0.05s", "--set", "fader=step:1@0s,0.5@30ms",
                                    "--set", "1=0.25"},
                                   dir);
    ASSERT_EQ(run.code, 0) << run.err;

    std::srand(1);
    TestLibrary library(velmoraPlugin());
    TestEffect fx(library, static_cast<float>(rate), block);
    const auto setAt = [&](int frame) {
        fx.set(2, frame < 2205 ? static_cast<float>(frame / 2205.0) : 1.0f);
        fx.set(3, frame < 1323 ? 1.0f : 0.5f);
        fx.set(1, 0.25f);
    };
    setAt(0);
    preroll(32, fx, static_cast<float>(rate), 0.25f, block);
    std::vector<double> expect;
    for (int start = 0; start < frames;) {
        int stop = std::min(start + block, frames);
        for (int point : {1323, 2205})
            if (start < point && point < stop)
                stop = point;
        const int n = stop - start;
        setAt(start);
        std::vector<float> ol(static_cast<std::size_t>(n)), orr(static_cast<std::size_t>(n));
        fx.run32(&inL[static_cast<std::size_t>(start)], &inR[static_cast<std::size_t>(start)], ol.data(), orr.data(), n);
        for (int i = 0; i < n; ++i) {
            expect.push_back(ol[static_cast<std::size_t>(i)]);
            expect.push_back(orr[static_cast<std::size_t>(i)]);
        }
        start = stop;
    }
    EXPECT_EQ(mismatches(readAudio(dir / "out.wav").samples, expect), 0u);
}

// --preset NAME (any case) renders as its values set by hand, bit for bit,
// and --set settings apply after it; an unknown name lists the presets.
TEST(Render, PresetsAreTheirValuesSetByHand)
{
    TempDir dir;
    const auto tone = velmora_test::sine(6000, 0.7, 0.006);
    writeAudio(dir / "in.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {tone, velmora_test::noise(6000, 0.4, 9)});
    const auto render = [&](const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> args{"render", dir / "in.wav", dir / name, "--plugin", velmoraPlugin()};
        args.insert(args.end(), options.begin(), options.end());
        const RunResult run = velmora4(args, dir);
        EXPECT_EQ(run.code, 0) << run.err;
        return slurp(dir / name);
    };
    struct Case {
        std::vector<std::string> preset;
        std::vector<std::string> byHand;
    };
    const Case cases[] = {
        {{"--preset", "Bus"}, {"-s", "mode=1"}},
        {{"--preset", "bUS"}, {"-s", "mode=1"}},
        {{"--preset", "Channel", "-s", "fader=0.5"}, {"-s", "mode=0", "-s", "fader=0.5"}},
        {{"--preset", "dry"}, {"-s", "mode=0.5"}},
        {{"-s", "mode=0.25", "--preset", "Bus"}, {"-s", "mode=0.25"}},
        {{"--preset", "Dry", "-s", "smooth=0.1", "-s", "pan=0.2"}, {"-s", "mode=0.5", "-s", "smooth=0.1", "-s", "pan=0.2"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset[1]);
        const std::string preset = render("preset" + std::to_string(n) + ".wav", c.preset);
        const std::string byHand = render("hand" + std::to_string(n) + ".wav", c.byHand);
        ++n;
        EXPECT_FALSE(preset.empty());
        EXPECT_EQ(preset, byHand);
    }
    EXPECT_NE(render("bus.wav", {"--preset", "Bus"}), render("channel.wav", {"--preset", "Channel"}));

    const RunResult unknown =
        velmora4({"render", dir / "in.wav", dir / "x.wav", "--plugin", velmoraPlugin(), "--preset", "Buss"}, dir);
    EXPECT_EQ(unknown.code, 2);
    for (const char* name : {"\"Buss\"", "Channel", "Bus", "Dry"})
        EXPECT_NE(unknown.err.find(name), std::string::npos) << unknown.err;
}

// A third-party plug-in renders through the program exactly as the tests'
// own host runs it; a one-in one-out plug-in feeds both output sides.
TEST(ThirdParty, LspPluginsRenderAsTheirEntryComputes)
{
    for (const std::string name : {"comp-delay-stereo", "comp-delay-mono"}) {
        SCOPED_TRACE(name);
        const std::string plugin = lspPlugin(name);
        ASSERT_TRUE(exists(plugin)) << "install lsp-plugins-vst";
        TempDir dir;
        const int rate = 48000, frames = 6000, block = 512;
        const auto inL = velmora_test::sine(frames, 0.5, 0.01), inR = velmora_test::noise(frames, 0.5, 3);
        writeAudio(dir / "in.wav", rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {inL, inR});
        const RunResult run =
            velmora4({"render", dir / "in.wav", dir / "out.wav", "--plugin", plugin, "--set", "samp=0.001"}, dir);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");

        TestLibrary library(plugin);
        TestEffect fx(library, static_cast<float>(rate), block);
        int samp = -1;
        for (int i = 0; i < fx.effect().numParams; ++i)
            if (fx.text(effGetParamName, i) == "samp")
                samp = i;
        ASSERT_GE(samp, 0);
        std::vector<double> expect;
        for (int start = 0; start < frames; start += block) {
            const int n = std::min(block, frames - start);
            fx.set(samp, 0.001f);
            std::vector<float> ol(static_cast<std::size_t>(n)), orr(static_cast<std::size_t>(n));
            fx.run32(&inL[static_cast<std::size_t>(start)], &inR[static_cast<std::size_t>(start)], ol.data(),
                     orr.data(), n);
            for (int i = 0; i < n; ++i) {
                expect.push_back(ol[static_cast<std::size_t>(i)]);
                expect.push_back(orr[static_cast<std::size_t>(i)]);
            }
        }
        const Audio out = readAudio(dir / "out.wav");
        EXPECT_EQ(out.frames(), static_cast<std::size_t>(frames));
        EXPECT_EQ(mismatches(out.samples, expect), 0u);
        // The delay moved the signal: the output is not the input.
        EXPECT_NE(out.samples[2 * 1000], static_cast<double>(inL[1000]));
    }
}

}  // namespace
