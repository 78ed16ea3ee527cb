#include "plugin/console_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#if !defined(_WIN32) || defined(_GLIBCXX_HAS_GTHREADS)
#include <thread>
#endif
#include <vector>

namespace velmora {
namespace {

struct Read {
    std::size_t live = 0;
    std::vector<ConsoleRow> rows;
};

Read readAll(ConsoleCursors& cursors)
{
    Read r;
    r.rows.resize(kConsoleRowsMax);
    r.live = readConsole(r.rows.data(), r.rows.size(), cursors);
    r.rows.resize(r.live < kConsoleRowsMax ? r.live : kConsoleRowsMax);
    return r;
}

std::vector<std::string> names(const Read& r)
{
    std::vector<std::string> out;
    for (const ConsoleRow& row : r.rows)
        out.emplace_back(row.name);
    return out;
}

// Rows come in creation order with default names numbered from 1; a name
// that leaves frees its number for the next instance, and live names never
// change under a user's eyes. Host names replace the default and an empty
// one restores it.
TEST(ConsoleRegistry, ListsInstancesInCreationOrderWithStableDefaultNames)
{
    ConsoleCursors cursors;
    auto first = std::make_unique<ConsoleSeat>(false);
    auto second = std::make_unique<ConsoleSeat>(true);
    auto third = std::make_unique<ConsoleSeat>(false);
    EXPECT_EQ(names(readAll(cursors)), (std::vector<std::string>{"Velmora4 1", "Velmora4 2", "Velmora4 3"}));
    EXPECT_TRUE(readAll(cursors).rows[1].mono);
    EXPECT_FALSE(readAll(cursors).rows[0].mono);

    second.reset();
    EXPECT_EQ(names(readAll(cursors)), (std::vector<std::string>{"Velmora4 1", "Velmora4 3"}));
    ConsoleSeat fourth(false);
    EXPECT_EQ(names(readAll(cursors)), (std::vector<std::string>{"Velmora4 1", "Velmora4 3", "Velmora4 2"}));
    EXPECT_GT(fourth.id(), third->id()) << "ids are never reused";

    first->setTrackName("Kick");
    first->setTrackColour(true, 0xFFCC2211u);
    Read named = readAll(cursors);
    EXPECT_STREQ(named.rows[0].name, "Kick");
    EXPECT_TRUE(named.rows[0].named);
    EXPECT_TRUE(named.rows[0].hasColour);
    EXPECT_EQ(named.rows[0].colour, 0xCC2211u);
    EXPECT_FALSE(named.rows[1].named);
    first->setTrackName("");
    first->setTrackColour(false, 0);
    EXPECT_STREQ(readAll(cursors).rows[0].name, "Velmora4 1");
    EXPECT_FALSE(readAll(cursors).rows[0].hasColour);
}

// Whatever bytes a host sends, rows hold one line of well-formed UTF-8
// that fits, cut at a character's boundary.
TEST(ConsoleRegistry, HostNamesAreCleanedToOneLineOfUtf8)
{
    struct Case {
        std::string given;
        std::string shown;
    };
    const std::string longName = std::string(61, 'a') + "\xC3\xA9\xC3\xA9";  // 61 + two 2-byte characters
    const Case cases[] = {
        {"Bass\tDI\n", "Bass DI "},
        {"Gr\xC3\xBC" "n", "Gr\xC3\xBC" "n"},
        {"bad\xFF\xC3", "bad??"},
        {"\xED\xA0\x80", "???"},                     // a surrogate
        {"\xC0\xAF", "??"},                          // an overlong form
        {"   ", "Velmora4 1"},                       // blanks are no name
        {longName, std::string(61, 'a') + "\xC3\xA9"},
        {std::string(300, 'x'), std::string(63, 'x')},
    };
    ConsoleSeat seat(false);
    ConsoleCursors cursors;
    for (const Case& c : cases) {
        seat.setTrackName(c.given);
        EXPECT_EQ(std::string(readAll(cursors).rows[0].name), c.shown) << c.given;
    }
}

// Each reader gets, per row, the largest output peak since its own last
// read; a row appears metered once its processor's record is known.
TEST(ConsoleRegistry, RowsCarryOutputPeaksPerReader)
{
    ConsoleSeat stereo(false);
    ConsoleSeat mono(true);
    auto stereoLevels = std::make_shared<SignalLevels>();
    auto monoLevels = std::make_shared<SignalLevels>();
    ConsoleCursors a, b;
    EXPECT_FALSE(readAll(a).rows[0].metered);
    stereo.setLevels(stereoLevels);
    mono.setLevels(monoLevels);
    readAll(a);
    readAll(b);

    stereoLevels->publish(LevelPeaks{{0.9f, 0.9f}, {0.5f, 0.25f}});
    stereoLevels->publish(LevelPeaks{{0.9f, 0.9f}, {0.125f, 0.75f}});
    monoLevels->publish(LevelPeaks{{0.9f, 0.0f}, {0.375f, 0.5f}});
    Read first = readAll(a);
    ASSERT_TRUE(first.rows[0].metered);
    EXPECT_EQ(first.rows[0].outputPeak[0], 0.5f);
    EXPECT_EQ(first.rows[0].outputPeak[1], 0.75f);
    EXPECT_EQ(first.rows[1].outputPeak[0], 0.375f);
    EXPECT_EQ(first.rows[1].outputPeak[1], 0.0f) << "mono has one channel";
    Read again = readAll(a);
    EXPECT_EQ(again.rows[0].outputPeak[0], 0.0f) << "nothing new for this reader";
    EXPECT_EQ(readAll(b).rows[0].outputPeak[1], 0.75f) << "the other reader still gets it";

    stereo.setMode(1.0f);
    mono.setMode(0.25f);
    Read modes = readAll(a);
    EXPECT_EQ(modes.rows[0].mode, 1.0f);
    EXPECT_EQ(modes.rows[1].mode, 0.25f);
}

// The Windows builds' thread model has no std::thread.
#if !defined(_WIN32) || defined(_GLIBCXX_HAS_GTHREADS)
// Hosts make and drop instances from several threads while editors read:
// the rows stay whole (run under the thread sanitizer and valgrind too).
TEST(ConsoleRegistry, InstancesComeAndGoFromSeveralThreadsWhileRead)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        ConsoleCursors cursors;
        std::vector<ConsoleRow> rows(kConsoleRowsMax);
        while (!stop.load()) {
            const std::size_t live = readConsole(rows.data(), rows.size(), cursors);
            for (std::size_t i = 0; i < live && i < rows.size(); ++i)
                ASSERT_NE(rows[i].id, 0u);
        }
    });
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t) {
        hosts.emplace_back([t] {
            for (int round = 0; round < 200; ++round) {
                ConsoleSeat seat(t % 2 == 1);
                auto levels = std::make_shared<SignalLevels>();
                seat.setLevels(levels);
                seat.setTrackName(round % 2 ? "Vox" : "");
                seat.setMode(static_cast<float>(round % 3) * 0.5f);
                levels->publish(LevelPeaks{});
            }
        });
    }
    for (std::thread& h : hosts)
        h.join();
    stop.store(true);
    reader.join();
    ConsoleCursors cursors;
    EXPECT_EQ(readAll(cursors).live, 0u);
}
#endif

}  // namespace
}  // namespace velmora
