// The editor as a host embeds it: the controller's view attached to a
// window of ours, driven by our run loop (Linux) or its own messages
// (Windows); its size, a screenshot that shows the controls at the values
// the controller holds, the host's changes and a program change redrawn; a
// mouse drag (xdotool) reaching the host as one gesture whose values the
// processor then follows bit for bit; two instances' editors at once; and
// opening and closing many times with nothing left behind.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// The engine first: the Windows headers define words it uses as names.
#include "reference_run.h"
#include "editor/editor.h"
#include "editor/panel_layout.h"
#include "editor_frame.h"
#include "host_checks.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace vst3_host {

using namespace Steinberg;
using vst3_test::Ref;
namespace editor = velmora::editor;

namespace {

constexpr Vst::ParamID kProgramId = 5;

#if defined(_WIN32)
const FIDString kPlatformType = kPlatformTypeHWND;
#else
const FIDString kPlatformType = kPlatformTypeX11EmbedWindowID;
#endif

// The colours the editor draws the Cha/Bus bar with.
struct Colour {
    int r, g, b;
};
constexpr Colour kHandle{216, 221, 227};
constexpr Colour kTrack{52, 59, 67};
constexpr Colour kBusFill{240, 160, 48};
constexpr Colour kChannelFill{60, 200, 180};
constexpr Colour kBackground{22, 25, 29};
constexpr Colour kKnob{32, 37, 43};

bool looksLike(const Picture& picture, float x, float y, Colour colour)
{
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height)
        return false;
    const unsigned char* p = picture.at(px, py);
    return std::abs(p[0] - colour.r) < 24 && std::abs(p[1] - colour.g) < 24 && std::abs(p[2] - colour.b) < 24;
}

// One editor in one window of ours.
struct OpenEditor {
    Ref<IPlugView> view;
    EditorFrame frame;
    int width = 0;
    int height = 0;

    bool open(Vst::IEditController* controller, int x = 0)
    {
        view = Ref<IPlugView>(controller->createView(Vst::ViewType::kEditor));
        if (!view || view->isPlatformTypeSupported(kPlatformType) != kResultTrue)
            return false;
        ViewRect size;
        if (view->getSize(&size) != kResultOk)
            return false;
        width = size.getWidth();
        height = size.getHeight();
        return frame.openWindow(width, height, x) && view->setFrame(&frame) == kResultOk &&
               view->attached(frame.parent(), kPlatformType) == kResultOk;
    }
    void close()
    {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
        }
        view.reset();
        frame.closeWindow();
    }
    ~OpenEditor() { close(); }

    // Where the Cha/Bus bar's handle is drawn for a value.
    editor::Rect bar() const
    {
        return editor::controlDial(editor::Layout::Stereo, 0, static_cast<float>(width), static_cast<float>(height));
    }
    float handleX(float value) const { return bar().x0 + value * (bar().x1 - bar().x0); }
};

// The bar shows the value: the handle at its place, the fill from the
// centre towards it (bus colour right of the centre, channel colour left).
bool barShows(const OpenEditor& open, const Picture& picture, float value)
{
    const editor::Rect bar = open.bar();
    const float y = bar.centreY();
    bool fill = true;
    if (value > 0.6f)
        fill = looksLike(picture, open.handleX(0.5f + (value - 0.5f) * 0.5f), y, kBusFill);
    else if (value < 0.4f)
        fill = looksLike(picture, open.handleX(0.5f - (0.5f - value) * 0.5f), y, kChannelFill);
    const float away = value > 0.5f ? 0.05f : 0.95f;
    return looksLike(picture, open.handleX(value), y, kHandle) && fill && looksLike(picture, open.handleX(away), y, kTrack);
}

