// The shipped LV2 UIs through our own host, as an embedding host loads
// them: lilv finds each plug-in's X11 UI, the UI binary is loaded from the
// URI lilv gives and instantiated in a window of ours under Xvfb. Checked:
// the description; the window's place and size at several scales and after
// the host's resizes; what it shows (screenshots: not blank, each value
// drawn in its own control, host port changes redrawn); mouse drags through
// XTest written to the right ports with touch gestures around them, and the
// plug-in's output with those port values bit for bit as the VST 2.4
// effect's (or the mono engine's) with the same values set by a host; two
// UIs at once; refusals; a parent that goes away; and repeated opening and
// closing (also run under valgrind).

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/console_drawing.h"
#include "editor/console_view.h"
#include "editor/editor.h"
#include "editor/level_meter.h"
#include "editor/meter_drawing.h"
#include "editor/panel_layout.h"
#include "lv2/port_layout.h"
#include "lv2_host.h"
#include "lv2_ui_host.h"
#include "ported_instance.h"
#include "product/product.h"
#include "reference_streams.h"
#include "shipped_bundle.h"
#include "support/bit_compare.h"
#include "support/editor_parent_window.h"
#include "support/signals.h"
#include "support/swap_count.h"
#include "support/vst_test_host.h"
#include "x11_test_window.h"

#ifndef VELMORA_UI_PICTURES
#error "VELMORA_UI_PICTURES must name the folder for the screenshots"
#endif

namespace {

using namespace velmora;
using lv2::PluginLayout;
using lv2_test::Change;
using lv2_test::Channels;
using lv2_test::Picture;
using lv2_test::UiInstance;
using lv2_test::UridMap;
using lv2_test::seed;
using lv2_test::vstLibrary;
using lv2_test::world;

lv2_test::TestDisplay& display()
{
    static lv2_test::TestDisplay d;
    return d;
}

editor::Layout editorLayout(const PluginLayout& layout)
{
    return layout.channelLayout == ChannelLayout::mono ? editor::Layout::Mono : editor::Layout::Stereo;
}

// The process's sockets (an X connection is one).
std::set<int> socketFds()
{
    std::set<int> found;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            char link[64] = {};
            const std::string path = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(path.c_str(), link, sizeof link - 1) > 0 && std::strncmp(link, "socket:", 7) == 0)
                found.insert(std::atoi(entry->d_name));
        }
        closedir(dir);
    }
    return found;
}

// The X connections a UI opened, found by the sockets it added.
std::map<const UiInstance*, std::vector<int>>& uiConnections()
{
    static std::map<const UiInstance*, std::vector<int>> connections;
    return connections;
}

bool readable(const std::vector<int>& fds)
{
    std::vector<pollfd> polled;
    for (int fd : fds)
        polled.push_back({fd, POLLIN, 0});
    return poll(polled.data(), polled.size(), 0) > 0;
}

// Lets the UI take its events and draw, as a host's idle calls do: a round
// trip to the X server delivers what the test sent; then the UI idles at a
// host's pace until neither input came on its connection nor a frame was
// drawn for a span longer than the editor's gap between frames (it draws at
// most 30 a second, so a change may wait that long for its frame). Waits
// for that state; the minute only ends a test that would hang.
void settle(UiInstance& ui)
{
    using clock = std::chrono::steady_clock;
    constexpr auto kQuietSpan = std::chrono::milliseconds(150);
    XSync(display().raw(), False);
    const auto connection = uiConnections().find(&ui);
    const auto end = clock::now() + std::chrono::seconds(60);
    auto quietSince = clock::now();
    std::uint64_t frames = velmora_test::swapsSeen();
    while (clock::now() < end) {
        ui.idle();
        const bool input = connection != uiConnections().end() && readable(connection->second);
        const std::uint64_t drawn = velmora_test::swapsSeen();
        if (input || drawn != frames) {
            quietSince = clock::now();
            frames = drawn;
        } else if (clock::now() - quietSince >= kQuietSpan) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

// The pointer out of every window, so no control shows a hover.
void pointerAway() { ASSERT_TRUE(lv2_test::xdotool("mousemove 1270 790")); }

void savePicture(const Picture& p, const std::string& name)
{
    const std::string base = std::string(VELMORA_UI_PICTURES) + "/" + name;
    if (p.writePpm(base + ".ppm"))
        std::system(("convert " + base + ".ppm " + base + ".png && rm -f " + base + ".ppm").c_str());
}

// One UI open in a parent window of its own.
// A host's window at (x, y) of the screen, room for the editor at the scale
// and for the larger sizes the tests ask for.
std::uintptr_t hostWindow(EditorParentWindow& window, int x = 0, int y = 0, double scale = 1.0)
{
    int width = 0, height = 0;
    editor::Editor::defaultSize(scale, width, height);
    return window.create(x, y, std::max(width, 1000), std::max(height, 700)) ? window.handle() : 0;
}

struct OpenUi {
    OpenUi(const PluginLayout& layout, UridMap& urids, double scale = 1.0, int x = 0, int y = 0,
           lv2_test::UiFeatureChoice choice = {})
        : parent(hostWindow(window, x, y, scale)), socketsBefore(socketFds()),
          ui(world(), urids, layout.uri, parent, scale, choice)
    {
        std::vector<int>& own = uiConnections()[&ui];
        for (int fd : socketFds())
            if (!socketsBefore.count(fd))
                own.push_back(fd);
        if (ui)
            settle(ui);
    }
    ~OpenUi() { uiConnections().erase(&ui); }
    EditorParentWindow window;
    std::uintptr_t parent;
    std::set<int> socketsBefore;
    UiInstance ui;
};

const PluginLayout* const kLayouts[] = {&lv2::kStereoPlugin, &lv2::kMonoPlugin};

// ---------------------------------------------------------------- description

TEST(Lv2UiDescription, EachPluginHasItsX11UiInTheUiBinary)
{
    lv2_test::Node x11 = world().uri(LV2_UI__X11UI);
    lv2_test::Node required = world().uri(LV2_CORE__requiredFeature);
    lv2_test::Node notification = world().uri(LV2_UI__portNotification);
    lv2_test::Node symbol = world().uri(LV2_CORE__symbol);
    lv2_test::Node index = world().uri(LV2_UI__portIndex);
    lv2_test::Node pluginProperty = world().uri(LV2_UI__plugin);
    for (const PluginLayout* layout : kLayouts) {
        SCOPED_TRACE(layout->uri);
        LilvUIs* uis = nullptr;
        const LilvUI* ui = lv2_test::pluginUi(world(), layout->uri, uis);
        ASSERT_NE(ui, nullptr) << "one UI per plug-in";
        const LilvNode* uiUri = lilv_ui_get_uri(ui);
        EXPECT_STREQ(lilv_node_as_uri(uiUri), layout->uiUri);
        const LilvNode* type = nullptr;
        EXPECT_TRUE(lilv_ui_is_supported(
            ui, [](const char* container, const char* uiType) { return unsigned(!std::strcmp(container, uiType)); },
            x11.node, &type));
        const std::string binary = lilv_node_as_uri(lilv_ui_get_binary_uri(ui));
        EXPECT_EQ(binary.substr(binary.rfind('/') + 1), "velmora4_ui.so");
        lilv_world_load_resource(world().raw(), uiUri);

        LilvNodes* features = lilv_world_find_nodes(world().raw(), uiUri, required.node, nullptr);
        ASSERT_EQ(lilv_nodes_size(features), 1u);
        EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(features)), LV2_UI__parent);
        lilv_nodes_free(features);

        // Every control port and every level port is notified, by symbol
        // and index; no other port.
        std::set<std::pair<std::string, int>> notified, expected;
        LilvNodes* notes = lilv_world_find_nodes(world().raw(), uiUri, notification.node, nullptr);
        LILV_FOREACH (nodes, i, notes) {
            const LilvNode* note = lilv_nodes_get(notes, i);
            lv2_test::Node s(lilv_world_get(world().raw(), note, symbol.node, nullptr));
            lv2_test::Node n(lilv_world_get(world().raw(), note, index.node, nullptr));
            lv2_test::Node p(lilv_world_get(world().raw(), note, pluginProperty.node, nullptr));
            EXPECT_EQ(p.text(), layout->uri);
            notified.emplace(s.text(), n ? lilv_node_as_int(n.node) : -1);
        }
        lilv_nodes_free(notes);
        for (std::uint32_t port = 0; port < layout->controlCount; ++port)
            expected.emplace(product::describe(layout->controls[port]).symbol, int(port));
        for (std::uint32_t i = 0; i < layout->levelCount(); ++i)
            expected.emplace(layout->levels[i].symbol, int(layout->levelPort(i)));
        EXPECT_EQ(notified, expected);
        lilv_uis_free(uis);
    }
}

