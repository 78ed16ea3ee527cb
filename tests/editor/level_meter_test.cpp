// What the editor's meters make of the peaks they are handed, over time:
// bars that jump up and fall, held peaks, the over lamp, the curve's reach;
// and that they fit the panel at every size.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/editor.h"
#include "editor/level_meter.h"
#include "editor/panel_layout.h"

namespace velmora {
namespace editor {
namespace {

SignalPeaks peaks(float in, float out)
{
    SignalPeaks p;
    p.input[0] = in;
    p.input[1] = in * 0.5f;
    p.output[0] = out;
    p.output[1] = out * 0.5f;
    return p;
}

TEST(LevelMeter, DecibelsOfPeaks)
{
    EXPECT_EQ(decibels(1.0f), 0.0f);
    EXPECT_NEAR(decibels(0.5011872f), -6.0f, 1e-5f);
    EXPECT_EQ(decibels(0.0f), kMeterFloorDb);
    EXPECT_EQ(decibels(1e-9f), kMeterFloorDb);
    EXPECT_EQ(decibels(NAN), kMeterFloorDb);
    EXPECT_EQ(decibels(-1.0f), kMeterFloorDb);
    EXPECT_GT(decibels(INFINITY), 0.0f);
    EXPECT_EQ(linearOf(kMeterFloorDb), 0.0f);
    EXPECT_NEAR(linearOf(-6.0f), 0.5011872f, 1e-6f);
}

// A bar jumps to a louder peak at once and falls at its rate; a held peak
// stays for the hold time and then falls too; both end at the floor.
TEST(LevelMeter, BarsFallAndHeldPeaksHoldThenFall)
{
    MeterState s;
    SignalPeaks loud = peaks(0.5011872f, 0.25f);
    EXPECT_TRUE(updateMeters(Layout::Stereo, s, &loud, 10.0));
    EXPECT_TRUE(s.reading);
    EXPECT_NEAR(s.barDb[inputLeft], -6.0f, 1e-4f);
    EXPECT_NEAR(s.barDb[inputRight], -12.02f, 1e-2f);
    EXPECT_NEAR(s.barDb[outputLeft], -12.04f, 1e-2f);

    SignalPeaks quiet = peaks(0.0f, 0.0f);
    updateMeters(Layout::Stereo, s, &quiet, 10.5);
    EXPECT_NEAR(s.barDb[inputLeft], -6.0f - 0.5f * kMeterFallDbPerSecond, 1e-3f);
    EXPECT_NEAR(s.holdDb[inputLeft], -6.0f, 1e-4f) << "held";
    updateMeters(Layout::Stereo, s, nullptr, 11.4);
    EXPECT_NEAR(s.holdDb[inputLeft], -6.0f, 1e-4f) << "still held at 1.4 s";
    updateMeters(Layout::Stereo, s, nullptr, 11.6);
    EXPECT_LT(s.holdDb[inputLeft], -6.0f) << "falling after the hold";
    // A louder peak while held takes over at once.
    SignalPeaks louder = peaks(1.0f, 0.5f);
    updateMeters(Layout::Stereo, s, &louder, 11.7);
    EXPECT_EQ(s.holdDb[inputLeft], 0.0f);
    EXPECT_EQ(s.barDb[inputLeft], 0.0f);
    // Long quiet: everything at the floor, and nothing left to redraw.
    updateMeters(Layout::Stereo, s, &quiet, 20.0);
    for (int m = 0; m < meterCount; ++m) {
        EXPECT_EQ(s.barDb[m], kMeterFloorDb) << m;
        EXPECT_EQ(s.holdDb[m], kMeterFloorDb) << m;
    }
    EXPECT_EQ(s.curveReach, 0.0f);
    EXPECT_EQ(s.curveMarker, 0.0f);
    EXPECT_FALSE(updateMeters(Layout::Stereo, s, &quiet, 20.1));
    EXPECT_FALSE(updateMeters(Layout::Stereo, s, nullptr, 20.2));
}

// A steady signal's block peaks differ in their last bits: the held peak
// and the curve's marker stay put under it instead of running out and
// falling between the loudest blocks.
TEST(LevelMeter, SteadySignalKeepsItsHoldWhilePeaksJitter)
{
    MeterState s;
    for (int i = 0; i <= 300; ++i) {
        SignalPeaks p = peaks(i % 100 == 0 ? 0.5011872f : 0.5011860f, 0.25f);
        updateMeters(Layout::Stereo, s, &p, 0.02 * i);
        ASSERT_NEAR(s.holdDb[inputLeft], -6.0f, 1e-3f) << i;
        ASSERT_NEAR(s.curveMarker, 0.5011872f, 1e-6f) << i;
    }
    // After a louder peak has held and fallen, the hold settles on the
    // level itself, not a little above it.
    SignalPeaks loud = peaks(1.0f, 1.0f);
    updateMeters(Layout::Stereo, s, &loud, 7.0);
    for (int i = 1; i <= 300; ++i) {
        SignalPeaks p = peaks(0.5011872f, 0.25f);
        updateMeters(Layout::Stereo, s, &p, 7.0 + 0.02 * i);
    }
    EXPECT_EQ(s.holdDb[inputLeft], s.barDb[inputLeft]);
    EXPECT_EQ(s.curveMarker, 0.5011872f);
}

// The lamp lights above full scale only, on either output channel, and
// stays until cleared; mono reads channel 0 only.
TEST(LevelMeter, OverLampAndMono)
{
    MeterState s;
    SignalPeaks full = peaks(2.0f, 1.0f);
    updateMeters(Layout::Stereo, s, &full, 1.0);
    EXPECT_FALSE(s.over) << "full scale is no over";
    SignalPeaks right;
    right.output[1] = 1.0001f;
    EXPECT_TRUE(updateMeters(Layout::Stereo, s, &right, 1.1));
    EXPECT_TRUE(s.over);
    SignalPeaks quiet = peaks(0.0f, 0.0f);
    updateMeters(Layout::Stereo, s, &quiet, 30.0);
    EXPECT_TRUE(s.over) << "held";
    s.over = false;  // the click
    EXPECT_FALSE(updateMeters(Layout::Stereo, s, &quiet, 30.1));

    MeterState mono;
    SignalPeaks p = peaks(0.25f, 0.5f);
    p.input[1] = 0.9f;
    p.output[1] = 4.0f;
    updateMeters(Layout::Mono, mono, &p, 1.0);
    EXPECT_FALSE(mono.over);
    EXPECT_EQ(mono.barDb[inputRight], kMeterFloorDb);
    EXPECT_EQ(mono.curveReach, 0.25f);
    MeterReadout r;
    readout(mono, r);
    EXPECT_TRUE(r.reading);
    EXPECT_EQ(r.curveMarker, 0.25f);
    EXPECT_NEAR(r.barDb[outputLeft], -6.02f, 1e-2f);
}

// The bars, their scale and the lamp stay in the strip above Cha/Bus, clear
// of the title, the bar's label and each other, at every size.
TEST(LevelMeter, MetersFitThePanelAtEverySize)
{
    for (float width : {450.0f, 600.0f, 1013.0f, 1500.0f}) {
        const float height = width * 0.6f;
        const Rect area = metersArea(width, height);
        const Rect mode = controlArea(Layout::Stereo, 0, width, height);
        const Rect curve = curveArea(width, height);
        EXPECT_LE(area.y1, mode.y0) << width;
        EXPECT_GE(area.x0, curve.x1) << width;
        for (Layout layout : {Layout::Stereo, Layout::Mono})
            for (int m = 0; m < meterCount; ++m) {
                const Rect bar = meterBar(layout, static_cast<Meter>(m), width, height);
                if (bar.x1 <= bar.x0)
                    continue;
                EXPECT_TRUE(area.contains(bar.x0, bar.y0) && area.contains(bar.x1 - 0.5f, bar.y1 - 0.5f)) << width;
                EXPECT_LT(bar.x1, overLamp(width, height).x0) << width;
                EXPECT_EQ(meterX(bar, 0.0f), bar.x1);
                EXPECT_EQ(meterX(bar, kMeterFloorDb), bar.x0);
            }
        const Rect lamp = overLamp(width, height);
        EXPECT_TRUE(area.contains(lamp.x0, lamp.y0) && lamp.x1 <= area.x1 && lamp.y1 <= area.y1) << width;
    }
}

}  // namespace
}  // namespace editor
}  // namespace velmora
