/*
 * Runs one frame of the editor in Dear ImGui: it paints the page in front and turns pointer, wheel
 * and typed input into edits sent to the host. drawPanel leads, and PanelState carries drags,
 * typing, resizing and the cached curve from one frame to the next. Edits go out between
 * beginGesture and endGesture, and a drag keeps its gesture open over many frames until endDrag
 * closes it. The values drawn are recorded at the end of a frame, and needsFrame compares them
 * with the host's to tell whether another frame is due. A clicked tab takes effect only once the
 * current page is finished.
 */
#include "editor/panel.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor/console_drawing.h"
#include "editor/control_text.h"
#include "editor/meter_drawing.h"
#include "editor/palette.h"
#include "editor/panel_layout.h"
#include "product/product.h"

namespace velmora {
namespace editor {

namespace {

using namespace palette;

constexpr float kPi = 3.14159265358979f;
// Knobs sweep 270 degrees, from lower left through the top to lower right.
constexpr float kKnobStart = 0.75f * kPi;
// Screen angles grow clockwise because y points down: value 0 is at 0.75 pi, 0.5 at 1.5 pi
// (straight up) and 1 at 2.25 pi.
constexpr float kKnobSweep = 1.5f * kPi;

// Where a value is drawn: 0..1, NaN at 0.
float drawable(float value) { return value == value ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

// Exactly 0.5 is dry, and so is NaN, for which both comparisons fail.
ImU32 modeColour(float mode) { return mode < 0.5f ? kChannel : (mode > 0.5f ? kBus : kDry); }

// What the drawing helpers need for one frame. The draw list belongs to the current ImGui window,
// so a Frame must not be kept beyond it.
struct Frame {
    ImDrawList* draw;
    ImFont* font;
    float k;  // logical to physical pixels

    float size(float logical) const { return logical * k; }
    // x and y are physical pixels, while fontSize is logical and scaled here; passing an already
    // scaled font size would scale it twice. align works as a share of the text's width, 0 for
    // left and 1 for right.
    void text(float x, float y, float fontSize, ImU32 colour, const char* text, float align = 0.0f) const
    {
        const float s = size(fontSize);
        const ImVec2 extent = font->CalcTextSizeA(s, FLT_MAX, 0.0f, text);
        draw->AddText(font, s, ImVec2(x - extent.x * align, y), colour, text);
    }
};

void drawCurve(const Frame& f, PanelState& state, float mode, float width, float height)
{
    // The curve is computed again only when the mode differs from the cached one. NaN never equals
    // itself, so two NaN modes are matched explicitly; otherwise a NaN mode would recompute the
    // curve on every frame.
    if (!state.curveValid || !(state.curve.mode == mode || (mode != mode && state.curve.mode != state.curve.mode))) {
        computeCurve(mode, state.curve);
        state.curveValid = true;
    }
    const Rect area = curveArea(width, height);
    f.draw->AddRectFilled(ImVec2(area.x0, area.y0), ImVec2(area.x1, area.y1), kPanel, f.size(4.0f));
    const float limit = static_cast<float>(kCurveInputLimit);
    auto at = [&](float x, float y) {
        return ImVec2(area.x0 + (x + limit) / (2.0f * limit) * (area.x1 - area.x0),
                      area.y1 - (y + limit) / (2.0f * limit) * (area.y1 - area.y0));
    };
    // Grid lines at -1, 0 and 1 on both axes; the float steps are exact, so the last one is
    // reached.
    for (float g = -1.0f; g <= 1.0f; g += 1.0f) {
        f.draw->AddLine(at(g, -limit), at(g, limit), kGrid, f.size(1.0f));
        f.draw->AddLine(at(-limit, g), at(limit, g), kGrid, f.size(1.0f));
    }
    // The diagonal where output equals input, as a reference under the curve.
    f.draw->AddLine(at(-limit, -limit), at(limit, limit), kTrack, f.size(1.0f));
    ImVec2 points[kCurvePoints];
    for (int i = 0; i < kCurvePoints; ++i) {
        // std::clamp passes NaN through, so it is caught in the next step and drawn at 0.
        const float y = std::clamp(state.curve.output[i], -limit, limit);
        points[i] = at(state.curve.input[i], y == y ? y : 0.0f);
    }
    // Clamped points can lie right on the edge, where half the line's thickness would spill out of
    // the area.
    f.draw->PushClipRect(ImVec2(area.x0, area.y0), ImVec2(area.x1, area.y1), true);
    f.draw->AddPolyline(points, kCurvePoints, modeColour(mode), f.size(2.0f));
    f.draw->PopClipRect();
    // Comes after the curve so that the lit part and the markers lie on top of it, and uses the
    // same area and limit so that they line up.
    drawCurveReach(f.draw, f.k, area, mode, state.meters);
    f.text(area.x1 - f.size(4.0f), area.y1 - f.size(16.0f), 11.0f, kDimText, "in", 1.0f);
    f.text(area.x0 + f.size(5.0f), area.y0 + f.size(3.0f), 11.0f, kDimText, "out");
    f.text(at(1.0f, -limit).x, area.y1 + f.size(3.0f), 11.0f, kDimText, "1", 0.5f);
    f.text(at(-1.0f, -limit).x, area.y1 + f.size(3.0f), 11.0f, kDimText, "-1", 0.5f);
    f.text(area.x0, area.y1 + f.size(20.0f), 13.0f, kText, "Transfer curve");
}

void drawModeBar(const Frame& f, Layout layout, float mode, float width, float height)
{
    const Rect bar = controlDial(layout, 0, width, height);
    const float v = drawable(mode);
    const float centre = bar.centreX();
    // The knob's place along the bar, from which the fill runs to the centre. A mode of 0.25 puts
    // it a quarter of the way along, with the second quarter filled in the channel colour; at 0.5
    // nothing is filled.
    const float knobX = bar.x0 + v * (bar.x1 - bar.x0);
    f.text(bar.x0, bar.y0 - f.size(22.0f), 14.0f, kText, product::describe(Control::mode).name);
    f.text(bar.x1, bar.y0 - f.size(21.0f), 13.0f, modeColour(mode), modeSideText(mode), 1.0f);
    f.draw->AddRectFilled(ImVec2(bar.x0, bar.y0), ImVec2(bar.x1, bar.y1), kTrack, f.size(4.0f));
    if (knobX < centre)
        f.draw->AddRectFilled(ImVec2(knobX, bar.y0), ImVec2(centre, bar.y1), kChannel, f.size(4.0f));
    else if (knobX > centre)
        f.draw->AddRectFilled(ImVec2(centre, bar.y0), ImVec2(knobX, bar.y1), kBus, f.size(4.0f));
    f.draw->AddLine(ImVec2(centre, bar.y0 - f.size(3.0f)), ImVec2(centre, bar.y1 + f.size(3.0f)), kDry, f.size(1.5f));
    f.draw->AddRectFilled(ImVec2(knobX - f.size(3.0f), bar.y0 - f.size(4.0f)),
                          ImVec2(knobX + f.size(3.0f), bar.y1 + f.size(4.0f)), kText, f.size(2.0f));
    const float below = bar.y1 + f.size(6.0f);
    f.text(bar.x0, below, 11.0f, kChannel, "CHANNEL - encode");
    f.text(centre, below, 11.0f, kDry, "DRY", 0.5f);
    f.text(bar.x1, below, 11.0f, kBus, "decode - BUS", 1.0f);
}

void drawKnob(const Frame& f, Layout layout, int control, float value, float width, float height)
{
    // The dial gives the circle and the larger cell gives the place of the name.
    const Rect dial = controlDial(layout, control, width, height);
    const Rect cell = controlArea(layout, control, width, height);
    const ImVec2 c(dial.centreX(), dial.centreY());
    const float r = (dial.x1 - dial.x0) * 0.5f;
    const float v = drawable(value);
    f.text(cell.centreX(), cell.y0, 14.0f, kText, product::kControls[control].name, 0.5f);
    f.draw->AddCircleFilled(c, r, kPanel, 48);
    f.draw->PathArcTo(c, r - f.size(4.0f), kKnobStart, kKnobStart + kKnobSweep, 48);
    f.draw->PathStroke(kTrack, f.size(5.0f));
    // Pan fills from its centre, the others from their start.
    const float from = control == static_cast<int>(Control::pan) ? 0.5f : 0.0f;
    // The arc runs between the origin and the value, whichever comes first. Pan at 0.25 goes from
    // 1.125 pi to 1.5 pi; another knob at 0.25 goes from 0.75 pi to 1.125 pi.
    const float a0 = kKnobStart + kKnobSweep * std::min(from, v);
    const float a1 = kKnobStart + kKnobSweep * std::max(from, v);
    // With the value at its origin, such as a centred pan, there is no arc to stroke.
    if (a1 - a0 > 1e-4f) {
        f.draw->PathArcTo(c, r - f.size(4.0f), a0, a1, 48);
        f.draw->PathStroke(kAccent, f.size(5.0f));
    }
    const float a = kKnobStart + kKnobSweep * v;
    // The hand stops 9 logical pixels short of the rim, clear of the arc, whose inner edge is 6.5
    // from it.
    f.draw->AddLine(c, ImVec2(c.x + std::cos(a) * (r - f.size(9.0f)), c.y + std::sin(a) * (r - f.size(9.0f))), kText,
                    f.size(2.5f));
}

// The value box: the display text, or the field a value is typed into.
void drawValue(const Frame& f, Layout layout, EditorHost& host, PanelState& state, int control, float value,
               float width, float height)
{
    const Rect box = valueArea(layout, control, width, height);
    // The offset keeps these ids apart from those of handleControl, which pushes the bare control
    // number, and of the tabs, which start at 200.
    ImGui::PushID(control + 100);
    if (state.typingControl == control) {
        ImGui::SetCursorScreenPos(ImVec2(box.x0, box.y0));
        ImGui::SetNextItemWidth(box.x1 - box.x0);
        // Focus is asked for once, on the field's first frame. Asking on every frame would pull
        // the keyboard back and the field could not be left.
        if (state.typingFocus) {
            ImGui::SetKeyboardFocusHere();
            state.typingFocus = false;
        }
        // With EnterReturnsTrue the result reports Enter alone, so leaving the field by a click
        // elsewhere is read from the two deactivation queries below.
        const bool entered = ImGui::InputText("##typed", state.typed, sizeof state.typed,
                                              ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
        const bool leftAfterEdit = ImGui::IsItemDeactivatedAfterEdit();
        const bool left = ImGui::IsItemDeactivated();
        // A number or the control's words become one edit; the text the
        // field opened with (rounded, "-12.0 dB") leaves the value as it is.
        float typed;
        // The order matters: typed has a value only once typedValue has accepted the text, so it
        // is compared last. Enter and leaving in the same frame still make a single edit, and a
        // number equal to the present value sends nothing.
        if ((entered || leftAfterEdit) && std::strcmp(state.typed, state.offered) != 0 &&
            typedValue(control, state.typed, host.sampleRate(), typed) && typed != value) {
            host.beginGesture(control);
            host.performEdit(control, typed);
            host.endGesture(control);
        }
        // The field closes whether or not the text was accepted. It must come after the edit, and
        // Escape is asked for separately so that it also closes a field that is not active.
        if (entered || left || ImGui::IsKeyPressed(ImGuiKey_Escape))
            state.typingControl = -1;
    } else {
        char text[32];
        valueText(control, value, host.sampleRate(), text, sizeof text);
        f.draw->AddRectFilled(ImVec2(box.x0, box.y0), ImVec2(box.x1, box.y1), kPanel, f.size(3.0f));
        f.text(box.centreX(), box.y0 + f.size(3.5f), 14.0f, kText, text, 0.5f);
        ImGui::SetCursorScreenPos(ImVec2(box.x0, box.y0));
        ImGui::InvisibleButton("##value", ImVec2(box.x1 - box.x0, box.y1 - box.y0));
        // No field opens while a control is being dragged.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && state.dragControl < 0) {
            state.typingControl = control;
            // The field itself appears on the next frame, which then takes the focus.
            state.typingFocus = true;
            // Both buffers start with the same text: typed is edited by the user, offered stays as
            // the measure of whether anything was changed.
            std::snprintf(state.typed, sizeof state.typed, "%s", text);
            std::snprintf(state.offered, sizeof state.offered, "%s", text);
        }
    }
    ImGui::PopID();
}

// A drag's gesture opens with its first change.
void send(EditorHost& host, PanelState& state, int control, float value)
{
    // A press without movement therefore never reaches the host as a gesture. The gesture stays
    // open until endDrag, so a whole drag is one begin, many edits and one end.
    if (!state.gestureOpen) {
        host.beginGesture(control);
        state.gestureOpen = true;
    }
    host.performEdit(control, value);
    // Later movement is compared with the value sent, not with what the host reports back.
    state.lastSent = value;
}

// Drag, wheel and double-click on a control's area.
void handleControl(Layout layout, EditorHost& host, PanelState& state, int control, float value, float width,
                   float height)
{
    const ImGuiIO& io = ImGui::GetIO();
    const Rect area = controlArea(layout, control, width, height);
    const Rect dial = controlDial(layout, control, width, height);
    // Control 0 is the mode bar, dragged sideways with its full width as the whole range. Knobs
    // are dragged up and down over kKnobDragRange logical pixels, scaled so that the feel is the
    // same at every window size.
    const bool horizontal = control == 0;
    const float range = horizontal ? dial.x1 - dial.x0 : kKnobDragRange * layoutScale(width, height);
    // ImGui's "no pointer" (-FLT_MAX) is no place to drag to: the value
    // holds until the pointer is back.
    const bool pointerValid = ImGui::IsMousePosValid(&io.MousePos);
    // Screen y grows downwards, so it is negated to make dragging up raise a knob.
    const float pointer = horizontal ? io.MousePos.x : -io.MousePos.y;
    const float current = drawable(value);

    ImGui::PushID(control);
    ImGui::SetCursorScreenPos(ImVec2(area.x0, area.y0));
    ImGui::InvisibleButton("##control", ImVec2(area.x1 - area.x0, area.y1 - area.y0));
    // A press only notes where the drag starts. Any earlier drag is ended first, so its gesture is
    // closed under its own control number before dragControl is replaced.
    if (ImGui::IsItemActivated()) {
        endDrag(host, state);
        state.dragControl = control;
        state.dragFine = io.KeyShift;
        state.dragStartValue = current;
        state.dragAnchor = pointer;
        state.lastSent = current;
    }
    // The second press of a double-click also starts a drag, which is ended here so that the reset
    // gets a gesture of its own. The drag is then set up anew from the default, so moving with the
    // button still down goes on from there.
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        const float reset = product::kControls[control].defaultValue;
        endDrag(host, state);
        host.beginGesture(control);
        host.performEdit(control, reset);
        host.endGesture(control);
        state.dragControl = control;
        state.dragStartValue = reset;
        state.dragAnchor = pointer;
        state.lastSent = reset;
    } else if (ImGui::IsItemActive() && state.dragControl == control && pointerValid) {
        // Switching between coarse and fine starts again from where the
        // value is, so it never jumps.
        if (io.KeyShift != state.dragFine) {
            state.dragFine = io.KeyShift;
            state.dragStartValue = state.lastSent;
            state.dragAnchor = pointer;
        }
        // Travel counts from the anchor, not from the last frame, so rounding does not pile up.
        // With a range of 200 pixels and a start of 0.4, moving 50 pixels gives 0.65. Past an end
        // the value waits there until the pointer comes back into range.
        const double travel = (static_cast<double>(pointer) - state.dragAnchor) / range *
                              (state.dragFine ? static_cast<double>(kFineFactor) : 1.0);
        const float next = static_cast<float>(std::clamp(state.dragStartValue + travel, 0.0, 1.0));
        // A still pointer, or one beyond an end, sends no repeated edits.
        if (next != state.lastSent)
            send(host, state, control, next);
    }
    if (ImGui::IsItemDeactivated() && state.dragControl == control)
        endDrag(host, state);

    // The sideways wheel stands in when the vertical one is still, since some systems turn a wheel
    // moved with Shift held into sideways scrolling, and Shift means fine steps here.
    const float wheel = io.MouseWheel != 0.0f ? io.MouseWheel : io.MouseWheelH;
    // The wheel is ignored during a drag, as its own begin and end would fall inside the drag's
    // open gesture.
    if (ImGui::IsItemHovered() && wheel != 0.0f && state.dragControl < 0) {
        const float step = io.KeyShift ? kFineWheelStep : kWheelStep;
        const float next = std::clamp(current + wheel * step, 0.0f, 1.0f);
        // Each effective wheel step is a complete gesture; at an end, where clamping gives the
        // same value again, nothing is sent.
        if (next != current) {
            host.beginGesture(control);
            host.performEdit(control, next);
            host.endGesture(control);
        }
    }
    ImGui::PopID();
}

// The corner grip: dragging it wants a size of the editor's shape (the
// width follows the pointer), which the editor asks the host for after the
// frame; the host may refuse.
void handleResize(const Frame& f, PanelState& state, float width, float height)
{
    const Rect grip = resizeGrip(width, height);
    // Three slanted strokes across the corner, 4, 8 and 12 logical pixels from it.
    for (int i = 1; i <= 3; ++i) {
        const float d = f.size(4.0f) * static_cast<float>(i);
        f.draw->AddLine(ImVec2(grip.x1 - d, grip.y1 - f.size(2.0f)), ImVec2(grip.x1 - f.size(2.0f), grip.y1 - d),
                        kDimText, f.size(1.0f));
    }
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetCursorScreenPos(ImVec2(grip.x0, grip.y0));
    ImGui::InvisibleButton("##resize", ImVec2(grip.x1 - grip.x0, grip.y1 - grip.y0));
    const bool pointerValid = ImGui::IsMousePosValid(&io.MousePos);
    // Width and pointer are noted together at the press, and only with a valid pointer, since
    // every later size is worked out from this pair.
    if (ImGui::IsItemActivated() && pointerValid) {
        state.resizing = true;
        state.resizeStartWidth = width;
        state.resizeStartX = io.MousePos.x;
    }
    if (state.resizing && ImGui::IsItemActive() && pointerValid) {
        // The width follows the pointer's travel since the press, held to
        // the limits before it becomes an int: a side of 0 or less would
        // ask for no limit at all.
        int smallest, largest, unused;
        Editor::minimumSize(state.scale, smallest, unused);
        Editor::maximumSize(state.scale, largest, unused);
        // Because it is measured from the press, a size the host refuses leaves no error behind
        // for the next frame.
        const double travel = static_cast<double>(io.MousePos.x) - state.resizeStartX;
        const double wanted = std::clamp(static_cast<double>(state.resizeStartWidth) + travel,
                                         static_cast<double>(smallest), static_cast<double>(largest));
        int w = static_cast<int>(std::lround(wanted));
        int h = 0;
        Editor::constrainSize(state.scale, w, h);
        // Compared after constrainSize has settled the width, so a pointer that is still, or held
        // at a limit, asks for no size the window already has.
        if (w != static_cast<int>(std::lround(width))) {
            state.wantedWidth = w;
            state.wantedHeight = h;
        }
    }
    if (ImGui::IsItemDeactivated())
        state.resizing = false;
}

// The tabs: the page whose tab was clicked (else the one in front). The
// frame still draws the page in front, so a value being typed is taken
// as a click elsewhere takes it, before the page turns.
Page handleTabs(const Frame& f, const PanelState& state, float width, float height)
{
    // Without a click the page in front is returned, which turnTo takes as nothing to do.
    Page clicked = state.page;
    const struct {
        Page page;
        const char* label;
    } tabs[] = {{Page::controls, "Controls"}, {Page::console, "Console"}};
    for (const auto& tab : tabs) {
        const Rect r = tabArea(tab.page, width, height);
        ImGui::PushID(static_cast<int>(tab.page) + 200);
        ImGui::SetCursorScreenPos(ImVec2(r.x0, r.y0));
        ImGui::InvisibleButton("##tab", ImVec2(r.x1 - r.x0, r.y1 - r.y0));
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left))
            clicked = tab.page;
        ImGui::PopID();
    }
    // Painting tests state.page, not clicked, so the highlighted tab matches the page drawn in
    // this frame.
    for (const auto& tab : tabs) {
        const Rect r = tabArea(tab.page, width, height);
        const bool front = state.page == tab.page;
        if (front)
            f.draw->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), colour(ConsoleColours::tabFront), f.size(3.0f));
        else
            f.draw->AddRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), kGrid, f.size(3.0f), f.size(1.0f));
        const float s = f.size(12.0f);
        const ImVec2 extent = f.font->CalcTextSizeA(s, FLT_MAX, 0.0f, tab.label);
        f.draw->AddText(f.font, s, ImVec2(r.centreX() - extent.x * 0.5f, r.centreY() - extent.y * 0.5f),
                        front ? kText : kDimText, tab.label);
    }
    return clicked;
}

