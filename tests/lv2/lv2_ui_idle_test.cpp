// What an open LV2 UI costs its host, which calls the UI's idle() at its
// own rate (here 30 times a second, as jalv does): with nothing changed,
// the calls return at once, the process stays under 0.2 % of a core over
// 10 s (the lowest of up to three such windows: other work on the machine
// can only add to a figure) and no frame is drawn; with a port changing at
// every call of a 100 Hz host, the changes are drawn at no more than 30
// frames a second.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "editor/editor.h"
#include "lv2/port_layout.h"
#include "lv2_ui_host.h"
#include "shipped_bundle.h"
#include "support/editor_parent_window.h"
#include "support/process_cpu.h"
#include "support/swap_count.h"
#include "x11_test_window.h"

namespace {

using namespace velmora;
using clock_type = std::chrono::steady_clock;

constexpr double kIdleLimit = 0.002;   // of one core
constexpr double kFrameLimit = 30.0;   // a second
constexpr double kShownAtLeast = 5.0;  // frames a second while a port moves

// The UI open in a window of ours at the screen's top left (the pointer
// starts in the screen's middle, outside it).
struct OpenUi {
    explicit OpenUi(lv2_test::UridMap& urids)
        : parent(window.create(0, 0, 600, 360) ? window.handle() : 0),
          ui(lv2_test::world(), urids, lv2::kStereoPlugin.uri, parent, 1.0)
    {
    }
    EditorParentWindow window;
    std::uintptr_t parent;
    lv2_test::UiInstance ui;
};

// The host's UI loop for a while: idle() at every tick of its rate, after
// the host's own work of the tick (before).
template <typename Before>
void hostLoop(lv2_test::UiInstance& ui, double seconds, double rate, Before before)
{
    const auto period = std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(1.0 / rate));
    const auto end = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                             std::chrono::duration<double>(seconds));
    for (auto tick = clock_type::now(); tick < end; tick += period) {
        before();
        ui.idle();
        std::this_thread::sleep_until(tick + period);
    }
}

void hostLoop(lv2_test::UiInstance& ui, double seconds, double rate)
{
    hostLoop(ui, seconds, rate, [] {});
}

TEST(Lv2UiCost, IdleCallsWithNothingChangedDrawNothingAndCostAlmostNothing)
{
    lv2_test::UridMap urids;
    OpenUi open(urids);
    ASSERT_TRUE(open.ui);
    hostLoop(open.ui, 2.0, 30.0);
    double lowest = 1.0;
    for (int window = 0; window < 3 && lowest >= kIdleLimit; ++window) {
        const std::uint64_t framesBefore = velmora_test::swapsSeen();
        const double cpuBefore = velmora_test::processCpuSeconds();
        const auto start = clock_type::now();
        hostLoop(open.ui, 10.0, 30.0);
        const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
        const double share = (velmora_test::processCpuSeconds() - cpuBefore) / seconds;
        const std::uint64_t frames = velmora_test::swapsSeen() - framesBefore;
        std::printf("idle at 30 Hz: %.3f %% of a core, %llu frames in 10 s\n", share * 100.0,
                    static_cast<unsigned long long>(frames));
        EXPECT_EQ(frames, 0u) << "nothing changed, nothing drawn";
        lowest = std::min(lowest, share);
    }
    EXPECT_LT(lowest, kIdleLimit);
}

TEST(Lv2UiCost, APortChangingAtEveryIdleCallIsDrawnAtMost30FramesASecond)
{
    lv2_test::UridMap urids;
    OpenUi open(urids);
    ASSERT_TRUE(open.ui);
    lv2_test::TestDisplay display;
    // The picture of Cha/Bus at 1, to find again after the automation.
    const auto drawnAs = [&](const lv2_test::Picture* wanted, const lv2_test::Picture* old) {
        for (int tries = 0; tries < 100; ++tries) {
            hostLoop(open.ui, 0.05, 30.0);
            const lv2_test::Picture now = display.picture(open.ui.widget());
            if (wanted ? now == *wanted : !(now == *old))
                return now;
        }
        return lv2_test::Picture();
    };
    hostLoop(open.ui, 0.5, 30.0);
    const lv2_test::Picture atDefault = display.picture(open.ui.widget());
    open.ui.portEvent(0, 1.0f);
    const lv2_test::Picture atOne = drawnAs(nullptr, &atDefault);
    ASSERT_GT(atOne.width, 0);
    open.ui.portEvent(0, 0.0f);
    ASSERT_GT(drawnAs(&atDefault, nullptr).width, 0);

    const std::uint64_t framesBefore = velmora_test::swapsSeen();
    const auto start = clock_type::now();
    double phase = 0.0;
    hostLoop(open.ui, 5.0, 100.0, [&] {
        phase += 0.02;
        open.ui.portEvent(0, static_cast<float>(0.5 + 0.45 * std::sin(phase)));
    });
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    const double rate = static_cast<double>(velmora_test::swapsSeen() - framesBefore) / seconds;
    std::printf("a port changing 100 times a second: %.1f frames a second\n", rate);
    EXPECT_GE(rate, kShownAtLeast) << "the changes are drawn";
    EXPECT_LE(rate, kFrameLimit);

    // The last value shows as it did before (waited for, up to 5 s).
    open.ui.portEvent(0, 1.0f);
    EXPECT_GT(drawnAs(&atOne, nullptr).width, 0) << "the last value drawn";
}

}  // namespace