// ---------------------------------------------------------------- window

struct ScaleCase {
    const PluginLayout* layout;
    double scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.layout->uri << " at " << c.scale; }

class Lv2UiWindow : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Lv2UiWindow, OpensInTheParentAtTheScaledSizeAndTellsTheHost)
{
    const ScaleCase& c = GetParam();
    UridMap urids;
    OpenUi open(*c.layout, urids, c.scale);
    ASSERT_TRUE(open.ui);
    int width = 0, height = 0;
    editor::Editor::defaultSize(c.scale, width, height);
    const lv2_test::Geometry g = display().geometry(open.ui.widget());
    ASSERT_TRUE(g.exists) << "the widget is the editor's window";
    EXPECT_EQ(g.parent, open.parent);
    EXPECT_TRUE(g.viewable);
    EXPECT_EQ(g.width, width);
    EXPECT_EQ(g.height, height);
    ASSERT_FALSE(open.ui.record.sizes.empty());
    EXPECT_EQ(open.ui.record.sizes.back(), std::make_pair(width, height));
    EXPECT_TRUE(open.ui.record.writes.empty()) << "opening edits nothing";

    pointerAway();
    settle(open.ui);
    const Picture picture = display().picture(open.ui.widget());
    EXPECT_GT(picture.colours(), 64u) << "the editor draws text, knobs and the curve";
    // Drawn to its corners, not cut off by the host's (black) window.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - 1, 0}, std::pair{0, height - 1},
                               std::pair{width - 1, height - 1}})
        EXPECT_NE(picture.at(x, y), 0x000000u) << x << ", " << y;
    savePicture(picture, std::string(c.layout == &lv2::kMonoPlugin ? "lv2_mono" : "lv2_stereo") + "_at_" +
                             std::to_string(int(c.scale * 100)));
}

INSTANTIATE_TEST_SUITE_P(Scales, Lv2UiWindow,
                         ::testing::Values(ScaleCase{&lv2::kStereoPlugin, 1.0}, ScaleCase{&lv2::kMonoPlugin, 1.0},
                                           ScaleCase{&lv2::kStereoPlugin, 2.0}, ScaleCase{&lv2::kMonoPlugin, 1.5}));

TEST(Lv2UiSize, FollowsTheHostsResizesAndScaleChanges)
{
    UridMap urids;
    OpenUi open(lv2::kStereoPlugin, urids);
    ASSERT_TRUE(open.ui);
    struct Step {
        int width, height;
    };
    // The host's proposals: larger, smaller than the minimum, off the aspect.
    for (const Step step : {Step{900, 540}, Step{100, 60}, Step{1200, 400}}) {
        int width = step.width, height = step.height;
        editor::Editor::constrainSize(1.0, width, height);
        EXPECT_EQ(open.ui.resize(step.width, step.height), 0);
        settle(open.ui);
        const lv2_test::Geometry g = display().geometry(open.ui.widget());
        EXPECT_EQ(g.width, width) << step.width << " x " << step.height;
        EXPECT_EQ(g.height, height) << step.width << " x " << step.height;
    }
    // A new scale factor: the default size at that scale, told to the host.
    open.ui.resize(600, 360);
    settle(open.ui);
    EXPECT_EQ(open.ui.setScale(urids, 2.0f), uint32_t(LV2_OPTIONS_SUCCESS));
    settle(open.ui);
    int width = 0, height = 0;
    editor::Editor::defaultSize(2.0, width, height);
    EXPECT_EQ(open.ui.record.sizes.back(), std::make_pair(width, height));
    EXPECT_EQ(display().geometry(open.ui.widget()).width, width);
    // A factor that is no scale is refused and changes nothing.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), 0.0f, -2.0f}) {
        EXPECT_EQ(open.ui.setScale(urids, bad), uint32_t(LV2_OPTIONS_ERR_BAD_VALUE)) << bad;
        settle(open.ui);
        EXPECT_EQ(display().geometry(open.ui.widget()).width, width) << bad;
    }

    // Hidden and shown again through the show interface.
    EXPECT_EQ(open.ui.hide(), 0);
    settle(open.ui);
    EXPECT_FALSE(display().geometry(open.ui.widget()).viewable);
    EXPECT_EQ(open.ui.show(), 0);
    settle(open.ui);
    EXPECT_TRUE(display().geometry(open.ui.widget()).viewable);
}

