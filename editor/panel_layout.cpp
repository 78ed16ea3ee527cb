/*
 * Turns a control or page and the window's size into rectangles in physical pixels. Positions are
 * written in logical units and multiplied by one scale as the last step, so drawing and hit
 * testing agree at any size. Knob positions come from the control's slot in the layout's list,
 * while control 0, the bar, has fixed coordinates. Nothing is stored between calls.
 */
#include "editor/panel_layout.h"

#include "editor/editor_size.h"

namespace velmora {
namespace editor {

namespace {

// Entry 0 must stay control 0: the knob search starts at index 1 and divides the row by count - 1.
constexpr int kStereoShown[] = {0, 1, 2, 3};
constexpr int kMonoShown[] = {0, 1, 3};

// Logical geometry.
constexpr float kRightX0 = 276.0f;
constexpr float kRightX1 = 580.0f;
constexpr float kBarY0 = 78.0f;
constexpr float kBarY1 = 100.0f;
constexpr float kKnobCellY0 = 166.0f;
constexpr float kKnobCellY1 = 258.0f;
constexpr float kKnobCentreY = 220.0f;
constexpr float kKnobRadius = 30.0f;

// The knob cell of a control that is not Cha/Bus: the row is split evenly
// among the knobs shown.
bool knobCell(Layout layout, int control, float& x0, float& x1)
{
    const int* shown;
    const int count = shownControls(layout, shown);
    int slot = -1;
    for (int i = 1; i < count; ++i)
        if (shown[i] == control)
            slot = i - 1;
    if (slot < 0)
        return false;
    // Stereo gives 304 / 3 = 101.3 per knob, mono 304 / 2 = 152, so control 3 starts at 478.7 or
    // at 428.
    const float cell = (kRightX1 - kRightX0) / static_cast<float>(count - 1);
    x0 = kRightX0 + cell * static_cast<float>(slot);
    x1 = x0 + cell;
    return true;
}

}  // namespace

int shownControls(Layout layout, const int*& controls)
{
    if (layout == Layout::Mono) {
        controls = kMonoShown;
        return 3;
    }
    controls = kStereoShown;
    return 4;
}

// Height is ignored because the aspect ratio is fixed.
float layoutScale(float width, float) { return width / static_cast<float>(kDefaultWidth); }

Rect controlArea(Layout layout, int control, float width, float height)
{
    const float k = layoutScale(width, height);
    if (control == 0)
        return Rect{kRightX0 - 6.0f, kBarY0 - 8.0f, kRightX1 + 6.0f, kBarY1 + 8.0f}.scaled(k);
    float x0, x1;
    // A control the layout lacks, such as 2 in mono, gets an empty rectangle, which contains no
    // point.
    if (!knobCell(layout, control, x0, x1))
        return Rect{0, 0, 0, 0};
    return Rect{x0, kKnobCellY0, x1, kKnobCellY1}.scaled(k);
}

Rect controlDial(Layout layout, int control, float width, float height)
{
    const float k = layoutScale(width, height);
    if (control == 0)
        return Rect{kRightX0, kBarY0, kRightX1, kBarY1}.scaled(k);
    float x0, x1;
    if (!knobCell(layout, control, x0, x1))
        return Rect{0, 0, 0, 0};
    const float cx = (x0 + x1) * 0.5f;
    return Rect{cx - kKnobRadius, kKnobCentreY - kKnobRadius, cx + kKnobRadius, kKnobCentreY + kKnobRadius}.scaled(k);
}

Rect valueArea(Layout layout, int control, float width, float height)
{
    const float k = layoutScale(width, height);
    if (control == 0) {
        const float cx = (kRightX0 + kRightX1) * 0.5f;
        return Rect{cx - 48.0f, 126.0f, cx + 48.0f, 148.0f}.scaled(k);
    }
    float x0, x1;
    if (!knobCell(layout, control, x0, x1))
        return Rect{0, 0, 0, 0};
    const float cx = (x0 + x1) * 0.5f;
    // Starts at 264, below the drag cell's end at 258, so a click here can't also hit the knob.
    return Rect{cx - 44.0f, 264.0f, cx + 44.0f, 286.0f}.scaled(k);
}

Rect resizeGrip(float width, float height)
{
    const float side = 16.0f * layoutScale(width, height);
    // Measured from the window's real corner, not from scaled logical coordinates, so rounding of
    // the window's size can't detach it.
    return Rect{width - side, height - side, width, height};
}

Rect tabArea(Page page, float width, float height)
{
    const float x0 = page == Page::controls ? 158.0f : 216.0f;
    return Rect{x0, 17.0f, x0 + 54.0f, 39.0f}.scaled(layoutScale(width, height));
}

Rect curveArea(float width, float height) { return Rect{24.0f, 56.0f, 250.0f, 282.0f}.scaled(layoutScale(width, height)); }

}  // namespace editor
}  // namespace velmora
