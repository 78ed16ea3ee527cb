// The shipped LV2 bundle through lilv, as a host loads it: its descriptions
// against the product description; whole output streams bit for bit
// against the shipped VST 2.4 effect (stereo) and the mono engine as the
// mono Audio Unit runs it (mono), over block patterns, rates, control
// changes and aliased buffers; the enable port against the shared
// processor's bypass; re-activation; 0-frame runs; the state extension,
// through lilv's session save and directly; the inline display rendered
// while the audio thread runs; and the factory presets as lilv finds and
// restores them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <lv2/presets/presets.h>

#include "engine/velmora_engine.h"
#include "lv2/inline_display_extension.h"
#include "lv2/port_layout.h"
#include "lv2_host.h"
#include "ported_instance.h"
#include "reference_streams.h"
#include "shipped_bundle.h"
#include "plugin/effect_processor.h"
#include "product/product.h"
#include "support/bit_compare.h"
#include "support/signals.h"
#include "support/test_thread.h"
#include "support/vst_test_host.h"


namespace {

using namespace velmora;
using lv2::PluginLayout;
using lv2_test::Change;
using lv2_test::Channels;
using lv2_test::Buffers;
using lv2_test::Instance;
using lv2_test::PortedInstance;
using lv2_test::kEnable;
using lv2_test::UridMap;
using lv2_test::seed;
using lv2_test::vstLibrary;
using lv2_test::world;
using velmora_test::sameBits;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- descriptions

std::string unitLabel(const LilvPlugin* plugin, const LilvPort* port)
{
    lv2_test::Node unitProperty = world().uri("http://lv2plug.in/ns/extensions/units#unit");
    lv2_test::Node label = world().uri("http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* units = lilv_port_get_value(plugin, port, unitProperty.node);
    std::string text;
    if (units && lilv_nodes_size(units) == 1) {
        lv2_test::Node value(lilv_world_get(world().raw(), lilv_nodes_get_first(units), label.node, nullptr));
        text = value.text();
    }
    lilv_nodes_free(units);
    return text;
}

TEST(Lv2Description, BothPluginsFollowTheProductDescription)
{
    ASSERT_EQ(world().pluginCount(), 2u);
    lv2_test::Node input = world().uri(LV2_CORE__InputPort);
    lv2_test::Node output = world().uri(LV2_CORE__OutputPort);
    lv2_test::Node control = world().uri(LV2_CORE__ControlPort);
    lv2_test::Node audio = world().uri(LV2_CORE__AudioPort);
    lv2_test::Node designation = world().uri(LV2_CORE__designation);
    lv2_test::Node stateInterface = world().uri(LV2_STATE__interface);
    lv2_test::Node minorVersion = world().uri(LV2_CORE__minorVersion);
    lv2_test::Node microVersion = world().uri(LV2_CORE__microVersion);
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        const LilvPlugin* plugin = world().plugin(layout->uri);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(lv2_test::Node(lilv_plugin_get_name(plugin)).text(), layout->name);
        // The release version (even parts, minor above 0), not a
        // development one that hosts may hide.
        for (const auto& [property, expected] : {std::pair{minorVersion.node, product::kLv2MinorVersion},
                                                 std::pair{microVersion.node, product::kLv2MicroVersion}}) {
            lv2_test::Node version(lilv_world_get(world().raw(), lilv_plugin_get_uri(plugin), property, nullptr));
            ASSERT_TRUE(version && lilv_node_is_int(version.node));
            EXPECT_EQ(lilv_node_as_int(version.node), expected);
        }
        EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, stateInterface.node));
        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        EXPECT_EQ(lilv_nodes_size(required), 0u) << "a host without a feature must still load it";
        lilv_nodes_free(required);
        ASSERT_EQ(lilv_plugin_get_num_ports(plugin), layout->portCount());