// After the frame: the page in front turns. Leaving the controls ends a
// drag and a value being typed; the console starts afresh each time.
void turnTo(EditorHost& host, PanelState& state, Page page)
{
    // Clicking the tab already in front keeps a running drag, the typed value and the console as
    // they are.
    if (page == state.page)
        return;
    // The console page does not run handleControl, so a gesture left open here would miss its end
    // when the button is released.
    endDrag(host, state);
    state.typingControl = -1;
    state.page = page;
    if (page == Page::console)
        resetConsole(state.console);
}

}  // namespace

// May be called with no drag under way: the host hears of it only if a gesture was opened.
// endGesture needs the control's number, so it comes before dragControl is cleared to -1.
void endDrag(EditorHost& host, PanelState& state)
{
    if (state.gestureOpen)
        host.endGesture(state.dragControl);
    state.gestureOpen = false;
    state.dragControl = -1;
}

// Compares the host's values with those recorded at the last frame, for the controls this layout
// shows. NaN on both sides counts as unchanged, or a NaN value would ask for frames without end.
// The sample rate counts too, because the value texts are formatted with it.
bool valuesChanged(Layout layout, const EditorHost& host, const PanelState& state)
{
    const int* shown;
    const int count = shownControls(layout, shown);
    for (int i = 0; i < count; ++i) {
        const float now = host.controlValue(shown[i]);
        const float drawn = state.shown[shown[i]];
        if (!(now == drawn) && !(now != now && drawn != drawn))
            return true;
    }
    return host.sampleRate() != state.shownRate;
}

