// The inline display of the shipped LV2 plug-ins, as Ardour drives it:
// lilv loads the bundle, the host passes the queue_draw feature, runs
// blocks and asks the binary's interface (from its extension_data) to
// render. The pictures must show the transfer curve the engine's shapers
// give at the mode and the output levels; queue_draw must come after a
// visible change only; a picture of the same size is neither allocated nor
// drawn again; run() allocates and locks nothing. The pictures are saved
// as PNGs (VELMORA_INLINE_PICTURES) to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lv2/inline_display.h"
#include "lv2/inline_display_extension.h"
#include "lv2/port_layout.h"
#include "lv2_host.h"
#include "ported_instance.h"
#include "plugin/curve_picture.h"
#include "plugin/transfer_curve.h"
#include "product/product.h"
#include "shipped_bundle.h"
#include "support/signals.h"
#include "validation/process_hooks.h"

#ifndef VELMORA_INLINE_PICTURES
#error "VELMORA_INLINE_PICTURES must name the folder for the pictures"
#endif

namespace {

using namespace velmora;
using lv2::PluginLayout;
using lv2_test::PortedInstance;
using lv2_test::UridMap;
using lv2_test::world;

constexpr std::uint32_t kBlock = 64;
constexpr double kRate = 48000.0;

struct Pixel {
    unsigned a, r, g, b;
};

// A host as Ardour is to the display: its queue_draw counts the calls (and
// allocates nothing, as run() may call it).
class DisplayHost {
public:
    DisplayHost(const PluginLayout& layout, bool withQueueDraw)
        : layout_(layout), inputs_(layout.channels, std::vector<float>(kBlock)),
          outputs_(layout.channels, std::vector<float>(kBlock)), levels_(layout.levelCount())
    {
        queueDraw_ = {this, [](Lv2InlineDisplayHandle h) { ++static_cast<DisplayHost*>(h)->draws_; }};
        queueDrawFeature_ = {VELMORA_LV2_INLINE_DISPLAY__queue_draw, &queueDraw_};
        const LV2_Feature* const* base = urids_.features();
        features_ = {base[0], base[1]};
        if (withQueueDraw)
            features_.push_back(&queueDrawFeature_);
        features_.push_back(nullptr);
        plugin_ = std::make_unique<PortedInstance>(world(), layout, kRate, urids_, features_.data());
        if (!plugin_->instance())
            return;
        for (std::uint32_t c = 0; c < layout.channels; ++c) {
            plugin_->instance().connect(layout.inputPort(c), inputs_[c].data());
            plugin_->instance().connect(layout.outputPort(c), outputs_[c].data());
        }
        for (std::uint32_t i = 0; i < layout.levelCount(); ++i)
            plugin_->instance().connect(layout.levelPort(i), &levels_[i]);
        interface_ = static_cast<const Lv2InlineDisplayInterface*>(
            lilv_instance_get_extension_data(plugin_->instance().raw(), VELMORA_LV2_INLINE_DISPLAY__interface));
    }

    bool ready() const { return plugin_->instance() && interface_ && interface_->render; }
    void set(Control control, float value) { plugin_->set(int(control), value); }
    int draws() const { return draws_.load(); }
    float outputDb(std::uint32_t channel) const { return levels_[layout_.channels + channel]; }

    // Blocks of a sine of the given peak per channel (0: silence), going on
    // from where the last run stopped; nothing allocated.
    void run(int blocks, const std::array<double, 2>& peaks)
    {
        for (int b = 0; b < blocks; ++b, phase_ += kBlock) {
            for (std::uint32_t c = 0; c < layout_.channels; ++c)
                for (std::uint32_t i = 0; i < kBlock; ++i)
                    inputs_[c][i] = static_cast<float>(peaks[c] * std::sin(2.0 * M_PI * 750.0 * (phase_ + i) / kRate));
            plugin_->instance().run(kBlock);
        }
    }

