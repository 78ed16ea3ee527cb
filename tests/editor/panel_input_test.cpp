// The panel's drags without a window: pugl's pointer events through the
// editor's input feed into ImGui frames of the panel, as the window would
// give them. A drag that goes past the window's edge (where the window
// system reports the pointer leaving, and keeps reporting its motion while
// the button is held) must follow the pointer's travel and nothing else.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>
#include <vector>

#include "editor/imgui_pugl_input.h"
#include "editor/panel.h"
#include "editor/panel_layout.h"

namespace velmora {
namespace editor {
namespace {

struct RecordingHost final : EditorHost {
    float values[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<float> edits;
    int begins = 0, ends = 0;
    float controlValue(int control) const override { return values[control]; }
    void beginGesture(int) override { ++begins; }
    void performEdit(int control, float value) override
    {
        values[control] = value;
        edits.push_back(value);
    }
    void endGesture(int) override { ++ends; }
    bool requestResize(int, int) override { return true; }
    double sampleRate() const override { return 48000.0; }
};

// One editor's ImGui context at 600 x 360, fed through the input feed.
class PanelFrames {
public:
    PanelFrames()
    {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // No renderer: the font atlas's textures are asked for and never made.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures | ImGuiBackendFlags_RendererHasVtxOffset;
        panel.font = io.Fonts->AddFontDefault();
    }
    ~PanelFrames() { ImGui::DestroyContext(context_); }

    void feed(const PuglEvent& event) { feedInput(ImGui::GetIO(), pointer, event); }
    void motion(double x, double y)
    {
        PuglEvent e{};
        e.motion.type = PUGL_MOTION;
        e.motion.x = x;
        e.motion.y = y;
        feed(e);
    }
    void button(bool press, double x, double y)
    {
        PuglEvent e{};
        e.button.type = press ? PUGL_BUTTON_PRESS : PUGL_BUTTON_RELEASE;
        e.button.button = 0;
        e.button.x = x;
        e.button.y = y;
        feed(e);
    }
    void crossing(bool in, double x, double y)
    {
        PuglEvent e{};
        e.crossing.type = in ? PUGL_POINTER_IN : PUGL_POINTER_OUT;
        e.crossing.x = x;
        e.crossing.y = y;
        feed(e);
    }

    // One frame, as the window draws it; the size the grip asked for.
    void frame()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        drawPanel(Layout::Stereo, host, panel, static_cast<float>(width), static_cast<float>(height));
        ImGui::Render();
        if (panel.wantedWidth > 0) {
            askedWidth = panel.wantedWidth;
            askedHeight = panel.wantedHeight;
            panel.wantedWidth = panel.wantedHeight = 0;
        }
    }

    RecordingHost host;
    PanelState panel;
    PointerState pointer;
    int width = 600, height = 360;
    int askedWidth = 0, askedHeight = 0;

private:
    ImGuiContext* context_;
};

// A grip drag 150 pixels right, with the pointer leaving the window on the
// way (at several points, before and after the host has resized) and the
// frames drawn in between: the size asked for follows the travel.
TEST(PanelInput, GripFollowsThePointerPastTheWindowsEdge)
{
    struct Case {
        const char* what;
        double leaveAfter;  // pointer travel at which it leaves the window
        bool hostResizes;   // the host resizes while the button is held
    };
    const Case cases[] = {
        {"leaves at once", 0.0, false},
        {"leaves at once, host resizes", 0.0, true},
        {"leaves half way", 75.0, false},
        {"leaves half way, host resizes", 75.0, true},
    };
    for (const Case& c : cases) {
        PanelFrames f;
        f.frame();
        const Rect grip = resizeGrip(600.0f, 360.0f);
        const double x = grip.centreX(), y = grip.centreY();
        f.motion(x, y);
        f.frame();
        f.button(true, x, y);
        f.frame();
        for (int step = 1; step <= 6; ++step) {
            const double travel = 25.0 * step;
            f.motion(x + travel, y + 2.0);
            if (travel > c.leaveAfter && travel - 25.0 <= c.leaveAfter)
                f.crossing(false, x + travel, y + 2.0);
            f.frame();
            EXPECT_EQ(f.askedWidth, static_cast<int>(600 + travel)) << c.what << ", travel " << travel;
            if (c.hostResizes && f.askedWidth > 0) {
                f.width = f.askedWidth;
                f.height = f.askedHeight;
            }
            f.frame();
        }
        EXPECT_EQ(f.askedWidth, 750) << c.what;
        EXPECT_EQ(f.askedHeight, 450) << c.what;
        f.button(false, x + 150.0, y + 2.0);
        f.frame();
        f.frame();  // ImGui takes the position after the release a frame later
        EXPECT_FALSE(f.panel.resizing) << c.what;
        EXPECT_FALSE(ImGui::IsMousePosValid()) << c.what << ": released outside, the pointer is gone";
    }
}

// The panel itself, given ImGui's "no pointer" in the middle of a grip drag
// and a knob drag (as a leave used to give it): nothing is asked for and no
// value moves until the pointer is back.
TEST(PanelInput, NoPointerMidDragHoldsSizeAndValue)
{
    PanelFrames f;
    ImGuiIO& io = ImGui::GetIO();
    f.frame();
    const Rect grip = resizeGrip(600.0f, 360.0f);
    io.AddMousePosEvent(grip.centreX(), grip.centreY());
    f.frame();
    io.AddMouseButtonEvent(0, true);
    f.frame();
    io.AddMousePosEvent(grip.centreX() + 40.0f, grip.centreY());
    f.frame();
    ASSERT_EQ(f.askedWidth, 640);
    f.askedWidth = 0;
    io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
    f.frame();
    f.frame();
    EXPECT_EQ(f.askedWidth, 0) << "no pointer asks for no size";
    io.AddMousePosEvent(grip.centreX() + 60.0f, grip.centreY());
    f.frame();
    EXPECT_EQ(f.askedWidth, 660);
    io.AddMouseButtonEvent(0, false);
    f.frame();

    // Smooth, dragged 20 pixels up, then no pointer, then 40 up.
    const Rect dial = controlDial(Layout::Stereo, 1, 600.0f, 360.0f);
    io.AddMousePosEvent(dial.centreX(), dial.centreY());
    f.frame();
    io.AddMouseButtonEvent(0, true);
    f.frame();
    io.AddMousePosEvent(dial.centreX(), dial.centreY() - 20.0f);
    f.frame();
    EXPECT_FLOAT_EQ(f.host.values[1], 0.6f);
    io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
    f.frame();
    f.frame();
    EXPECT_FLOAT_EQ(f.host.values[1], 0.6f) << "no pointer moves no value";
    io.AddMousePosEvent(dial.centreX(), dial.centreY() - 40.0f);
    f.frame();
    EXPECT_FLOAT_EQ(f.host.values[1], 0.7f);
    io.AddMouseButtonEvent(0, false);
    f.frame();
    EXPECT_EQ(f.host.begins, 1);
    EXPECT_EQ(f.host.ends, 1);
    for (float v : f.host.edits)
        EXPECT_TRUE(v >= 0.5f && v <= 0.7f) << v;
}

}  // namespace
}  // namespace editor
}  // namespace velmora
