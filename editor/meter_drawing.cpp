/*
 * Paints the level readings held in a MeterState into a Dear ImGui draw list, and takes the click
 * that puts the over lamp out. drawMeters places bars, scale and lamp by the layout functions for
 * the window's size, and must run inside an open ImGui window because the lamp is also a button.
 * drawCurveReach strokes over a transfer curve that has to be in the same draw list already. The
 * lamp's flag is the one reading changed here.
 */
#include "editor/meter_drawing.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "editor/palette.h"

namespace velmora {
namespace editor {

namespace {

using namespace palette;

const ImU32 kMark = IM_COL32(88, 96, 105, 255);

// at.y is the top of the text; align is the share of its width that lies left of at.x, so 0 starts
// there, 0.5 centres and 1 ends there.
void text(ImDrawList* draw, ImFont* font, float size, ImVec2 at, ImU32 c, const char* s, float align)
{
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, s);
    draw->AddText(font, size, ImVec2(at.x - extent.x * align, at.y), c, s);
}

void drawBar(ImDrawList* draw, const Rect& bar, float barDb, float holdDb, ImU32 lit, float k)
{
    draw->AddRectFilled(ImVec2(bar.x0, bar.y0), ImVec2(bar.x1, bar.y1), kMeterTrack);
    const float x = meterX(bar, barDb);
    if (barDb > kMeterFloorDb && x > bar.x0)
        draw->AddRectFilled(ImVec2(bar.x0, bar.y0), ImVec2(x, bar.y1), lit);
    // The held peak ends where it stands, so the lit length reads the level.
    if (holdDb > kMeterFloorDb) {
        const float h = meterX(bar, holdDb);
        // The mark is 2 logical pixels wide but at least 2 physical ones, so it stays visible at
        // small scales. Near the floor it is cut at the bar's left edge instead of sticking out.
        draw->AddRectFilled(ImVec2(std::max(bar.x0, h - std::max(2.0f, 2.0f * k)), bar.y0), ImVec2(h, bar.y1),
                            colour(MeterColours::held));
    }
}

}  // namespace

void drawMeters(ImDrawList* draw, ImFont* font, float k, Layout layout, MeterState& state, float width, float height)
{
    const Meter shown[] = {inputLeft, inputRight, outputLeft, outputRight};
    for (Meter m : shown) {
        // An empty rectangle means this layout has no such bar.
        const Rect bar = meterBar(layout, m, width, height);
        if (bar.x1 <= bar.x0)
            continue;
        const bool output = m == outputLeft || m == outputRight;
        drawBar(draw, bar, state.barDb[m], state.holdDb[m], colour(output ? MeterColours::outputLit : MeterColours::inputLit), k);
    }
    const Rect in = meterBar(layout, inputLeft, width, height);
    const Rect out = meterBar(layout, outputLeft, width, height);
    // The scale hangs below the lowest input bar, which is the left one in mono and the right one
    // in stereo.
    const Rect inLast = meterBar(layout, layout == Layout::Mono ? inputLeft : inputRight, width, height);
    const float labelSize = 9.0f * k;
    text(draw, font, 10.0f * k, ImVec2(in.x0 - 6.0f * k, in.y0 - 0.5f * k), kDimText, "IN", 1.0f);
    text(draw, font, 10.0f * k, ImVec2(out.x0 - 6.0f * k, out.y0 - 0.5f * k), kDimText, "OUT", 1.0f);
    // The scale between the two: a tick on each bar pair's edge and its label.
    for (float db : kMeterMarksDb) {
        // One x serves the ticks of both pairs, so input and output bars must span the same width.
        const float x = meterX(in, db);
        draw->AddLine(ImVec2(x, inLast.y1), ImVec2(x, inLast.y1 + 2.0f * k), kMark, std::max(1.0f, k));
        draw->AddLine(ImVec2(x, out.y0 - 2.0f * k), ImVec2(x, out.y0), kMark, std::max(1.0f, k));
        char label[8];
        std::snprintf(label, sizeof label, "%d", static_cast<int>(db));
        // The 0 label leans left of its tick to leave room for the "dB" past the bar's end.
        text(draw, font, labelSize, ImVec2(x, inLast.y1 + 2.0f * k), kDimText, label, db == 0.0f ? 0.8f : 0.5f);
    }
    text(draw, font, labelSize, ImVec2(in.x1 + 4.0f * k, inLast.y1 + 2.0f * k), kDimText, "dB", 0.0f);

    // The lamp holds an over until it is clicked.
    const Rect lamp = overLamp(width, height);
    draw->AddRectFilled(ImVec2(lamp.x0, lamp.y0), ImVec2(lamp.x1, lamp.y1),
                        colour(state.over ? MeterColours::overOn : MeterColours::overOff), 2.0f * k);
    text(draw, font, 8.0f * k, ImVec2(lamp.centreX(), lamp.centreY() - 4.5f * k),
         state.over ? IM_COL32(255, 255, 255, 255) : IM_COL32(150, 110, 110, 255), "OVER", 0.5f);
    // The button lies exactly over the lamp. It is handled after the lamp is painted, so a click
    // shows from the next frame on.
    ImGui::SetCursorScreenPos(ImVec2(lamp.x0, lamp.y0));
    ImGui::InvisibleButton("##over", ImVec2(lamp.x1 - lamp.x0, lamp.y1 - lamp.y0));
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left))
        state.over = false;
}

void drawCurveReach(ImDrawList* draw, float k, const Rect& area, double mode, const MeterState& state)
{
    const float limit = static_cast<float>(kCurveInputLimit);
    // Maps -limit..limit on both axes to the area, with y turned over because screen y grows
    // downwards. NaN output is drawn at 0.
    auto at = [&](double x, double y) {
        const float yc = std::clamp(static_cast<float>(y == y ? y : 0.0), -limit, limit);
        return ImVec2(area.x0 + (static_cast<float>(x) + limit) / (2.0f * limit) * (area.x1 - area.x0),
                      area.y1 - (yc + limit) / (2.0f * limit) * (area.y1 - area.y0));
    };
    draw->PushClipRect(ImVec2(area.x0, area.y0), ImVec2(area.x1, area.y1), true);
    const double reach = std::min(static_cast<double>(state.curveReach), kCurveInputLimit);
    if (reach > 0.0) {
        // Points as dense as the plotted curve's, and the ends exactly at the peak.
        constexpr int kSteps = kCurvePoints - 1;
        // Since reach is capped at kCurveInputLimit, steps stays within kSteps and the points fit
        // the array. Half the limit takes half of kSteps, rounded up; a tiny reach still gets both
        // ends and the middle.
        const int steps = std::max(2, static_cast<int>(std::ceil(kSteps * reach / kCurveInputLimit)));
        ImVec2 points[kCurvePoints + 1];
        for (int i = 0; i <= steps; ++i) {
            const double x = -reach + 2.0 * reach * i / steps;
            points[i] = at(x, heldOutput(mode, x));
        }
        draw->AddPolyline(points, steps + 1, colour(MeterColours::curveLit), 3.0f * k);
    }
    // A marker beyond the plotted range sits at the curve's end.
    const double marker = std::min(static_cast<double>(state.curveMarker), kCurveInputLimit);
    if (marker > 0.0)
        for (double x : {-marker, marker})
            draw->AddCircleFilled(at(x, heldOutput(mode, x)), 3.5f * k, colour(MeterColours::held), 16);
    draw->PopClipRect();
}

}  // namespace editor
}  // namespace velmora
