// The editor as a host embeds it: the controller's view attached to a
// window of ours, driven by our run loop (Linux) or its own messages
// (Windows); its size, a screenshot that shows the controls at the values
// the controller holds, the host's changes and a program change redrawn; a
// mouse drag (xdotool) reaching the host as one gesture whose values the
// processor then follows bit for bit; two instances' editors at once; and
// opening and closing many times with nothing left behind.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The engine first: the Windows headers define words it uses as names.
#include "reference_run.h"
#include "editor/console_summary.h"
#include "editor/console_view.h"
#include "editor/editor.h"
#include "editor/level_meter.h"
#include "editor/meter_drawing.h"
#include "editor/panel_layout.h"
#include "channel_info.h"
#include "editor_frame.h"
#include "host_checks.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "public.sdk/source/vst/utility/uid.h"
#include "vst3/console_readout.h"
#include "vst3/meter_readout.h"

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

// The pictures hosts show of the plug-in before loading it: the editor of
// a fresh instance (default values, not connected, so no levels) at 100 and
// 200 %, the pointer away from it, each taken once two frames in a row are
// the same.
void writeEditorSnapshots(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    if (!REPORT_CHECK(created.effect.controller()) || !REPORT_CHECK(!ctx.outputDir.empty()))
        return;
    const std::string cid = VST3::UID(kProcessorId).toString();
    REPORT_CHECK(xdotool({"mousemove", "3000", "3000"}));
    for (const int scale : {1, 2}) {
        OpenEditor open;
        if (!REPORT_CHECK(open.open(created.effect.controller())))
            return;
        const int width = open.width * scale, height = open.height * scale;
        if (scale != 1) {
            Ref<IPlugViewContentScaleSupport> scaling =
                vst3_test::query<IPlugViewContentScaleSupport>(open.view.get(), IPlugViewContentScaleSupport_iid);
            if (!REPORT_CHECK(scaling && scaling->setContentScaleFactor(float(scale)) == kResultTrue))
                return;
        }
        Picture before;
        const bool steady = showsSoon(open, [&](const Picture& p) {
            const bool same = p.width == width && p.height == height && p.colours() > 50 && p.rgb == before.rgb;
            before = p;
            return same;
        });
        REPORT_CHECK_MSG(steady, "a steady picture at " + std::to_string(width) + " x " + std::to_string(height));
        const std::string name = cid + (scale == 1 ? "_snapshot" : "_snapshot_2.0x") + ".ppm";
        if (steady)
            REPORT_CHECK(before.write(ctx.outputDir + "/" + name));
    }
}

namespace {

// What the view's meters show, through our own interface on it.
struct Meters {
    bool ok = false;
    float bars[4] = {}, holds[4] = {};
    bool over = false, reading = false;
    float reach = 0.0f, marker = 0.0f;
    std::string text() const
    {
        char line[200];
        std::snprintf(line, sizeof line, "bars %.3f %.3f %.3f %.3f holds %.3f %.3f over %d reach %.5f", bars[0],
                      bars[1], bars[2], bars[3], holds[0], holds[2], over, reach);
        return line;
    }
};

Meters readMeters(IPlugView* view)
{
    Meters m;
    velmora::vst3::IMeterReadout* readout = nullptr;
    if (view->queryInterface(velmora::vst3::meterReadoutIid(), reinterpret_cast<void**>(&readout)) != kResultOk ||
        !readout)
        return m;
    float v[12] = {};
    m.ok = readout->readMeters(v, 12) == kResultOk;
    readout->release();
    for (int i = 0; i < 4; ++i) {
        m.bars[i] = v[i];
        m.holds[i] = v[4 + i];
    }
    m.over = v[8] != 0.0f;
    m.reach = v[9];
    m.marker = v[10];
    m.reading = v[11] != 0.0f;
    return m;
}

// The host's side of a meter run: blocks of a sine (or silence) at the
// processor between turns of the editor's loop, until the meters show
// what is waited for or the time is up.
struct MeterRun {
    Effect& fx;
    OpenEditor& open;
    int channels;
    double amplitude = 0.0;
    std::uint64_t frame = 0;