    const Lv2InlineDisplayImageSurface* render(std::uint32_t width, std::uint32_t height)
    {
        return interface_->render(lilv_instance_get_handle(plugin_->instance().raw()), width, height);
    }

private:
    const PluginLayout& layout_;
    UridMap urids_;
    Lv2InlineDisplay queueDraw_;
    LV2_Feature queueDrawFeature_;
    std::vector<const LV2_Feature*> features_;
    std::unique_ptr<PortedInstance> plugin_;
    std::vector<std::vector<float>> inputs_, outputs_;
    std::vector<float> levels_;
    const Lv2InlineDisplayInterface* interface_ = nullptr;
    std::atomic<int> draws_{0};
    std::size_t phase_ = 0;
};

Pixel pixelAt(const Lv2InlineDisplayImageSurface& s, int x, int y)
{
    std::uint32_t p;
    std::memcpy(&p, s.data + static_cast<std::size_t>(y) * s.stride + 4 * static_cast<std::size_t>(x), 4);
    return {p >> 24, (p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
}

// Mostly the colour: every channel within a quarter of the way from it to
// the panel behind the curve.
bool litBy(const Pixel& p, std::uint32_t rgb)
{
    const unsigned want[3] = {(rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu};
    const unsigned panel[3] = {(picture_colours::panel >> 16) & 0xFFu, (picture_colours::panel >> 8) & 0xFFu,
                               picture_colours::panel & 0xFFu};
    const unsigned got[3] = {p.r, p.g, p.b};
    for (int i = 0; i < 3; ++i)
        if (4 * std::abs(int(got[i]) - int(want[i])) > std::abs(int(panel[i]) - int(want[i])) + 4)
            return false;
    return true;
}

// The dark panel, its grid and diagonal, or a mix of them: no channel as
// bright as any curve's.
bool unlit(const Pixel& p) { return std::max({p.r, p.g, p.b}) <= 80; }

bool isColour(const Pixel& p, std::uint32_t rgb)
{
    return p.a == 255 && p.r == ((rgb >> 16) & 0xFFu) && p.g == ((rgb >> 8) & 0xFFu) && p.b == (rgb & 0xFFu);
}

// Premultiplied: no colour channel above alpha (every pixel of the picture
// read, so a short buffer shows under valgrind and the sanitizers).
bool premultiplied(const Lv2InlineDisplayImageSurface& s)
{
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const Pixel p = pixelAt(s, x, y);
            if (p.r > p.a || p.g > p.a || p.b > p.a)
                return false;
        }
    return true;
}

void savePicture(const Lv2InlineDisplayImageSurface& s, const std::string& name)
{
    const std::string base = std::string(VELMORA_INLINE_PICTURES) + "/" + name;
    {
        std::ofstream file(base + ".ppm", std::ios::binary);
        file << "P6\n" << s.width << " " << s.height << "\n255\n";
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const Pixel p = pixelAt(s, x, y);
                const char rgb[3] = {char(p.r), char(p.g), char(p.b)};
                file.write(rgb, 3);
            }
    }
    std::system(("convert " + base + ".ppm " + base + ".png 2>/dev/null && rm -f " + base + ".ppm").c_str());
}

// The row of the curve at a column's centre, from the engine's own curve.
int curveRow(const PictureRect& area, float mode, int column)
{
    const double share = (column + 0.5 - area.x0) / (area.x1 - area.x0);
    const double x = -kCurveInputLimit + share * 2.0 * kCurveInputLimit;
    const double y = std::clamp(heldOutput(mode, x), -kCurveInputLimit, kCurveInputLimit);
    return static_cast<int>(std::floor(curvePictureY(area, y)));
}

// Whether a pixel lies within 3 pixels of the curve where it runs through
// the columns around it (steep parts cross many rows between two columns).
bool nearCurve(const PictureRect& area, float mode, int column, int row)
{
    for (int c = column - 3; c <= column + 2; ++c) {
        const int a = curveRow(area, mode, c), b = curveRow(area, mode, c + 1);
        if (row >= std::min(a, b) - 3 && row <= std::max(a, b) + 3)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- description

TEST(Lv2InlineDisplay, DescribedAsOptionalForBothPlugins)
{
    lv2_test::Node queueDraw = world().uri(VELMORA_LV2_INLINE_DISPLAY__queue_draw);
    lv2_test::Node interface = world().uri(VELMORA_LV2_INLINE_DISPLAY__interface);
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        const LilvPlugin* plugin = world().plugin(layout->uri);
        ASSERT_NE(plugin, nullptr);
        EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, interface.node));
        LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
        EXPECT_TRUE(lilv_nodes_contains(optional, queueDraw.node));
        lilv_nodes_free(optional);
        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        EXPECT_EQ(lilv_nodes_size(required), 0u);
        lilv_nodes_free(required);
    }
}

// ---------------------------------------------------------------- what it shows

struct ModeCase {
    const char* name;
    float mode;
    std::uint32_t colour;
};

const ModeCase kModes[] = {{"channel", 0.0f, picture_colours::channel},
                           {"dry", 0.5f, picture_colours::dry},
                           {"bus", 1.0f, picture_colours::bus}};

// At the channel end, dry and the bus end the curve lies where the engine's
// shapers put it, in the side's colour, and not where the other modes'
// curves run (where they are a few pixels away); columns from the clamps
// through the bends to the straight middle.
TEST(Lv2InlineDisplay, PictureShowsTheCurveOfTheMode)
{
    for (const PluginLayout* layout : lv2::kPlugins) {
        for (const ModeCase& m : kModes) {
            SCOPED_TRACE(std::string(layout->uri) + " " + m.name);
            DisplayHost host(*layout, true);
            ASSERT_TRUE(host.ready());
            host.set(Control::mode, m.mode);
            host.run(4, {0.0, 0.0});
            const Lv2InlineDisplayImageSurface* s = host.render(200, 400);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->width, 200) << "the host's width";
            EXPECT_GE(s->height, 100);
            EXPECT_LE(s->height, 200);
            EXPECT_GE(s->stride, 4 * s->width);
            EXPECT_TRUE(premultiplied(*s));
            savePicture(*s, std::string(layout->channels == 2 ? "stereo_" : "mono_") + m.name);

            const PictureRect area = curvePictureLayout(s->width, s->height, layout->channels).curve;
            ASSERT_FALSE(area.empty());
            int elsewhere = 0;
            for (double input : {-1.8, -1.2, -0.95, -0.5, 0.2, 0.7, 1.0, 1.3, 1.7}) {
                const int column = static_cast<int>(std::floor(curvePictureX(area, input)));
                const int row = curveRow(area, m.mode, column);
                EXPECT_TRUE(litBy(pixelAt(*s, column, row), m.colour)) << "input " << input;
                for (const ModeCase& other : kModes) {
                    const int away = curveRow(area, other.mode, column);
                    if (nearCurve(area, m.mode, column, away))
                        continue;
                    ++elsewhere;
                    EXPECT_TRUE(unlit(pixelAt(*s, column, away)))
                        << "input " << input << ": the " << other.name << " curve's place is empty";
                }
            }
            EXPECT_GE(elsewhere, 6) << "the three curves differ at several of these inputs";
        }
    }
}