// One xdotool command, waited for (under Wine the screen's side runs it).
bool xdotool(const std::vector<std::string>& args)
{
#if defined(_WIN32)
    std::string request = "xdotool";
    for (const std::string& a : args)
        request += " " + a;
    return askScreen(request);
#else
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // What xdotool prints (a pointer's location) is not ours to report.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawnp(&pid, "xdotool", &quiet, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// A round trip to the X server, so that the input sent before is delivered;
// then the editor's loop turns until it has handled it and drawn since.
bool settle(EditorFrame& frame)
{
#if defined(_WIN32)
    const bool synced = askScreen("sync");
#else
    const bool synced = xdotool({"getmouselocation"});
#endif
    return synced && frame.settle();
}

// Settles until the picture shows what is asked (a window system may show a
// window late); false after many rounds.
template <typename Shows>
bool showsSoon(OpenEditor& open, Shows shows)
{
    for (int round = 0; round < 200; ++round)
        if (settle(open.frame) && shows(open.frame.screenshot()))
            return true;
    return false;
}

// The pointer to (x, y) of the editor's window.
bool pointerTo(const OpenEditor& open, float x, float y)
{
#if defined(_WIN32)
    const POINT at = open.frame.origin();
    return xdotool({"mousemove", std::to_string(at.x + int(x)), std::to_string(at.y + int(y))});
#else
    return xdotool({"mousemove", "--window", std::to_string(open.frame.windowId()), std::to_string(int(x)),
                    std::to_string(int(y))});
#endif
}

#if !defined(_WIN32)

std::size_t openFileDescriptors()
{
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}
#endif

}  // namespace

