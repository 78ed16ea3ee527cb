// The console of the shipped plug-in binary as our UI reads it: through the
// plug-in's console extension (what a host's data-access hands the UI) and
// instances' handles (what instance-access gives), with instances made, run
// and cleaned up as hosts do, from several threads too; and run() with its
// seat neither allocating nor locking.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lv2/console_access.h"
#include "lv2/port_layout.h"
#include "lv2_host.h"
#include "ported_instance.h"
#include "shipped_bundle.h"
#include "product/product.h"
#include "support/signals.h"
#include "support/test_thread.h"
#include "validation/process_hooks.h"

namespace {

using namespace velmora;
using lv2::PluginLayout;
using lv2_test::Buffers;
using lv2_test::Channels;
using lv2_test::Instance;
using lv2_test::PortedInstance;
using lv2_test::UridMap;
using lv2_test::world;

const VelmoraLv2ConsoleAccess* consoleAccess(Instance& instance)
{
    return static_cast<const VelmoraLv2ConsoleAccess*>(
        lilv_instance_get_extension_data(instance.raw(), VELMORA_LV2_CONSOLE_ACCESS));
}

LV2_Handle handleOf(Instance& instance) { return lilv_instance_get_handle(instance.raw()); }

// One reader of the console, as one UI is.
struct ConsoleReader {
    const VelmoraLv2ConsoleAccess* access;
    ConsoleCursors cursors;
    std::vector<ConsoleRow> rows;
    std::size_t live = 0;

    void read()
    {
        rows.assign(kConsoleRowsMax, ConsoleRow());
        live = access->read(rows.data(), rows.size(), &cursors);
        rows.resize(std::min(live, rows.size()));
    }
};

// One instance with its ports, fed a sine of its own height.
struct Track {
    const PluginLayout& layout;
    PortedInstance plugin;
    double height;