// Each output channel's bar reaches its level as the level port reads it
// (-6 and -20 dBFS dry), lit below and empty above; above full scale the
// bar turns the over colour.
TEST(Lv2InlineDisplay, BarsShowEachOutputLevel)
{
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        DisplayHost host(*layout, true);
        ASSERT_TRUE(host.ready());
        host.set(Control::mode, 0.5f);
        host.run(200, {std::pow(10.0, -6.0 / 20.0), std::pow(10.0, -20.0 / 20.0)});
        const Lv2InlineDisplayImageSurface* s = host.render(160, 300);
        ASSERT_NE(s, nullptr);
        savePicture(*s, std::string(layout->channels == 2 ? "stereo" : "mono") + "_levels");
        const CurvePictureLayout geometry = curvePictureLayout(s->width, s->height, layout->channels);
        for (std::uint32_t c = 0; c < layout->channels; ++c) {
            SCOPED_TRACE(c);
            const float db = host.outputDb(c);
            EXPECT_NEAR(db, c == 0 ? -6.0f : -20.0f, 0.1f);
            const PictureRect& bar = geometry.bars[c];
            ASSERT_FALSE(bar.empty());
            const int top = static_cast<int>(std::floor(levelBarTop(bar, db)));
            const int x = (bar.x0 + bar.x1) / 2;
            EXPECT_TRUE(isColour(pixelAt(*s, x, top + 2), picture_colours::level));
            EXPECT_TRUE(isColour(pixelAt(*s, x, bar.y1 - 1), picture_colours::level));
            EXPECT_TRUE(isColour(pixelAt(*s, x, top - 2), picture_colours::barTrack));
            EXPECT_TRUE(isColour(pixelAt(*s, x, bar.y0), picture_colours::barTrack));
        }
        host.run(200, {2.0, 2.0});
        s = host.render(160, 300);
        ASSERT_NE(s, nullptr);
        const PictureRect& bar = geometry.bars[0];
        EXPECT_TRUE(isColour(pixelAt(*s, (bar.x0 + bar.x1) / 2, bar.y0), picture_colours::over));
    }
}