    void block()
    {
        constexpr int kFrames = 512;
        std::vector<float> l(kFrames), r(kFrames), ol(kFrames), orr(kFrames);
        for (int i = 0; i < kFrames; ++i)
            l[i] = r[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 / 48000.0 *
                                                                   static_cast<double>(frame + i)));
        frame += kFrames;
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {ol.data(), orr.data()};
        fx.process(ins, outs, channels, kFrames);
    }
    // Turns until a screenshot shows what is waited for (a frame drawn
    // with the state read); the last screenshot.
    template <typename Condition>
    Picture pictureUntil(Condition condition, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        Picture picture;
        for (;;) {
            picture = open.frame.screenshot();
            if (condition(picture) || std::chrono::steady_clock::now() >= end)
                return picture;
            block();
            open.frame.run(10);
        }
    }
    template <typename Condition>
    Meters until(Condition condition, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        Meters m;
        do {
            block();
            open.frame.run(10);
            m = readMeters(open.view.get());
            if (m.ok && condition(m))
                return m;
        } while (std::chrono::steady_clock::now() < end);
        return m;
    }
};

bool near(const unsigned char* p, const unsigned char (&c)[3], int tolerance = 28)
{
    return std::abs(p[0] - c[0]) <= tolerance && std::abs(p[1] - c[1]) <= tolerance && std::abs(p[2] - c[2]) <= tolerance;
}

// Pixels lit from a bar's left end along its middle row (the held tick ends
// where the level stands).
int litLength(const Picture& picture, const editor::Rect& bar, const unsigned char (&lit)[3])
{
    const int y = static_cast<int>(bar.centreY());
    int length = 0;
    for (int x = static_cast<int>(std::ceil(bar.x0)); x < static_cast<int>(bar.x1); ++x, ++length) {
        const unsigned char* p = picture.at(x, y);
        if (!near(p, lit) && !near(p, editor::MeterColours::held))
            break;
    }
    return length;
}

}  // namespace

