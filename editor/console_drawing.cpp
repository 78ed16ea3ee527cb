/*
 * Paints the console table in immediate mode: a header, one row per listed instance, and lines
 * below for rows left out and for a problem found. The wheel is handled first, so the rows are
 * drawn at the scroll position it leaves. Geometry comes from the console cell and area helpers,
 * called with the same width and height throughout, which keeps header, rows and hover test
 * aligned. The state is written as well as read: scrolling changes it, and a text description is
 * stored in it at the end.
 */
#include "editor/console_drawing.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "editor/console_summary.h"
#include "editor/level_meter.h"
#include "editor/meter_drawing.h"
#include "editor/palette.h"

namespace velmora {
namespace editor {

namespace {

using namespace palette;

// Bundles the draw list, font and scale for the helpers; k turns logical sizes into pixels, so a
// 3-unit corner at k = 2 is 6 pixels.
struct Pen {
    ImDrawList* draw;
    ImFont* font;
    float k;

    // Text of fontSize logical pixels, centred on the height of box.
    void text(const Rect& box, float fontSize, ImU32 c, const char* s, float align = 0.0f) const
    {
        const float size = fontSize * k;
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s);
        // align shares out the spare width: 0 is flush left, 0.5 centred, 1 flush right. Text 40
        // wide in a box 100 wide starts 30 in at 0.5. Text wider than the box overflows it unless
        // the caller clips.
        const float x = box.x0 + (box.x1 - box.x0 - extent.x) * align;
        draw->AddText(font, size, ImVec2(x, box.centreY() - extent.y * 0.5f), c, s);
    }
};

// A mode at neither end leaves the switch and takes the warning colour.
ImU32 roleColour(float mode)
{
    switch (consoleRole(mode)) {
    case ConsoleRole::channelEnd: return kChannel;
    case ConsoleRole::busEnd: return kBus;
    case ConsoleRole::between: break;
    }
    return colour(ConsoleColours::warning);
}

void drawRowMeter(const Pen& p, const Rect& cell, bool mono, const float (&barDb)[2])
{
    const float gap = p.k;
    // Two bars and the gap fill the cell exactly: 13 pixels high with a gap of 1 gives bars of 6,
    // at 0 to 6 and 7 to 13. A mono row uses the whole cell and reads only barDb[0].
    const float half = (cell.y1 - cell.y0 - gap) * 0.5f;
    const int channels = mono ? 1 : 2;
    for (int c = 0; c < channels; ++c) {
        Rect bar = cell;
        if (!mono) {
            bar.y0 = cell.y0 + static_cast<float>(c) * (half + gap);
            bar.y1 = bar.y0 + half;
        }
        p.draw->AddRectFilled(ImVec2(bar.x0, bar.y0), ImVec2(bar.x1, bar.y1), kMeterTrack);
        const float x = meterX(bar, barDb[c]);
        // At or below the meter's floor only the track shows.
        if (barDb[c] > kMeterFloorDb && x > bar.x0)
            p.draw->AddRectFilled(ImVec2(bar.x0, bar.y0), ImVec2(x, bar.y1), colour(MeterColours::outputLit));
    }
}

void drawRow(const Pen& p, const ConsoleState& state, std::size_t index, int slot, float width, float height)
{
    const ConsoleRow& row = state.rows[index];
    // An id of 0 matches nothing, so such a row stays unmarked even while state.own is 0.
    const bool own = row.id != 0 && row.id == state.own;
    const Rect area = consoleRowArea(slot, width, height);
    if (own) {
        // The highlight goes in first because later shapes paint over earlier ones.
        p.draw->AddRectFilled(ImVec2(area.x0, area.y0), ImVec2(area.x1, area.y1), colour(ConsoleColours::ownRow),
                              3.0f * p.k);
        const Rect m = consoleCell(ConsoleColumn::marker, slot, width, height);
        const float cy = m.centreY();
        p.draw->AddTriangleFilled(ImVec2(m.x0 + 3.0f * p.k, cy - 5.0f * p.k), ImVec2(m.x0 + 3.0f * p.k, cy + 5.0f * p.k),
                                  ImVec2(m.x0 + 9.0f * p.k, cy), kAccent);
    }
    if (row.hasColour) {
        const Rect s = consoleCell(ConsoleColumn::swatch, slot, width, height);
        // The colour is packed as 0xRRGGBB: 0xFF8000 unpacks to 255, 128, 0, drawn opaque.
        const ImU32 c = IM_COL32((row.colour >> 16) & 0xFF, (row.colour >> 8) & 0xFF, row.colour & 0xFF, 255);
        p.draw->AddRectFilled(ImVec2(s.x0, s.y0), ImVec2(s.x1, s.y1), c, 2.0f * p.k);
        p.draw->AddRect(ImVec2(s.x0, s.y0), ImVec2(s.x1, s.y1), kGrid, 2.0f * p.k, p.k);
    }
    const Rect name = consoleCell(ConsoleColumn::name, slot, width, height);
    // A long name is cut at its cell's edge; the clip must be popped before the role text, which
    // lies outside it.
    p.draw->PushClipRect(ImVec2(name.x0, name.y0), ImVec2(name.x1, name.y1), true);
    p.text(name, 14.0f, own ? IM_COL32(255, 255, 255, 255) : kText, row.name);
    p.draw->PopClipRect();
    char role[32];
    roleText(row.mode, role, sizeof role);
    p.text(consoleCell(ConsoleColumn::role, slot, width, height), 14.0f, roleColour(row.mode), role);
    p.text(consoleCell(ConsoleColumn::kind, slot, width, height), 12.0f, kDimText, row.mono ? "Mono" : "Stereo");
    drawRowMeter(p, consoleCell(ConsoleColumn::meter, slot, width, height), row.mono, state.barDb[index]);
}

}  // namespace

void drawConsole(ImDrawList* draw, ImFont* font, float k, ConsoleState& state, float width, float height)
{
    const Pen p{draw, font, k};
    const ImGuiIO& io = ImGui::GetIO();
    const Rect list = consoleList(width, height);
    const float wheel = io.MouseWheel;
    if (wheel != 0.0f && ImGui::IsMouseHoveringRect(ImVec2(list.x0, list.y0), ImVec2(list.x1, list.y1), false))
        scrollConsole(state, wheel);

    const Rect header = consoleHeader(width, height);
    // Takes the horizontal extent from slot 0's cell and the vertical one from the header, so
    // titles stand over their columns.
    const auto column = [&](ConsoleColumn c) {
        Rect r = consoleCell(c, 0, width, height);
        r.y0 = header.y0;
        r.y1 = header.y1;
        return r;
    };
    p.text(column(ConsoleColumn::name), 11.0f, kDimText, "TRACK");
    p.text(column(ConsoleColumn::role), 11.0f, kDimText, "ROLE");
    p.text(column(ConsoleColumn::kind), 11.0f, kDimText, "CHANNELS");
    p.text(column(ConsoleColumn::meter), 11.0f, kDimText, "OUTPUT");
    draw->AddLine(ImVec2(header.x0, header.y1), ImVec2(header.x1, header.y1), kGrid, k);

    if (state.count == 0) {
        Rect line = consoleRowArea(0, width, height);
        p.text(line, 14.0f, kDimText, "This host gives the editor no view of the other instances.");
    }
    for (int slot = 0; slot < kConsoleVisibleRows; ++slot) {
        // With scroll 3 and count 5, slots 0 and 1 draw rows 3 and 4, and the next slot ends the
        // loop.
        const std::size_t index = static_cast<std::size_t>(state.scroll + slot);
        if (index >= state.count)
            break;
        drawRow(p, state, index, slot, width, height);
    }

    const std::size_t hidden = hiddenRows(state);
    if (hidden > 0) {
        char more[96];
        // The wheel is mentioned only when the listed rows outnumber the visible slots, since
        // otherwise scrolling has nothing more to bring in.
        if (state.count > static_cast<std::size_t>(kConsoleVisibleRows))
            std::snprintf(more, sizeof more, "%u more not shown: scroll with the wheel", static_cast<unsigned>(hidden));
        else
            std::snprintf(more, sizeof more, "%u more not shown", static_cast<unsigned>(hidden));
        p.text(consoleMoreLine(width, height), 11.0f, kDimText, more);
    }

    char finding[160];
    const ConsoleFinding found = findConsoleProblem(state.rows, state.count);
    findingText(found, state.rows, state.count, finding, sizeof finding);
    // An empty text draws nothing; being alone is shown dimmed, other findings as warnings.
    if (finding[0])
        p.text(consoleFindingLine(width, height), 13.0f,
               found == ConsoleFinding::alone ? kDimText : colour(ConsoleColours::warning), finding);

    describeConsole(state, state.drawn, sizeof state.drawn);
}

}  // namespace editor
}  // namespace velmora
