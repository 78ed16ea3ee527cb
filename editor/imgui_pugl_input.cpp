/*
 * Translates one pugl event per call into entries in ImGui's input queue. Pointer motion, buttons,
 * the wheel and keys first pass on the modifier state they carry, then their own data, so ImGui
 * applies a click or key with the right modifiers. PointerState lives between calls and links
 * presses, releases and crossings: its button bits decide whether a leaving pointer is reported
 * gone at once or at the last release. Keys and typed text arrive as separate events and take
 * separate paths.
 */
#include "editor/imgui_pugl_input.h"

#include <imgui.h>

#include <cfloat>
#include <cstdint>

namespace velmora {
namespace editor {

namespace {

// Relies on ImGui numbering its letters and its digits consecutively: 'c' is 2 past 'a' and gives
// ImGuiKey_A + 2, which is ImGuiKey_C. A key without a match gives ImGuiKey_None, which feedInput
// reports as not taken.
ImGuiKey keyOf(std::uint32_t key)
{
    if (key >= 'a' && key <= 'z')
        return static_cast<ImGuiKey>(ImGuiKey_A + static_cast<int>(key - 'a'));
    if (key >= '0' && key <= '9')
        return static_cast<ImGuiKey>(ImGuiKey_0 + static_cast<int>(key - '0'));
    switch (key) {
    case PUGL_KEY_BACKSPACE: return ImGuiKey_Backspace;
    case PUGL_KEY_TAB: return ImGuiKey_Tab;
    case PUGL_KEY_ENTER: return ImGuiKey_Enter;
    case PUGL_KEY_PAD_ENTER: return ImGuiKey_KeypadEnter;
    case PUGL_KEY_ESCAPE: return ImGuiKey_Escape;
    case PUGL_KEY_DELETE: return ImGuiKey_Delete;
    case PUGL_KEY_PAD_DELETE: return ImGuiKey_Delete;
    case PUGL_KEY_SPACE: return ImGuiKey_Space;
    case PUGL_KEY_LEFT: return ImGuiKey_LeftArrow;
    case PUGL_KEY_RIGHT: return ImGuiKey_RightArrow;
    case PUGL_KEY_UP: return ImGuiKey_UpArrow;
    case PUGL_KEY_DOWN: return ImGuiKey_DownArrow;
    case PUGL_KEY_HOME: return ImGuiKey_Home;
    case PUGL_KEY_END: return ImGuiKey_End;
    case PUGL_KEY_INSERT: return ImGuiKey_Insert;
    case PUGL_KEY_SHIFT_L: return ImGuiKey_LeftShift;
    case PUGL_KEY_SHIFT_R: return ImGuiKey_RightShift;
    case PUGL_KEY_CTRL_L: return ImGuiKey_LeftCtrl;
    case PUGL_KEY_CTRL_R: return ImGuiKey_RightCtrl;
    case PUGL_KEY_ALT_L: return ImGuiKey_LeftAlt;
    case PUGL_KEY_ALT_R: return ImGuiKey_RightAlt;
    default: return ImGuiKey_None;
    }
}

// Sends released modifiers as well as held ones, so a change that happened while the window got no
// events is made good by the next event.
void feedModifiers(ImGuiIO& io, PuglMods mods)
{
    io.AddKeyEvent(ImGuiMod_Shift, (mods & PUGL_MOD_SHIFT) != 0);
    io.AddKeyEvent(ImGuiMod_Ctrl, (mods & PUGL_MOD_CTRL) != 0);
    io.AddKeyEvent(ImGuiMod_Alt, (mods & PUGL_MOD_ALT) != 0);
    io.AddKeyEvent(ImGuiMod_Super, (mods & PUGL_MOD_SUPER) != 0);
}

// pugl numbers buttons primary, secondary, middle, as ImGui does.
int buttonOf(std::uint32_t button) { return button < ImGuiMouseButton_COUNT ? static_cast<int>(button) : -1; }

}  // namespace

bool feedInput(ImGuiIO& io, PointerState& pointer, const PuglEvent& event)
{
    switch (event.type) {
    case PUGL_MOTION:
        feedModifiers(io, event.motion.state);
        io.AddMousePosEvent(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        return true;
    case PUGL_BUTTON_PRESS:
    case PUGL_BUTTON_RELEASE: {
        const int button = buttonOf(event.button.button);
        // Rejected before anything is queued, and before a negative number could reach the shifts
        // below.
        if (button < 0)
            return false;
        feedModifiers(io, event.button.state);
        // The position goes ahead of the button so that ImGui places the click where it happened,
        // even if no motion came before it.
        io.AddMousePosEvent(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        io.AddMouseButtonEvent(button, event.type == PUGL_BUTTON_PRESS);
        if (event.type == PUGL_BUTTON_PRESS)
            pointer.buttonsHeld |= 1u << button;
        else
            pointer.buttonsHeld &= ~(1u << button);
        // For a drag that ended outside, the pointer is declared gone only after the release was
        // queued at its real position. With two buttons held, releasing one leaves a bit set and
        // the pointer stays valid.
        if (pointer.buttonsHeld == 0 && pointer.leftWhileHeld) {
            pointer.leftWhileHeld = false;
            io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
        }
        return true;
    }
    case PUGL_SCROLL: {
        feedModifiers(io, event.scroll.state);
        io.AddMousePosEvent(static_cast<float>(event.scroll.x), static_cast<float>(event.scroll.y));
        float dx = static_cast<float>(event.scroll.dx);
        float dy = static_cast<float>(event.scroll.dy);
        // Discrete wheels report their direction; their distances may be 0.
        if (event.scroll.direction == PUGL_SCROLL_UP && dy == 0.0f)
            dy = 1.0f;
        else if (event.scroll.direction == PUGL_SCROLL_DOWN && dy == 0.0f)
            dy = -1.0f;
        else if (event.scroll.direction == PUGL_SCROLL_LEFT && dx == 0.0f)
            dx = 1.0f;
        else if (event.scroll.direction == PUGL_SCROLL_RIGHT && dx == 0.0f)
            dx = -1.0f;
        // A nonzero distance passes unchanged. ImGui scrolls up for a positive y, so an upward
        // notch with distance 0 is sent as 1.
        io.AddMouseWheelEvent(dx, dy);
        return true;
    }
    case PUGL_POINTER_OUT:
        if (pointer.buttonsHeld != 0) {
            // ImGui reads -FLT_MAX as having no mouse, which would upset the drag, so the
            // crossing's own position is sent and the departure is remembered.
            pointer.leftWhileHeld = true;
            io.AddMousePosEvent(static_cast<float>(event.crossing.x), static_cast<float>(event.crossing.y));
        } else {
            io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
        }
        return true;
    case PUGL_POINTER_IN:
        // Without this, a button released back inside the window would still declare the pointer
        // gone.
        pointer.leftWhileHeld = false;
        io.AddMousePosEvent(static_cast<float>(event.crossing.x), static_cast<float>(event.crossing.y));
        return true;
    case PUGL_FOCUS_IN:
    case PUGL_FOCUS_OUT:
        io.AddFocusEvent(event.type == PUGL_FOCUS_IN);
        return true;
    case PUGL_KEY_PRESS:
    case PUGL_KEY_RELEASE: {
        feedModifiers(io, event.key.state);
        const ImGuiKey key = keyOf(event.key.key);
        if (key == ImGuiKey_None)
            return false;
        io.AddKeyEvent(key, event.type == PUGL_KEY_PRESS);
        return true;
    }
    case PUGL_TEXT:
        // Control characters come as keys.
        if (event.text.character < 0x20 || event.text.character == 0x7F)
            return false;
        io.AddInputCharactersUTF8(event.text.string);
        return true;
    default: return false;
    }
}

}  // namespace editor
}  // namespace velmora