// The meters with the processor and the controller connected as hosts
// connect them: a -6 dBFS sine (dry) reads -6.0 dB on every bar and in the
// picture; silence brings them to the floor; an over lights the lamp until
// it is clicked; on the bus side the lit curve ends at the input's peak.
// Never connected, the editor shows no levels.
void checkEditorMeters(HostContext& ctx)
{
    {
        HostContext::Created lone = ctx.create();
        OpenEditor open;
        if (REPORT_CHECK(lone.effect.start(48000.0, Vst::kSample32) && open.open(lone.effect.controller()))) {
            MeterRun run{lone.effect, open, 2, 0.5};
            const Meters m = run.until([](const Meters& m) { return m.reading; }, 1.0);
            REPORT_CHECK_MSG(m.ok && !m.reading && m.bars[0] == editor::kMeterFloorDb, "unconnected: " + m.text());
        }
    }
    for (bool mono : {false, true}) {
        vst3_test::HostApplication host;
        HostContext::Created created = ctx.create(&host);
        Effect& fx = created.effect;
        Vst::SpeakerArrangement arrangement = mono ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
        if (!REPORT_CHECK(fx.valid() && fx.controller()) ||
            !REPORT_CHECK(fx.processor()->setBusArrangements(&arrangement, 1, &arrangement, 1) == kResultTrue))
            return;
        const editor::Layout layout = mono ? editor::Layout::Mono : editor::Layout::Stereo;
        const std::vector<int> shown = mono ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2, 3};
        // Dry at unity: the shaper's input and the output are the input.
        for (Vst::ParamID id : {0u, 2u, 3u})
            fx.controller()->setParamNormalized(id, id == 0 ? 0.5 : (id == 2 ? 0.5 : 1.0));
        vst3_test::ParameterChanges changes;
        changes.add(0, 0, 0.5);
        changes.add(3, 0, 1.0);
        if (!mono)
            changes.add(2, 0, 0.5);
        if (!REPORT_CHECK(fx.start(48000.0, Vst::kSample32)))
            return;
        fx.flush(&changes);
        OpenEditor open;
        if (!REPORT_CHECK(open.open(fx.controller())))
            return;
        MeterRun run{fx, open, mono ? 1 : 2, std::pow(10.0, -6.0 / 20.0)};
        const std::string tag = mono ? "mono: " : "stereo: ";
        const auto allAt = [&shown](const Meters& m, float db, float tolerance) {
            for (int i : shown)
                if (!(std::fabs(m.bars[i] - db) <= tolerance))
                    return false;
            return true;
        };
        Meters m = run.until([&](const Meters& m) { return m.reading && allAt(m, -6.0f, 0.1f); });
        REPORT_CHECK_MSG(m.reading && allAt(m, -6.0f, 0.1f), tag + m.text());
        const float w = static_cast<float>(open.width), h = static_cast<float>(open.height);
        const auto litFor = [&](const Picture& p, int i) {
            const editor::Rect bar = editor::meterBar(layout, static_cast<editor::Meter>(i), w, h);
            return litLength(p, bar, i >= 2 ? editor::MeterColours::outputLit : editor::MeterColours::inputLit);
        };
        const auto wantFor = [&](int i, float db) {
            const editor::Rect bar = editor::meterBar(layout, static_cast<editor::Meter>(i), w, h);
            return editor::meterX(bar, db) - std::ceil(bar.x0);
        };
        const auto barsAt = [&](const Picture& p) {
            for (int i : shown)
                if (!(std::fabs(litFor(p, i) - wantFor(i, -6.0f)) <= 1.5f))
                    return false;
            return true;
        };
        Picture picture = run.pictureUntil(barsAt);
        for (int i : shown)
            REPORT_CHECK_MSG(std::fabs(litFor(picture, i) - wantFor(i, -6.0f)) <= 1.5f,
                             tag + "bar " + std::to_string(i) + " lit " + std::to_string(litFor(picture, i)) +
                                 " for " + std::to_string(wantFor(i, -6.0f)));
        if (!mono && !ctx.outputDir.empty())
            REPORT_CHECK(picture.write(ctx.outputDir + "/vst3_meters.ppm"));

        run.amplitude = 0.0;
        m = run.until([&](const Meters& m) { return allAt(m, editor::kMeterFloorDb, 0.0f) && m.holds[0] == m.bars[0]; }, 30.0);
        REPORT_CHECK_MSG(allAt(m, editor::kMeterFloorDb, 0.0f), tag + "silence: " + m.text());
        const auto unlit = [&](const Picture& p) {
            for (int i : shown)
                if (litFor(p, i) != 0)
                    return false;
            return true;
        };
        REPORT_CHECK_MSG(unlit(run.pictureUntil(unlit)), tag + "unlit in silence");

        run.amplitude = std::pow(10.0, 3.0 / 20.0);
        m = run.until([](const Meters& m) { return m.over; });
        REPORT_CHECK_MSG(m.over, tag + "over: " + m.text());
        run.amplitude = std::pow(10.0, -6.0 / 20.0);
        m = run.until([&](const Meters& m) { return allAt(m, -6.0f, 0.1f); }, 30.0);
        REPORT_CHECK_MSG(m.over, tag + "the lamp holds: " + m.text());
        const editor::Rect lamp = editor::overLamp(w, h);
        const auto lampIs = [&](const unsigned char (&c)[3]) {
            return [&lamp, &c](const Picture& p) { return near(p.at(int(lamp.x0 + 2.0f), int(lamp.centreY())), c); };
        };
        REPORT_CHECK(lampIs(editor::MeterColours::overOn)(run.pictureUntil(lampIs(editor::MeterColours::overOn))));
        REPORT_CHECK(pointerTo(open, lamp.centreX(), lamp.centreY()));
        run.until([](const Meters&) { return false; }, 0.2);
        REPORT_CHECK(xdotool({"click", "1"}));
        m = run.until([](const Meters& m) { return !m.over; });
        REPORT_CHECK_MSG(!m.over, tag + "a click clears the lamp");
        REPORT_CHECK(lampIs(editor::MeterColours::overOff)(run.pictureUntil(lampIs(editor::MeterColours::overOff))));

        // The bus side: the lit curve ends at the input's peak.
        vst3_test::ParameterChanges bus;
        bus.add(0, 0, 1.0);
        fx.flush(&bus);
        fx.controller()->setParamNormalized(0, 1.0);
        const float peak = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
        // The lit part falls between blocks as a bar does (a slow host
        // feeds them far apart): within a bar's 0.1 dB; the held marker
        // exactly at the peak.
        const auto reachNear = [peak](const Meters& m) {
            return m.reach > 0.0f && std::fabs(20.0f * std::log10(m.reach / peak)) < 0.1f;
        };
        m = run.until([&](const Meters& m) { return reachNear(m) && std::fabs(m.marker - peak) < 1e-4f; });
        REPORT_CHECK_MSG(reachNear(m) && std::fabs(m.marker - peak) < 1e-4f, tag + "reach: " + m.text());
        const editor::Rect curve = editor::curveArea(w, h);
        const float wantX = curve.x0 + (peak + 2.0f) / 4.0f * (curve.x1 - curve.x0);
        // The held marker sits on the lit part's end (its radius hides a
        // few pixels of it); wait for a frame that draws it there.
        const auto markerAt = [&](const Picture& p) {
            double sum = 0.0;
            int count = 0;
            for (int y = int(curve.y0); y < int(curve.y1); ++y)
                for (int x = int(wantX - 8.0f); x < int(wantX + 8.0f); ++x)
                    if (near(p.at(x, y), editor::MeterColours::held, 16)) {
                        sum += x;
                        ++count;
                    }
            return count > 0 ? sum / count + 0.5 : -1.0;
        };
        picture = run.pictureUntil([&](const Picture& p) { return std::fabs(markerAt(p) - wantX) <= 1.5; });
        if (!mono && !ctx.outputDir.empty())
            REPORT_CHECK(picture.write(ctx.outputDir + "/vst3_meters_curve.ppm"));
        int end = -1;
        for (int y = int(curve.y0); y < int(curve.y1); ++y)
            for (int x = int(curve.x0); x < int(curve.x1); ++x)
                if (near(picture.at(x, y), editor::MeterColours::curveLit, 20))
                    end = std::max(end, x);
        REPORT_CHECK_MSG(end >= wantX - 10.0f && end <= wantX + 2.0f,
                         tag + "lit curve ends at " + std::to_string(end) + " for " + std::to_string(wantX));
        REPORT_CHECK_MSG(std::fabs(markerAt(picture) - wantX) <= 1.5,
                         tag + "marker at " + std::to_string(markerAt(picture)) + " for " + std::to_string(wantX));
        open.close();
        fx.deactivate();
    }
}

}  // namespace vst3_host

