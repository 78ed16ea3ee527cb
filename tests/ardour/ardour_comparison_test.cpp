// Renders a test file through a shipped Linux plug-in inside Ardour 7 and
// compares every output sample with the literal evaluation of the same
// input after Ardour's silent pre-roll: the VST 2.4 plug-in, and the LV2
// stereo plug-in and mono plug-in (one instance per channel, each running
// the mono engine in extended precision); the LV2 plug-ins also with a
// factory preset chosen from the list Ardour shows, which must render as
// its values set by hand. The VST 3 bundle's render is
// compared with our own VST 3 host's render of the same pre-roll and input
// through the same bundle.
//
// Ardour may draw random numbers of its own before it creates the plug-in,
// so the noise words may differ from ours: where the input is at least 1e-6
// in magnitude a sample must be identical or one float ulp apart (the
// dither decides near-ties); quieter samples, where the input guard
// substitutes noise-derived values, must lie within 1e-7.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "product/factory_presets.h"
#include "product/product.h"
#include "support/float_wav.h"
#include "support/literal_reference.h"
#include "support/signals.h"
#ifdef VELMORA_VST3_BUNDLE
#include "support/vst3_test_host.h"
#endif

#ifndef VELMORA_VST_SO
#error "VELMORA_VST_SO must name the Linux plug-in"
#endif

namespace reference_impl {
using Params = velmora_literal::LiteralParams;

// What the plug-in runs: the stereo engine, or the mono engine on each
// channel.
struct State {
    bool mono = false;
    velmora_literal::StereoState stereo;
    velmora_literal::MonoState left, right;
};

// A fresh state; stereo draws its two words, mono one per channel instance.
inline void reset(State& s)
{
    if (s.mono) {
        velmora_literal::reset(s.left);
        velmora_literal::reset(s.right);
    } else {
        velmora_literal::reset(s.stereo);
    }
}

inline void process(State& s, const Params& p, double rate, const float* inL, const float* inR, float* outL,
                    float* outR, std::int32_t n)
{
    const velmora_literal::LiteralView view(p);
    if (s.mono) {
        const std::uint32_t frames = static_cast<std::uint32_t>(n);
        velmora_literal::processMono32<long double>(s.left, view, rate, inL, outL, frames, 1);
        velmora_literal::processMono32<long double>(s.right, view, rate, inR, outR, frames, 1);
    } else {
        velmora_literal::processStereo32(s.stereo, view, rate, inL, inR, outL, outR, n);
    }
}

// The same state with the noise words of another fresh state.
inline void takeWords(State& s, const State& from)
{
    s.stereo.wordL = from.stereo.wordL;
    s.stereo.wordR = from.stereo.wordR;
    s.left.word = from.left.word;
    s.right.word = from.right.word;
}
}  // namespace reference_impl