// ---------------------------------------------------------------- what it shows

// Where a control's value may show: its own row (Cha/Bus, with the curve,
// which follows the mode) or its own knob column down to its value texts.
bool belongsTo(editor::Layout layout, int control, float width, float height, int x, int y)
{
    const float k = editor::layoutScale(width, height);
    const float margin = 3.0f * k;
    const editor::Rect area = editor::controlArea(layout, control, width, height);
    const editor::Rect value = editor::valueArea(layout, control, width, height);
    // The name and the mode's text sit above the dial's area.
    const editor::Rect own{area.x0 - margin, area.y0 - 16.0f * k, area.x1 + margin, value.y1 + 24.0f * k};
    if (control == int(Control::mode)) {
        const editor::Rect curve = editor::curveArea(width, height);
        const editor::Rect wide{curve.x0 - margin, curve.y0 - margin, curve.x1 + margin, curve.y1 + margin};
        if (wide.contains(float(x), float(y)))
            return true;
    }
    return own.contains(float(x), float(y));
}

TEST(Lv2UiPicture, HostPortChangesRedrawEachValueInItsOwnControl)
{
    UridMap urids;
    for (const PluginLayout* layout : kLayouts) {
        SCOPED_TRACE(layout->uri);
        OpenUi open(*layout, urids);
        ASSERT_TRUE(open.ui);
        pointerAway();
        for (std::uint32_t port = 0; port < layout->controlCount; ++port)
            open.ui.portEvent(port, product::describe(layout->controls[port]).defaultValue);
        settle(open.ui);
        const Picture base = display().picture(open.ui.widget());
        ASSERT_GT(base.colours(), 64u);

        for (std::uint32_t port = 0; port < layout->controlCount; ++port) {
            const int control = int(layout->controls[port]);
            const float defaultValue = product::describe(layout->controls[port]).defaultValue;
            SCOPED_TRACE(product::describe(layout->controls[port]).name);
            open.ui.portEvent(port, defaultValue > 0.5f ? 0.2f : 0.8f);
            settle(open.ui);
            const Picture moved = display().picture(open.ui.widget());
            ASSERT_EQ(moved.width, base.width);
            const editor::Rect dial = editor::controlDial(editorLayout(*layout), control, float(base.width),
                                                          float(base.height));
            bool dialChanged = false, strayChange = false;
            for (int y = 0; y < base.height; ++y)
                for (int x = 0; x < base.width; ++x)
                    if (moved.at(x, y) != base.at(x, y)) {
                        dialChanged = dialChanged || dial.contains(float(x), float(y));
                        const bool stray = !belongsTo(editorLayout(*layout), control, float(base.width),
                                                                float(base.height), x, y);
                        strayChange = strayChange || stray;
                    }
            EXPECT_TRUE(dialChanged) << "the control shows the host's value";
            EXPECT_FALSE(strayChange) << "no other control moves";
            if (port == 0)
                savePicture(moved, std::string(layout == &lv2::kMonoPlugin ? "lv2_mono" : "lv2_stereo") +
                                       "_mode_from_host");
            open.ui.portEvent(port, defaultValue);
            settle(open.ui);
            EXPECT_TRUE(display().picture(open.ui.widget()) == base) << "back at the default, as before";
        }

        // What the plug-in ignores moves nothing: the enable port, audio
        // ports, other formats and sizes, values that are not numbers.
        const float kNaN = std::numeric_limits<float>::quiet_NaN();
        open.ui.portEvent(layout->enablePort(), 0.0f);
        open.ui.portEvent(layout->inputPort(0), 0.7f);
        open.ui.portEvent(layout->portCount() + 5, 0.7f);
        open.ui.portEvent(0, 0.7f, urids.map(LV2_ATOM__eventTransfer));
        open.ui.portEvent(0, 0.7f, 0, 2);
        open.ui.portEvent(0, kNaN);
        open.ui.portEvent(1, std::numeric_limits<float>::infinity());
        settle(open.ui);
        EXPECT_TRUE(display().picture(open.ui.widget()) == base);
        // Values beyond the range show as the nearest end.
        open.ui.portEvent(0, 1.0f);
        settle(open.ui);
        const Picture top = display().picture(open.ui.widget());
        open.ui.portEvent(0, 7.5f);
        settle(open.ui);
        EXPECT_TRUE(display().picture(open.ui.widget()) == top);
        EXPECT_TRUE(open.ui.record.writes.empty()) << "a host's change is not echoed";
    }
}

// Smooth's text is a time at the plug-in's rate: the host's
// param:sampleRate moves that text alone (1 is 2.08 s at 48 kHz, the rate
// assumed without one, and 2.27 s at 44.1 kHz); a rate that is no rate
// changes nothing.
TEST(Lv2UiPicture, SmoothsTimeFollowsTheHostsRate)
{
    UridMap urids;
    const PluginLayout& layout = lv2::kMonoPlugin;
    OpenUi open(layout, urids);
    ASSERT_TRUE(open.ui);
    pointerAway();
    std::uint32_t smoothPort = 0;
    while (smoothPort < layout.controlCount && layout.controls[smoothPort] != Control::smooth)
        ++smoothPort;
    ASSERT_LT(smoothPort, layout.controlCount);
    open.ui.portEvent(smoothPort, 1.0f);
    settle(open.ui);
    const Picture at48k = display().picture(open.ui.widget());

    EXPECT_EQ(open.ui.setSampleRate(urids, 44100.0f), std::uint32_t(LV2_OPTIONS_SUCCESS));
    settle(open.ui);
    const Picture at44k = display().picture(open.ui.widget());
    ASSERT_EQ(at44k.width, at48k.width);
    const editor::Rect box = editor::valueArea(editorLayout(layout), int(Control::smooth), float(at48k.width),
                                               float(at48k.height));
    bool boxChanged = false, strayChange = false;
    for (int y = 0; y < at48k.height; ++y)
        for (int x = 0; x < at48k.width; ++x)
            if (at44k.at(x, y) != at48k.at(x, y)) {
                boxChanged = boxChanged || box.contains(float(x), float(y));
                strayChange = strayChange || !box.contains(float(x), float(y));
            }
    EXPECT_TRUE(boxChanged) << "Smooth's time at 44.1 kHz";
    EXPECT_FALSE(strayChange) << "nothing but Smooth's text moves";
    savePicture(at44k, "lv2_mono_smooth_at_44k");

    EXPECT_NE(open.ui.setSampleRate(urids, -1.0f), std::uint32_t(LV2_OPTIONS_SUCCESS));
    settle(open.ui);
    EXPECT_TRUE(display().picture(open.ui.widget()) == at44k);
    EXPECT_EQ(open.ui.setSampleRate(urids, 48000.0f), std::uint32_t(LV2_OPTIONS_SUCCESS));
    settle(open.ui);
    EXPECT_TRUE(display().picture(open.ui.widget()) == at48k);
}