namespace vst3_host {

namespace {

// The view's console readout, through our own interface on it; empty when
// it cannot be read.
std::string consoleReadout(IPlugView* view)
{
    velmora::vst3::IConsoleReadout* readout = nullptr;
    if (view->queryInterface(velmora::vst3::consoleReadoutIid(), reinterpret_cast<void**>(&readout)) != kResultOk ||
        !readout)
        return {};
    std::vector<char> text(editor::kConsoleReadoutCapacity);
    const bool read = readout->readConsoleView(text.data(), static_cast<int32>(text.size())) == kResultOk;
    readout->release();
    return read ? std::string(text.data()) : std::string();
}

// The readout's lines whose first field is kind, each as its fields.
std::vector<std::vector<std::string>> readoutLines(const std::string& text, const std::string& kind)
{
    std::vector<std::vector<std::string>> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::vector<std::string> fields;
        std::size_t from = at;
        for (;;) {
            const std::size_t tab = text.find('\t', from);
            if (tab == std::string::npos || tab >= end) {
                fields.push_back(text.substr(from, end - from));
                break;
            }
            fields.push_back(text.substr(from, tab - from));
            from = tab + 1;
        }
        if (!fields.empty() && fields[0] == kind)
            lines.push_back(fields);
        at = end + 1;
    }
    return lines;
}

bool tellChannel(Effect& fx, std::u16string name, std::int64_t argb)
{
    auto listener = vst3_test::query<Vst::ChannelContext::IInfoListener>(fx.controller(),
                                                                         Vst::ChannelContext::IInfoListener_iid);
    ChannelInfo info;
    info.name(std::move(name)).colour(argb);
    return listener && listener->setChannelContextInfos(&info) == kResultTrue;
}

// The finding line the view should show for the rows the controller reads.
std::string expectedFinding(Effect& fx)
{
    auto console = vst3_test::query<velmora::vst3::IConsoleRows>(fx.controller(), velmora::vst3::consoleRowsIid());
    std::vector<velmora::ConsoleRow> rows(velmora::kConsoleRowsMax);
    const int32 live = console ? console->readConsoleRows(rows.data(), static_cast<int32>(rows.size())) : 0;
    const std::size_t count = static_cast<std::size_t>(std::min<int32>(live, static_cast<int32>(rows.size())));
    char text[200];
    editor::findingText(editor::findConsoleProblem(rows.data(), count), rows.data(), count, text, sizeof text);
    return text;
}

// A row as the readout gives it, without its meters: marker, name, role, kind.
std::string rowText(const std::vector<std::string>& fields)
{
    return fields.size() >= 5 ? fields[1] + "|" + fields[2] + "|" + fields[3] + "|" + fields[4] : "?";
}

}  // namespace

