/*
 * Holds a copy of the host's instance rows with a falling meter for each, and derives scrolling,
 * cell rectangles and readout text. updateConsole fills the state that scrollConsole, hiddenRows
 * and describeConsole then work from; after resetConsole it treats its next read as the first. The
 * rectangles depend only on the window size and, for rows and cells, the slot: logical units
 * scaled by layoutScale.
 */
#include "editor/console_view.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/console_summary.h"
#include "editor/level_meter.h"

namespace velmora {
namespace editor {

namespace {

// Logical geometry below the title strip.
constexpr float kX0 = 24.0f;
constexpr float kX1 = 576.0f;
constexpr float kHeaderY0 = 58.0f;
constexpr float kListY0 = 76.0f;
constexpr float kRowPitch = 26.0f;
constexpr float kRowHeight = 24.0f;
// The list ends at 76 + 8 * 26 = 284, so a larger pitch or more visible rows must move this line
// and the finding line down.
constexpr float kMoreY0 = 290.0f;
constexpr float kFindingY0 = 308.0f;

// Treats two NaNs as equal; otherwise a row with a NaN mode would count as changed at each read
// and keep asking for frames.
bool same(float a, float b) { return a == b || (a != a && b != b); }

bool sameRow(const ConsoleRow& a, const ConsoleRow& b)
{
    // The peak is left out because updateConsole compares the bars themselves; a colour counts
    // only while the row has one.
    return a.id == b.id && std::strcmp(a.name, b.name) == 0 && a.named == b.named && a.hasColour == b.hasColour &&
           (!a.hasColour || a.colour == b.colour) && a.mono == b.mono && same(a.mode, b.mode) &&
           a.metered == b.metered;
}

int maxScroll(const ConsoleState& state)
{
    // Cast before subtracting, as an unsigned difference would wrap with fewer than 8 rows; 11
    // rows give 3.
    return std::max(0, static_cast<int>(state.count) - kConsoleVisibleRows);
}

// Appends to text at used, cut at capacity; the new length.
std::size_t append(char* text, std::size_t capacity, std::size_t used, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

std::size_t append(char* text, std::size_t capacity, std::size_t used, const char* format, ...)
{
    // With room for the terminator alone, the length comes back unchanged, so calls can be chained
    // without checks.
    if (used + 1 >= capacity)
        return used;
    va_list args;
    va_start(args, format);
    const int wrote = std::vsnprintf(text + used, capacity - used, format, args);
    va_end(args);
    if (wrote < 0)
        return used;
    // vsnprintf returns the length the uncut text would have: at capacity 10 with 6 used, 8 more
    // characters give 14, held to 9.
    return std::min(used + static_cast<std::size_t>(wrote), capacity - 1);
}

}  // namespace

void resetConsole(ConsoleState& state)
{
    // The old rows and bars stay in the state, but with read cleared updateConsole ignores those
    // bars and reports a change.
    state.read = false;
    state.cursors = ConsoleCursors();
    state.lastUpdate = -1.0;
    state.scroll = 0;
}

bool updateConsole(EditorHost& host, ConsoleState& state, double now)
{
    // No earlier update means no time to fall; a clock that went back counts as zero.
    const double elapsed = state.lastUpdate < 0.0 ? 0.0 : std::max(0.0, now - state.lastUpdate);
    state.lastUpdate = now;
    ConsoleRow fresh[kConsoleRowsMax];
    const std::size_t total = host.readConsole(fresh, kConsoleRowsMax, state.cursors);
    // The total may exceed what the array holds, so only this capped count may serve as an index
    // bound.
    const std::size_t count = std::min(total, kConsoleRowsMax);
    const std::uint64_t own = host.consoleSeat();
    bool changed = !state.read || count != state.count || total != state.total || own != state.own;

    // Gathered apart from state.barDb, where later rows still look up their old bars by id.
    float bars[kConsoleRowsMax][2];
    for (std::size_t i = 0; i < count; ++i) {
        ConsoleRow& row = fresh[i];
        // Ends the name before sameRow runs strcmp over it.
        row.name[kConsoleNameCapacity - 1] = '\0';
        // The meter a row had, by its id: rows keep theirs when others go.
        const float* before = nullptr;
        for (std::size_t j = 0; j < state.count && state.read; ++j)
            if (state.rows[j].id == row.id)
                before = state.barDb[j];
        if (i >= state.count || !sameRow(row, state.rows[i]))
            changed = true;
        const int channels = row.mono ? 1 : 2;
        for (int c = 0; c < 2; ++c) {
            const float db = c < channels && row.metered ? decibels(row.outputPeak[c]) : kMeterFloorDb;
            const float held = before ? fallen(before[c], elapsed) : kMeterFloorDb;
            // Rises at once but drops only as fast as fallen allows: with -20 held, a new -12
            // shows -12 and a new -40 shows -20.
            bars[i][c] = std::max(db, held);
            if (!before || !(bars[i][c] == before[c]))
                changed = true;
        }
    }
    std::copy(fresh, fresh + count, state.rows);
    for (std::size_t i = 0; i < count; ++i) {
        state.barDb[i][0] = bars[i][0];
        state.barDb[i][1] = bars[i][1];
    }
    state.count = count;
    state.total = total;
    state.own = own;
    // The first read shows this instance's row, wherever it is.
    if (!state.read)
        for (std::size_t i = 0; i < count; ++i)
            if (own != 0 && state.rows[i].id == own && i >= static_cast<std::size_t>(kConsoleVisibleRows))
                state.scroll = static_cast<int>(i) - kConsoleVisibleRows + 1;
    // Set only after the bar lookup and the scroll above, which both tell a first read by it. An
    // own row at index 10 has just set scroll to 3, the last of the eight places.
    state.read = true;
    // Rows may have gone since the last read: a scroll of 4 with 10 rows left becomes 2.
    state.scroll = std::clamp(state.scroll, 0, maxScroll(state));
    return changed;
}

bool scrollConsole(ConsoleState& state, float notches)
{
    if (!(notches != 0.0f) || notches != notches)
        return false;
    // A fraction of a notch (a touchpad) still moves one row.
    const float rounded = std::round(notches);
    // Clamped before the cast, since converting a float outside int's range is undefined. 2.4
    // gives 2 rows, 0.3 gives 1 and -0.3 gives -1.
    const int rows = rounded != 0.0f ? static_cast<int>(std::clamp(rounded, -1000.0f, 1000.0f)) : (notches > 0 ? 1 : -1);
    const int next = std::clamp(state.scroll - rows, 0, maxScroll(state));
    if (next == state.scroll)
        return false;
    state.scroll = next;
    return true;
}

std::size_t hiddenRows(const ConsoleState& state)
{
    // The inner min keeps the unsigned subtraction from wrapping. With 12 rows in all and scroll
    // at 10, 2 are shown and 10 hidden.
    const std::size_t after = state.count - std::min(state.count, static_cast<std::size_t>(state.scroll));
    const std::size_t shown = std::min(after, static_cast<std::size_t>(kConsoleVisibleRows));
    return state.total - shown;
}

Rect consoleHeader(float width, float height)
{
    return Rect{kX0, kHeaderY0, kX1, kListY0 - 2.0f}.scaled(layoutScale(width, height));
}

Rect consoleList(float width, float height)
{
    return Rect{kX0, kListY0, kX1, kListY0 + kRowPitch * kConsoleVisibleRows}.scaled(layoutScale(width, height));
}

Rect consoleRowArea(int slot, float width, float height)
{
    // The slot is a place on screen, not an index into state.rows: slot 0 shows the row at
    // state.scroll. Slot 2 runs from 128 to 152.
    const float y0 = kListY0 + kRowPitch * static_cast<float>(slot);
    return Rect{kX0, y0, kX1, y0 + kRowHeight}.scaled(layoutScale(width, height));
}

Rect consoleCell(ConsoleColumn column, int slot, float width, float height)
{
    const float y0 = kListY0 + kRowPitch * static_cast<float>(slot);
    const float y1 = y0 + kRowHeight;
    Rect r{0, 0, 0, 0};
    switch (column) {
    case ConsoleColumn::marker: r = Rect{kX0, y0, kX0 + 12.0f, y1}; break;
    // Centred in the row's 24 units, 5 + 14 + 5; the meter likewise, 6.5 + 11 + 6.5.
    case ConsoleColumn::swatch: r = Rect{38.0f, y0 + 5.0f, 52.0f, y0 + 19.0f}; break;
    case ConsoleColumn::name: r = Rect{58.0f, y0, 250.0f, y1}; break;
    case ConsoleColumn::role: r = Rect{256.0f, y0, 366.0f, y1}; break;
    case ConsoleColumn::kind: r = Rect{372.0f, y0, 426.0f, y1}; break;
    case ConsoleColumn::meter: r = Rect{432.0f, y0 + 6.5f, 568.0f, y0 + 17.5f}; break;
    }
    return r.scaled(layoutScale(width, height));
}

Rect consoleMoreLine(float width, float height)
{
    return Rect{kX0, kMoreY0, kX1, kMoreY0 + 16.0f}.scaled(layoutScale(width, height));
}

Rect consoleFindingLine(float width, float height)
{
    return Rect{kX0, kFindingY0, kX1, kFindingY0 + 18.0f}.scaled(layoutScale(width, height));
}

void describeConsole(const ConsoleState& state, char* text, std::size_t capacity)
{
    if (capacity == 0)
        return;
    text[0] = '\0';
    std::size_t used = 0;
    // Goes over the rows held, whatever the scroll position.
    for (std::size_t i = 0; i < state.count; ++i) {
        const ConsoleRow& row = state.rows[i];
        char role[32];
        roleText(row.mode, role, sizeof role);
        // Tabs part the fields: six for a mono row, seven for a stereo one. An id of 0 is not
        // marked as this instance's.
        used = append(text, capacity, used, "row\t%s\t%s\t%s\t%s\t%.1f", row.id == state.own && row.id != 0 ? "*" : "-",
                      row.name, role, row.mono ? "mono" : "stereo", static_cast<double>(state.barDb[i][0]));
        if (!row.mono)
            used = append(text, capacity, used, "\t%.1f", static_cast<double>(state.barDb[i][1]));
        used = append(text, capacity, used, "\n");
    }
    char finding[160];
    findingText(findConsoleProblem(state.rows, state.count), state.rows, state.count, finding, sizeof finding);
    if (finding[0])
        append(text, capacity, used, "finding\t%s\n", finding);
}

void consoleReadoutText(bool consoleInFront, const ConsoleState& state, char* text, std::size_t capacity)
{
    if (capacity == 0)
        return;
    std::size_t used = append(text, capacity, 0, "view\t%s\n", consoleInFront ? "console" : "controls");
    // Passed as an argument, not as the format, because role words such as "Bus 60 %" contain
    // percent signs.
    append(text, capacity, used, "%s", state.drawn);
}

}  // namespace editor
}  // namespace velmora
