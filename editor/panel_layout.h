#pragma once

// Where the editor puts things, in physical pixels of a window of a given
// size: the panel draws from it, and tests find the controls with it.
// The layout is drawn at 600 x 360 logical pixels and scaled uniformly to
// the window (whose aspect ratio is fixed).

#include "editor/editor.h"

namespace velmora {
namespace editor {

struct Rect {
    float x0, y0, x1, y1;
    float centreX() const { return (x0 + x1) * 0.5f; }
    float centreY() const { return (y0 + y1) * 0.5f; }
    bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    // Logical pixels to physical ones at the layout's scale k.
    Rect scaled(float k) const { return Rect{x0 * k, y0 * k, x1 * k, y1 * k}; }
};

// The editor's two pages, one in front, chosen by the tabs right of the
// title.
enum class Page { controls, console };
Rect tabArea(Page page, float width, float height);

// The controls a layout shows, in drawing order (product control numbers).
int shownControls(Layout layout, const int*& controls);

// The area a control is dragged in: Cha/Bus's bar (horizontal drag), a
// knob's cell (vertical drag).
Rect controlArea(Layout layout, int control, float width, float height);
// The knob itself or the bar's track: what its value is drawn into.
Rect controlDial(Layout layout, int control, float width, float height);
// The box of the value's text; a click there types a value.
Rect valueArea(Layout layout, int control, float width, float height);
// The transfer curve's plot.
Rect curveArea(float width, float height);
// The grip in the lower right corner that resizes the window.
Rect resizeGrip(float width, float height);
// Logical pixels to physical.
float layoutScale(float width, float height);

// Drag distances: the full range over this many logical pixels for a knob
// (vertical), over the bar's width for Cha/Bus; Shift moves a tenth.
constexpr float kKnobDragRange = 200.0f;
constexpr float kFineFactor = 0.1f;
// A wheel notch, and with Shift.
constexpr float kWheelStep = 0.01f;
constexpr float kFineWheelStep = 0.001f;

}  // namespace editor
}  // namespace velmora