// The Console page of one instance's editor, with three instances in the
// process (stereo and mono, named and coloured by the host): every row with
// its name, role, kind and output meter, this one marked, the host's
// colours in the picture; a rename shows; the finding line follows the
// roles; a terminated instance's row goes; a click on another row changes
// no instance.
void checkEditorConsole(HostContext& ctx)
{
    vst3_test::HostApplication host;
    auto make = [&] { return std::unique_ptr<HostContext::Created>(new HostContext::Created(ctx.create(&host))); };
    std::unique_ptr<HostContext::Created> drums = make(), bass = make(), bus = make();
    Effect& fx = drums->effect;
    if (!REPORT_CHECK(fx.valid() && bass->effect.controller() && bus->effect.controller()))
        return;
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    REPORT_CHECK(bass->effect.processor()->setBusArrangements(&mono, 1, &mono, 1) == kResultTrue);
    REPORT_CHECK(tellChannel(fx, u"Drums", 0xFFCC3030) && tellChannel(bass->effect, u"Bass", 0xFF30CC30) &&
                 tellChannel(bus->effect, u"Mix bus", 0xFF3060CC));
    bus->effect.controller()->setParamNormalized(0, 1.0);
    // Drums dry at unity: the output meter reads the input's -6 dBFS.
    for (Vst::ParamID id : {0u, 2u, 3u})
        fx.controller()->setParamNormalized(id, id == 3 ? 1.0 : 0.5);
    vst3_test::ParameterChanges dry;
    dry.add(0, 0, 0.5);
    dry.add(2, 0, 0.5);
    dry.add(3, 0, 1.0);
    if (!REPORT_CHECK(fx.start(48000.0, Vst::kSample32)))
        return;
    fx.flush(&dry);

    OpenEditor open;
    if (!REPORT_CHECK(open.open(fx.controller())))
        return;
    MeterRun run{fx, open, 2, std::pow(10.0, -6.0 / 20.0)};
    const float w = static_cast<float>(open.width), h = static_cast<float>(open.height);
    std::string text;
    // Turns (with blocks playing) until the readout shows what is waited for.
    const auto until = [&](auto shows, double seconds = 20.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            run.block();
            open.frame.run(10);
            text = consoleReadout(open.view.get());
            if (shows())
                return true;
        } while (std::chrono::steady_clock::now() < end);
        return false;
    };
    const auto rows = [&] { return readoutLines(text, "row"); };
    const auto findings = [&] { return readoutLines(text, "finding"); };
    const auto names = [&] {
        std::string all;
        for (const auto& row : rows())
            all += rowText(row) + ";";
        return all;
    };

    const editor::Rect tab = editor::tabArea(editor::Page::console, w, h);
    REPORT_CHECK(settle(open.frame) && pointerTo(open, tab.centreX(), tab.centreY()) && xdotool({"click", "1"}));
    const std::string three = "*|Drums|Dry|stereo;-|Bass|Channel|mono;-|Mix bus|Bus|stereo;";
    const auto drumsAtSine = [&] {
        const auto r = rows();
        return r.size() == 3 && r[0].size() == 7 && std::fabs(std::atof(r[0][5].c_str()) + 6.0) <= 0.15 &&
               std::fabs(std::atof(r[0][6].c_str()) + 6.0) <= 0.15;
    };
    REPORT_CHECK_MSG(until([&] { return readoutLines(text, "view").size() == 1 && readoutLines(text, "view")[0][1] ==
                                        "console" && names() == three && drumsAtSine(); }),
                     text);
    {
        const auto r = rows();
        REPORT_CHECK_MSG(r.size() == 3 && r[1].size() == 6 && r[1][5] == "-60.0" && r[2].size() == 7 &&
                             r[2][5] == "-60.0" && r[2][6] == "-60.0",
                         text);
        const std::string finding = expectedFinding(fx);
        REPORT_CHECK_MSG(!finding.empty() && findings().size() == 1 && findings()[0][1] == finding, text);
    }
    // The host's colours in each row's swatch.
    const unsigned char colours[3][3] = {{0xCC, 0x30, 0x30}, {0x30, 0xCC, 0x30}, {0x30, 0x60, 0xCC}};
    const auto swatches = [&](const Picture& p) {
        for (int slot = 0; slot < 3; ++slot) {
            const editor::Rect s = editor::consoleCell(editor::ConsoleColumn::swatch, slot, w, h);
            if (!near(p.at(int(s.centreX()), int(s.centreY())), colours[slot], 8))
                return false;
        }
        return true;
    };
    const Picture picture = run.pictureUntil(swatches);
    REPORT_CHECK(swatches(picture));
    if (!ctx.outputDir.empty())
        REPORT_CHECK(picture.write(ctx.outputDir + "/vst3_console.ppm"));

    // A rename from the host; the drums move to the channel end: all is
    // well, and the finding line goes.
    REPORT_CHECK(tellChannel(bass->effect, u"Bass DI", 0xFF30CC30));
    fx.controller()->setParamNormalized(0, 0.0);
    REPORT_CHECK_MSG(until([&] {
                         return names() == "*|Drums|Channel|stereo;-|Bass DI|Channel|mono;-|Mix bus|Bus|stereo;" &&
                                findings().empty();
                     }),
                     text);
    REPORT_CHECK(expectedFinding(fx).empty());

    // The bus instance goes: its row, and a finding for the channels left.
    bus.reset();
    REPORT_CHECK_MSG(until([&] {
                         return names() == "*|Drums|Channel|stereo;-|Bass DI|Channel|mono;" && findings().size() == 1 &&
                                findings()[0][1] == expectedFinding(fx);
                     }),
                     text);
    REPORT_CHECK(!expectedFinding(fx).empty());

    // A click on the other row's role, and on its name, changes no instance.
    const double before[2] = {fx.controller()->getParamNormalized(0), bass->effect.controller()->getParamNormalized(0)};
    for (editor::ConsoleColumn column : {editor::ConsoleColumn::role, editor::ConsoleColumn::name}) {
        const editor::Rect cell = editor::consoleCell(column, 1, w, h);
        REPORT_CHECK(pointerTo(open, cell.centreX(), cell.centreY()) && xdotool({"click", "1"}) && settle(open.frame));
    }
    REPORT_CHECK(fx.controller()->getParamNormalized(0) == before[0] &&
                 bass->effect.controller()->getParamNormalized(0) == before[1]);
    REPORT_CHECK_MSG(until([&] { return names() == "*|Drums|Channel|stereo;-|Bass DI|Channel|mono;"; }), text);
    open.close();
    fx.deactivate();
}

}  // namespace vst3_host
