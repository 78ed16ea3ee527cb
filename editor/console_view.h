#pragma once

// The editor's Console view without a window system: what it holds of the
// host's instances (read when a frame may be drawn, like the meters'
// peaks), each row's output meter with its fall, the scroll position,
// where the rows go, and the text of what the last frame drew.

#include <cstddef>
#include <cstdint>

#include "editor/editor.h"
#include "editor/panel_layout.h"
#include "plugin/console_row.h"

namespace velmora {
namespace editor {

// The rows the list shows at once; more scroll with the wheel.
constexpr int kConsoleVisibleRows = 8;

struct ConsoleState {
    // The instances as last read (up to kConsoleRowsMax) and how many live
    // in all (more rows than the read holds are counted, never shown).
    ConsoleRow rows[kConsoleRowsMax] = {};
    std::size_t count = 0;
    std::size_t total = 0;
    bool read = false;  // a read has happened since the view came to the front
    ConsoleCursors cursors;
    // Each row's output meter (dBFS as drawn, falling like the main meters).
    float barDb[kConsoleRowsMax][2] = {};
    double lastUpdate = -1.0;
    std::uint64_t own = 0;  // this instance's row id
    int scroll = 0;         // the first row shown

    // What the last frame drawn with the console in front showed, as the
    // readout's row and finding lines.
    char drawn[kConsoleReadoutCapacity] = {};
};

// Starts the view afresh as it comes to the front: the next read takes
// levels from then on, not since the view was last in front.
void resetConsole(ConsoleState& state);

// Reads the host's console at time now (seconds) and lets the row meters
// fall; true when anything the view draws changed (a row added, removed,
// renamed, recoloured, its role or a meter moving). The first read after
// resetConsole scrolls this instance's row into view.
bool updateConsole(EditorHost& host, ConsoleState& state, double now);

// Moves the first row shown by notches (up for positive), held to the rows
// there are; true when it moved.
bool scrollConsole(ConsoleState& state, float notches);
// The rows not shown now: scrolled away or past what one read holds.
std::size_t hiddenRows(const ConsoleState& state);

// Where the view draws (physical pixels of a window of that size): the
// column headers' line, the list, a row by its place on screen (0 the top
// one shown), its columns, and the lines below.
enum class ConsoleColumn { marker, swatch, name, role, kind, meter };
Rect consoleHeader(float width, float height);
Rect consoleList(float width, float height);
Rect consoleRowArea(int slot, float width, float height);
Rect consoleCell(ConsoleColumn column, int slot, float width, float height);
// The line on rows not shown, the finding line, and the line that stands
// for the list when the host shows none.
Rect consoleMoreLine(float width, float height);
Rect consoleFindingLine(float width, float height);

// The readout's row and finding lines of what is drawn now (see
// kConsoleReadoutCapacity); the frame keeps them in drawn.
void describeConsole(const ConsoleState& state, char* text, std::size_t capacity);
// The whole readout: the view in front, then what the last console frame drew.
void consoleReadoutText(bool consoleInFront, const ConsoleState& state, char* text, std::size_t capacity);

}  // namespace editor
}  // namespace velmora