        for (std::uint32_t i = 0; i < layout->portCount(); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            ASSERT_NE(port, nullptr);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            SCOPED_TRACE(symbol);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            lv2_test::Node d(def), lo(min), hi(max);
            if (i < layout->controlCount) {
                const product::ControlDescription& row = product::describe(layout->controls[i]);
                EXPECT_EQ(symbol, row.symbol);
                EXPECT_EQ(lv2_test::Node(lilv_port_get_name(plugin, port)).text(), row.name);
                EXPECT_TRUE(lilv_port_is_a(plugin, port, input.node) && lilv_port_is_a(plugin, port, control.node));
                ASSERT_TRUE(d && lo && hi);
                EXPECT_EQ(lilv_node_as_float(d.node), row.defaultValue);
                EXPECT_EQ(lilv_node_as_float(lo.node), row.minValue);
                EXPECT_EQ(lilv_node_as_float(hi.node), row.maxValue);
                EXPECT_EQ(unitLabel(plugin, port), row.label);
            } else if (i == layout->enablePort()) {
                EXPECT_EQ(symbol, lv2::kEnableSymbol);
                LilvNodes* designated = lilv_port_get_value(plugin, port, designation.node);
                ASSERT_EQ(lilv_nodes_size(designated), 1u);
                EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(designated)), LV2_CORE__enabled);
                lilv_nodes_free(designated);
                ASSERT_TRUE(d);
                EXPECT_EQ(lilv_node_as_float(d.node), 1.0f);
            } else if (i >= layout->levelPort(0)) {
                // Level outputs after every earlier port, in dBFS.
                EXPECT_EQ(symbol, layout->levels[i - layout->levelPort(0)].symbol);
                EXPECT_TRUE(lilv_port_is_a(plugin, port, output.node) && lilv_port_is_a(plugin, port, control.node));
                ASSERT_TRUE(d && lo && hi);
                EXPECT_EQ(lilv_node_as_float(d.node), lv2::kLevelFloorDb);
                EXPECT_EQ(lilv_node_as_float(lo.node), lv2::kLevelFloorDb);
                EXPECT_EQ(lilv_node_as_float(hi.node), lv2::kLevelTopDb);
            } else {
                const bool isInput = i < layout->outputPort(0);
                EXPECT_TRUE(lilv_port_is_a(plugin, port, audio.node));
                EXPECT_TRUE(lilv_port_is_a(plugin, port, isInput ? input.node : output.node));
                const lv2::AudioPortNames& names = isInput ? layout->inputs[i - layout->inputPort(0)]
                                                           : layout->outputs[i - layout->outputPort(0)];
                EXPECT_EQ(symbol, names.symbol);
            }
        }
    }
}

// What saved sessions and presets name: every earlier port keeps its index
// and symbol; the level outputs come after them.
TEST(Lv2Description, PortIndicesAndSymbolsAsSessionsStoreThem)
{
    const std::vector<const char*> stereo = {"mode",  "smooth", "pan",        "fader",      "enabled",
                                             "in_l",  "in_r",   "out_l",      "out_r",      "level_in_l",
                                             "level_in_r", "level_out_l", "level_out_r"};
    const std::vector<const char*> mono = {"mode", "smooth", "fader", "enabled", "in", "out", "level_in", "level_out"};
    for (const auto& [uri, symbols] : {std::pair{lv2::kStereoPlugin.uri, stereo}, std::pair{lv2::kMonoPlugin.uri, mono}}) {
        lv2_test::Node node(lilv_new_uri(world().raw(), uri));
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world().raw()), node.node);
        ASSERT_NE(plugin, nullptr);
        ASSERT_EQ(lilv_plugin_get_num_ports(plugin), symbols.size());
        for (std::uint32_t i = 0; i < symbols.size(); ++i)
            EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i))),
                         symbols[i])
                << uri << " port " << i;
    }
}

// Hosts list these beside the controls (a menu or marks on a slider): the
// named values, in the words the other formats show.
TEST(Lv2Description, ScalePointsNameTheEndsAndTheMiddles)
{
    const std::map<std::string, std::map<std::string, float>> expected = {
        {"mode", {{"Channel", 0.0f}, {"Dry", 0.5f}, {"Bus", 1.0f}}},
        {"pan", {{"C", 0.5f}}},
        {"smooth", {}},
        {"fader", {}},
    };
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        const LilvPlugin* plugin = world().plugin(layout->uri);
        ASSERT_NE(plugin, nullptr);
        for (std::uint32_t i = 0; i < layout->portCount(); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            std::map<std::string, float> points;
            LilvScalePoints* listed = lilv_port_get_scale_points(plugin, port);
            LILV_FOREACH (scale_points, it, listed) {
                const LilvScalePoint* point = lilv_scale_points_get(listed, it);
                points[lilv_node_as_string(lilv_scale_point_get_label(point))] =
                    lilv_node_as_float(lilv_scale_point_get_value(point));
            }
            lilv_scale_points_free(listed);
            const auto want = expected.find(symbol);
            const std::map<std::string, float> none;
            EXPECT_EQ(points, want == expected.end() ? none : want->second) << symbol;
        }
    }
}

// ---------------------------------------------------------------- streams

