// The shipped LV2 bundle through lilv, as a host loads it: its descriptions
// against the product description; whole output streams bit for bit
// against the shipped VST 2.4 effect (stereo) and the mono engine as the
// mono Audio Unit runs it (mono), over block patterns, rates, control
// changes and aliased buffers; the enable port against the shared
// processor's bypass; re-activation; 0-frame runs; and the state
// extension, through lilv's session save and directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/velmora_engine.h"
#include "lv2/port_layout.h"
#include "lv2_host.h"
#include "ported_instance.h"
#include "reference_streams.h"
#include "shipped_bundle.h"
#include "plugin/effect_processor.h"
#include "product/product.h"
#include "support/bit_compare.h"
#include "support/signals.h"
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

// ---------------------------------------------------------------- streams

// Pan changes are skipped by the mono plug-in, which has no Pan port.
const std::vector<Change> kChanges = {
    {0, int(Control::mode), 0.25f},  {0, int(Control::pan), 0.3f},   {3, int(Control::fader), 0.6f},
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
