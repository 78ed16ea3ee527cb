// The Console view without a window: what it reads of a host's console,
// when it wants a frame, its row meters, scrolling, where rows go and the
// readout of what it drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/console_view.h"
#include "editor/level_meter.h"
#include "editor/panel_layout.h"

namespace velmora {
namespace editor {
namespace {

// A host's console: rows it hands out (their peaks taken by each read).
struct ConsoleHost final : EditorHost {
    // The tests change these rows directly between reads to play a console that changes.
    std::vector<ConsoleRow> rows;
    // Id of the row that is this instance. The tests number rows from 1, so 0 matches none.
    std::uint64_t seat = 0;
    std::size_t extra = 0;  // live instances past the rows handed out
    int reads = 0;

    float controlValue(int) const override { return 0.5f; }
    void beginGesture(int) override {}
    void performEdit(int, float) override {}
    void endGesture(int) override {}
    bool requestResize(int, int) override { return true; }
    double sampleRate() const override { return 48000.0; }
    // Returns how many instances are live, which can exceed the number copied: a caller must not
    // take the result as the count of rows filled in out.
    std::size_t readConsole(ConsoleRow* out, std::size_t capacity, ConsoleCursors&) override
    {
        ++reads;
        const std::size_t n = std::min(capacity, rows.size());
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = rows[i];
            // Reading takes the peak, so a level set once by a test is seen by one read and the
            // next finds silence. Rows beyond capacity keep theirs.
            rows[i].outputPeak[0] = rows[i].outputPeak[1] = 0.0f;
        }
        return rows.size() + extra;
    }
    std::uint64_t consoleSeat() const override { return seat; }