    Track(const PluginLayout& l, UridMap& urids, float mode, double h)
        : layout(l), plugin(world(), l, 48000.0, urids), height(h)
    {
        plugin.set(int(Control::mode), mode);
    }
    // Two blocks; returns the largest |output| of each channel.
    std::vector<float> run()
    {
        const Channels in(layout.channels, velmora_test::sine(512, height, 0.01));
        const Channels out = plugin.run(in, {256}, Buffers::separate, {});
        std::vector<float> peaks;
        for (const std::vector<float>& c : out) {
            float peak = 0.0f;
            for (float s : c)
                peak = std::max(peak, std::fabs(s));
            peaks.push_back(peak);
        }
        return peaks;
    }
};

std::vector<std::string> namesOf(const ConsoleReader& console)
{
    std::vector<std::string> names;
    for (const ConsoleRow& row : console.rows)
        names.emplace_back(row.name);
    return names;
}

TEST(Lv2Console, RowsFollowTheInstancesInCreationOrder)
{
    UridMap urids;
    Track a(lv2::kStereoPlugin, urids, 0.0f, 0.5);
    Track b(lv2::kMonoPlugin, urids, 1.0f, 0.25);
    Track c(lv2::kStereoPlugin, urids, 0.4f, 0.125);
    ASSERT_TRUE(a.plugin.instance() && b.plugin.instance() && c.plugin.instance());
    const VelmoraLv2ConsoleAccess* access = consoleAccess(b.plugin.instance());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(consoleAccess(a.plugin.instance()), access);
    EXPECT_EQ(access->rowSize, sizeof(ConsoleRow));
    EXPECT_EQ(access->cursorsSize, sizeof(ConsoleCursors));

    // A first read starts this reader's cursors: no levels yet.
    ConsoleReader console{access, {}, {}, 0};
    console.read();
    ASSERT_EQ(console.live, 3u);
    for (const ConsoleRow& row : console.rows)
        EXPECT_EQ(row.outputPeak[0], 0.0f);

    const std::vector<float> peaks[] = {a.run(), b.run(), c.run()};
    console.read();
    ASSERT_EQ(console.live, 3u);
    EXPECT_EQ(namesOf(console), (std::vector<std::string>{"Velmora4 1", "Velmora4 2", "Velmora4 3"}));
    Track* tracks[] = {&a, &b, &c};
    const float modes[] = {0.0f, 1.0f, 0.4f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ConsoleRow& row = console.rows[i];
        EXPECT_EQ(row.id, access->seatOf(handleOf(tracks[i]->plugin.instance())));
        EXPECT_NE(row.id, 0u);
        EXPECT_FALSE(row.named);
        EXPECT_FALSE(row.hasColour);
        EXPECT_EQ(row.mono, tracks[i]->layout.channels == 1);
        EXPECT_EQ(row.mode, modes[i]);
        EXPECT_TRUE(row.metered);
        // The peaks of the blocks run since the last read, exactly.
        EXPECT_GT(peaks[i][0], 0.0f);
        EXPECT_EQ(row.outputPeak[0], peaks[i][0]);
        EXPECT_EQ(row.outputPeak[1], row.mono ? 0.0f : peaks[i][1]);
    }
    EXPECT_LT(console.rows[0].id, console.rows[1].id);
    EXPECT_LT(console.rows[1].id, console.rows[2].id);

    // Nothing run since: no peaks.
    console.read();
    for (const ConsoleRow& row : console.rows)
        EXPECT_EQ(row.outputPeak[0], 0.0f);
}

// Cha/Bus as the instance has it after run(): a port's new value, held to
// the range, a value that is no number ignored; a restored state at once.
TEST(Lv2Console, ModeFollowsThePortAsRunTakesIt)
{
    UridMap urids;
    Track a(lv2::kStereoPlugin, urids, 0.5f, 0.5);
    Track b(lv2::kMonoPlugin, urids, 0.5f, 0.5);
    ASSERT_TRUE(a.plugin.instance() && b.plugin.instance());
    ConsoleReader console{consoleAccess(a.plugin.instance()), {}, {}, 0};
    ASSERT_NE(console.access, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float port;
        float shown;
    } steps[] = {{0.75f, 0.75f}, {2.0f, 1.0f}, {nan, 1.0f}, {-3.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.port);
        a.plugin.set(int(Control::mode), step.port);
        b.plugin.set(int(Control::mode), 1.0f - step.shown);
        a.run();
        b.run();
        console.read();
        ASSERT_EQ(console.rows.size(), 2u);
        EXPECT_EQ(console.rows[0].mode, step.shown);
        EXPECT_EQ(console.rows[1].mode, 1.0f - step.shown);
    }
    // A state restore changes the instance's value without a run.
    lv2_test::StoredState state;
    ASSERT_EQ(lv2_test::saveState(a.plugin.instance(), urids, state), LV2_STATE_SUCCESS);
    state[std::string(product::kLv2StateKeyPrefix) + "mode"] = lv2_test::floatValue(0.9f);
    ASSERT_EQ(lv2_test::restoreState(a.plugin.instance(), urids, state), LV2_STATE_SUCCESS);
    console.read();
    EXPECT_EQ(console.rows[0].mode, 0.9f);
}

// Cleanup removes the row; the others keep their names, and a new instance
// takes the smallest free number, last in the order.
TEST(Lv2Console, CleanupRemovesTheRow)
{
    UridMap urids;
    Track a(lv2::kStereoPlugin, urids, 0.0f, 0.5);
    auto b = std::make_unique<Track>(lv2::kMonoPlugin, urids, 1.0f, 0.5);
    Track c(lv2::kMonoPlugin, urids, 0.5f, 0.5);
    ConsoleReader console{consoleAccess(a.plugin.instance()), {}, {}, 0};
    ASSERT_NE(console.access, nullptr);
    console.read();
    ASSERT_EQ(console.live, 3u);
    const std::uint64_t goneId = console.rows[1].id;

    b.reset();
    console.read();
    ASSERT_EQ(console.live, 2u);
    EXPECT_EQ(namesOf(console), (std::vector<std::string>{"Velmora4 1", "Velmora4 3"}));
    for (const ConsoleRow& row : console.rows)
        EXPECT_NE(row.id, goneId);

    Track d(lv2::kStereoPlugin, urids, 0.5f, 0.5);
    console.read();
    EXPECT_EQ(namesOf(console), (std::vector<std::string>{"Velmora4 1", "Velmora4 3", "Velmora4 2"}));
    EXPECT_EQ(console.rows[2].id, console.access->seatOf(handleOf(d.plugin.instance())));
    EXPECT_NE(console.rows[2].id, goneId);
}

// A caller's bad arguments get nothing; fewer rows than instances give the
// first ones and the whole count.
TEST(Lv2Console, BadArgumentsAndShortRoomAreAnswered)
{
    UridMap urids;
    Track a(lv2::kStereoPlugin, urids, 0.0f, 0.5);
    Track b(lv2::kStereoPlugin, urids, 1.0f, 0.5);
    const VelmoraLv2ConsoleAccess* access = consoleAccess(a.plugin.instance());
    ASSERT_NE(access, nullptr);
    ConsoleCursors cursors;
    ConsoleRow rows[2];
    EXPECT_EQ(access->read(rows, 2, nullptr), 0u);
    EXPECT_EQ(access->read(nullptr, 2, &cursors), 0u);
    EXPECT_EQ(access->read(nullptr, 0, &cursors), 2u);
    EXPECT_EQ(access->seatOf(nullptr), 0u);
    EXPECT_EQ(access->read(rows, 1, &cursors), 2u);
    EXPECT_STREQ(rows[0].name, "Velmora4 1");
    EXPECT_EQ(rows[1].id, 0u);  // untouched
}

// Hosts make and clean up instances on several threads while a UI reads
// the console: every read is whole (rows in creation order, default names)
// and each instance finds its own row. Valgrind and ThreadSanitizer run it.
TEST(Lv2Console, InstancesMadeAndCleanedUpOnSeveralThreads)
{
    UridMap urids;
    Instance stereo(world(), lv2::kStereoPlugin.uri, 48000.0, urids);
    Instance mono(world(), lv2::kMonoPlugin.uri, 48000.0, urids);
    ASSERT_TRUE(stereo && mono);
    const VelmoraLv2ConsoleAccess* access = consoleAccess(stereo);
    ASSERT_NE(access, nullptr);
    const LV2_Descriptor* descriptors[] = {lilv_instance_get_descriptor(stereo.raw()),
                                           lilv_instance_get_descriptor(mono.raw())};
    constexpr int kWorkers = 3;
    constexpr int kRounds = 12;
    std::atomic<int> working{kWorkers};
    std::atomic<bool> ownRowsFound{true};

    auto worker = [&](int w) {
        UridMap ownUrids;  // a map per thread: the test's map is not thread-safe
        std::vector<float> in[2] = {std::vector<float>(128, 0.25f), std::vector<float>(128, -0.25f)};
        std::vector<float> out[2] = {std::vector<float>(128), std::vector<float>(128)};
        for (int round = 0; round < kRounds; ++round) {
            const LV2_Descriptor* d = descriptors[(w + round) % 2];
            const PluginLayout& layout = d == descriptors[0] ? lv2::kStereoPlugin : lv2::kMonoPlugin;
            LV2_Handle h = d->instantiate(d, 48000.0, VELMORA_LV2_BUNDLE, ownUrids.features());
            if (!h) {
                ownRowsFound = false;
                continue;
            }
            float ports[product::kStereoParameterCount + 1] = {};
            for (std::uint32_t p = 0; p < layout.controlCount; ++p)
                ports[p] = product::describe(layout.controls[p]).defaultValue;
            ports[layout.enablePort()] = 1.0f;
            for (std::uint32_t p = 0; p <= layout.enablePort(); ++p)
                d->connect_port(h, p, &ports[p]);
            for (std::uint32_t c = 0; c < layout.channels; ++c) {
                d->connect_port(h, layout.inputPort(c), in[c].data());
                d->connect_port(h, layout.outputPort(c), out[c].data());
            }
            d->activate(h);
            for (int block = 0; block < 4; ++block) {
                ports[0] = static_cast<float>(block % 3) * 0.5f;
                d->run(h, 128);
            }
            ports[0] = 1.0f;
            d->run(h, 128);
            ConsoleRow rows[kConsoleRowsMax];
            ConsoleCursors cursors;
            const std::size_t live = access->read(rows, kConsoleRowsMax, &cursors);
            const std::uint64_t own = access->seatOf(h);
            bool found = false;
            for (std::size_t i = 0; i < std::min<std::size_t>(live, kConsoleRowsMax); ++i)
                found = found || (rows[i].id == own && rows[i].mode == 1.0f);
            if (!found || own == 0)
                ownRowsFound = false;
            d->deactivate(h);
            d->cleanup(h);
        }
        --working;
    };
    auto worker0 = [&] { worker(0); };
    auto worker1 = [&] { worker(1); };
    auto worker2 = [&] { worker(2); };

    bool whole = true;
    int reads = 0;
    {
        velmora_test::Thread t0(worker0), t1(worker1), t2(worker2);
        ConsoleReader console{access, {}, {}, 0};
        do {
            console.read();
            ++reads;
            whole = whole && console.live >= 2 && console.live <= 2 + kWorkers;
            for (std::size_t i = 0; i < console.rows.size(); ++i) {
                whole = whole && std::strncmp(console.rows[i].name, "Velmora4 ", 9) == 0 && !console.rows[i].named;
                if (i > 0)
                    whole = whole && console.rows[i - 1].id < console.rows[i].id;
            }
        } while (working > 0);
    }
    EXPECT_TRUE(whole) << reads << " reads";
    EXPECT_TRUE(ownRowsFound);
    ConsoleReader after{access, {}, {}, 0};
    after.read();
    EXPECT_EQ(namesOf(after), (std::vector<std::string>{"Velmora4 1", "Velmora4 2"}));
}

// run() with the seat, control ports moving (Cha/Bus too) and a UI reading
// the console meanwhile: the audio thread neither allocates nor locks.
TEST(Lv2RealTime, RunNeitherAllocatesNorLocks)
{
    if (!validation_hooks::available)
        GTEST_SKIP() << "not counted in this build";
    ASSERT_TRUE(validation_hooks::countersSeeCalls());
    UridMap urids;
    for (const PluginLayout* layout : lv2::kPlugins) {
        SCOPED_TRACE(layout->uri);
        Track track(*layout, urids, 0.0f, 0.5);
        ASSERT_TRUE(track.plugin.instance());
        const VelmoraLv2ConsoleAccess* access = consoleAccess(track.plugin.instance());
        ASSERT_NE(access, nullptr);
        const Channels in(layout->channels, velmora_test::sine(4096, 0.5, 0.01));
        Channels out(layout->channels, std::vector<float>(4096));
        Instance& instance = track.plugin.instance();
        for (std::uint32_t c = 0; c < layout->channels; ++c) {
            instance.connect(layout->inputPort(c), const_cast<float*>(in[c].data()));
            instance.connect(layout->outputPort(c), out[c].data());
        }
        std::atomic<bool> done{false};
        auto reader = [&] {
            ConsoleReader console{access, {}, {}, 0};
            while (!done)
                console.read();
        };
        validation_hooks::Counts counts;
        {
            velmora_test::Thread ui(reader);
            validation_hooks::arm();
            std::uint32_t block = 1;
            for (int k = 0; k < 64; ++k) {
                track.plugin.set(int(Control::mode), static_cast<float>(k % 5) * 0.25f);
                track.plugin.set(int(Control::fader), static_cast<float>(k % 3) * 0.5f);
                instance.run(block);
                block = block * 7 % 4096 + 1;
            }
            counts = validation_hooks::disarm();
            done = true;
        }
        EXPECT_EQ(counts.allocations, 0u);
        EXPECT_EQ(counts.locks, 0u);
    }
}

}  // namespace