bool needsFrame(Layout layout, const EditorHost& host, const PanelState& state)
{
    return state.moving || valuesChanged(layout, host, state);
}

// Needs an ImGui frame already begun, and width and height in physical pixels. Returns true while
// a value field is open after this frame, including one opened by a click just now; the console
// page gives false.
bool drawPanel(Layout layout, EditorHost& host, PanelState& state, float width, float height)
{
    state.moving = false;
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    // Without padding or border the window's content starts at 0,0, so layout rectangles serve as
    // screen positions. Both ways out pop these two styles.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##velmora", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground);
    const Frame f{ImGui::GetWindowDrawList(), state.font, layoutScale(width, height)};
    f.draw->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(width, height), kBackground);

    // The tabs are handled first but only acted on by turnTo at the end, since changing page
    // midway would skip drawValue and lose text being typed.
    const Page clicked = handleTabs(f, state, width, height);
    f.text(f.size(24.0f), f.size(16.0f), 20.0f, kText, product::kName);
    if (layout == Layout::Mono)
        f.text(f.size(116.0f), f.size(20.0f), 14.0f, kDimText, "Mono");
    drawMeters(f.draw, f.font, f.k, layout, state.meters, width, height);
    if (state.page == Page::console) {
        // Read at once when nothing has been read yet, so the page's first frame already has
        // something to show.
        if (!state.console.read)
            updateConsole(host, state.console, state.time);
        drawConsole(f.draw, f.font, f.k, state.console, width, height);
        f.text(f.size(24.0f), f.size(334.0f), 11.0f, kDimText,
               "Every instance of this plug-in the host runs here; each is changed in its own editor only");
        handleResize(f, state, width, height);
        // The controls' values count as shown: coming back draws them anyway.
        const int* shown;
        const int count = shownControls(layout, shown);
        for (int i = 0; i < count; ++i)
            state.shown[shown[i]] = host.controlValue(shown[i]);
        state.shownRate = host.sampleRate();
        turnTo(host, state, clicked);
        ImGui::End();
        ImGui::PopStyleVar(2);
        return false;
    }

    const int* shown;
    const int count = shownControls(layout, shown);
    // Indexed by control number, not by place in shown, so each number a layout lists must be
    // below 4.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < count; ++i)
        values[shown[i]] = host.controlValue(shown[i]);

    // Input first, so the frame draws the values it sends.
    for (int i = 0; i < count; ++i)
        handleControl(layout, host, state, shown[i], values[shown[i]], width, height);
    // Read again from the host, so that the drawing shows what it holds after the edits above and
    // not what was asked for.
    for (int i = 0; i < count; ++i)
        values[shown[i]] = host.controlValue(shown[i]);

    drawCurve(f, state, values[0], width, height);
    drawModeBar(f, layout, values[0], width, height);
    // Starts at 1 because the mode, drawn as a bar, is expected first in the list.
    for (int i = 1; i < count; ++i)
        drawKnob(f, layout, shown[i], values[shown[i]], width, height);

    // These styles and the font are for the text field in drawValue. They must be popped before
    // the window ends, the font before the style pushed ahead of it.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(12, 14, 16, 255));
    ImGui::PushStyleColor(ImGuiCol_Text, kText);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(f.size(6.0f), f.size(3.5f)));
    ImGui::PushFont(state.font, f.size(14.0f));
    for (int i = 0; i < count; ++i)
        drawValue(f, layout, host, state, shown[i], values[shown[i]], width, height);
    ImGui::PopFont();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);

    f.text(f.size(24.0f), f.size(334.0f), 11.0f, kDimText,
           "Drag to change, Shift for fine steps, wheel to step, double-click for the default, click a value to type");

    handleResize(f, state, width, height);

    // Records what was drawn instead of asking the host again. A number typed in drawValue reaches
    // the host after values was filled, so it differs from the record and needsFrame calls for a
    // frame that shows it.
    for (int i = 0; i < count; ++i)
        state.shown[shown[i]] = values[shown[i]];
    state.shownRate = host.sampleRate();
    // Runs after drawValue has taken any typed text, because it closes the field.
    turnTo(host, state, clicked);
    ImGui::End();
    ImGui::PopStyleVar(2);
    return state.typingControl >= 0;
}

}  // namespace editor
}  // namespace velmora
