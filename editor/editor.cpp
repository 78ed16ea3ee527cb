// The editor's window: a pugl view with an OpenGL 3 context inside the
// host's parent window, one Dear ImGui context per editor (made current
// around every ImGui call, so editors of several instances live side by
// side), redrawn only when something it shows changes: input, a host
// value, a resize or scale, something still moving. Frames are at least
// 1/30 s apart, but for the few that work off queued input at once.
#include "editor/editor.h"

#include <pugl/gl.h>
#include <pugl/pugl.h>

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>
#include "editor/x11_error_trap.h"
#endif
#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "editor/editor_size.h"
#include "editor/imgui_pugl_input.h"
#include "editor/console_view.h"
#include "editor/level_meter.h"
#include "editor/panel.h"
#include "editor/panel_layout.h"

namespace velmora {
namespace embedded {
extern const unsigned char kEditorFont[];
extern const unsigned long kEditorFontSize;
}  // namespace embedded

namespace editor {

namespace {

// Frames drawn after input or a change, so ImGui's hover and active states
// settle.
constexpr int kSettleFrames = 2;
// The most frames one idle call draws to work off queued input.
constexpr int kMostFramesPerIdle = 8;
// The least time between two frames drawn for a change: 30 a second.
constexpr double kFrameGap = 1.0 / 30.0;
// How long the timer stays fast after the last input or frame, so a drag,
// hover or automation keeps its pace between two events.
constexpr double kActiveTime = 0.5;
// Timer ticks after opening that redraw whatever changed (Windows).
constexpr int kWarmupTicks = 30;
#ifdef _WIN32
constexpr std::uintptr_t kRedrawTimer = 1;
#endif

// The OpenGL contexts tried in turn, with the renderer's shader version.
struct GlVersion {
    int major, minor, profile;
    const char* glsl;
};
constexpr GlVersion kGlVersions[] = {
    {3, 3, PUGL_OPENGL_CORE_PROFILE, "#version 330 core"},
    {3, 0, PUGL_OPENGL_COMPATIBILITY_PROFILE, "#version 130"},
};

#ifndef _WIN32
Display* displayOf(PuglWorld* world) { return world ? static_cast<Display*>(puglGetNativeWorld(world)) : nullptr; }
#endif

}  // namespace

struct Editor::View {
    Editor& owner;
    PuglWorld* world = nullptr;
    PuglView* view = nullptr;
    ImGuiContext* imgui = nullptr;
    const char* glsl = nullptr;
    bool rendererReady = false;
    bool realized = false;
    bool lost = false;  // the window went away with its parent
    bool wantsKeys = false;
    bool keysSelected = true;
    int framesToDraw = kSettleFrames;
    int warmupTicks = kWarmupTicks;
    double lastFrame = 0.0;
    double lastDrawn = -1.0;    // when the last frame was drawn (pugl's clock)
    double lastActivity = 0.0;  // the last input, change or frame
    unsigned long framesDrawn = 0;
    // Input held back until the frames before it are drawn (takeInput).
    std::vector<PuglEvent> held;
#ifdef _WIN32
    int timerMs = 0;  // the window's own timer's period
#endif
    PanelState panel;
    PointerState pointer;
    std::uintptr_t parent = 0;
#ifndef _WIN32
    Window focusBefore = None;
#endif

    explicit View(Editor& editor) : owner(editor) {}

