// Files rendered by lilv's lv2apply through the shipped bundle, with
// LV2_PATH narrowed to it: a stereo file through the stereo plug-in and a
// mono file through the mono one, each bit for bit against our own host's
// render with the same settings, the same blocks and the same start state
// (the VST 2.4 effect for stereo, the mono engine for mono; noise seeds
// from the C library's generator as a fresh process has it).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lv2/port_layout.h"
#include "reference_streams.h"
#include "support/bit_compare.h"
#include "support/float_wav.h"
#include "support/signals.h"

#if !defined(VELMORA_LV2_BUNDLE) || !defined(VELMORA_VST_SO) || !defined(VELMORA_LV2APPLY) || \
    !defined(VELMORA_LV2_WORK)
#error "the bundle, the VST 2.4 plug-in, lv2apply and a work folder must be named"
#endif

namespace {

using namespace velmora;
using lv2_test::Change;
using lv2_test::Channels;

// lv2apply runs the plug-in one frame at a time.
const std::vector<std::uint32_t> kLv2applyBlocks = {1};

struct RenderCase {
    const char* name;
    ChannelLayout layout;
    int rate;
    std::vector<std::pair<Control, float>> settings;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

std::string readText(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

class Lv2apply : public ::testing::TestWithParam<RenderCase> {};

TEST_P(Lv2apply, RenderMatchesOurHostBitForBit)
{
    const RenderCase& c = GetParam();
    const bool stereo = c.layout == ChannelLayout::stereo;
    const lv2::PluginLayout& layout = stereo ? lv2::kStereoPlugin : lv2::kMonoPlugin;
    const std::string work = std::string(VELMORA_LV2_WORK) + "/" + c.name;
    ASSERT_EQ(std::system(("rm -rf '" + work + "' && mkdir -p '" + work + "'").c_str()), 0);

    // A second and a half of every kind of input the engine meets.
    const std::size_t frames = static_cast<std::size_t>(c.rate) * 3 / 2;
    Channels in{velmora_test::varied(frames, 81)};
    if (stereo)
        in.push_back(velmora_test::varied(frames, 82));
    ASSERT_TRUE(velmora_test::writeFloatWav(work + "/in.wav", in, c.rate));

    std::string command = std::string("LV2_PATH='") + VELMORA_LV2_BUNDLE + "/..' '" + VELMORA_LV2APPLY + "' -i '" +
                          work + "/in.wav' -o '" + work + "/out.wav'";
    std::vector<Change> changes;
    for (const auto& setting : c.settings) {
        char value[32];
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(setting.second));
        command += std::string(" -c ") + product::describe(setting.first).symbol + " " + value;
        changes.push_back({0, int(setting.first), setting.second});
    }
    command += std::string(" '") + layout.uri + "' > '" + work + "/lv2apply.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << readText(work + "/lv2apply.log");

    Channels got;
    int rate = 0;
    ASSERT_TRUE(velmora_test::readFloatWav(work + "/out.wav", got, rate));
    ASSERT_EQ(rate, c.rate);
    ASSERT_EQ(got.size(), in.size());
    ASSERT_EQ(got[0].size(), frames);

    // The process's generator as lv2apply's process starts with it.
    vst_test::PluginLibrary library(VELMORA_VST_SO);
    std::srand(1);
    const Channels want = stereo ? lv2_test::vstReference(library, in, c.rate, kLv2applyBlocks, changes)
                                 : lv2_test::monoReference(in, c.rate, kLv2applyBlocks, changes);
    for (std::size_t ch = 0; ch < want.size(); ++ch)
        EXPECT_TRUE(velmora_test::sameBits(got[ch], want[ch])) << "channel " << ch;
    std::printf("[%s] %zu samples compared with our host's render\n", c.name, frames * want.size());
}

INSTANTIATE_TEST_SUITE_P(
    Renders, Lv2apply,
    ::testing::Values(
        RenderCase{"stereo_defaults_48k", ChannelLayout::stereo, 48000, {}},
        RenderCase{"stereo_mixed_44k", ChannelLayout::stereo, 44100,
                   {{Control::mode, 0.25f}, {Control::smooth, 0.3f}, {Control::pan, 0.7f}, {Control::fader, 0.8f}}},
        RenderCase{"stereo_bus_96k", ChannelLayout::stereo, 96000, {{Control::mode, 1.0f}, {Control::fader, 0.5f}}},
        RenderCase{"mono_channel_48k", ChannelLayout::mono, 48000, {{Control::fader, 0.6f}, {Control::smooth, 0.1f}}},
        RenderCase{"mono_bus_44k", ChannelLayout::mono, 44100, {{Control::mode, 0.8f}, {Control::fader, 0.9f}}}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

}  // namespace