void checkEditor(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    Effect& fx = created.effect;
    if (!REPORT_CHECK(fx.valid() && fx.controller()))
        return;
    Vst::IEditController* controller = fx.controller();
    REPORT_CHECK(controller->createView("no such view") == nullptr);
    vst3_test::ComponentHandler handler;
    controller->setComponentHandler(&handler);

    // Without a run loop nothing would draw the view: attaching is refused.
#if !defined(_WIN32)
    {
        OpenEditor refused;
        refused.frame.withRunLoop = false;
        REPORT_CHECK(!refused.open(controller));
        REPORT_CHECK(refused.frame.children() == 0);
    }
#endif

    OpenEditor open;
    if (!REPORT_CHECK(open.open(controller)))
        return;
    int defaultWidth = 0, defaultHeight = 0;
    editor::Editor::defaultSize(1.0, defaultWidth, defaultHeight);
    REPORT_CHECK(open.width == defaultWidth && open.height == defaultHeight);
    REPORT_CHECK(open.view->canResize() == kResultTrue);
#if !defined(_WIN32)
    REPORT_CHECK(open.frame.timers() == 1 && open.frame.handlers() == 1);
#endif
    REPORT_CHECK(open.frame.children() == 1);
    showsSoon(open, [&](const Picture& p) { return p.colours() > 50 && barShows(open, p, 0.0f); });

    // Drawn, at the controller's values.
    Picture shown = open.frame.screenshot();
    REPORT_CHECK(shown.width == defaultWidth && shown.height == defaultHeight);
    REPORT_CHECK_MSG(shown.colours() > 50, std::to_string(shown.colours()) + " colours");
    REPORT_CHECK(barShows(open, shown, 0.0f));
    if (!ctx.outputDir.empty())
        REPORT_CHECK(shown.write(ctx.outputDir + "/vst3_editor.ppm"));

    // The host's changes and a program change move the controls.
    const auto shows = [&](float value) {
        return showsSoon(open, [&](const Picture& p) { return barShows(open, p, value); });
    };
    controller->setParamNormalized(0, 0.8);
    REPORT_CHECK_MSG(shows(0.8f), "host set 0.8");
    controller->setParamNormalized(0, 0.25);
    REPORT_CHECK_MSG(shows(0.25f), "host set 0.25");
    controller->setParamNormalized(kProgramId, 0.5);  // Bus
    REPORT_CHECK_MSG(shows(1.0f), "program Bus");
    REPORT_CHECK(handler.calls.empty());  // none of these is an edit

    // A drag along the bar from the handle: one gesture, values on the way,
    // the controller following; then the processor fed those values.
    controller->setParamNormalized(0, 0.0);
    REPORT_CHECK_MSG(shows(0.0f), "host set 0");
    const float y = open.bar().centreY();
    const float from = open.handleX(0.0f), to = open.handleX(0.75f);
    REPORT_CHECK(pointerTo(open, from, y) && settle(open.frame));
    REPORT_CHECK(xdotool({"mousedown", "1"}) && settle(open.frame));
    for (int step = 1; step <= 10; ++step) {
        const float x = from + (to - from) * static_cast<float>(step) / 10.0f;
        pointerTo(open, x, y);
        settle(open.frame);
    }
    REPORT_CHECK(xdotool({"mouseup", "1"}));
    const std::vector<vst3_test::ComponentHandler::Call>& calls = handler.calls;
    REPORT_CHECK_MSG(open.frame.runUntil([&] { return !calls.empty() && calls.back().kind == 'e'; }),
                     "the drag's gesture ends");
    settle(open.frame);
    if (REPORT_CHECK(calls.size() >= 3)) {
        REPORT_CHECK(calls.front().kind == 'b' && calls.front().id == 0);
        REPORT_CHECK(calls.back().kind == 'e' && calls.back().id == 0);
        double last = 0.0;
        bool rising = true;
        std::vector<Change> changes;
        for (std::size_t i = 1; i + 1 < calls.size(); ++i) {
            rising = rising && calls[i].kind == 'p' && calls[i].id == 0 && calls[i].value >= last;
            last = calls[i].value;
            changes.push_back({static_cast<std::uint32_t>(256 * (i - 1) + 17), 0, static_cast<float>(last)});
        }
        REPORT_CHECK(rising);
        REPORT_CHECK_MSG(std::fabs(last - 0.75) < 0.05, std::to_string(last));
        REPORT_CHECK(controller->getParamNormalized(0) == last);
        REPORT_CHECK(barShows(open, open.frame.screenshot(), static_cast<float>(last)));

        HostContext::Created streamed = ctx.create();
        const double rate = 48000.0;
        if (REPORT_CHECK(streamed.effect.start(rate, Vst::kSample32))) {
            const Channels<float> in = stereoInput(256 * changes.size() + 1024, 91);
            Reference reference(streamed.draws, false);
            REPORT_CHECK(sameStreams(hostRun(streamed.effect, in, {256}, changes), reference.run(rate, in, {256}, changes)));
        }
    }

    // Resizing within the limits keeps the aspect; the host's size is taken.
    ViewRect wide(0, 0, 3 * defaultWidth, defaultHeight);
    REPORT_CHECK(open.view->checkSizeConstraint(&wide) == kResultTrue);
    REPORT_CHECK(wide.getWidth() == defaultWidth && wide.getHeight() == defaultHeight);
    ViewRect larger(0, 0, defaultWidth * 3 / 2, defaultHeight * 3 / 2);
    REPORT_CHECK(open.view->checkSizeConstraint(&larger) == kResultTrue);
    open.frame.resizeWindow(larger.getWidth(), larger.getHeight());
    REPORT_CHECK(open.view->onSize(&larger) == kResultOk);
    settle(open.frame);
    ViewRect now;
    REPORT_CHECK(open.view->getSize(&now) == kResultOk && now.getWidth() == larger.getWidth() &&
                 now.getHeight() == larger.getHeight());

    // The host's scale: the editor asks its frame for the scaled size.
    Ref<IPlugViewContentScaleSupport> scaling =
        vst3_test::query<IPlugViewContentScaleSupport>(open.view.get(), IPlugViewContentScaleSupport_iid);
    if (REPORT_CHECK(scaling)) {
        const int requests = open.frame.resizeRequests;
        REPORT_CHECK(scaling->setContentScaleFactor(2.0f) == kResultTrue);
        REPORT_CHECK(open.frame.resizeRequests == requests + 1);
        REPORT_CHECK(scaling->setContentScaleFactor(-1.0f) != kResultTrue);
    }

    // Keys the editor does not use go back to the host.
    REPORT_CHECK(open.view->onKeyDown('a', 0, 0) == kResultFalse && open.view->onKeyUp('a', 0, 0) == kResultFalse);

    // Removed: the loop's handlers are gone, and so is the window.
    open.view->removed();
#if !defined(_WIN32)
    REPORT_CHECK(open.frame.timers() == 0 && open.frame.handlers() == 0);
#endif
    REPORT_CHECK(open.frame.runUntil([&] { return open.frame.children() == 0; }));
    controller->setComponentHandler(nullptr);
}

