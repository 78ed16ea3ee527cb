// The panel's input without a window: pugl's pointer events through the
// editor's input feed into ImGui frames of the panel, as the window would
// give them. A drag that goes past the window's edge (where the window
// system reports the pointer leaving, and keeps reporting its motion while
// the button is held) must follow the pointer's travel and nothing else;
// the tabs switch pages, and the Console page edits nothing.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <string>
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
    // A console of several instances, this one the second.
    std::vector<ConsoleRow> console;
    std::size_t readConsole(ConsoleRow* rows, std::size_t capacity, ConsoleCursors&) override
    {
        for (std::size_t i = 0; i < console.size() && i < capacity; ++i)
            rows[i] = console[i];
        return console.size();
    }
    std::uint64_t consoleSeat() const override { return console.size() > 1 ? console[1].id : 0; }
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
    void click(float x, float y)
    {
        motion(x, y);
        frame();
        button(true, x, y);
        frame();
        button(false, x, y);
        frame();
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
        wantsKeys = drawPanel(Layout::Stereo, host, panel, static_cast<float>(width), static_cast<float>(height));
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
    bool wantsKeys = false;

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

// The tabs bring a page to the front; on the Console page clicks and drags
// anywhere (where the controls were, on the rows) edit nothing, the wheel
// scrolls the rows, and the frame's rows are what the readout says.
TEST(PanelInput, TabsSwitchPagesAndTheConsoleEditsNothing)
{
    PanelFrames f;
    for (int i = 1; i <= kConsoleVisibleRows + 2; ++i) {
        ConsoleRow row;
        row.id = static_cast<std::uint64_t>(i);
        std::snprintf(row.name, sizeof row.name, "Track %d", i);
        row.mode = i == 1 ? 1.0f : 0.0f;
        f.host.console.push_back(row);
    }
    f.frame();
    const auto centre = [](const Rect& r) { return ImVec2(r.centreX(), r.centreY()); };
    const ImVec2 console = centre(tabArea(Page::console, 600.0f, 360.0f));
    const ImVec2 controls = centre(tabArea(Page::controls, 600.0f, 360.0f));

    // A value being typed is taken, as a click elsewhere takes it, and the
    // page turns.
    const ImVec2 value = centre(valueArea(Layout::Stereo, 3, 600.0f, 360.0f));
    f.click(value.x, value.y);
    ASSERT_TRUE(f.wantsKeys);
    f.frame();  // the field takes the keyboard a frame after it opens
    ImGui::GetIO().AddInputCharactersUTF8("0.25");  // over the text, selected as it opens
    f.frame();
    f.frame();
    f.click(console.x, console.y);
    EXPECT_EQ(f.panel.page, Page::console);
    EXPECT_FALSE(f.wantsKeys) << "the keyboard goes back to the host";
    ASSERT_EQ(f.host.edits, std::vector<float>{0.25f}) << "the typed value is taken";
    EXPECT_EQ(f.host.begins, 1);
    f.host.edits.clear();
    f.host.begins = 0;
    const std::string drawn = f.panel.console.drawn;
    EXPECT_EQ(drawn.substr(0, drawn.find('\n')), "row\t-\tTrack 1\tBus\tstereo\t-60.0\t-60.0");
    EXPECT_NE(drawn.find("row\t*\tTrack 2\t"), std::string::npos) << drawn;

    const float before[4] = {f.host.values[0], f.host.values[1], f.host.values[2], f.host.values[3]};
    const Rect targets[] = {consoleCell(ConsoleColumn::role, 0, 600.0f, 360.0f),
                            consoleCell(ConsoleColumn::name, 1, 600.0f, 360.0f),
                            controlDial(Layout::Stereo, 0, 600.0f, 360.0f),
                            controlDial(Layout::Stereo, 1, 600.0f, 360.0f),
                            valueArea(Layout::Stereo, 2, 600.0f, 360.0f)};
    for (const Rect& r : targets) {
        f.click(r.centreX(), r.centreY());
        f.click(r.centreX(), r.centreY());
        f.motion(r.centreX(), r.centreY());
        f.button(true, r.centreX(), r.centreY());
        f.frame();
        f.motion(r.centreX() + 30.0f, r.centreY() - 30.0f);
        f.frame();
        f.button(false, r.centreX() + 30.0f, r.centreY() - 30.0f);
        f.frame();
        ImGui::GetIO().AddMouseWheelEvent(0.0f, 1.0f);
        f.frame();
    }
    EXPECT_EQ(f.host.begins, 0);
    EXPECT_TRUE(f.host.edits.empty());
    EXPECT_FALSE(f.wantsKeys);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(f.host.values[c], before[c]) << c;

    const Rect row = consoleRowArea(2, 600.0f, 360.0f);
    f.motion(row.centreX(), row.centreY());
    ImGui::GetIO().AddMouseWheelEvent(0.0f, -1.0f);
    f.frame();
    f.frame();
    EXPECT_EQ(f.panel.console.scroll, 1) << "the wheel over the rows scrolls them";
    EXPECT_EQ(f.host.begins, 0);

    f.click(controls.x, controls.y);
    EXPECT_EQ(f.panel.page, Page::controls);
    const ImVec2 smooth = centre(controlDial(Layout::Stereo, 1, 600.0f, 360.0f));
    f.motion(smooth.x, smooth.y);
    f.frame();
    ImGui::GetIO().AddMouseWheelEvent(0.0f, 1.0f);
    f.frame();
    EXPECT_EQ(f.host.begins, 1) << "the controls work again";
    f.click(console.x, console.y);
    EXPECT_EQ(f.panel.console.scroll, 0) << "the console comes back afresh";
}

}  // namespace
}  // namespace editor
}  // namespace velmora