// Pan changes are skipped by the mono plug-in, which has no Pan port.
// Values outside 0..1 are held to it, huge ones too.
const std::vector<Change> kChanges = {
    {0, int(Control::mode), 0.25f},  {0, int(Control::pan), 0.3f},   {3, int(Control::fader), 0.6f},
    {3, int(Control::pan), -1e30f},  {4, int(Control::fader), 1e30f}, {7, int(Control::fader), -1e30f},
    {5, int(Control::smooth), 1.5f}, {6, int(Control::fader), kNaN}, {6, int(Control::pan), kInf},
    {8, int(Control::mode), 0.9f},   {8, int(Control::smooth), 0.2f}, {12, int(Control::pan), 0.0f},
    {12, int(Control::fader), 2.0f}, {15, int(Control::mode), 0.5f}, {15, int(Control::smooth), -0.5f},
};

// Two channels of varied input from two neighbouring signal seeds.
Channels stereoInput(std::size_t frames, std::uint32_t signalSeed)
{
    return {velmora_test::varied(frames, signalSeed), velmora_test::varied(frames, signalSeed + 1)};
}

struct StreamCase {
    const char* name;
    ChannelLayout layout;
    double rate;
    std::vector<std::uint32_t> blocks;
    Buffers buffers;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class Lv2Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Lv2Streams, MatchTheReferenceBitForBit)
{
    const StreamCase& c = GetParam();
    const bool stereo = c.layout == ChannelLayout::stereo;
    const PluginLayout& layout = stereo ? lv2::kStereoPlugin : lv2::kMonoPlugin;
    const std::size_t frames = 20000;
    Channels in{velmora_test::varied(frames, 41)};
    if (stereo)
        in.push_back(velmora_test::varied(frames, 42));

    UridMap urids;
    seed(11);
    PortedInstance plugin(world(), layout, c.rate, urids);
    ASSERT_TRUE(plugin.instance());
    const Channels got = plugin.run(in, c.blocks, c.buffers, kChanges);

    seed(11);
    const Channels want = stereo ? lv2_test::vstReference(vstLibrary(), in, c.rate, c.blocks, kChanges)
                                 : lv2_test::monoReference(in, c.rate, c.blocks, kChanges);
    for (std::size_t ch = 0; ch < want.size(); ++ch)
        EXPECT_TRUE(sameBits(got[ch], want[ch])) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2Streams,
    ::testing::Values(
        StreamCase{"stereo_48k_512", ChannelLayout::stereo, 48000.0, {512}, Buffers::separate},
        StreamCase{"stereo_44k_single_frames", ChannelLayout::stereo, 44100.0, {1}, Buffers::separate},
        StreamCase{"stereo_96k_odd_in_place", ChannelLayout::stereo, 96000.0, {31, 700, 4096, 2}, Buffers::inPlace},
        StreamCase{"stereo_48k_crossed", ChannelLayout::stereo, 48000.0, {1500, 64, 3000}, Buffers::crossed},
        StreamCase{"stereo_22k_crossed_single", ChannelLayout::stereo, 22050.0, {1}, Buffers::crossed},
        StreamCase{"mono_48k_512", ChannelLayout::mono, 48000.0, {512}, Buffers::separate},
        StreamCase{"mono_44k_odd_in_place", ChannelLayout::mono, 44100.0, {31, 700, 4096, 2}, Buffers::inPlace},
        StreamCase{"mono_192k_single_frames", ChannelLayout::mono, 192000.0, {1}, Buffers::separate}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- enable, activate, 0 frames

// The enable port drives the shared processor's bypass (0 bypassed, 1
// processing), switched at the start of the run where it changed; with
// crossed buffers too, where the passed-through input must not be the
// other channel's output.
class Lv2Enable : public ::testing::TestWithParam<Buffers> {};

TEST_P(Lv2Enable, EnablePortIsTheBypassSwitch)
{
    const std::size_t frames = 6000;
    const std::vector<std::uint32_t> blocks = {500};
    Channels in{velmora_test::sine(frames, 0.5, 0.01), velmora_test::sine(frames, 0.4, 0.013)};
    const std::vector<Change> changes = {{2, kEnable, 0.0f}, {6, kEnable, 0.0f}, {8, kEnable, 1.0f},
                                         {9, kEnable, kNaN}, {10, kEnable, 0.3f}};
    UridMap urids;
    seed(5);
    PortedInstance plugin(world(), lv2::kStereoPlugin, 48000.0, urids);
    const Channels got = plugin.run(in, blocks, GetParam(), changes);

    seed(5);
    EffectProcessor processor(ChannelLayout::stereo);
    processor.setSampleRate(48000.0);
    Channels want{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::size_t b = 0; b * 500 < frames; ++b) {
        std::vector<ParameterEvent> events;
        for (const Change& change : changes)
            if (change.block == b && std::isfinite(change.value))
                events.push_back({0, EventTarget::bypass, change.value >= 0.5f ? 0.0f : 1.0f});
        EventList list(events.data(), events.size());
        const float* ins[2] = {&in[0][b * 500], &in[1][b * 500]};
        float* outs[2] = {&want[0][b * 500], &want[1][b * 500]};
        processor.process(ins, outs, 500, list);
    }
    EXPECT_TRUE(sameBits(got[0], want[0]));
    EXPECT_TRUE(sameBits(got[1], want[1]));
    // Bypassed from block 2 on once the crossfade (1114 frames at this
    // Smooth and rate) is over, until block 8.
    EXPECT_TRUE(sameBits(&got[0][2200], &in[0][2200], 1800));
    EXPECT_FALSE(sameBits(&got[0][4500], &in[0][4500], 500));
}

INSTANTIATE_TEST_SUITE_P(Buffers, Lv2Enable, ::testing::Values(Buffers::separate, Buffers::crossed));

// The first activate() keeps the engine seeded at instantiation (the
// stream tests see that); activating again after processing starts it
// afresh from the state it had when it was made (the same seeds, nothing
// drawn again), with the controls kept.
TEST(Lv2Ports, ReactivationStartsTheEngineAfresh)
{
    const Channels in = stereoInput(4000, 51);
    const std::vector<Change> settings = {{0, int(Control::fader), 0.7f}, {0, int(Control::smooth), 0.1f}};
    UridMap urids;
    seed(3);
    PortedInstance plugin(world(), lv2::kStereoPlugin, 44100.0, urids);
    plugin.run(in, {256}, Buffers::separate, settings);
    plugin.instance().deactivate();
    seed(8);
    plugin.instance().activate();
    const Channels got = plugin.run(in, {256}, Buffers::separate, {});

    seed(3);
    const Channels want = lv2_test::vstReference(vstLibrary(), in, 44100.0, {256}, settings);
    EXPECT_TRUE(sameBits(got[0], want[0]));
    EXPECT_TRUE(sameBits(got[1], want[1]));
}

// A 0-frame run takes the port values and touches no buffer; so does a run
// whose audio ports are not all connected.
TEST(Lv2Ports, ZeroFramesAndMissingBuffersTakeValuesOnly)
{
    const Channels in = stereoInput(2048, 61);
    UridMap urids;
    seed(4);
    PortedInstance plugin(world(), lv2::kStereoPlugin, 48000.0, urids);
    std::vector<float> guard(64, 0.125f);
    for (std::uint32_t c = 0; c < 2; ++c) {
        plugin.instance().connect(lv2::kStereoPlugin.inputPort(c), guard.data());
        plugin.instance().connect(lv2::kStereoPlugin.outputPort(c), guard.data() + 32);
    }
    plugin.set(int(Control::pan), 0.9f);
    plugin.instance().run(0);
    plugin.set(int(Control::fader), 0.4f);
    plugin.instance().connect(lv2::kStereoPlugin.outputPort(1), nullptr);
    plugin.instance().run(32);
    EXPECT_EQ(guard, std::vector<float>(64, 0.125f));
    const Channels got = plugin.run(in, {512}, Buffers::separate, {});

    seed(4);
    const std::vector<Change> taken = {{0, int(Control::pan), 0.9f}, {0, int(Control::fader), 0.4f}};
    const Channels want = lv2_test::vstReference(vstLibrary(), in, 48000.0, {512}, taken);
    EXPECT_TRUE(sameBits(got[0], want[0]));
    EXPECT_TRUE(sameBits(got[1], want[1]));
}

// The level ports: each run writes the largest peak in dBFS of the last
// window of about 1/30 s; a -6 dBFS sine dry reads -6.0 in and out, and
// after the signal stops, silence reads the floor once a window has gone.
// The output's stream is untouched by the measuring (the reference).
TEST(Lv2Ports, LevelPortsHoldTheLargestPeakOfAShortWindow)
{
    for (const lv2::PluginLayout* layout : {&lv2::kStereoPlugin, &lv2::kMonoPlugin}) {
        SCOPED_TRACE(layout->uri);
        UridMap urids;
        PortedInstance plugin(world(), *layout, 48000.0, urids);
        plugin.set(int(Control::mode), 0.5f);
        plugin.set(int(Control::fader), 1.0f);
        if (layout->channels == 2)
            plugin.set(int(Control::pan), 0.5f);
        std::vector<float> levels(layout->levelCount(), 99.0f);
        for (std::uint32_t i = 0; i < layout->levelCount(); ++i)
            plugin.instance().connect(layout->levelPort(i), &levels[i]);
        const double amplitude = std::pow(10.0, -6.0 / 20.0);
        const std::vector<float> sine = velmora_test::sine(48000, amplitude, 1000.0 / 48000.0);
        std::vector<std::vector<float>> in(layout->channels, std::vector<float>(64)), out = in;
        const auto run = [&](std::size_t at, bool loud, std::uint32_t frames) {
            for (std::uint32_t c = 0; c < layout->channels; ++c) {
                for (std::uint32_t i = 0; i < frames; ++i)
                    in[c][i] = loud ? sine[at + i] : 0.0f;
                plugin.instance().connect(layout->inputPort(c), in[c].data());
                plugin.instance().connect(layout->outputPort(c), out[c].data());
            }
            plugin.instance().run(frames);
        };
        std::size_t at = 0;
        for (; at < 24000; at += 64)
            run(at, true, 64);
        for (float level : levels)
            EXPECT_NEAR(level, -6.0f, 0.01f);
        // One loud block among quiet ones: its peak stays on the port for a
        // window at least, then goes.
        run(at, false, 64);
        for (float level : levels)
            EXPECT_NEAR(level, -6.0f, 0.01f) << "held for the window";
        int quietRuns = 0;
        while (levels[0] > lv2::kLevelFloorDb && quietRuns < 100) {
            run(at, false, 64);
            ++quietRuns;
        }
        EXPECT_GE(quietRuns * 64, 1600 - 64) << "about 1/30 s at 48 kHz";
        EXPECT_LE(quietRuns * 64, 2 * 1600 + 64);
        plugin.instance().run(0);
        for (float level : levels)
            EXPECT_EQ(level, lv2::kLevelFloorDb) << "silence reads the floor";
        // Above full scale the output's level goes above 0 dBFS.
        for (std::size_t i = 0; i < 2000; i += 64) {
            for (std::uint32_t c = 0; c < layout->channels; ++c)
                for (std::uint32_t k = 0; k < 64; ++k)
                    in[c][k] = 2.0f * sine[i + k];
            plugin.instance().run(64);
        }
        EXPECT_GT(levels[layout->channels], 0.0f);
    }
}

// ---------------------------------------------------------------- state

std::string keyOf(Control control)
{
    return std::string(product::kLv2StateKeyPrefix) + product::describe(control).symbol;
}

lv2_test::StoredState valuesOf(Instance& instance, UridMap& urids)
{
    lv2_test::StoredState state;
    EXPECT_EQ(lv2_test::saveState(instance, urids, state), LV2_STATE_SUCCESS);
    return state;
}

// A host's session: lilv saves the state of one instance as Turtle and
// restores it into a new one, which then saves the same values and
// processes as the first does.
TEST(Lv2State, SessionRoundTripThroughLilv)
{
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        UridMap urids;
        PortedInstance first(world(), *layout, 48000.0, urids);
        const float values[] = {0.25f, 0.3f, 0.7f, 0.4f};
        for (std::uint32_t i = 0; i < layout->controlCount; ++i)
            first.set(int(layout->controls[i]), values[int(layout->controls[i])]);
        first.instance().run(0);
        const std::string session = first.instance().saveSession();
        for (std::uint32_t i = 0; i < layout->controlCount; ++i)
            EXPECT_NE(session.find(keyOf(layout->controls[i])), std::string::npos) << session;

        PortedInstance second(world(), *layout, 48000.0, urids);
        second.instance().run(0);  // the ports at their defaults are taken first
        ASSERT_TRUE(second.instance().restoreSession(session)) << session;
        const lv2_test::StoredState restored = valuesOf(second.instance(), urids);
        ASSERT_EQ(restored.size(), layout->controlCount);
        for (std::uint32_t i = 0; i < layout->controlCount; ++i) {
            const lv2_test::StoredValue& v = restored.at(keyOf(layout->controls[i]));
            EXPECT_EQ(v.type, LV2_ATOM__Float);
            EXPECT_EQ(lv2_test::asFloat(v), values[int(layout->controls[i])]);
        }
    }
}

// Restoring: NaN and a missing key give the default, the rest is clamped,
// as every format restores a state; the restored values stand until the
// host moves a port.
TEST(Lv2State, RestoreClampsAndStandsUntilAPortMoves)
{
    const Channels in = stereoInput(3000, 71);
    UridMap urids;
    seed(6);
    PortedInstance plugin(world(), lv2::kStereoPlugin, 48000.0, urids);
    plugin.set(int(Control::smooth), 0.9f);
    plugin.instance().run(0);
    lv2_test::StoredState state;
    state[keyOf(Control::mode)] = lv2_test::floatValue(-0.5f);
    state[keyOf(Control::pan)] = lv2_test::floatValue(2.0f);
    state[keyOf(Control::fader)] = lv2_test::floatValue(kNaN);
    ASSERT_EQ(lv2_test::restoreState(plugin.instance(), urids, state), LV2_STATE_SUCCESS);
    const lv2_test::StoredState saved = valuesOf(plugin.instance(), urids);
    const float expected[] = {0.0f, 0.5f, 1.0f, 1.0f};  // smooth was missing: its default
    for (const Control control : product::kStereoParameters)
        EXPECT_EQ(lv2_test::asFloat(saved.at(keyOf(control))), expected[int(control)]) << keyOf(control);

    const Channels got = plugin.run(in, {1000}, Buffers::separate, {{2, int(Control::pan), 0.2f}});
    seed(6);
    const Channels want = lv2_test::vstReference(vstLibrary(), in, 48000.0, {1000},
                                       {{0, int(Control::pan), 1.0f}, {2, int(Control::pan), 0.2f}});
    EXPECT_TRUE(sameBits(got[0], want[0]));
    EXPECT_TRUE(sameBits(got[1], want[1]));
}

// Control ports far out of range: the values taken are 0 and 1, so the
// output stays finite, equals the output with the held values bit for
// bit, and the saved state holds the held values.
TEST(Lv2Ports, HugeValuesAreHeldToTheRange)
{
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        const bool stereo = layout->channels == 2;
        Channels in{velmora_test::varied(4000, 81)};
        if (stereo)
            in.push_back(velmora_test::varied(4000, 82));
        const std::vector<Change> wild = {{0, int(Control::fader), 1e30f}, {0, int(Control::pan), -1e30f},
                                          {0, int(Control::mode), 1e30f},  {2, int(Control::smooth), -1e30f},
                                          {3, int(Control::fader), -1e30f}};
        const std::vector<Change> held = {{0, int(Control::fader), 1.0f}, {0, int(Control::pan), 0.0f},
                                          {0, int(Control::mode), 1.0f},  {2, int(Control::smooth), 0.0f},
                                          {3, int(Control::fader), 0.0f}};
        UridMap urids;
        seed(8);
        PortedInstance wildPlugin(world(), *layout, 48000.0, urids);
        const Channels got = wildPlugin.run(in, {700}, Buffers::separate, wild);
        seed(8);
        PortedInstance heldPlugin(world(), *layout, 48000.0, urids);
        const Channels want = heldPlugin.run(in, {700}, Buffers::separate, held);
        for (std::size_t ch = 0; ch < want.size(); ++ch) {
            EXPECT_TRUE(sameBits(got[ch], want[ch])) << "channel " << ch;
            EXPECT_TRUE(std::all_of(got[ch].begin(), got[ch].end(), [](float s) { return std::isfinite(s); }));
        }
        const lv2_test::StoredState saved = valuesOf(wildPlugin.instance(), urids);
        const float expected[] = {1.0f, 0.0f, 0.0f, 0.0f};
        for (std::uint32_t i = 0; i < layout->controlCount; ++i)
            EXPECT_EQ(lv2_test::asFloat(saved.at(keyOf(layout->controls[i]))), expected[int(layout->controls[i])]);
    }
}