// ---------------------------------------------------------------- mouse

// Drags a control's dial from its centre by (dx, dy) physical pixels in
// steps, letting the UI take each step; the pointer ends outside.
void drag(UiInstance& ui, const editor::Rect& dial, int dx, int dy)
{
    const lv2_test::Geometry g = display().geometry(ui.widget());
    const int x = g.rootX + int(dial.centreX()), y = g.rootY + int(dial.centreY());
    const int steps = 8;
    ASSERT_TRUE(lv2_test::xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
    settle(ui);
    ASSERT_TRUE(lv2_test::xdotool("mousedown 1"));
    settle(ui);
    for (int s = 1; s <= steps; ++s) {
        ASSERT_TRUE(lv2_test::xdotool("mousemove " + std::to_string(x + dx * s / steps) + " " +
                                      std::to_string(y + dy * s / steps)));
        settle(ui);
    }
    ASSERT_TRUE(lv2_test::xdotool("mouseup 1"));
    settle(ui);
    pointerAway();
    settle(ui);
}

TEST(Lv2UiMouse, DragsWriteThePortsInGesturesAndThePluginFollowsBitForBit)
{
    UridMap urids;
    for (const PluginLayout* layout : kLayouts) {
        SCOPED_TRACE(layout->uri);
        OpenUi open(*layout, urids);
        ASSERT_TRUE(open.ui);
        const lv2_test::Geometry g = display().geometry(open.ui.widget());
        std::vector<Change> changes;
        for (std::uint32_t port = 0; port < layout->controlCount; ++port) {
            const int control = int(layout->controls[port]);
            const float start = product::describe(layout->controls[port]).defaultValue;
            SCOPED_TRACE(product::describe(layout->controls[port]).name);
            open.ui.record = {};
            const editor::Rect dial = editor::controlDial(editorLayout(*layout), control, float(g.width),
                                                          float(g.height));
            // Cha/Bus drags sideways, a knob up (or down from the top).
            const int distance = 60;
            const bool up = start < 0.9f;
            if (control == int(Control::mode))
                drag(open.ui, dial, distance, 0);
            else
                drag(open.ui, dial, 0, up ? -distance : distance);

            const lv2_test::UiRecord& r = open.ui.record;
            ASSERT_FALSE(r.writes.empty()) << "the drag reaches the host";
            for (const lv2_test::PortWrite& w : r.writes) {
                EXPECT_EQ(w.port, port);
                EXPECT_EQ(w.size, sizeof(float));
                EXPECT_EQ(w.format, 0u);
                EXPECT_TRUE(w.value >= 0.0f && w.value <= 1.0f) << w.value;
                changes.push_back({changes.size() + 1, control, w.value});
            }
            const float last = r.writes.back().value;
            EXPECT_TRUE(up || control == int(Control::mode) ? last > start : last < start) << last;
            ASSERT_GE(r.touches.size(), 2u);
            EXPECT_EQ(r.touches.front().port, port);
            EXPECT_TRUE(r.touches.front().grabbed);
            EXPECT_EQ(r.touches.back().port, port);
            EXPECT_FALSE(r.touches.back().grabbed);
        }

        // The values the UI wrote, one per block, as the host puts them on
        // the ports, against a host that sets the same values itself.
        const bool stereo = layout == &lv2::kStereoPlugin;
        const std::vector<std::uint32_t> blocks = {256};
        const std::size_t frames = 256 * (changes.size() + 8);
        Channels in{velmora_test::varied(frames, 51)};
        if (stereo)
            in.push_back(velmora_test::varied(frames, 52));
        seed(23);
        lv2_test::PortedInstance plugin(world(), *layout, 48000.0, urids);
        ASSERT_TRUE(plugin.instance());
        const Channels got = plugin.run(in, blocks, lv2_test::Buffers::separate, changes);
        seed(23);
        const Channels want = stereo ? lv2_test::vstReference(vstLibrary(), in, 48000.0, blocks, changes)
                                     : lv2_test::monoReference(in, 48000.0, blocks, changes);
        for (std::size_t ch = 0; ch < want.size(); ++ch)
            EXPECT_TRUE(velmora_test::sameBits(got[ch], want[ch])) << "channel " << ch;
    }
}

// ---------------------------------------------------------------- life cycle

// ---------------------------------------------------------------- meters

// The plug-in run as a host runs it, its level ports passed on to the UI
// as port events after every run, the UI idled as a host's timer does.
struct MeterSession {
    const PluginLayout& layout;
    OpenUi& open;
    lv2_test::PortedInstance plugin;
    std::vector<float> levels;
    std::vector<std::vector<float>> in, out;
    double amplitude = 0.0;
    std::size_t frame = 0;

    MeterSession(const PluginLayout& l, OpenUi& o, UridMap& urids)
        : layout(l), open(o), plugin(world(), l, 48000.0, urids), levels(l.levelCount()),
          in(l.channels, std::vector<float>(512)), out(in)
    {
        for (std::uint32_t i = 0; i < layout.levelCount(); ++i)
            plugin.instance().connect(layout.levelPort(i), &levels[i]);
        for (std::uint32_t c = 0; c < layout.channels; ++c) {
            plugin.instance().connect(layout.inputPort(c), in[c].data());
            plugin.instance().connect(layout.outputPort(c), out[c].data());
        }
    }
    void turn()
    {
        for (std::uint32_t c = 0; c < layout.channels; ++c)
            for (std::size_t i = 0; i < 512; ++i)
                in[c][i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 / 48000.0 * double(frame + i)));
        frame += 512;
        plugin.instance().run(512);
        for (std::uint32_t i = 0; i < layout.levelCount(); ++i)
            open.ui.portEvent(layout.levelPort(i), levels[i]);
        open.ui.idle();
        XSync(display().raw(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Turns until a picture of the UI shows what is asked (a frame drawn
    // with the state read), or some seconds pass; the last picture.
    template <typename Condition>
    Picture pictureUntil(Condition condition, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            Picture p = display().picture(open.ui.widget());
            if (condition(p) || std::chrono::steady_clock::now() >= end)
                return p;
            turn();
        }
    }
    // Turns until the meters show what is asked, or some seconds pass.
    template <typename Condition>
    bool until(Condition condition, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        float v[12];
        do {
            turn();
            if (open.ui.meters(v) && condition(v))
                return true;
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
};

int litLength(const Picture& p, const editor::Rect& bar, const unsigned char (&lit)[3])
{
    const auto near = [](std::uint32_t pixel, const unsigned char (&c)[3]) {
        return std::abs(int(pixel >> 16 & 255) - c[0]) <= 28 && std::abs(int(pixel >> 8 & 255) - c[1]) <= 28 &&
               std::abs(int(pixel & 255) - c[2]) <= 28;
    };
    int length = 0;
    for (int x = int(std::ceil(bar.x0)); x < int(bar.x1); ++x, ++length) {
        const std::uint32_t pixel = p.at(x, int(bar.centreY()));
        if (!near(pixel, lit) && !near(pixel, editor::MeterColours::held))
            break;
    }
    return length;
}

// A -6 dBFS sine (dry) through the plug-in reads -6.0 dB on every meter the
// UI shows, and the bars are lit that far; silence brings them to the
// floor; an over lights the lamp until it is clicked; on the bus side the
// curve is lit to the input's peak.
TEST(Lv2UiMeters, ThePluginsLevelPortsDriveTheMeters)
{
    UridMap urids;
    for (const PluginLayout* layout : kLayouts) {
        SCOPED_TRACE(layout->uri);
        OpenUi open(*layout, urids);
        ASSERT_TRUE(open.ui);
        pointerAway();
        MeterSession session(*layout, open, urids);
        session.plugin.set(int(Control::mode), 0.5f);
        session.plugin.set(int(Control::fader), 1.0f);
        if (layout->channels == 2)
            session.plugin.set(int(Control::pan), 0.5f);
        const std::vector<int> shown = layout->channels == 2 ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 2};
        const auto allAt = [&shown](const float* v, float db, float tolerance) {
            for (int m : shown)
                if (!(std::fabs(v[m] - db) <= tolerance))
                    return false;
            return true;
        };
        session.amplitude = std::pow(10.0, -6.0 / 20.0);
        ASSERT_TRUE(session.until([&](const float* v) { return v[11] != 0.0f && allAt(v, -6.0f, 0.1f); }));
        const lv2_test::Geometry g = display().geometry(open.ui.widget());
        const editor::Layout el = editorLayout(*layout);
        const auto litFor = [&](const Picture& p, int m) {
            return litLength(p, editor::meterBar(el, editor::Meter(m), float(g.width), float(g.height)),
                             m >= 2 ? editor::MeterColours::outputLit : editor::MeterColours::inputLit);
        };
        const auto wantFor = [&](int m) {
            const editor::Rect bar = editor::meterBar(el, editor::Meter(m), float(g.width), float(g.height));
            return editor::meterX(bar, -6.0f) - std::ceil(bar.x0);
        };
        const auto barsAt = [&](const Picture& p) {
            for (int m : shown)
                if (!(std::fabs(litFor(p, m) - wantFor(m)) <= 1.5f))
                    return false;
            return true;
        };
        Picture picture = session.pictureUntil(barsAt);
        savePicture(picture, std::string("meters_") + (layout->channels == 2 ? "stereo" : "mono"));
        for (int m : shown)
            EXPECT_LE(std::fabs(litFor(picture, m) - wantFor(m)), 1.5f)
                << "bar " << m << " lit " << litFor(picture, m) << " for " << wantFor(m);

        session.amplitude = 0.0;
        ASSERT_TRUE(session.until([&](const float* v) { return allAt(v, editor::kMeterFloorDb, 0.0f) && allAt(v + 4, editor::kMeterFloorDb, 0.0f); }, 30.0));
        const auto unlit = [&](const Picture& p) {
            for (int m : shown)
                if (litFor(p, m) != 0)
                    return false;
            return true;
        };
        EXPECT_TRUE(unlit(session.pictureUntil(unlit))) << "every bar unlit in silence";

        session.amplitude = std::pow(10.0, 3.0 / 20.0);
        ASSERT_TRUE(session.until([](const float* v) { return v[8] != 0.0f; }));
        session.amplitude = std::pow(10.0, -6.0 / 20.0);
        ASSERT_TRUE(session.until([&](const float* v) { return allAt(v, -6.0f, 0.1f); }, 30.0));
        float v[12];
        ASSERT_TRUE(open.ui.meters(v));
        EXPECT_NE(v[8], 0.0f) << "the lamp holds";
        const editor::Rect lamp = editor::overLamp(float(g.width), float(g.height));
        ASSERT_TRUE(lv2_test::xdotool("mousemove " + std::to_string(g.rootX + int(lamp.centreX())) + " " +
                                      std::to_string(g.rootY + int(lamp.centreY()))));
        session.until([](const float*) { return false; }, 0.2);
        ASSERT_TRUE(lv2_test::xdotool("click 1"));
        EXPECT_TRUE(session.until([](const float* v) { return v[8] == 0.0f; })) << "a click clears the lamp";
        pointerAway();

        session.plugin.set(int(Control::mode), 1.0f);
        const float peak = std::pow(10.0f, -6.0f / 20.0f);
        EXPECT_TRUE(session.until([&](const float* v) { return std::fabs(v[9] - peak) < 1e-4f && std::fabs(v[10] - peak) < 1e-4f; }));
    }
}

TEST(Lv2UiLifecycle, TwoUisAtOnceKeepApart)
{
    UridMap urids;
    OpenUi stereo(lv2::kStereoPlugin, urids, 1.0, 0, 0);
    OpenUi mono(lv2::kMonoPlugin, urids, 1.0, 0, 400);
    ASSERT_TRUE(stereo.ui && mono.ui);
    EXPECT_NE(stereo.ui.widget(), mono.ui.widget());
    pointerAway();
    settle(stereo.ui);
    settle(mono.ui);
    const Picture monoBefore = display().picture(mono.ui.widget());
    const lv2_test::Geometry g = display().geometry(stereo.ui.widget());
    const editor::Rect fader =
        editor::controlDial(editor::Layout::Stereo, int(Control::fader), float(g.width), float(g.height));
    drag(stereo.ui, fader, 0, 50);
    settle(mono.ui);
    EXPECT_FALSE(stereo.ui.record.writes.empty());
    EXPECT_TRUE(mono.ui.record.writes.empty()) << "a drag in one reaches only its own host";
    EXPECT_TRUE(display().picture(mono.ui.widget()) == monoBefore);
    mono.ui.portEvent(0, 1.0f);
    settle(mono.ui);
    EXPECT_FALSE(display().picture(mono.ui.widget()) == monoBefore) << "both redraw";
}

// ---------------------------------------------------------------- console

// The features that give a UI its plug-in instance, as an in-process host
// gives them.
lv2_test::UiFeatureChoice belongingTo(lv2_test::Instance& instance, bool data, bool handle)
{
    lv2_test::UiFeatureChoice choice;
    if (data)
        choice.dataAccess = lilv_instance_get_descriptor(instance.raw());
    if (handle)
        choice.instance = lilv_instance_get_handle(instance.raw());
    return choice;
}

std::vector<std::string> rowNames(const std::vector<ConsoleRow>& rows)
{
    std::vector<std::string> names;
    for (const ConsoleRow& row : rows)
        names.emplace_back(row.name);
    return names;
}

// The UI reads the plug-in binary's rows through data-access and knows its
// own through instance-access; without data-access it has no rows, without
// instance-access no row of its own.
TEST(Lv2UiConsole, RowsComeThroughDataAccessAndInstanceAccess)
{
    UridMap urids;
    lv2_test::PortedInstance stereo(world(), lv2::kStereoPlugin, 48000.0, urids);
    lv2_test::PortedInstance mono(world(), lv2::kMonoPlugin, 48000.0, urids);
    ASSERT_TRUE(stereo.instance() && mono.instance());
    mono.set(int(Control::mode), 1.0f);
    mono.instance().run(0);
    const struct {
        bool data, handle;
        std::size_t live;
        bool ownRow;
    } cases[] = {{true, true, 2, true}, {true, false, 2, false}, {false, true, 0, false}, {false, false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data ? "data-access" : "no data-access") + (c.handle ? ", instance-access" : ""));
        OpenUi open(lv2::kMonoPlugin, urids, 1.0, 0, 0, belongingTo(mono.instance(), c.data, c.handle));
        ASSERT_TRUE(open.ui);
        ConsoleCursors cursors;
        std::uint64_t seat = 1;
        std::size_t live = 9;
        const std::vector<ConsoleRow> rows = open.ui.consoleRows(cursors, seat, &live);
        EXPECT_EQ(live, c.live);
        if (c.live == 0) {
            EXPECT_EQ(seat, 0u);
            continue;
        }
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rowNames(rows), (std::vector<std::string>{"Velmora4 1", "Velmora4 2"}));
        EXPECT_FALSE(rows[0].mono);
        EXPECT_TRUE(rows[1].mono);
        EXPECT_EQ(rows[0].mode, 0.0f);
        EXPECT_EQ(rows[1].mode, 1.0f);
        EXPECT_EQ(seat, c.ownRow ? rows[1].id : 0u);
    }
}

// One host track: an instance run with a 1 kHz sine of its own level.
struct ConsoleTrack {
    const PluginLayout& layout;
    lv2_test::PortedInstance plugin;
    double amplitude;
    std::vector<std::vector<float>> in, out;
    float peakDb[2] = {editor::kMeterFloorDb, editor::kMeterFloorDb};  // the output's in the last block

    ConsoleTrack(const PluginLayout& l, UridMap& urids, float mode, double dbfs)
        : layout(l), plugin(world(), l, 48000.0, urids), amplitude(std::pow(10.0, dbfs / 20.0)),
          in(l.channels, std::vector<float>(512)), out(in)
    {
        plugin.set(int(Control::mode), mode);
        for (std::uint32_t c = 0; c < layout.channels; ++c) {
            plugin.instance().connect(layout.inputPort(c), in[c].data());
            plugin.instance().connect(layout.outputPort(c), out[c].data());
        }
    }
    void run(std::size_t frame)
    {
        for (std::uint32_t c = 0; c < layout.channels; ++c)
            for (std::size_t i = 0; i < 512; ++i)
                in[c][i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 / 48000.0 * double(frame + i)));
        plugin.instance().run(512);
        for (std::uint32_t c = 0; c < layout.channels; ++c) {
            float peak = 0.0f;
            for (float v : out[c])
                peak = std::max(peak, std::fabs(v));
            peakDb[c] = peak > 0.0f ? 20.0f * std::log10(peak) : editor::kMeterFloorDb;
        }
    }
};

// A row of the console readout (editor/editor.h).
struct ShownRow {
    bool own = false;
    std::string name, role, kind;
    std::vector<float> db;
};

struct ShownConsole {
    std::string view;
    std::vector<ShownRow> rows;
    std::string finding;
};

ShownConsole parseConsole(const std::string& text)
{
    ShownConsole shown;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> fields;
        for (std::size_t f = at; f <= end;) {
            std::size_t tab = text.find('\t', f);
            if (tab == std::string::npos || tab > end)
                tab = end;
            fields.push_back(text.substr(f, tab - f));
            f = tab + 1;
        }
        if (fields[0] == "view" && fields.size() == 2) {
            shown.view = fields[1];
        } else if (fields[0] == "row" && fields.size() >= 6) {
            ShownRow row;
            row.own = fields[1] == "*";
            row.name = fields[2];
            row.role = fields[3];
            row.kind = fields[4];
            for (std::size_t f = 5; f < fields.size(); ++f)
                row.db.push_back(std::strtof(fields[f].c_str(), nullptr));
            shown.rows.push_back(row);
        } else if (fields[0] == "finding" && fields.size() == 2) {
            shown.finding = fields[1];
        }
        at = end + 1;
    }
    return shown;
}

