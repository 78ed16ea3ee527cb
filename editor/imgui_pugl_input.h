#pragma once

// pugl's window events as Dear ImGui's input: pointer, buttons, wheel,
// focus, keys and text, in the window's physical pixels. The caller has
// made the editor's ImGui context current.

#include <pugl/pugl.h>

struct ImGuiIO;

namespace velmora {
namespace editor {

// What the feed remembers between events: the buttons held, and whether
// the pointer left the window while they were.
struct PointerState {
    unsigned buttonsHeld = 0;
    bool leftWhileHeld = false;
};

// True when the event was input ImGui took (the editor redraws then).
// A pointer that leaves while a button is held (a drag past the window's
// edge, where the window system keeps reporting its motion) keeps a valid
// position; it counts as gone only once the buttons are released.
bool feedInput(ImGuiIO& io, PointerState& pointer, const PuglEvent& event);

}  // namespace editor
}  // namespace velmora