    // The reference returned points into rows and is valid only until the next add or erase, since
    // the vector may move its elements.
    ConsoleRow& add(std::uint64_t id, const char* name, float mode, bool mono = false)
    {
        ConsoleRow row;
        row.id = id;
        std::snprintf(row.name, sizeof row.name, "%s", name);
        row.mode = mode;
        row.mono = mono;
        row.metered = true;
        rows.push_back(row);
        return rows.back();
    }
};

std::string readout(bool front, const ConsoleState& state)
{
    char text[kConsoleReadoutCapacity];
    consoleReadoutText(front, state, text, sizeof text);
    return text;
}

// What changes asks for a frame, and what does not: a quiet console is
// read again and again without one.
TEST(ConsoleView, WantsAFrameOnlyWhenWhatItShowsChanges)
{
    // The rows carry no level yet, so the meters start at rest and cannot ask for frames of their
    // own.
    ConsoleHost host;
    host.seat = 2;
    host.add(1, "Drums", 0.0f);
    host.add(2, "Bass", 0.0f, true);
    host.add(3, "Mix", 1.0f);
    ConsoleState state;
    EXPECT_TRUE(updateConsole(host, state, 0.0)) << "the first read";
    EXPECT_FALSE(updateConsole(host, state, 0.1));
    EXPECT_FALSE(updateConsole(host, state, 5.0)) << "meters at rest stay quiet";
    EXPECT_EQ(state.count, 3u);
    EXPECT_EQ(state.own, 2u);

    struct Change {
        const char* what;
        void (*apply)(ConsoleHost&);
    };
    // The changes build on each other, as the host is not reset between them. After the removal,
    // rows[0] is Bass, so the level at the end goes to that row. That change stands last because
    // its meter keeps falling afterwards.
    const Change changes[] = {
        {"renamed", [](ConsoleHost& h) { std::snprintf(h.rows[0].name, sizeof h.rows[0].name, "Kick"); }},
        {"a role moves", [](ConsoleHost& h) { h.rows[2].mode = 0.75f; }},
        {"coloured", [](ConsoleHost& h) { h.rows[1].hasColour = true, h.rows[1].colour = 0x3080F0; }},
        {"an instance added", [](ConsoleHost& h) { h.add(4, "Keys", 0.0f); }},
        {"an instance removed", [](ConsoleHost& h) { h.rows.erase(h.rows.begin()); }},
        {"more live than read", [](ConsoleHost& h) { h.extra = 1; }},
        {"this instance's seat", [](ConsoleHost& h) { h.seat = 3; }},
        {"a level", [](ConsoleHost& h) { h.rows[0].outputPeak[0] = 0.5f; }},
    };
    double now = 5.0;
    for (const Change& c : changes) {
        c.apply(host);
        EXPECT_TRUE(updateConsole(host, state, now += 0.1)) << c.what;
        // A falling meter rightly asks for more frames, so only the other changes must be followed
        // by quiet.
        if (std::strcmp(c.what, "a level") != 0) {
            EXPECT_FALSE(updateConsole(host, state, now += 0.1)) << c.what << ", then nothing";
        }
    }
}

// A row's meter jumps to its peak and falls as the main meters do, each
// row keeping its own by id when rows before it go; at the floor it rests.
TEST(ConsoleView, RowMetersFallLikeTheMainMeters)
{
    ConsoleHost host;
    host.add(1, "A", 0.0f);
    host.add(2, "B", 0.0f, true);
    ConsoleState state;
    // A peak of 0.5 is about -6.0 dB.
    host.rows[1].outputPeak[0] = 0.5f;
    host.rows[1].outputPeak[1] = 1.0f;  // ignored: mono
    updateConsole(host, state, 1.0);
    EXPECT_FLOAT_EQ(state.barDb[1][0], decibels(0.5f));
    EXPECT_EQ(state.barDb[1][1], kMeterFloorDb);
    EXPECT_EQ(state.barDb[0][0], kMeterFloorDb);

    // B moves from index 1 to index 0, so a meter kept by position would now show A's floor. The
    // peak was taken by the last read, so half a second of fall is all that changes: at 24 dB per
    // second, from -6.0 to about -18.0 dB.
    host.rows.erase(host.rows.begin());
    EXPECT_TRUE(updateConsole(host, state, 1.5));
    EXPECT_FLOAT_EQ(state.barDb[0][0], decibels(0.5f) - 0.5f * kMeterFallDbPerSecond) << "B keeps its meter";
    int frames = 0;
    double now = 1.5;
    // Steps at 30 frames per second until an update asks for no frame. The limit of 1000 ends the
    // loop if the meter never comes to rest.
    while (updateConsole(host, state, now += 1.0 / 30.0) && frames < 1000)
        ++frames;
    EXPECT_EQ(state.barDb[0][0], kMeterFloorDb);
    // From about -18.0 dB down to the floor of -60 is 42 dB; at 24 dB per second and 30 frames per
    // second that is some 52 frames. The tolerance of 2 covers the rounding at either end.
    EXPECT_NEAR(frames, (decibels(0.5f) - 0.5f * kMeterFallDbPerSecond - kMeterFloorDb) / kMeterFallDbPerSecond * 30.0, 2.0)
        << "frames while it falls, then none";

    // A full-scale peak is set on purpose, so the meter stays at the floor because metered is
    // false and not for want of a level.
    ConsoleRow& unmetered = host.add(3, "C", 1.0f);
    unmetered.metered = false;
    unmetered.outputPeak[0] = 1.0f;
    updateConsole(host, state, now += 0.1);
    EXPECT_EQ(state.barDb[1][0], kMeterFloorDb) << "no levels reach a row without a processor";
}

// More rows than fit: the wheel scrolls within them, and the rows not
// shown (scrolled away, or past one read) are counted.
TEST(ConsoleView, ScrollsWithinTheRowsAndCountsThoseNotShown)
{
    // Three rows more than fit, so the scroll position can run from 0 to 3.
    ConsoleHost host;
    for (int i = 1; i <= kConsoleVisibleRows + 3; ++i)
        host.add(static_cast<std::uint64_t>(i), "T", 0.0f);
    ConsoleState state;
    updateConsole(host, state, 0.0);
    EXPECT_EQ(hiddenRows(state), 3u);
    // Positive is up. The result tells whether the list moved, so a wheel turn against either end
    // returns false.
    EXPECT_FALSE(scrollConsole(state, 1.0f)) << "up at the top";
    EXPECT_TRUE(scrollConsole(state, -2.0f));
    EXPECT_EQ(state.scroll, 2);
    EXPECT_TRUE(scrollConsole(state, -0.25f)) << "a touchpad's fraction moves a row";
    EXPECT_EQ(state.scroll, 3);
    EXPECT_FALSE(scrollConsole(state, -5.0f)) << "held at the last row";
    // The count covers rows hidden above as well as below, so scrolling does not change it.
    EXPECT_EQ(hiddenRows(state), 3u);
    // A NaN must be refused before it is turned into a number of rows: converting it to an integer
    // is undefined.
    EXPECT_FALSE(scrollConsole(state, std::nanf("")));

    // With one row too many the furthest scroll is 1, so the 3 from before is pulled back; with
    // two rows it becomes 0.
    host.rows.resize(kConsoleVisibleRows + 1);
    updateConsole(host, state, 0.1);
    EXPECT_EQ(state.scroll, 1) << "rows gone pull the list back";
    host.rows.resize(2);
    updateConsole(host, state, 0.2);
    EXPECT_EQ(state.scroll, 0);
    EXPECT_EQ(hiddenRows(state), 0u);

    // Coming to the front shows this instance's row, wherever it is.
    host.rows.clear();
    for (int i = 1; i <= kConsoleVisibleRows + 3; ++i)
        host.add(static_cast<std::uint64_t>(i), "T", 0.0f);
    // Pairs of own row and expected scroll. Row 3 shows from the top, so 0. The row numbered
    // visible + 2 has index visible + 1 and reaches the last slot at scroll 2. The last row needs
    // the furthest scroll, 3.
    for (const auto& own : {std::pair<std::uint64_t, int>{3, 0}, {kConsoleVisibleRows + 2, 2},
                            {kConsoleVisibleRows + 3, 3}}) {
        host.seat = own.first;
        // Row 3 would be in view at scroll 1 too, so the expected 0 shows that a reset starts
        // again from the top. The reset must come before the read, which is what brings the own
        // row into view.
        state.scroll = 1;
        resetConsole(state);
        updateConsole(host, state, 1.0);
        EXPECT_EQ(state.scroll, own.second) << "own row " << own.first;
        // A second read leaves the position alone; otherwise each update would undo the user's
        // scrolling.
        updateConsole(host, state, 1.1);
        EXPECT_EQ(state.scroll, own.second) << "then the wheel's, own row " << own.first;
    }
    host.seat = 0;

    // More live than one read holds.
    host.rows.clear();
    for (std::size_t i = 1; i <= kConsoleRowsMax; ++i)
        host.add(i, "T", 0.0f);
    host.extra = 5;
    updateConsole(host, state, 0.3);
    EXPECT_EQ(state.count, kConsoleRowsMax);
    // The instances that did not fit into one read count as hidden along with the rows outside the
    // window.
    EXPECT_EQ(hiddenRows(state), kConsoleRowsMax + 5 - kConsoleVisibleRows);
}

TEST(ConsoleView, ReadoutSaysWhatWasDrawn)
{
    ConsoleHost host;
    host.seat = 2;
    // The reference from add is used at once, before the next add can move the rows.
    host.add(1, "Drums", 0.0f).outputPeak[0] = 0.5f;
    host.add(2, "Bass", 0.4f, true);
    host.add(3, "Velmora4 3", 1.0f);
    ConsoleState state;
    // The readout repeats what describeConsole stored in state.drawn, not the live rows. The order
    // is therefore update, describe, read out; before the first describe there is only the view
    // line.
    EXPECT_EQ(readout(false, state), "view\tcontrols\n") << "nothing drawn yet";
    updateConsole(host, state, 0.0);
    describeConsole(state, state.drawn, sizeof state.drawn);
    // Tabs separate the fields, and the star marks the row whose id is the seat. A stereo row has
    // two levels and a mono row one. Mode 0.4 lies 0.1 / 0.5 = 20 % toward Channel.
    EXPECT_EQ(readout(true, state),
              "view\tconsole\n"
              "row\t-\tDrums\tChannel\tstereo\t-6.0\t-60.0\n"
              "row\t*\tBass\tChannel 20 %\tmono\t-60.0\n"
              "row\t-\tVelmora4 3\tBus\tstereo\t-60.0\t-60.0\n"
              "finding\t1 instance between the ends: set it to Channel or Bus.\n");
    // The first line is exactly 14 characters with its tab and newline. The text kept from the
    // console page follows it.
    EXPECT_EQ(readout(false, state).substr(0, 14), "view\tcontrols\n") << "the last console frame stays";

    host.rows.resize(1);
    host.seat = 0;
    updateConsole(host, state, 0.1);
    describeConsole(state, state.drawn, sizeof state.drawn);
    // A tenth of a second at 24 dB per second takes the left meter from -6.0 to -8.4, while the
    // right one rests at the floor.
    EXPECT_EQ(readout(true, state),
              "view\tconsole\nrow\t-\tDrums\tChannel\tstereo\t-8.4\t-60.0\n"
              "finding\tOnly this instance here: a host that runs each plug-in apart shows one.\n")
        << "no seat marks no row";

    host.rows.clear();
    updateConsole(host, state, 0.2);
    describeConsole(state, state.drawn, sizeof state.drawn);
    // No rows means no finding either, so the view line stands alone.
    EXPECT_EQ(readout(true, state), "view\tconsole\n") << "a host that shows no console";

    // Full rows with the longest names fit the capacity; a small buffer is cut, terminated.
    for (std::size_t i = 1; i <= kConsoleRowsMax; ++i) {
        ConsoleRow& row = host.add(i, "", 0.25f);
        // Fills the whole name field and leaves no terminator, so whatever reads it must stop at
        // the capacity. One character is then lost to the terminator, hence the capacity - 1
        // looked for below.
        std::memset(row.name, 'x', kConsoleNameCapacity);  // unterminated from the host
    }
    updateConsole(host, state, 0.3);
    describeConsole(state, state.drawn, sizeof state.drawn);
    const std::string full = readout(true, state);
    // The two extra lines are the view line and the finding, which is there because all the rows,
    // at 0.25, lie between the ends.
    EXPECT_EQ(static_cast<std::size_t>(std::count(full.begin(), full.end(), '\n')), kConsoleRowsMax + 2)
        << "every row and the finding";
    EXPECT_NE(full.find(std::string(kConsoleNameCapacity - 1, 'x') + "\tChannel 50 %"), std::string::npos);
    char small[40];
    consoleReadoutText(true, state, small, sizeof small);
    // The text fills 39 of the 40 bytes and the last one holds the terminator.
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

// The tabs sit right of the title, before the meters; the rows in the list,
// in order, their columns inside them, the lines below above the help line.
TEST(ConsoleView, LayoutFitsThePanelAtEverySize)
{
    // All sizes share the 0.6 shape. A width of 1013 gives a height of 607.8, so the layout must
    // also hold when positions are not whole pixels.
    for (float width : {450.0f, 600.0f, 1013.0f, 1500.0f}) {
        const float height = width * 0.6f;
        // Fixed distances such as 150, 4 and 332 are in the panel's unscaled units, so they are
        // multiplied by k before they are compared with pixels.
        const float k = layoutScale(width, height);
        const Rect controls = tabArea(Page::controls, width, height);
        const Rect console = tabArea(Page::console, width, height);
        EXPECT_GE(controls.x0, 150.0f * k) << "right of the title and the word Mono";
        EXPECT_LT(controls.x1, console.x0);
        EXPECT_LE(console.x1, metersArea(width, height).x0 - 4.0f * k) << "left of the meters' labels";
        const Rect list = consoleList(width, height);
        EXPECT_LE(consoleHeader(width, height).y1, list.y0);
        EXPECT_GE(consoleHeader(width, height).y0, controls.y1);
        // Carries the bottom edge of the row before. Starting each row at or below it rules out
        // overlap and fixes the order; lastX does the same across the columns of a row.
        float lastY = list.y0;
        for (int slot = 0; slot < kConsoleVisibleRows; ++slot) {
            const Rect row = consoleRowArea(slot, width, height);
            EXPECT_GE(row.y0, lastY) << width << " row " << slot;
            EXPECT_LE(row.y1, list.y1) << width << " row " << slot;
            lastY = row.y1;
            float lastX = row.x0;
            for (ConsoleColumn c : {ConsoleColumn::marker, ConsoleColumn::swatch, ConsoleColumn::name,
                                    ConsoleColumn::role, ConsoleColumn::kind, ConsoleColumn::meter}) {
                const Rect cell = consoleCell(c, slot, width, height);
                EXPECT_GE(cell.x0, lastX) << width << " column " << static_cast<int>(c);
                // The left edge is covered by the check on lastX, which starts at the row's own
                // left edge, so the two together hold the cell inside its row.
                EXPECT_TRUE(cell.y0 >= row.y0 && cell.y1 <= row.y1 && cell.x1 <= row.x1) << width;
                lastX = cell.x1;
            }
        }
        // From here each area must end before the next begins: list, count of hidden rows,
        // finding, help line.
        EXPECT_LE(list.y1, consoleMoreLine(width, height).y0);
        EXPECT_LE(consoleMoreLine(width, height).y1, consoleFindingLine(width, height).y0);
        EXPECT_LE(consoleFindingLine(width, height).y1, 332.0f * k) << "above the help line";
    }
}

}  // namespace
}  // namespace editor
}  // namespace velmora