// Several tracks running while one UI is open, as in a host's session.
struct ConsoleDesk {
    std::vector<std::unique_ptr<ConsoleTrack>> tracks;
    std::size_t frame = 0;

    void turn(UiInstance& ui)
    {
        for (auto& track : tracks)
            track->run(frame);
        frame += 512;
        ui.idle();
        XSync(display().raw(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Turns until the UI's console view shows what is asked, or some
    // seconds pass; what it showed last.
    template <typename Condition>
    ShownConsole until(UiInstance& ui, Condition condition, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        ShownConsole shown;
        do {
            turn(ui);
            shown = parseConsole(ui.consoleText());
            if (condition(shown))
                return shown;
        } while (std::chrono::steady_clock::now() < end);
        return shown;
    }
    // Each row's meters read its track's output level, to 0.3 dB.
    bool metersRead(const ShownConsole& shown) const
    {
        if (shown.rows.size() != tracks.size())
            return false;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (shown.rows[i].db.size() != tracks[i]->layout.channels)
                return false;
            for (std::uint32_t c = 0; c < tracks[i]->layout.channels; ++c)
                if (!(std::fabs(shown.rows[i].db[c] - tracks[i]->peakDb[c]) <= 0.3f))
                    return false;
        }
        return true;
    }
};

void clickAt(UiInstance& ui, const editor::Rect& r)
{
    const lv2_test::Geometry g = display().geometry(ui.widget());
    ASSERT_TRUE(lv2_test::xdotool("mousemove " + std::to_string(g.rootX + int(r.centreX())) + " " +
                                  std::to_string(g.rootY + int(r.centreY()))));
    settle(ui);
    ASSERT_TRUE(lv2_test::xdotool("click 1"));
}

// Three tracks (two at the channel end, stereo and mono, one at the bus
// end) and the mono one's UI, its Console page in front: every instance's
// row with its default name, role, kind and output level, the UI's own
// marked; clicks on another row change nothing; the finding line comes
// and goes as the ports move the roles; a cleaned-up instance's row goes.
TEST(Lv2UiConsole, TheConsolePageListsTheInstancesAsTheyRun)
{
    UridMap urids;
    ConsoleDesk desk;
    desk.tracks.push_back(std::make_unique<ConsoleTrack>(lv2::kStereoPlugin, urids, 0.0f, -6.0));
    desk.tracks.push_back(std::make_unique<ConsoleTrack>(lv2::kMonoPlugin, urids, 0.0f, -12.0));
    desk.tracks.push_back(std::make_unique<ConsoleTrack>(lv2::kStereoPlugin, urids, 1.0f, -20.0));
    ConsoleTrack& own = *desk.tracks[1];
    OpenUi open(lv2::kMonoPlugin, urids, 1.0, 0, 0, belongingTo(own.plugin.instance(), true, true));
    ASSERT_TRUE(open.ui);
    UiInstance& ui = open.ui;
    pointerAway();
    EXPECT_EQ(parseConsole(ui.consoleText()).view, "controls");

    const lv2_test::Geometry g = display().geometry(ui.widget());
    const float w = float(g.width), h = float(g.height);
    clickAt(ui, editor::tabArea(editor::Page::console, w, h));
    pointerAway();
    ShownConsole shown = desk.until(ui, [&](const ShownConsole& s) { return s.view == "console" && desk.metersRead(s); });
    ASSERT_EQ(shown.view, "console");
    ASSERT_EQ(shown.rows.size(), 3u);
    const struct {
        const char* name;
        const char* role;
        const char* kind;
        bool own;
    } want[] = {{"Velmora4 1", "Channel", "stereo", false},
                {"Velmora4 2", "Channel", "mono", true},
                {"Velmora4 3", "Bus", "stereo", false}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown.rows[i].name, want[i].name);
        EXPECT_EQ(shown.rows[i].role, want[i].role);
        EXPECT_EQ(shown.rows[i].kind, want[i].kind);
        EXPECT_EQ(shown.rows[i].own, want[i].own);
    }
    EXPECT_TRUE(desk.metersRead(shown)) << ui.consoleText();
    EXPECT_EQ(shown.finding, "") << "a whole console: channels and one bus";
    // The own row's band, drawn between its words (and on no other row).
    const Picture picture = display().picture(ui.widget());
    savePicture(picture, "console_mono");
    const std::uint32_t band = std::uint32_t(editor::ConsoleColours::ownRow[0]) << 16 |
                               std::uint32_t(editor::ConsoleColours::ownRow[1]) << 8 |
                               editor::ConsoleColours::ownRow[2];
    for (int slot = 0; slot < 3; ++slot) {
        const editor::Rect name = editor::consoleCell(editor::ConsoleColumn::name, slot, w, h);
        const editor::Rect role = editor::consoleCell(editor::ConsoleColumn::role, slot, w, h);
        const int x = int((name.x1 + role.x0) / 2.0f);
        EXPECT_EQ(picture.at(x, int(name.centreY())) == band, slot == 1) << "row " << slot;
    }

    // Clicks, a drag and the wheel on another row's role and name write no port.
    for (editor::ConsoleColumn column : {editor::ConsoleColumn::role, editor::ConsoleColumn::name}) {
        const editor::Rect cell = editor::consoleCell(column, 0, w, h);
        clickAt(ui, cell);
        settle(ui);
        drag(ui, cell, 40, -30);
    }
    shown = desk.until(ui, [](const ShownConsole&) { return false; }, 0.3);
    EXPECT_TRUE(ui.record.writes.empty()) << ui.record.writes.size() << " port writes";
    EXPECT_TRUE(ui.record.touches.empty());
    EXPECT_EQ(shown.view, "console");
    ASSERT_EQ(shown.rows.size(), 3u);
    EXPECT_EQ(shown.rows[0].role, "Channel");

    // The roles follow the ports; the finding line with them.
    const auto rolesAre = [](std::vector<std::string> roles) {
        return [roles](const ShownConsole& s) {
            if (s.rows.size() != roles.size())
                return false;
            for (std::size_t i = 0; i < roles.size(); ++i)
                if (s.rows[i].role != roles[i])
                    return false;
            return true;
        };
    };
    desk.tracks[2]->plugin.set(int(Control::mode), 0.5f);
    shown = desk.until(ui, rolesAre({"Channel", "Channel", "Dry"}));
    EXPECT_EQ(shown.finding, "Channels but no instance at the bus end: put one on the sum, at Bus.");
    desk.tracks[2]->plugin.set(int(Control::mode), 1.0f);
    desk.tracks[0]->plugin.set(int(Control::mode), 0.5f);
    shown = desk.until(ui, rolesAre({"Dry", "Channel", "Bus"}));
    EXPECT_EQ(shown.finding, "1 instance between the ends: set it to Channel or Bus.");
    desk.tracks[0]->plugin.set(int(Control::mode), 0.0f);
    shown = desk.until(ui, rolesAre({"Channel", "Channel", "Bus"}));
    EXPECT_EQ(shown.finding, "");

    // The bus instance cleaned up: its row goes, the sum has no bus end.
    desk.tracks.pop_back();
    shown = desk.until(ui, [](const ShownConsole& s) { return s.rows.size() == 2; });
    ASSERT_EQ(shown.rows.size(), 2u);
    EXPECT_EQ(shown.rows[0].name, "Velmora4 1");
    EXPECT_EQ(shown.rows[1].name, "Velmora4 2");
    EXPECT_TRUE(shown.rows[1].own);
    EXPECT_EQ(shown.finding, "Channels but no instance at the bus end: put one on the sum, at Bus.");
    EXPECT_TRUE(desk.metersRead(desk.until(ui, [&](const ShownConsole& s) { return desk.metersRead(s); })));
}

// A host that gives the UI neither data-access nor instance-access: the
// Console page has no rows and no finding (it says the host gives none).
TEST(Lv2UiConsole, WithoutTheFeaturesThePageHasNoRows)
{
    UridMap urids;
    ConsoleDesk desk;
    desk.tracks.push_back(std::make_unique<ConsoleTrack>(lv2::kStereoPlugin, urids, 0.0f, -6.0));
    OpenUi open(lv2::kStereoPlugin, urids);
    ASSERT_TRUE(open.ui);
    const lv2_test::Geometry g = display().geometry(open.ui.widget());
    clickAt(open.ui, editor::tabArea(editor::Page::console, float(g.width), float(g.height)));
    pointerAway();
    desk.until(open.ui, [](const ShownConsole& s) { return s.view == "console"; });
    EXPECT_EQ(open.ui.consoleText(), "view\tconsole\n");
    savePicture(display().picture(open.ui.widget()), "console_no_features");
}

TEST(Lv2UiLifecycle, RefusesWithoutAParentOrForAnotherPlugin)
{
    UridMap urids;
    EditorParentWindow window;
    const std::uintptr_t parent = hostWindow(window);
    {
        lv2_test::UiFeatureChoice noParent;
        noParent.parent = false;
        UiInstance ui(world(), urids, lv2::kStereoPlugin.uri, parent, 1.0, noParent);
        EXPECT_TRUE(ui.loaded());
        EXPECT_FALSE(ui);
    }
    for (const char* other : {lv2::kMonoPlugin.uri, "urn:larkspire:another", ""}) {
        UiInstance ui(world(), urids, lv2::kStereoPlugin.uri, parent, 1.0, {}, other);
        EXPECT_FALSE(ui) << other;
    }
    {
        // A window id that is no window.
        UiInstance ui(world(), urids, lv2::kStereoPlugin.uri, 0x7ffffff0u, 1.0);
        EXPECT_FALSE(ui);
    }
    {
        // Without ui:resize, ui:touch and options the editor still opens at
        // its default size, and a drag still writes.
        lv2_test::UiFeatureChoice bare;
        bare.resize = bare.touch = bare.options = false;
        UiInstance ui(world(), urids, lv2::kMonoPlugin.uri, parent, 1.0, bare);
        ASSERT_TRUE(ui);
        settle(ui);
        int width = 0, height = 0;
        editor::Editor::defaultSize(1.0, width, height);
        EXPECT_EQ(display().geometry(ui.widget()).width, width);
        drag(ui, editor::controlDial(editor::Layout::Mono, int(Control::smooth), float(width), float(height)), 0,
             -40);
        EXPECT_FALSE(ui.record.writes.empty());
    }
}

TEST(Lv2UiLifecycle, AParentThatGoesAwayEndsOnlyTheEditor)
{
    UridMap urids;
    for (const bool dragging : {false, true}) {
        OpenUi open(lv2::kStereoPlugin, urids);
        ASSERT_TRUE(open.ui);
        const lv2_test::Geometry g = display().geometry(open.ui.widget());
        if (dragging) {
            const editor::Rect dial =
                editor::controlDial(editor::Layout::Stereo, int(Control::pan), float(g.width), float(g.height));
            ASSERT_TRUE(lv2_test::xdotool("mousemove " + std::to_string(g.rootX + int(dial.centreX())) + " " +
                                          std::to_string(g.rootY + int(dial.centreY())) + " mousedown 1"));
            settle(open.ui);
            ASSERT_TRUE(lv2_test::xdotool("mousemove_relative -- 0 -20"));
            settle(open.ui);
        }
        EXPECT_EQ(open.ui.idle(), 0);
        open.window.destroy();
        settle(open.ui);
        open.ui.portEvent(0, 0.3f);
        settle(open.ui);
        EXPECT_EQ(open.ui.idle(), 1) << "the UI tells the host it has closed";
        if (dragging) {
            lv2_test::xdotool("mouseup 1");
            ASSERT_FALSE(open.ui.record.touches.empty());
            EXPECT_FALSE(open.ui.record.touches.back().grabbed) << "the gesture ends with the window";
        }
    }
    pointerAway();
}

// Opening and closing 200 times, both plug-ins' UIs, at three scales, the
// UI loaded and unloaded each time as suil does, and drawing now and then
// (every frame drawn costs seconds under valgrind, which runs it too).
TEST(Lv2UiLifecycle, OpensAndClosesRepeatedly)
{
    UridMap urids;
    EditorParentWindow window;
    const std::uintptr_t parent = hostWindow(window);
    for (int i = 0; i < 200; ++i) {
        UiInstance ui(world(), urids, kLayouts[i % 2]->uri, parent, 1.0 + (i % 3) * 0.5);
        ASSERT_TRUE(ui) << "cycle " << i;
        ui.portEvent(0, float(i % 5) / 4.0f);
        if (i % 20 == 0)
            ui.idle();
    }
}

}  // namespace
