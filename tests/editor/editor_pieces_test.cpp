// The editor's pieces that need no window: the transfer curve from the
// engine's shapers, the texts beside the controls, typed values and the
// size rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "editor/control_text.h"
#include "editor/editor.h"
#include "editor/transfer_curve.h"
#include "engine/shaper.h"

namespace velmora {
namespace editor {
namespace {

// A held input settles where the correction gain is exactly 1: the plain
// series (clamped) blended with the dry input as the mode says.
TEST(TransferCurve, HeldInputsSettleOnTheShapersSeries)
{
    using namespace shaper_detail;
    // The values run past the clamps on both sides and include zero, so the clamped ends and the
    // series between them are both compared.
    const double inputs[] = {-2.0, -1.3, -0.7, -0.1, 0.0, 0.05, 0.5, 0.99, 1.1, 1.6, 2.0};
    for (double x : inputs) {
        const double encoded = series<DoubleWide, true>(x, channelLimit, channelCoefficients);
        const double decoded = series<DoubleWide, false>(x, busLimit, busCoefficients);
        // The expected values come from the engine's own series in double precision, so the
        // comparisons can be exact; a curve that kept its own copy of the formula could differ in
        // the last bits.
        EXPECT_EQ(heldOutput(0.0, x), encoded) << x;
        EXPECT_EQ(heldOutput(1.0, x), decoded) << x;
        EXPECT_EQ(heldOutput(0.5, x), x) << x;
        // Modes 0.25 and 0.75 lie halfway between dry and a full shaper. The dry input is the
        // second argument of the channel crossfade but the first of the bus one.
        EXPECT_EQ(heldOutput(0.25, x), channelCrossfade(encoded, x, 0.25)) << x;
        EXPECT_EQ(heldOutput(0.75, x), busCrossfade(x, decoded, 0.75)) << x;
        EXPECT_EQ(heldOutput(std::nan(""), x), x) << "a NaN mode runs no shaper";
    }
}

TEST(TransferCurve, SpansBothClampsAndIsOdd)
{
    TransferCurve curve;
    computeCurve(1.0, curve);
    EXPECT_EQ(curve.input[0], -static_cast<float>(kCurveInputLimit));
    EXPECT_EQ(curve.input[kCurvePoints - 1], static_cast<float>(kCurveInputLimit));
    // The plotted range has to reach past the encode's clamp, or the curve would end before its
    // flat part.
    EXPECT_GT(kCurveInputLimit, shaper_detail::channelLimit);
    // Point i is compared with its mirror image, exactly, so the inputs must be spaced
    // symmetrically about zero as well.
    for (int i = 0; i < kCurvePoints; ++i)
        EXPECT_EQ(curve.output[i], -curve.output[kCurvePoints - 1 - i]) << i;
    // Flat beyond the decode's clamp.
    EXPECT_EQ(curve.output[kCurvePoints - 1], static_cast<float>(heldOutput(1.0, 1.1)));
}

TEST(ControlText, ValuesInWords)
{
    struct Case {
        int control;
        float value;
        double rate;
        const char* shown;
    };
    // Mode counts away from 0.5: 0.3 gives (0.5 - 0.3) / 0.5 = 40 %. Smooth's time depends on the
    // rate: 2.08 s at 48000 and 2.27 s at 44100 are both about 100000 frames. Controls 7 and -1
    // don't exist and give an empty text.
    const Case cases[] = {
        {0, 0.3f, 48000.0, "Channel 40 %"}, {0, 0.5f, 48000.0, "Dry"},  {2, 0.25f, 48000.0, "L 50"},
        {3, 0.5f, 48000.0, "-6.0 dB"},      {3, 0.0f, 48000.0, "-inf dB"}, {1, 1.0f, 48000.0, "2.08 s"},
        {1, 1.0f, 44100.0, "2.27 s"},       {7, 0.5f, 48000.0, ""},     {-1, 0.5f, 48000.0, ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty, so the cases expecting "" prove that the text is cleared and not just
        // left alone.
        char text[32] = "x";
        valueText(c.control, c.value, c.rate, text, sizeof text);
        EXPECT_STREQ(text, c.shown);
    }
    EXPECT_STREQ(modeSideText(0.0f), "Channel (encode)");
    EXPECT_STREQ(modeSideText(0.49f), "Channel (encode)");
    EXPECT_STREQ(modeSideText(0.5f), "Dry");
    EXPECT_STREQ(modeSideText(0.51f), "Bus (decode)");
}

TEST(ControlText, TypedValuesAsTheFormatsReadThem)
{
    struct Case {
        int control;
        const char* text;
        bool taken;
        float value;
    };
    // Numbers out of range are clamped, not refused: "Channel 150 %" would be 0.5 - 0.75 = -0.25
    // and becomes 0, while "bus 60%" is 0.5 + 0.3 = 0.8. A unit must belong to the control, so
    // "0.5 mode" is taken for control 0 and refused for 3.
    const Case cases[] = {
        {3, "0.25", true, 0.25f},     {3, " 0.25 ", true, 0.25f}, {0, "0.5 mode", true, 0.5f},
        {3, "0.5 mode", false, 0.0f}, {1, "2", true, 1.0f},       {1, "-3e0", true, 0.0f},
        {1, "loud", false, 0.0f},     {1, "", false, 0.0f},       {1, "nan", false, 0.0f},
        {1, "0x1", false, 0.0f},      {7, "0.5", false, 0.0f},    {-1, "0.5", false, 0.0f},
        {0, "bus 60%", true, 0.8f},   {0, "Channel 150 %", true, 0.0f}, {2, "r100", true, 1.0f},
        {3, "-inf", true, 0.0f},      {3, "+6 dB", true, 1.0f},   {3, "-6 dB", true, 0.50118723f},
        {1, "10 s", true, 1.0f},      {1, "L 50", false, 0.0f},
    };
    for (const Case& c : cases) {
        // -9 lies outside the 0 to 1 range of the values, so it shows that refused text leaves the
        // caller's value untouched.
        float value = -9.0f;
        EXPECT_EQ(typedValue(c.control, c.text, 48000.0, value), c.taken) << c.text;
        EXPECT_EQ(value, c.taken ? c.value : -9.0f) << c.text;
    }
}

TEST(EditorSize, FixedAspectWithinTheLimitsAtEveryScale)
{
    struct Case {
        double scale;
        int width, height;
        int wantWidth, wantHeight;
    };
    // The shape is 5:3, fitted inside the size offered: 900x300 is bound by its height and gives
    // 500x300. A zero side sets no bound, so 800x0 gives 800x480. The limits, 450x270 to 1500x900,
    // grow with the scale, and a NaN scale counts as 1.
    const Case cases[] = {
        {1.0, 600, 360, 600, 360},   {1.0, 900, 700, 900, 540},    {1.0, 900, 300, 500, 300},
        {1.0, 100, 100, 450, 270},   {1.0, 5000, 5000, 1500, 900}, {1.0, 800, 0, 800, 480},
        {2.0, 100, 100, 900, 540},   {2.0, 1200, 720, 1200, 720},  {1.5, 0, 0, 2250, 1350},
        {std::numeric_limits<double>::quiet_NaN(), 100, 100, 450, 270},
    };
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        Editor::constrainSize(c.scale, w, h);
        EXPECT_EQ(w, c.wantWidth) << c.scale << " " << c.width << "x" << c.height;
        EXPECT_EQ(h, c.wantHeight) << c.scale << " " << c.width << "x" << c.height;
    }
    int w, h;
    Editor::defaultSize(2.0, w, h);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 720);
}

// An editor follows the host's scale at its logical size, and refuses a
// parent that is not there without leaving anything open.
TEST(EditorSize, ScaleKeepsTheLogicalSize)
{
    // This host refuses each resize, so the sizes below can't depend on it granting one. It is
    // declared before the editor and therefore outlives it.
    struct NoHost final : EditorHost {
        float controlValue(int) const override { return 0.5f; }
        void beginGesture(int) override {}
        void performEdit(int, float) override {}
        void endGesture(int) override {}
        bool requestResize(int, int) override { return false; }
        double sampleRate() const override { return 48000.0; }
    } host;
    Editor editor(Layout::Stereo, host);
    // 900x540 already has the right shape and is within the limits, so it is kept as it is; the
    // sizes checked below build on it.
    ASSERT_TRUE(editor.setSize(900, 540));
    editor.setScale(2.0);
    int w, h;
    editor.size(w, h);
    EXPECT_EQ(w, 1800);
    EXPECT_EQ(h, 1080);
    // Going back to scale 1 must give exactly the first size, with no drift from the round trip.
    editor.setScale(1.0);
    editor.size(w, h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 540);
    EXPECT_FALSE(editor.open(0, 1.0));
    EXPECT_FALSE(editor.isOpen());
    // No assertion follows: closing an editor that never opened, and closing it again, simply has
    // to return.
    editor.close();
    editor.close();
}

}  // namespace
}  // namespace editor
}  // namespace velmora