// ---------------------------------------------------------------- redraws

// queue_draw comes once after each change the picture shows (a mode, a
// level) and never while nothing changes, a steady signal included.
TEST(Lv2InlineDisplay, QueueDrawOnlyAfterAVisibleChange)
{
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        DisplayHost host(*layout, true);
        ASSERT_TRUE(host.ready());
        const std::array<double, 2> silence = {0.0, 0.0};
        const std::array<double, 2> sine = {0.5, 0.5};
        host.run(10, silence);
        host.render(120, 200);
        const int settled = host.draws();
        host.run(500, silence);
        EXPECT_EQ(host.draws(), settled) << "silence, nothing moves";

        host.set(Control::mode, 0.2f);
        host.run(1, silence);
        EXPECT_EQ(host.draws(), settled + 1) << "a new mode";
        host.run(500, silence);
        EXPECT_EQ(host.draws(), settled + 1);
        host.set(Control::mode, 0.2f + lv2::InlineDisplay::kModeStep / 4.0f);
        host.run(20, silence);
        EXPECT_EQ(host.draws(), settled + 1) << "a move too small to see";

        host.run(1, sine);
        EXPECT_GE(host.draws(), settled + 2) << "the signal starts";
        host.run(100, sine);
        const int playing = host.draws();
        host.run(1000, sine);
        EXPECT_EQ(host.draws(), playing) << "a steady sine";
        host.run(100, silence);
        EXPECT_GT(host.draws(), playing) << "the signal stops";
        const int stopped = host.draws();
        host.run(500, silence);
        EXPECT_EQ(host.draws(), stopped);
    }
}

// A second render of the same size allocates nothing and gives the same
// pixels back without drawing them again (a mark the host leaves stays);
// after a change it draws into the same buffer; a smaller picture keeps
// the buffer too.
TEST(Lv2InlineDisplay, SameSizeIsNeitherAllocatedNorDrawnAgain)
{
    DisplayHost host(lv2::kStereoPlugin, true);
    ASSERT_TRUE(host.ready());
    host.run(4, {0.0, 0.0});
    const Lv2InlineDisplayImageSurface* first = host.render(150, 300);
    ASSERT_NE(first, nullptr);
    unsigned char* const data = first->data;
    const int height = first->height;
    ASSERT_TRUE(data);
    const auto mark = [&] { std::memset(data, 0, 4); };
    const auto marked = [&] { return data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0; };

    mark();
    const bool counted = validation_hooks::available && validation_hooks::countersSeeCalls();
    validation_hooks::arm();
    const Lv2InlineDisplayImageSurface* again = host.render(150, 300);
    const validation_hooks::Counts unchanged = validation_hooks::disarm();
    EXPECT_EQ(again->data, data);
    EXPECT_EQ(again->width, 150);
    EXPECT_EQ(again->height, height);
    EXPECT_TRUE(marked()) << "nothing drawn while nothing changed";

    host.set(Control::mode, 0.9f);
    host.run(1, {0.0, 0.0});
    validation_hooks::arm();
    const Lv2InlineDisplayImageSurface* changed = host.render(150, 300);
    const validation_hooks::Counts redrawn = validation_hooks::disarm();
    EXPECT_EQ(changed->data, data);
    EXPECT_FALSE(marked()) << "drawn again after the change";

    validation_hooks::arm();
    const Lv2InlineDisplayImageSurface* smaller = host.render(100, 300);
    const validation_hooks::Counts shrunk = validation_hooks::disarm();
    EXPECT_EQ(smaller->data, data);
    EXPECT_EQ(smaller->width, 100);
    if (counted) {
        EXPECT_EQ(unchanged.allocations, 0u);
        EXPECT_EQ(redrawn.allocations, 0u);
        EXPECT_EQ(shrunk.allocations, 0u);
    }
    const Lv2InlineDisplayImageSurface* larger = host.render(400, 400);
    EXPECT_EQ(larger->width, 400);
    EXPECT_TRUE(premultiplied(*larger));
}

