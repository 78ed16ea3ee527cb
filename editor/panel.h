#pragma once

// The editor's content, drawn with Dear ImGui in one frame: the title,
// the tabs of its two pages and the meters; on the Controls page the
// transfer curve, Cha/Bus as a bar from channel through dry to bus, knobs
// for the other controls, each with its value text (edits go to the host
// as gestures); on the Console page the host's instances. The caller has
// made the editor's ImGui context current and started the frame.

#include "editor/console_view.h"
#include "editor/editor.h"
#include "editor/level_meter.h"
#include "editor/transfer_curve.h"

struct ImFont;

namespace velmora {
namespace editor {

struct PanelState {
    ImFont* font = nullptr;
    float shown[4] = {-1.0f, -1.0f, -1.0f, -1.0f};  // the values last drawn
    double shownRate = 0.0;                          // and the rate their texts took
    TransferCurve curve;
    bool curveValid = false;
    MeterState meters;
    // The page in front: the editor's own, Controls whenever it opens.
    Page page = Page::controls;
    ConsoleState console;
    double time = 0.0;  // the frame's time (the editor's clock), for the console's first read

    // A drag under way: its control, the value and pointer where it (or its
    // last change between coarse and fine) started, the last value sent.
    int dragControl = -1;
    bool gestureOpen = false;
    bool dragFine = false;
    float dragStartValue = 0.0f;
    float dragAnchor = 0.0f;
    float lastSent = 0.0f;

    // The corner grip being dragged: the size and pointer it started at.
    double scale = 1.0;
    bool resizing = false;
    float resizeStartWidth = 0.0f;
    float resizeStartX = 0.0f;
    int wantedWidth = 0;  // a size to ask the host for after the frame (0: none)
    int wantedHeight = 0;

    // A value being typed.
    int typingControl = -1;
    bool typingFocus = false;
    char typed[32] = {};

    // Set by a frame in which something it drew is still on its way (a
    // falling meter, a marker gliding to its place): the editor then draws
    // the next frame too, at most 30 a second. Cleared as each frame starts.
    bool moving = false;
    char offered[32] = {};  // the value's text the field opened with
};

// Draws the frame and sends the user's edits to the host. True while the
// editor wants the keyboard (a value is being typed).
bool drawPanel(Layout layout, EditorHost& host, PanelState& state, float width, float height);

// True when a host value (or the rate behind Smooth's text) differs from
// what was drawn last.
bool valuesChanged(Layout layout, const EditorHost& host, const PanelState& state);

// True when the panel has something new to show without any input: a host
// value changed, or the last frame left something moving. The editor asks
// before every frame it might draw and draws nothing while this is false;
// whatever else the panel shows that can change by itself belongs here.
bool needsFrame(Layout layout, const EditorHost& host, const PanelState& state);

// Ends a drag's gesture (the window closes under the pointer).
void endDrag(EditorHost& host, PanelState& state);

}  // namespace editor
}  // namespace velmora