void checkEditorPair(HostContext& ctx)
{
    // Two instances' editors at once, each showing its own values.
    HostContext::Created first = ctx.create();
    HostContext::Created second = ctx.create();
    if (!REPORT_CHECK(first.effect.controller() && second.effect.controller()))
        return;
    OpenEditor one, two;
    if (!REPORT_CHECK(one.open(first.effect.controller()) && two.open(second.effect.controller(), 660)))
        return;
    first.effect.controller()->setParamNormalized(0, 0.9);
    second.effect.controller()->setParamNormalized(0, 0.1);
    // Each frame's loop drives its own editor: settle both, then look.
    bool both = false;
    for (int round = 0; round < 200 && !both; ++round) {
        settle(one.frame);
        settle(two.frame);
        both = barShows(one, one.frame.screenshot(), 0.9f) && barShows(two, two.frame.screenshot(), 0.1f);
    }
    REPORT_CHECK_MSG(both, "each editor shows its own instance's value");
    one.close();
    settle(two.frame);
    REPORT_CHECK(barShows(two, two.frame.screenshot(), 0.1f));
}

void checkEditorMono(HostContext& ctx)
{
    // Connected as hosts connect them, the processor tells its controller
    // the arrangement: in mono the editor shows three controls.
    vst3_test::HostApplication host;
    HostContext::Created created = ctx.create(&host);
    Effect& fx = created.effect;
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    if (!REPORT_CHECK(fx.valid() && fx.controller()) ||
        !REPORT_CHECK(fx.processor()->setBusArrangements(&mono, 1, &mono, 1) == kResultTrue))
        return;
    OpenEditor open;
    if (!REPORT_CHECK(open.open(fx.controller())))
        return;
    showsSoon(open, [](const Picture& p) { return p.colours() > 50; });
    const Picture picture = open.frame.screenshot();
    const auto below = [&](editor::Layout layout, int control) {
        const editor::Rect dial = editor::controlDial(layout, control, float(open.width), float(open.height));
        return std::pair<float, float>(dial.centreX(), dial.centreY() + 0.6f * (dial.y1 - dial.y0) * 0.5f);
    };
    // Smooth's and Fader's knobs where the mono layout puts them, none
    // where the stereo one has Pan.
    for (int control : {1, 3}) {
        const auto at = below(editor::Layout::Mono, control);
        REPORT_CHECK_MSG(looksLike(picture, at.first, at.second, kKnob), std::to_string(control));
    }
    const auto pan = below(editor::Layout::Stereo, 2);
    REPORT_CHECK(looksLike(picture, pan.first, pan.second, kBackground));
    open.close();

    // Back to stereo: four controls again.
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    REPORT_CHECK(fx.processor()->setBusArrangements(&stereo, 1, &stereo, 1) == kResultTrue);
    OpenEditor again;
    if (!REPORT_CHECK(again.open(fx.controller())))
        return;
    REPORT_CHECK(showsSoon(again, [&](const Picture& p) { return looksLike(p, pan.first, pan.second, kKnob); }));
}

void checkEditorCycles(HostContext& ctx, int cycles)
{
    HostContext::Created created = ctx.create();
    if (!REPORT_CHECK(created.effect.controller()))
        return;
    EditorFrame frame;
#if !defined(_WIN32)
    const std::size_t fdsBefore = openFileDescriptors();
#endif
    bool clean = true;
    for (int i = 0; i < cycles && clean; ++i) {
        Ref<IPlugView> view(created.effect.controller()->createView(Vst::ViewType::kEditor));
        ViewRect size;
        clean = view && view->getSize(&size) == kResultOk && frame.openWindow(size.getWidth(), size.getHeight()) &&
                view->setFrame(&frame) == kResultOk && view->attached(frame.parent(), kPlatformType) == kResultOk;
        frame.run(i % 20 == 0 ? 60 : 5);
        // Every few cycles the host's window goes first, as when a host
        // closes it under the editor.
        if (i % 7 == 3)
            frame.closeWindow();
        clean = view->removed() == kResultOk && clean;
        clean = clean && frame.handlers() == 0 && frame.timers() == 0;
        view.reset();
        frame.closeWindow();
    }
    REPORT_CHECK_MSG(clean, "every cycle opened and left nothing registered");
#if !defined(_WIN32)
    REPORT_CHECK_MSG(openFileDescriptors() == fdsBefore, "no file descriptor left open");
#endif
    check_report::report().figures(std::to_string(cycles) + " editors opened and closed");
}

}  // namespace vst3_host