// A host with an editor: the UI thread moves the fader and pan (wild
// values too), which the host hands to the control ports between runs on
// the audio thread, while the main thread saves the state, as LV2 allows
// during run(). Saved values stay within 0..1 and the output finite; under
// ThreadSanitizer nothing races.
TEST(Lv2Ports, StateSavedWhileTheAudioThreadRuns)
{
    UridMap urids;
    Instance instance(world(), lv2::kStereoPlugin.uri, 48000.0, urids);
    ASSERT_TRUE(instance);
    float ports[product::kStereoParameterCount + 1] = {0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    for (std::uint32_t i = 0; i <= lv2::kStereoPlugin.enablePort(); ++i)
        instance.connect(i, &ports[i]);
    const Channels in = stereoInput(256, 3);
    Channels out = in;
    for (std::uint32_t c = 0; c < 2; ++c) {
        instance.connect(lv2::kStereoPlugin.inputPort(c), const_cast<float*>(in[c].data()));
        instance.connect(lv2::kStereoPlugin.outputPort(c), out[c].data());
    }
    instance.activate();
    std::atomic<float> fader{1.0f}, pan{0.5f};
    std::atomic<bool> done{false};
    bool finite = true;
    auto audio = [&] {
        for (int run = 0; run < 300; ++run) {
            ports[int(Control::fader)] = fader.load();
            ports[int(Control::pan)] = pan.load();
            instance.run(256);
            for (const std::vector<float>& c : out)
                finite = finite && std::all_of(c.begin(), c.end(), [](float s) { return std::isfinite(s); });
        }
        done = true;
    };
    bool inRange = true;
    int rounds = 0;
    {
        velmora_test::Thread thread(audio);
        do {
            fader = rounds % 2 ? 0.4f : -1e30f;
            pan = rounds % 3 ? 0.2f : 1e30f;
            for (const auto& [key, value] : valuesOf(instance, urids)) {
                const float v = lv2_test::asFloat(value);
                inRange = inRange && v >= 0.0f && v <= 1.0f;
            }
            ++rounds;
        } while (!done);
    }
    EXPECT_TRUE(finite);
    EXPECT_TRUE(inRange);
}

// Ardour's inline display: the host's GUI thread renders while the audio
// thread runs with the mode and levels moving and calls queue_draw. Every
// picture is whole and premultiplied; under ThreadSanitizer nothing races.
TEST(Lv2Ports, InlineDisplayRendersWhileTheAudioThreadRuns)
{
    std::atomic<int> draws{0};
    Lv2InlineDisplay queueDraw{&draws, [](Lv2InlineDisplayHandle h) { ++*static_cast<std::atomic<int>*>(h); }};
    const LV2_Feature queueDrawFeature{VELMORA_LV2_INLINE_DISPLAY__queue_draw, &queueDraw};
    UridMap urids;
    const LV2_Feature* features[] = {urids.features()[0], &queueDrawFeature, nullptr};
    Instance instance(world(), lv2::kStereoPlugin.uri, 48000.0, urids, features);
    ASSERT_TRUE(instance);
    const auto* display = static_cast<const Lv2InlineDisplayInterface*>(
        lilv_instance_get_extension_data(instance.raw(), VELMORA_LV2_INLINE_DISPLAY__interface));
    ASSERT_TRUE(display && display->render);
    float ports[product::kStereoParameterCount + 1] = {0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    for (std::uint32_t i = 0; i <= lv2::kStereoPlugin.enablePort(); ++i)
        instance.connect(i, &ports[i]);
    const Channels in = stereoInput(256, 9);
    Channels out = in;
    for (std::uint32_t c = 0; c < 2; ++c) {
        instance.connect(lv2::kStereoPlugin.inputPort(c), const_cast<float*>(in[c].data()));
        instance.connect(lv2::kStereoPlugin.outputPort(c), out[c].data());
    }
    instance.activate();
    std::atomic<bool> done{false};
    auto audio = [&] {
        for (int run = 0; run < 300; ++run) {
            ports[int(Control::mode)] = static_cast<float>(run % 7) / 6.0f;
            ports[int(Control::fader)] = run % 50 < 25 ? 1.0f : 0.0f;
            instance.run(256);
        }
        done = true;
    };
    bool whole = true;
    {
        velmora_test::Thread thread(audio);
        int round = 0;
        do {
            const std::uint32_t width = round++ % 2 ? 100 : 160;
            const Lv2InlineDisplayImageSurface* s = display->render(lilv_instance_get_handle(instance.raw()), width, 400);
            whole = whole && s && s->width == int(width) && s->height > 0 && s->stride >= 4 * s->width;
            for (int y = 0; whole && y < s->height; ++y)
                for (int x = 0; x < s->width; ++x) {
                    std::uint32_t p;
                    std::memcpy(&p, s->data + y * s->stride + 4 * x, 4);
                    whole = whole && (p >> 24) == 255;
                }
        } while (!done);
    }
    EXPECT_TRUE(whole);
    EXPECT_GT(draws.load(), 50) << "the mode moves at most runs";
}

// A value of another type or size refuses the whole state: nothing changes.
// Without a URID map from the host, state is refused rather than guessed.
TEST(Lv2State, BadStateIsRefusedWithNothingChanged)
{
    UridMap urids;
    PortedInstance plugin(world(), lv2::kStereoPlugin, 48000.0, urids);
    plugin.set(int(Control::fader), 0.6f);
    plugin.instance().run(0);
    const lv2_test::StoredState before = valuesOf(plugin.instance(), urids);

    lv2_test::StoredValue wrongType = lv2_test::floatValue(0.5f);
    wrongType.type = LV2_ATOM__Int;
    lv2_test::StoredValue wrongSize = lv2_test::floatValue(0.5f);
    wrongSize.bytes.push_back(0);
    for (const lv2_test::StoredValue& bad : {wrongType, wrongSize}) {
        lv2_test::StoredState state;
        state[keyOf(Control::mode)] = lv2_test::floatValue(1.0f);
        state[keyOf(Control::pan)] = bad;
        EXPECT_EQ(lv2_test::restoreState(plugin.instance(), urids, state), LV2_STATE_ERR_BAD_TYPE);
        const lv2_test::StoredState after = valuesOf(plugin.instance(), urids);
        for (const Control control : product::kStereoParameters)
            EXPECT_EQ(lv2_test::asFloat(after.at(keyOf(control))), lv2_test::asFloat(before.at(keyOf(control))));
    }

    UridMap other;
    Instance bare(world(), lv2::kStereoPlugin.uri, 48000.0, other, false);
    ASSERT_TRUE(bare);
    lv2_test::StoredState nothing;
    EXPECT_EQ(lv2_test::saveState(bare, other, nothing, false), LV2_STATE_ERR_NO_FEATURE);
    EXPECT_EQ(lv2_test::restoreState(bare, other, nothing, false), LV2_STATE_ERR_NO_FEATURE);
    // A map given with the call serves.
    EXPECT_EQ(lv2_test::saveState(bare, other, nothing, true), LV2_STATE_SUCCESS);
    EXPECT_EQ(nothing.size(), product::kControlCount);
}

}  // namespace

// ---------------------------------------------------------------- presets

namespace {

struct PresetLoad {
    PortedInstance* plugin;
    UridMap* urids;
    std::map<std::string, float> ports;  // what lilv set, by port symbol
};

void setPresetPort(const char* symbol, void* data, const void* value, std::uint32_t size, std::uint32_t type)
{
    PresetLoad& load = *static_cast<PresetLoad*>(data);
    ASSERT_EQ(size, sizeof(float));
    ASSERT_EQ(type, load.urids->map(LV2_ATOM__Float));
    float v;
    std::memcpy(&v, value, sizeof v);
    load.ports[symbol] = v;
    for (const product::ControlDescription& row : product::kControls)
        if (std::string(row.symbol) == symbol)
            load.plugin->set(int(row.control), v);
}

}  // namespace

// Each plug-in's presets, as a host lists them (lilv_plugin_get_related
// with pset:Preset) and restores one (state and port values) over other
// values: exactly the preset's values, and the state saved afterwards that
// of the same values set by hand.
TEST(Lv2Presets, ListedAndRestoredThroughLilv)
{
    const std::map<std::string, float> modes = {{"Channel", 0.0f}, {"Bus", 1.0f}, {"Dry", 0.5f}};
    lv2_test::Node presetClass = world().uri(LV2_PRESETS__Preset);
    lv2_test::Node label = world().uri("http://www.w3.org/2000/01/rdf-schema#label");
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        LilvNodes* related = lilv_plugin_get_related(world().plugin(layout->uri), presetClass.node);
        ASSERT_NE(related, nullptr);
        std::map<std::string, float> found;
        LILV_FOREACH (nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            lilv_world_load_resource(world().raw(), preset);
            lv2_test::Node name(lilv_world_get(world().raw(), preset, label.node, nullptr));
            SCOPED_TRACE(name.text());
            ASSERT_EQ(modes.count(name.text()), 1u);
            const float mode = modes.at(name.text());
            found[name.text()] = mode;

            UridMap urids;
            LilvState* state = lilv_state_new_from_world(world().raw(), urids.mapData(), preset);
            ASSERT_NE(state, nullptr);
            PortedInstance plugin(world(), *layout, 48000.0, urids);
            for (const Control control : product::kStereoParameters)
                plugin.set(int(control), 0.3f + 0.1f * float(control));
            plugin.instance().run(0);
            PresetLoad load{&plugin, &urids, {}};
            lilv_state_restore(state, plugin.instance().raw(), setPresetPort, &load, 0, urids.features());
            lilv_state_free(state);
            plugin.instance().run(0);

            PortedInstance byHand(world(), *layout, 48000.0, urids);
            const float values[] = {mode, 0.5f, 0.5f, 1.0f};
            for (const Control control : product::kStereoParameters)
                byHand.set(int(control), values[int(control)]);
            byHand.instance().run(0);
            const lv2_test::StoredState saved = valuesOf(plugin.instance(), urids);
            const lv2_test::StoredState wanted = valuesOf(byHand.instance(), urids);
            ASSERT_EQ(saved.size(), layout->controlCount);
            ASSERT_EQ(load.ports.size(), layout->controlCount);
            for (std::uint32_t c = 0; c < layout->controlCount; ++c) {
                const Control control = layout->controls[c];
                EXPECT_EQ(load.ports.at(product::describe(control).symbol), values[int(control)]);
                EXPECT_EQ(lv2_test::asFloat(saved.at(keyOf(control))), values[int(control)]);
                EXPECT_EQ(saved.at(keyOf(control)).bytes, wanted.at(keyOf(control)).bytes);
            }
        }
        lilv_nodes_free(related);
        EXPECT_EQ(found, modes);
    }
}
