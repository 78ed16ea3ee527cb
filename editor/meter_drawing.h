#pragma once

// Drawing the meters with Dear ImGui: the input and output bars with their
// scale, held peaks and the over lamp (a click clears it), and the part of
// the transfer curve the input reaches, with its held marker.

#include "editor/level_meter.h"
#include "editor/transfer_curve.h"

struct ImDrawList;
struct ImFont;

namespace velmora {
namespace editor {

// Colours the window tests look for.
struct MeterColours {
    static constexpr unsigned char inputLit[3] = {112, 160, 240};
    static constexpr unsigned char outputLit[3] = {96, 200, 120};
    static constexpr unsigned char held[3] = {236, 240, 244};
    static constexpr unsigned char overOn[3] = {240, 56, 48};
    static constexpr unsigned char overOff[3] = {74, 40, 40};
    static constexpr unsigned char curveLit[3] = {255, 230, 120};
};

// k: logical to physical pixels.
void drawMeters(ImDrawList* draw, ImFont* font, float k, Layout layout, MeterState& state, float width,
                float height);

// Over the curve already drawn in area: the part from -reach to +reach lit,
// a marker at the held peak on both sides.
void drawCurveReach(ImDrawList* draw, float k, const Rect& area, double mode, const MeterState& state);

}  // namespace editor
}  // namespace velmora