namespace {

struct Stereo {
    std::vector<float> left, right;
    std::size_t frames() const { return left.size(); }
};

// Segments that exercise every stage: tones, full-scale noise, a slow swell
// from far below the guard level to full scale, quiet noise under 1e-6,
// exact silence and isolated impulses.
Stereo testSignal(std::size_t rate)
{
    const std::size_t seg = rate / 4;
    Stereo s;
    auto append = [&](const std::vector<float>& l, const std::vector<float>& r) {
        s.left.insert(s.left.end(), l.begin(), l.end());
        s.right.insert(s.right.end(), r.begin(), r.end());
    };
    append(velmora_test::sine(seg, 0.5, 440.0 / rate), velmora_test::sine(seg, 0.7, 660.0 / rate, 0.3));
    append(velmora_test::noise(seg, 1.0, 11u), velmora_test::noise(seg, 1.0, 12u));
    std::vector<float> swellL(seg), swellR(seg);
    for (std::size_t i = 0; i < seg; ++i) {
        const double level = std::pow(10.0, -30.0 + 30.0 * static_cast<double>(i) / static_cast<double>(seg));
        swellL[i] = static_cast<float>(level * std::sin(0.01 * static_cast<double>(i)));
        swellR[i] = static_cast<float>(-level * std::cos(0.013 * static_cast<double>(i)));
    }
    append(swellL, swellR);
    append(velmora_test::noise(seg, 5e-7, 13u), velmora_test::noise(seg, 2e-8, 14u));
    append(velmora_test::silence(seg), velmora_test::impulse(seg, seg / 2, -0.9f));
    append(velmora_test::impulse(seg, seg / 3, 1.0f), velmora_test::noise(seg, 0.25, 15u));
    return s;
}

bool writeWav(const std::string& path, const Stereo& s, int rate)
{
    return velmora_test::writeFloatWav(path, {s.left, s.right}, rate);
}

bool readWav(const std::string& path, Stereo& s, int& rate)
{
    velmora_test::ChannelData channels;
    if (!velmora_test::readFloatWav(path, channels, rate) || channels.size() != 2)
        return false;
    s.left = channels[0];
    s.right = channels[1];
    return true;
}

std::int64_t orderedBits(float f)
{
    std::int32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b < 0 ? -static_cast<std::int64_t>(b & 0x7fffffff) : static_cast<std::int64_t>(b);
}

std::int64_t ulpDistance(float a, float b) { return std::llabs(orderedBits(a) - orderedBits(b)); }

struct Tally {
    std::size_t compared = 0, identical = 0, oneUlp = 0, quiet = 0, loudIdentical = 0, failures = 0;
    std::string firstFailure;
};

// Counts sample by sample; loud input must be within one ulp, quiet input
// within 1e-7.
void compare(const Stereo& input, const Stereo& ardour, const Stereo& reference, Tally& t)
{
    for (int c = 0; c < 2; ++c) {
        const auto& in = c == 0 ? input.left : input.right;
        const auto& got = c == 0 ? ardour.left : ardour.right;
        const auto& want = c == 0 ? reference.left : reference.right;
        for (std::size_t i = 0; i < in.size(); ++i) {
            ++t.compared;
            const bool same = std::memcmp(&got[i], &want[i], sizeof(float)) == 0;
            bool ok;
            if (std::fabs(in[i]) >= 1e-6f) {
                const std::int64_t d = ulpDistance(got[i], want[i]);
                ok = std::isfinite(got[i]) && d <= 1;
                if (ok && d == 1)
                    ++t.oneUlp;
                t.loudIdentical += same;
            } else {
                ++t.quiet;
                ok = std::isfinite(got[i]) && std::fabs(static_cast<double>(got[i]) - want[i]) <= 1e-7;
            }
            t.identical += same;
            if (!ok && t.failures++ == 0) {
                char buf[200];
                std::snprintf(buf, sizeof buf, "channel %d frame %zu: input %.9g, Ardour %.9g, reference %.9g", c, i,
                              in[i], got[i], want[i]);
                t.firstFailure = buf;
            }
        }
    }
}

// The engine's evaluation of the input after `preroll` frames of silence,
// starting from a state fresh from construction, processed in blocks.
Stereo reference(const reference_impl::State& afterPreroll, const reference_impl::Params& params, double rate,
                 const Stereo& input, std::size_t frames)
{
    reference_impl::State state = afterPreroll;
    Stereo out;
    out.left.resize(frames);
    out.right.resize(frames);
    for (std::size_t at = 0; at < frames; at += 1024) {
        const std::size_t n = std::min<std::size_t>(1024, frames - at);
        reference_impl::process(state, params, rate, &input.left[at], &input.right[at], &out.left[at], &out.right[at],
                                static_cast<std::int32_t>(n));
    }
    return out;
}

struct Preroll {
    std::size_t frames = 0, ties = 0, candidates = 0;
    reference_impl::State state;
};

// Ardour runs the plug-in on silence before the export starts: about two
// seconds, but the count is not reported and varies between runs. Every
// length from 2 s to 2 s plus 192 blocks of 1024 is scored by how many
// samples of the file's first 64 frames it reproduces exactly; where the
// noise words agree only the right length reproduces the dither. Ties keep
// the shortest.
Preroll findPreroll(bool mono, const reference_impl::Params& params, double rate, const Stereo& input,
                    const Stereo& rendered)
{
    const std::size_t nominal = static_cast<std::size_t>(2 * rate);
    const std::size_t window = 192 * 1024;
    const std::size_t probe = 64;
    const float zero[1] = {0.0f};
    float sink[2];
    // The noise words are drawn from an unseeded C library generator, as in
    // a fresh host process.
    std::srand(1);
    reference_impl::State s;
    s.mono = mono;
    reference_impl::reset(s);
    for (std::size_t i = 0; i < nominal; ++i)
        reference_impl::process(s, params, rate, zero, zero, &sink[0], &sink[1], 1);
    Preroll best;
    std::size_t bestScore = 0;
    float headL[probe], headR[probe];
    for (std::size_t p = nominal; p <= nominal + window; ++p) {
        reference_impl::State trial = s;
        reference_impl::process(trial, params, rate, input.left.data(), input.right.data(), headL, headR,
                                static_cast<std::int32_t>(probe));
        std::size_t n = 0;
        for (std::size_t i = 0; i < probe; ++i)
            n += (rendered.left[i] == headL[i]) + (rendered.right[i] == headR[i]);
        ++best.candidates;
        if (n > bestScore || p == nominal) {
            bestScore = n;
            best.frames = p;
            best.state = s;
            best.ties = 1;
        } else if (n == bestScore) {
            ++best.ties;
        }
        reference_impl::process(s, params, rate, zero, zero, &sink[0], &sink[1], 1);
    }
    return best;
}

enum class Format { vst, lv2Stereo, lv2Mono };

struct Case {
    const char* name;
    int rate;
    reference_impl::Params params;
    Format format = Format::vst;
    const char* preset = nullptr;  // loaded by label in place of setting `params`
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The values that differ from the defaults, as INDEX=VALUE over the
// plug-in's own controls (the mono one has no Pan); or the case's preset.
std::string settingsFor(const Case& c)
{
    if (c.preset)
        return std::string(" 'preset=") + c.preset + "'";
    const reference_impl::Params& p = c.params;
    const Format format = c.format;
    using velmora::Control;
    const reference_impl::Params d;
    const auto valueOf = [](const reference_impl::Params& q, Control c) {
        const float values[4] = {q.mode, q.smooth, q.pan, q.fader};
        return values[static_cast<int>(c)];
    };
    const bool mono = format == Format::lv2Mono;
    const Control* controls = mono ? velmora::product::kMonoParameters : velmora::product::kStereoParameters;
    const int count = mono ? velmora::product::kMonoParameterCount : velmora::product::kStereoParameterCount;
    std::string s;
    for (int i = 0; i < count; ++i)
        if (valueOf(p, controls[i]) != valueOf(d, controls[i])) {
            char buf[40];
            std::snprintf(buf, sizeof buf, " %d=%.9g", i, valueOf(p, controls[i]));
            s += buf;
        }
    return s;
}

// The plug-in as render_in_ardour.sh takes it.
std::string pluginArguments(Format format)
{
    switch (format) {
    case Format::vst: return std::string("'") + VELMORA_VST_SO + "'";
#ifdef VELMORA_LV2_BUNDLE
    case Format::lv2Stereo:
        return std::string("--lv2 '") + velmora::product::kLv2StereoUri + "' '" + VELMORA_LV2_BUNDLE + "'";
    case Format::lv2Mono:
        return std::string("--lv2 '") + velmora::product::kLv2MonoUri + "' '" + VELMORA_LV2_BUNDLE + "'";
#else
    default: break;
#endif
    }
    return "";
}

class ArdourComparison : public ::testing::TestWithParam<Case> {};

// Renders the case's test signal through the plug-in (as render_in_ardour.sh
// takes it) in Ardour; the input and Ardour's export come back.
void renderInArdour(const Case& c, const std::string& plugin, Stereo& input, Stereo& rendered,
                    std::string* logOut = nullptr)
{
    const std::string work = std::string(VELMORA_ARDOUR_WORK) + "/" + c.name;
    ASSERT_EQ(std::system(("rm -rf '" + work + "' && mkdir -p '" + work + "'").c_str()), 0);
    input = testSignal(static_cast<std::size_t>(c.rate));
    ASSERT_TRUE(writeWav(work + "/in.wav", input, c.rate));

    const std::string command = std::string("'") + VELMORA_ARDOUR_RENDER + "' " + plugin + " '" +
        work + "/in.wav' '" + work + "/out.wav' '" + work + "'" + settingsFor(c) + " > '" + work +
        "/render.log' 2>&1";
    const int rc = std::system(command.c_str());
    std::string log;
    if (std::FILE* f = std::fopen((work + "/render.log").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            log.append(buf, n);
        std::fclose(f);
    }
    if (logOut)
        *logOut = log;
    // Not being able to run Ardour is a failure, never a skip.
    ASSERT_EQ(rc, 0) << "Ardour render failed:\n" << log;

    int renderedRate = 0;
    ASSERT_TRUE(readWav(work + "/out.wav", rendered, renderedRate)) << log;
    ASSERT_EQ(renderedRate, c.rate);
    ASSERT_EQ(rendered.frames(), input.frames());
}

TEST_P(ArdourComparison, MatchesEngineAfterPreroll)
{
    const Case& c = GetParam();
    Stereo input, rendered;
    std::string log;
    renderInArdour(c, pluginArguments(c.format), input, rendered, &log);
    if (HasFatalFailure())
        return;
    if (c.preset) {
        // Ardour's preset list of the plug-in holds every factory preset,
        // as a factory (not a user) preset.
        const std::string uri =
            c.format == Format::lv2Mono ? velmora::product::kLv2MonoUri : velmora::product::kLv2StereoUri;
        for (const velmora::product::FactoryPreset& preset : velmora::product::kFactoryPresets) {
            const std::string line = std::string("VR PRESET label=\"") + preset.name + "\" uri=" + uri +
                ":preset:" + preset.key + " user=false\n";
            EXPECT_NE(log.find(line), std::string::npos) << "Ardour does not list " << preset.name << ":\n" << log;
        }
        EXPECT_NE(log.find(std::string("VR PRESET loaded ") + c.preset + "\n"), std::string::npos) << log;
    }

    const double rate = c.rate;
    const bool mono = c.format == Format::lv2Mono;
    const Preroll found = findPreroll(mono, c.params, rate, input, rendered);
    const Stereo want = reference(found.state, c.params, rate, input, input.frames());
    Tally t;
    compare(input, rendered, want, t);
    std::printf("[%s] rate %d, settings:%s\n", c.name, c.rate, settingsFor(c).c_str());
    std::printf("[%s] pre-roll found: %zu frames of silence (%zu of %zu candidates match equally well)\n", c.name,
                found.frames, found.ties, found.candidates);
    std::printf("[%s] %zu samples compared: %zu identical, %zu one ulp apart, %zu with quiet input (<1e-6)\n", c.name,
                t.compared, t.identical, t.oneUlp, t.quiet);
    EXPECT_EQ(t.failures, 0u) << "first: " << t.firstFailure;
    // Loud samples that differ must be rare dither near-ties.
    const std::size_t loud = t.compared - t.quiet;
    EXPECT_GE(t.loudIdentical, loud - loud / 100);

    // Had Ardour drawn random numbers first, the words would differ: the
    // same criteria hold against a reference whose words were drawn later.
    reference_impl::State other = found.state;
    {
        reference_impl::State reseeded;
        reseeded.mono = mono;
        reference_impl::reset(reseeded);
        reference_impl::takeWords(other, reseeded);
    }
    Tally o;
    compare(input, rendered, reference(other, c.params, rate, input, input.frames()), o);
    std::printf("[%s] against other noise words: %zu identical, %zu one ulp apart\n", c.name, o.identical, o.oneUlp);
    EXPECT_EQ(o.failures, 0u) << "first: " << o.firstFailure;
    EXPECT_GE(o.loudIdentical, loud - loud / 100);
}

reference_impl::Params makeParams(float mode, float smooth, float pan, float fader)
{
    reference_impl::Params p;
    p.mode = mode;
    p.smooth = smooth;
    p.pan = pan;
    p.fader = fader;
    return p;
}

// The defaults with Cha/Bus set by hand, as each factory preset should be.
reference_impl::Params defaultsWithMode(float mode)
{
    reference_impl::Params p;
    p.mode = mode;
    return p;
}

INSTANTIATE_TEST_SUITE_P(Renders, ArdourComparison,
                         ::testing::Values(Case{"defaults_48k", 48000, reference_impl::Params{}},
                                           Case{"bus_fader_48k", 48000, makeParams(1.0f, 0.5f, 0.5f, 0.5f)},
                                           Case{"mixed_44k", 44100, makeParams(0.25f, 0.3f, 0.3f, 0.8f)}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

#ifdef VELMORA_VST3_BUNDLE
// Our own VST 3 host through the same bundle: a fresh module's first
// instance (seeded as Ardour's first instance is), the case's values in a
// flush, `preroll` frames of silence and then the input, in blocks of 1024.
Stereo renderInOurHost(const Case& c, std::size_t preroll, const Stereo& input)
{
    vst3_test::Module module(VELMORA_VST3_BUNDLE);
    EXPECT_TRUE(module.loaded()) << module.error();
    const Steinberg::TUID processorId = INLINE_UID(0x5653546B, 0x7A727776, 0x656C6D6F, 0x72613400);
    vst3_test::Effect fx(module, processorId);
    Stereo out;
    if (!fx.valid() || !fx.start(c.rate, Steinberg::Vst::kSample32, 1024))
        return out;
    vst3_test::ParameterChanges values;
    const float settings[4] = {c.params.mode, c.params.smooth, c.params.pan, c.params.fader};
    for (Steinberg::Vst::ParamID id = 0; id < 4; ++id)
        values.add(id, 0, settings[id]);
    fx.flush(&values);
    std::vector<float> left(preroll, 0.0f), right(preroll, 0.0f);
    left.insert(left.end(), input.left.begin(), input.left.end());
    right.insert(right.end(), input.right.begin(), input.right.end());
    for (std::size_t at = 0; at < left.size(); at += 1024) {
        const Steinberg::int32 n = static_cast<Steinberg::int32>(std::min<std::size_t>(1024, left.size() - at));
        float* channels[2] = {&left[at], &right[at]};
        fx.process(channels, channels, 2, n);
    }
    out.left.assign(left.begin() + static_cast<std::ptrdiff_t>(preroll), left.end());
    out.right.assign(right.begin() + static_cast<std::ptrdiff_t>(preroll), right.end());
    return out;
}

TEST(ArdourVst3, RenderMatchesOurHostsRenderOfTheSameInput)
{
    const Case c{"vst3_mixed_48k", 48000, makeParams(0.3f, 0.4f, 0.35f, 0.7f)};
    Stereo input, rendered;
    renderInArdour(c, std::string("'") + VELMORA_VST3_BUNDLE + "'", input, rendered);
    if (HasFatalFailure())
        return;
    // Ardour's silent pre-roll, found as for the VST 2.4 plug-in.
    const Preroll found = findPreroll(false, c.params, c.rate, input, rendered);
    const Stereo ours = renderInOurHost(c, found.frames, input);
    ASSERT_EQ(ours.frames(), input.frames());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < input.frames(); ++i)
        differing += (std::memcmp(&ours.left[i], &rendered.left[i], sizeof(float)) != 0) +
                     (std::memcmp(&ours.right[i], &rendered.right[i], sizeof(float)) != 0);
    std::printf("[%s] pre-roll %zu frames; %zu samples compared, %zu differ\n", c.name, found.frames,
                2 * input.frames(), differing);
    EXPECT_EQ(differing, 0u);
}
#endif

#ifdef VELMORA_LV2_BUNDLE
INSTANTIATE_TEST_SUITE_P(
    Lv2Renders, ArdourComparison,
    ::testing::Values(Case{"lv2_defaults_48k", 48000, reference_impl::Params{}, Format::lv2Stereo},
                      Case{"lv2_mixed_44k", 44100, makeParams(0.25f, 0.3f, 0.3f, 0.8f), Format::lv2Stereo},
                      Case{"lv2_mono_bus_48k", 48000, makeParams(1.0f, 0.2f, 0.5f, 0.5f), Format::lv2Mono},
                      Case{"lv2_mono_channel_44k", 44100, makeParams(0.1f, 0.6f, 0.5f, 0.7f), Format::lv2Mono},
                      // a preset from Ardour's list against its values by hand
                      Case{"lv2_preset_bus_48k", 48000, defaultsWithMode(1.0f), Format::lv2Stereo, "Bus"},
                      Case{"lv2_mono_preset_dry_44k", 44100, defaultsWithMode(0.5f), Format::lv2Mono, "Dry"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
#endif

}  // namespace