    static PuglStatus onEvent(PuglView* view, const PuglEvent* event);
    void render(int width, int height);
    bool queuedInput() const { return imgui && imgui->InputEventsQueue.Size > 0; }
    double now() const { return puglGetTime(world); }
    // Something to draw: settle frames after input or a resize, a value
    // being typed (its cursor blinks), input ImGui has not taken yet, or
    // what the panel shows changed by itself.
    bool somethingToDraw() const
    {
        return framesToDraw > 0 || wantsKeys || queuedInput() || !held.empty() ||
               needsFrame(owner.layout_, owner.host_, panel);
    }
    void takeInput(const PuglEvent& event);
    void feedHeld();
    // Sends the requests a call from the host made at once: the next idle
    // call may be 0.1 s away, and a quiet one sends nothing.
    void flush()
    {
#ifndef _WIN32
        if (Display* display = displayOf(world))
            XFlush(display);
#endif
    }
    bool frameDue(double time) const { return lastDrawn < 0.0 || time - lastDrawn >= kFrameGap; }
    // New levels, or meters still falling, want a frame. Asked only when a
    // frame may be drawn, so the meters move at the frame rate and a quiet
    // editor (silence, meters at rest) stays quiet.
    // The console's rows the same way while its page is in front: a row
    // added, gone, renamed or moved shows within the timer's period.
    void pollMeters(double time)
    {
        if (!frameDue(time))
            return;
        bool changed = updateMeters(owner.layout_, owner.host_, panel.meters, time);
        if (panel.page == Page::console && updateConsole(owner.host_, panel.console, time))
            changed = true;
        if (changed)
            framesToDraw = std::max(framesToDraw, 1);
    }
    // Something moves, or moved a moment ago: the timer is fast.
    bool active(double time) const
    {
        return somethingToDraw() || panel.dragControl >= 0 || panel.resizing || time - lastActivity < kActiveTime;
    }
#ifdef _WIN32
    void retime();
#endif
    void takeKeyboard(bool take);
    void askForSize();
    void release();
    bool windowDestroyed();
};

PuglStatus Editor::View::onEvent(PuglView* pugl, const PuglEvent* event)
{
    View& self = *static_cast<View*>(puglGetHandle(pugl));

    switch (event->type) {
    case PUGL_REALIZE:
        ImGui::SetCurrentContext(self.imgui);
        self.rendererReady = ImGui_ImplOpenGL3_Init(self.glsl);
        break;
    case PUGL_UNREALIZE:
        if (self.rendererReady) {
            ImGui::SetCurrentContext(self.imgui);
            ImGui_ImplOpenGL3_Shutdown();
            self.rendererReady = false;
        }
        break;
    case PUGL_CONFIGURE:
        if (event->configure.width > 0 && event->configure.height > 0) {
            self.owner.width_ = event->configure.width;
            self.owner.height_ = event->configure.height;
        }
        self.framesToDraw = kSettleFrames;
        break;
    case PUGL_UPDATE:
    case PUGL_TIMER:
        // Windows: the window's own timer stands in for the host's idle calls.
        if (event->type == PUGL_TIMER) {
            self.takeKeyboard(self.wantsKeys);
            self.askForSize();
        }
        if (event->type == PUGL_TIMER && self.warmupTicks > 0) {
            // A window system may show the window some time after it was
            // drawn (Wine maps OpenGL child windows late): draw a while.
            --self.warmupTicks;
            self.framesToDraw = std::max(self.framesToDraw, 1);
        }
        self.pollMeters(self.now());
        if (self.somethingToDraw() && self.frameDue(self.now()))
            puglObscureView(pugl);
#ifdef _WIN32
        if (event->type == PUGL_TIMER)
            self.retime();
#endif
        break;
    case PUGL_EXPOSE:
        self.render(self.owner.width_, self.owner.height_);
        break;
    default:
        self.takeInput(*event);
        break;
    }
    return PUGL_SUCCESS;
}

// ImGui applies a button's release in the frame that takes the moves
// before it, so a drag would end before its last move counted: frames
// come at most 30 a second, and a move and the release often wait for the
// same one. A release that would share a frame with input not yet drawn
// is held back, and what comes after it, until that frame is drawn.
void Editor::View::takeInput(const PuglEvent& event)
{
    ImGui::SetCurrentContext(imgui);
    const bool hold = !held.empty() || (event.type == PUGL_BUTTON_RELEASE && queuedInput());
    if (hold)
        held.push_back(event);
    if (!hold && !feedInput(ImGui::GetIO(), pointer, event))
        return;
    framesToDraw = kSettleFrames;
    lastActivity = now();
#ifdef _WIN32
    // No idle calls here: the first input after a quiet while is drawn at
    // once, what follows at the fast timer's pace.
    if (frameDue(lastActivity))
        puglObscureView(view);
    retime();
#endif
}

// After a frame: the held input up to and with the next release, which
// the next frame takes.
void Editor::View::feedHeld()
{
    std::size_t fed = 0;
    while (fed < held.size()) {
        const PuglEvent& event = held[fed++];
        feedInput(ImGui::GetIO(), pointer, event);
        if (event.type == PUGL_BUTTON_RELEASE)
            break;
    }
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(fed));
}

void Editor::View::render(int width, int height)
{
    glViewport(0, 0, width, height);
    glClearColor(0.086f, 0.098f, 0.114f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!rendererReady)
        return;
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    const double now = puglGetTime(world);
    io.DeltaTime = static_cast<float>(std::clamp(now - lastFrame, 1e-4, 0.25));
    lastFrame = lastDrawn = lastActivity = now;
    ++framesDrawn;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    panel.scale = owner.scale_;
    panel.time = now;
    wantsKeys = drawPanel(owner.layout_, owner.host_, panel, static_cast<float>(width), static_cast<float>(height));
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    feedHeld();
    if (framesToDraw > 0)
        --framesToDraw;
}

#ifdef _WIN32
// The window's own timer at the period the editor wants now.
void Editor::View::retime()
{
    const int wanted = owner.wantedIntervalMs();
    if (view && realized && wanted != timerMs && puglStartTimer(view, kRedrawTimer, wanted / 1000.0) == PUGL_SUCCESS)
        timerMs = wanted;
}
#endif

// Keys go to the host unless a value is being typed: the window neither
// holds the focus nor listens for keys until then, so X delivers them to
// the host's window; afterwards the focus goes back where it was.
void Editor::View::takeKeyboard(bool take)
{
    if (take == keysSelected || !view || lost)
        return;
    keysSelected = take;
#ifdef _WIN32
    if (take)
        puglGrabFocus(view);
    else if (parent)
        SetFocus(reinterpret_cast<HWND>(parent));
#else
    Display* display = displayOf(world);
    const Window window = static_cast<Window>(puglGetNativeView(view));
    if (!display || !window)
        return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    const long keys = KeyPressMask | KeyReleaseMask;
    if (take) {
        int revert = 0;
        XGetInputFocus(display, &focusBefore, &revert);
        XSelectInput(display, window, attributes.your_event_mask | keys);
        puglGrabFocus(view);
    } else {
        XSelectInput(display, window, attributes.your_event_mask & ~keys);
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        // Back to the window (or the pointer-follows-focus mode) the host had.
        if (focused == window && focusBefore != None)
            XSetInputFocus(display, focusBefore, focusBefore == PointerRoot ? RevertToPointerRoot : RevertToParent,
                           CurrentTime);
        focusBefore = None;
    }
#endif
}

// The size the corner grip wants, asked for outside drawing: the host
// answers by setting the size, which may resize the window at once.
void Editor::View::askForSize()
{
    if (panel.wantedWidth <= 0)
        return;
    const int w = panel.wantedWidth, h = panel.wantedHeight;
    panel.wantedWidth = panel.wantedHeight = 0;
    owner.host_.requestResize(w, h);
}

// True when the window system destroyed the window (its parent went away).
bool Editor::View::windowDestroyed()
{
#ifdef _WIN32
    return view && realized && !IsWindow(reinterpret_cast<HWND>(puglGetNativeView(view)));
#else
    Display* display = displayOf(world);
    const Window window = view ? static_cast<Window>(puglGetNativeView(view)) : 0;
    if (!display || !realized)
        return false;
    if (!window)
        return true;
    XEvent event;
    return XCheckTypedWindowEvent(display, window, DestroyNotify, &event);
#endif
}

// Frees the window, its OpenGL context and the ImGui context.
void Editor::View::release()
{
    if (view) {
        if (realized)
            puglUnrealize(view);
        realized = false;
        puglFreeView(view);
        view = nullptr;
    }
    if (imgui) {
        ImGui::SetCurrentContext(imgui);
        // Without a context (the window went first) the renderer's OpenGL
        // objects went with the window's context; its own memory is freed.
        if (rendererReady)
            ImGui_ImplOpenGL3_Shutdown();
        rendererReady = false;
        ImGui::DestroyContext(imgui);
        imgui = nullptr;
        held.clear();
    }
}

// ---------------------------------------------------------------- Editor

Editor::Editor(Layout layout, EditorHost& host, const char* windowClass)
    : layout_(layout), host_(host), windowClass_(windowClass && *windowClass ? windowClass : "larkspire.Velmora4")
{
    defaultSize(scale_, width_, height_);
}

Editor::~Editor() { close(); }

bool Editor::available() { return true; }

bool Editor::open(std::uintptr_t parent, double scale)
{
    close();
    setScale(scale);
    if (!parent)
        return false;
    view_.reset(new View(*this));
    View& v = *view_;
    v.parent = parent;
    v.world = puglNewWorld(PUGL_MODULE, 0);
    if (!v.world) {
        view_.reset();
        return false;
    }
    puglSetWorldString(v.world, PUGL_CLASS_NAME, windowClass_);
    bool opened = false;
    {
#ifndef _WIN32
        X11ErrorTrap trap(displayOf(v.world));
        XWindowAttributes attributes;
        const bool parentThere = XGetWindowAttributes(displayOf(v.world), static_cast<Window>(parent), &attributes) &&
                                 !trap.failed();
#else
        const bool parentThere = IsWindow(reinterpret_cast<HWND>(parent));
#endif
        for (const GlVersion& gl : kGlVersions) {
            if (!parentThere)
                break;
            v.imgui = ImGui::CreateContext();
            ImGui::SetCurrentContext(v.imgui);
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.LogFilename = nullptr;
            io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
            ImGui::StyleColorsDark();
            ImFontConfig font;
            font.FontDataOwnedByAtlas = false;
            v.panel.font = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(embedded::kEditorFont),
                                                          static_cast<int>(embedded::kEditorFontSize), 14.0f, &font);
            v.glsl = gl.glsl;

            v.view = puglNewView(v.world);
            puglSetHandle(v.view, &v);
            puglSetBackend(v.view, puglGlBackend());
            puglSetViewHint(v.view, PUGL_CONTEXT_API, PUGL_OPENGL_API);
            puglSetViewHint(v.view, PUGL_CONTEXT_VERSION_MAJOR, gl.major);
            puglSetViewHint(v.view, PUGL_CONTEXT_VERSION_MINOR, gl.minor);
            puglSetViewHint(v.view, PUGL_CONTEXT_PROFILE, gl.profile);
            puglSetViewHint(v.view, PUGL_DOUBLE_BUFFER, PUGL_TRUE);
            // Never wait for a vertical blank on the host's UI thread.
            puglSetViewHint(v.view, PUGL_SWAP_INTERVAL, 0);
            puglSetViewHint(v.view, PUGL_RESIZABLE, PUGL_TRUE);
            puglSetViewHint(v.view, PUGL_IGNORE_KEY_REPEAT, PUGL_FALSE);
            int w, h;
            minimumSize(scale_, w, h);
            puglSetSizeHint(v.view, PUGL_MIN_SIZE, static_cast<unsigned>(w), static_cast<unsigned>(h));
            maximumSize(scale_, w, h);
            puglSetSizeHint(v.view, PUGL_MAX_SIZE, static_cast<unsigned>(w), static_cast<unsigned>(h));
            puglSetSizeHint(v.view, PUGL_DEFAULT_SIZE, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
            puglSetParent(v.view, static_cast<PuglNativeView>(parent));
            puglSetEventFunc(v.view, &View::onEvent);
            const PuglStatus realized = puglRealize(v.view);
            v.realized = realized == PUGL_SUCCESS;
#ifndef _WIN32
            const bool failed = trap.failed();
#else
            const bool failed = false;
#endif
            if (v.realized && v.rendererReady && !failed) {
                opened = true;
                break;
            }
            v.release();
        }
        if (opened) {
            v.keysSelected = true;
            v.takeKeyboard(false);
            puglShow(v.view, PUGL_SHOW_PASSIVE);
#ifdef _WIN32
            if (puglStartTimer(v.view, kRedrawTimer, kActiveIntervalMs / 1000.0) == PUGL_SUCCESS)
                v.timerMs = kActiveIntervalMs;
#endif
        }
    }
    if (!opened) {
        close();
        return false;
    }
    return true;
}

void Editor::close()
{
    if (!view_)
        return;
    View& v = *view_;
    endDrag(host_, v.panel);
    {
#ifndef _WIN32
        X11ErrorTrap trap(displayOf(v.world));
        if (!v.lost && v.windowDestroyed())
            v.lost = true;
        if (!v.lost)
            v.takeKeyboard(false);
#endif
        v.release();
    }
    if (v.world)
        puglFreeWorld(v.world);
    view_.reset();
}

bool Editor::isOpen() const { return view_ != nullptr; }

void Editor::idle()
{
    if (!view_ || view_->lost)
        return;
    View& v = *view_;
#ifndef _WIN32
    // No events (a parent going away comes as one) and nothing to draw, or
    // not yet: back at once, with no request to the server, no OpenGL
    // context made current and no ImGui frame.
    Display* display = displayOf(v.world);
    v.pollMeters(v.now());
    if (display && XEventsQueued(display, QueuedAfterReading) == 0 && !(v.somethingToDraw() && v.frameDue(v.now()))) {
        XFlush(display);  // what a call from the host left (costs nothing when empty)
        return;
    }
    X11ErrorTrap trap(display);
#endif
    if (v.windowDestroyed()) {
        v.lost = true;
        endDrag(host_, v.panel);
        v.release();
        return;
    }
    const unsigned long framesBefore = v.framesDrawn;
    puglUpdate(v.world, 0.0);
    // Input ImGui takes a piece a frame (a press and its release in two):
    // once this call draws, it works off the rest at once.
    for (int i = 0; i < kMostFramesPerIdle && v.framesDrawn != framesBefore && (v.queuedInput() || !v.held.empty());
         ++i) {
        puglObscureView(v.view);
        puglUpdate(v.world, 0.0);
    }
    v.takeKeyboard(v.wantsKeys);
    v.askForSize();
#ifndef _WIN32
    if (trap.failed()) {
        v.lost = true;
        endDrag(host_, v.panel);
        v.release();
    }
#endif
}

int Editor::wantedIntervalMs() const
{
    if (!view_ || view_->lost || !view_->view)
        return kQuietIntervalMs;
    return view_->active(view_->now()) ? kActiveIntervalMs : kQuietIntervalMs;
}

std::uintptr_t Editor::nativeWindow() const
{
    if (!view_ || view_->lost || !view_->view)
        return 0;
    return static_cast<std::uintptr_t>(puglGetNativeView(view_->view));
}

int Editor::eventFd() const
{
#ifdef _WIN32
    return -1;
#else
    if (!view_ || view_->lost)
        return -1;
    Display* display = displayOf(view_->world);
    return display ? ConnectionNumber(display) : -1;
#endif
}

void Editor::setScale(double scale)
{
    if (!rescale(scale))
        return;
    if (view_ && view_->view && !view_->lost) {
        int w, h;
        minimumSize(scale_, w, h);
        puglSetSizeHint(view_->view, PUGL_MIN_SIZE, static_cast<unsigned>(w), static_cast<unsigned>(h));
        maximumSize(scale_, w, h);
        puglSetSizeHint(view_->view, PUGL_MAX_SIZE, static_cast<unsigned>(w), static_cast<unsigned>(h));
        setSize(width_, height_);
    }
}

bool Editor::setSize(int width, int height)
{
    constrain(scale_, width, height);
    width_ = width;
    height_ = height;
    if (!view_ || !view_->view || view_->lost)
        return true;
#ifndef _WIN32
    X11ErrorTrap trap(displayOf(view_->world));
#endif
    puglSetSizeHint(view_->view, PUGL_CURRENT_SIZE, static_cast<unsigned>(width), static_cast<unsigned>(height));
    view_->framesToDraw = kSettleFrames;
    return true;
}

void Editor::meterReadout(MeterReadout& out) const
{
    out = MeterReadout{};
    if (view_)
        readout(view_->panel.meters, out);
}

void Editor::consoleReadout(char* text, std::size_t capacity) const
{
    if (capacity == 0)
        return;
    text[0] = '\0';
    if (view_)
        consoleReadoutText(view_->panel.page == Page::console, view_->panel.console, text, capacity);
}

void Editor::show()
{
    if (view_ && view_->view && !view_->lost) {
        puglShow(view_->view, PUGL_SHOW_PASSIVE);
        view_->flush();
    }
}

void Editor::hide()
{
    if (view_ && view_->view && !view_->lost) {
        puglHide(view_->view);
        view_->flush();
    }
}

}  // namespace editor
}  // namespace velmora