// run() with the display: no allocation, no lock, while the mode and the
// levels move and queue_draw is called.
TEST(Lv2InlineDisplay, RunAllocatesAndLocksNothing)
{
    if (!validation_hooks::available)
        GTEST_SKIP() << "no counting in this build";
    ASSERT_TRUE(validation_hooks::countersSeeCalls());
    DisplayHost host(lv2::kStereoPlugin, true);
    ASSERT_TRUE(host.ready());
    host.run(4, {0.0, 0.0});
    host.render(120, 200);
    const int before = host.draws();
    validation_hooks::arm();
    for (int i = 0; i < 40; ++i) {
        host.set(Control::mode, i % 2 ? 0.1f : 0.8f);
        host.run(5, {i % 3 ? 0.5 : 0.0, 0.25});
    }
    const validation_hooks::Counts c = validation_hooks::disarm();
    EXPECT_GT(host.draws(), before + 20);
    EXPECT_EQ(c.allocations, 0u);
    EXPECT_EQ(c.locks, 0u);
}

// A host without queue_draw (one that renders when it likes) still gets
// the current picture.
TEST(Lv2InlineDisplay, RendersWithoutQueueDraw)
{
    DisplayHost host(lv2::kMonoPlugin, false);
    ASSERT_TRUE(host.ready());
    host.set(Control::mode, 0.0f);
    host.run(4, {0.0, 0.0});
    const Lv2InlineDisplayImageSurface* s = host.render(120, 200);
    ASSERT_NE(s, nullptr);
    const PictureRect area = curvePictureLayout(s->width, s->height, 1).curve;
    const int column = static_cast<int>(std::floor(curvePictureX(area, 1.0)));
    EXPECT_TRUE(litBy(pixelAt(*s, column, curveRow(area, 0.0f, column)), picture_colours::channel));
    host.set(Control::mode, 1.0f);
    host.run(1, {0.0, 0.0});
    s = host.render(120, 200);
    EXPECT_TRUE(litBy(pixelAt(*s, column, curveRow(area, 1.0f, column)), picture_colours::bus));
    EXPECT_EQ(host.draws(), 0);
}

// Sizes a host may ask for: nothing at 0, a picture down to a pixel, and
// one of sensible size for a huge request; always within the limits.
TEST(Lv2InlineDisplay, TinyZeroAndHugeSizes)
{
    struct SizeCase {
        std::uint32_t maxWidth, maxHeight;
        int width, height;
    };
    const SizeCase cases[] = {
        {0, 0, 0, 0},         {0, 100, 0, 0},       {100, 0, 0, 0},          {1, 1, 1, 1},
        {3, 2, 3, 2},         {7, 1000, 7, 6},      {40, 10, 40, 10},        {UINT32_MAX, 5, 1024, 5},
        {5000, 5000, 1024, 819}, {UINT32_MAX, UINT32_MAX, 1024, 819}, {64, UINT32_MAX, 64, 51},
    };
    DisplayHost host(lv2::kStereoPlugin, true);
    ASSERT_TRUE(host.ready());
    host.run(20, {0.9, 0.3});
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxWidth) + " x " + std::to_string(c.maxHeight));
        const Lv2InlineDisplayImageSurface* s = host.render(c.maxWidth, c.maxHeight);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->height, c.height);
        if (s->width > 0) {
            ASSERT_TRUE(s->data);
            EXPECT_GE(s->stride, 4 * s->width);
            EXPECT_TRUE(premultiplied(*s));
        }
    }
}

}  // namespace
