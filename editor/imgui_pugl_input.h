#pragma once

// pugl's window events as Dear ImGui's input: pointer, buttons, wheel,
// focus, keys and text, in the window's physical pixels. The caller has
// made the editor's ImGui context current.

#include <pugl/pugl.h>

struct ImGuiIO;

namespace velmora {
namespace editor {

// True when the event was input ImGui took (the editor redraws then).
bool feedInput(ImGuiIO& io, const PuglEvent& event);

}  // namespace editor
}  // namespace velmora
