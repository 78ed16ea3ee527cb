// What the open editor costs the host: with nothing changing, the host's
// run loop asleep between the timer and the X connection the view
// registered, the process stays under 0.2 % of a core over 10 s and draws
// nothing (the lowest of up to three such windows: other work on the
// machine can only add to a figure); while the host changes a value all
// the time, the editor shows the changes at no more than 30 frames a
// second.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "editor_frame.h"
#include "host_checks.h"
#include "support/process_cpu.h"
#if defined(VELMORA_COUNT_SWAPS)
#include "support/swap_count.h"
#endif

namespace vst3_host {

using namespace Steinberg;
using vst3_test::Ref;

namespace {

#if defined(_WIN32)
const FIDString kPlatformType = kPlatformTypeHWND;
#else
const FIDString kPlatformType = kPlatformTypeX11EmbedWindowID;
#endif

constexpr double kIdleLimit = 0.002;   // of one core
constexpr double kFrameLimit = 30.0;   // a second
constexpr double kShownAtLeast = 5.0;  // frames a second while a value moves

// Frames the editors showed so far; -1 where this host cannot count them.
long framesShown()
{
#if defined(VELMORA_COUNT_SWAPS)
    return static_cast<long>(velmora_test::swapsSeen());
#else
    return -1;
#endif
}

// The controller's view in a window of ours at the screen's top left.
struct AttachedView {
    Ref<IPlugView> view;
    EditorFrame frame;

    bool attach(Vst::IEditController* controller)
    {
        view = Ref<IPlugView>(controller->createView(Vst::ViewType::kEditor));
        ViewRect size;
        return view && view->getSize(&size) == kResultOk && frame.openWindow(size.getWidth(), size.getHeight()) &&
               view->setFrame(&frame) == kResultOk && view->attached(frame.parent(), kPlatformType) == kResultOk;
    }
    ~AttachedView()
    {
        if (view) {
            view->removed();
            view->setFrame(nullptr);
        }
        frame.closeWindow();
    }
};

}  // namespace

void checkEditorIdle(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    AttachedView open;
    if (!REPORT_CHECK(created.effect.controller() && open.attach(created.effect.controller())))
        return;
    open.frame.idle(2000);
    double lowest = 1.0;
    std::string figures;
    for (int window = 0; window < 3 && lowest >= kIdleLimit; ++window) {
        const long framesBefore = framesShown();
        const double cpuBefore = velmora_test::processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        open.frame.idle(10000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double share = (velmora_test::processCpuSeconds() - cpuBefore) / seconds;
        const long frames = framesShown() < 0 ? -1 : framesShown() - framesBefore;
        lowest = std::min(lowest, share);
        char text[64];
        std::snprintf(text, sizeof text, "%s%.3f %%", figures.empty() ? "" : ", ", share * 100.0);
        figures += text + (frames < 0 ? std::string() : " " + std::to_string(frames) + " frames");
        REPORT_CHECK_MSG(frames <= 0, std::to_string(frames) + " frames drawn while nothing changed");
    }
    REPORT_CHECK_MSG(lowest < kIdleLimit, figures);
    check_report::report().figures("idle over 10 s: " + figures);
}

void checkEditorFrameRate(HostContext& ctx)
{
    HostContext::Created created = ctx.create();
    AttachedView open;
    Vst::IEditController* controller = created.effect.controller();
    if (!REPORT_CHECK(controller && open.attach(controller)))
        return;
    // The picture of Cha/Bus at 1, to find again after the automation.
    const auto drawnAs = [&open](const std::vector<unsigned char>* wanted, const std::vector<unsigned char>* old) {
        for (int tries = 0; tries < 100; ++tries) {
            open.frame.idle(50);
            const Picture now = open.frame.screenshot();
            if (wanted ? now.rgb == *wanted : now.rgb != *old)
                return now.rgb;
        }
        return std::vector<unsigned char>();
    };
    open.frame.idle(500);
    const Picture atDefault = open.frame.screenshot();
    controller->setParamNormalized(0, 1.0);
    const std::vector<unsigned char> atOne = drawnAs(nullptr, &atDefault.rgb);
    controller->setParamNormalized(0, 0.0);
    REPORT_CHECK(!atOne.empty() && !drawnAs(&atDefault.rgb, nullptr).empty());
    // Automation as a host plays it: a new Cha/Bus value every 10 ms.
    const long framesBefore = framesShown();
    const auto start = std::chrono::steady_clock::now();
    double phase = 0.0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        phase += 0.02;
        controller->setParamNormalized(0, 0.5 + 0.45 * std::sin(phase));
        open.frame.idle(10);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The last value shows as it did before (waited for, up to 5 s).
    controller->setParamNormalized(0, 1.0);
    REPORT_CHECK_MSG(!drawnAs(&atOne, nullptr).empty(), "the last value drawn");
    if (framesShown() < 0)
        return;
    const double rate = static_cast<double>(framesShown() - framesBefore) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f frames a second", rate);
    REPORT_CHECK_MSG(rate >= kShownAtLeast && rate <= kFrameLimit, text);
    check_report::report().figures(std::string("while automated: ") + text);
}

}  // namespace vst3_host
