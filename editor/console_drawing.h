#pragma once

// Drawing the Console view with Dear ImGui: the column headers, one row per
// instance (swatch, name, role, channels, output meter; this instance's
// row marked), the line on rows not shown, the finding line. The wheel
// over the list scrolls it; nothing here edits an instance.

#include "editor/console_view.h"

struct ImDrawList;
struct ImFont;

namespace velmora {
namespace editor {

// Colours the window tests look for.
struct ConsoleColours {
    static constexpr unsigned char ownRow[3] = {38, 52, 70};
    static constexpr unsigned char warning[3] = {240, 112, 96};
    static constexpr unsigned char tabFront[3] = {52, 59, 67};
};

// k: logical to physical pixels. Keeps what it drew in state.drawn.
void drawConsole(ImDrawList* draw, ImFont* font, float k, ConsoleState& state, float width, float height);

}  // namespace editor
}  // namespace velmora
