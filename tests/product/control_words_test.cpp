// The controls' texts in words: the table both ways, the rate behind
// Smooth's text, the refusals, and that a value shown and read back lands
// within one display step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/block_timing.h"
#include "product/control_words.h"

namespace velmora {
namespace {

// Gives the text as a string so that the tests can compare it directly. A refusal comes back as
// "(refused)", which no table expects and which does not read back as a value, so an unexpected
// refusal fails the calling test with a readable message.
std::string shown(Control control, double value, double rate = kWordsDefaultRate)
{
    char text[kControlWordsCapacity];
    if (!formatControlWords(control, value, rate, text, sizeof text))
        return "(refused)";
    return text;
}

TEST(ControlWords, ValuesShownInWords)
{
    struct Case {
        Control control;
        double value;
        double rate;
        const char* text;
    };
    // The bare words belong to the exact points and to values beyond the ends: 0.001 rounds to 100
    // % and 0.4999 to 0 %, yet both keep their number, while -3.0 reads as plain "Channel". Fader
    // 0.9999 must not show a negative zero. A rate of 0 or NaN gives the 48 kHz text: "2.08 s" for
    // Smooth at 1.0, where 44.1 kHz would give "2.27 s".
    const Case cases[] = {
        {Control::mode, 0.0, 48000, "Channel"},      {Control::mode, 0.5, 48000, "Dry"},
        {Control::mode, 1.0, 48000, "Bus"},          {Control::mode, 0.3, 48000, "Channel 40 %"},
        {Control::mode, 0.8, 48000, "Bus 60 %"},     {Control::mode, 0.001, 48000, "Channel 100 %"},
        {Control::mode, 0.4999, 48000, "Channel 0 %"}, {Control::mode, 0.755, 48000, "Bus 51 %"},
        {Control::mode, -3.0, 48000, "Channel"},     {Control::mode, 7.0, 48000, "Bus"},
        {Control::pan, 0.5, 48000, "C"},             {Control::pan, 0.25, 48000, "L 50"},
        {Control::pan, 1.0, 48000, "R 100"},         {Control::pan, 0.0, 48000, "L 100"},
        {Control::pan, 0.3, 48000, "L 40"},          {Control::pan, 0.6, 48000, "R 20"},
        {Control::fader, 1.0, 48000, "0.0 dB"},      {Control::fader, 0.5, 48000, "-6.0 dB"},
        {Control::fader, 0.0, 48000, "-inf dB"},     {Control::fader, 0.1, 48000, "-20.0 dB"},
        {Control::fader, 0.9999, 48000, "0.0 dB"},   {Control::fader, 0.25, 48000, "-12.0 dB"},
        {Control::fader, 1e-6, 48000, "-120.0 dB"},  {Control::fader, -1.0, 48000, "-inf dB"},
        {Control::fader, 2.0, 48000, "0.0 dB"},      {Control::smooth, 0.5, 44100, "11.6 ms"},
        {Control::smooth, 0.5, 48000, "11.6 ms"},    {Control::smooth, 1.0, 48000, "2.08 s"},
        {Control::smooth, 1.0, 44100, "2.27 s"},     {Control::smooth, 0.0, 48000, "1.44 ms"},
        {Control::smooth, 0.0, 44100, "1.45 ms"},    {Control::smooth, 1.0, 8000, "12.5 s"},
        {Control::smooth, 0.5, 0.0, "11.6 ms"},      {Control::smooth, 1.0, std::nan(""), "2.08 s"},
        {Control::smooth, 0.9, 48000, "1.45 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.control, c.value, c.rate), c.text) << static_cast<int>(c.control) << " " << c.value;
}

TEST(ControlWords, SmoothShowsTheEnginesIntervalAtTheRate)
{
    // 0.5 is 512 frames at 44.1 kHz (11.61 ms), 557 at 48 kHz (11.60 ms),
    // 1114 at 96 kHz (11.60 ms): the same text, as the time hardly moves.
    EXPECT_EQ(beginBlock(44100.0, 0.5).interval, 512);
    EXPECT_EQ(beginBlock(96000.0, 0.5).interval, 1114);
    EXPECT_EQ(shown(Control::smooth, 0.5, 96000.0), "11.6 ms");
    // Milliseconds up to 999 as rounded, seconds from there: near 48000
    // frames at 48 kHz the text turns from "999 ms" to "1.00 s".
    float v = 0.85f;
    // Steps one float at a time to the first value whose interval reaches 47952 frames, which is
    // 999.0 ms at 48 kHz. The loop relies on the interval growing with the value. Several floats
    // can share an interval and a step can skip one, so the failure message prints the interval
    // reached.
    while (beginBlock(48000.0, v).interval < 47952)
        v = std::nextafter(v, 1.0f);
    EXPECT_EQ(shown(Control::smooth, v, 48000.0), "999 ms") << beginBlock(48000.0, v).interval;
    // 47976 frames are 999.5 ms, the point where rounding to whole milliseconds would give 1000.
    // The unit has to change here, 24 frames before a full second.
    while (beginBlock(48000.0, v).interval < 47976)
        v = std::nextafter(v, 1.0f);
    EXPECT_EQ(shown(Control::smooth, v, 48000.0), "1.00 s") << beginBlock(48000.0, v).interval;
}

TEST(ControlWords, NoValueNoRoom)
{
    // Filled beforehand, so that the empty string found after a refusal must have been written by
    // the call.
    char text[8] = "xxxxxxx";
    EXPECT_FALSE(formatControlWords(Control::mode, std::nan(""), 48000, text, sizeof text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(formatControlWords(Control::fader, INFINITY, 48000, text, sizeof text));
    EXPECT_FALSE(formatControlWords(Control::mode, 0.3, 48000, text, sizeof text)) << "Channel 40 % needs 13";
    EXPECT_STREQ(text, "");
    // The capacity counts the terminator: "Dry" fits in 4 bytes and is refused in 3, not cut
    // short.
    EXPECT_TRUE(formatControlWords(Control::mode, 0.5, 48000, text, 4));
    EXPECT_STREQ(text, "Dry");
    EXPECT_FALSE(formatControlWords(Control::mode, 0.5, 48000, text, 3));
    EXPECT_FALSE(formatControlWords(Control::mode, 0.5, 48000, nullptr, 8));
    // Rates no host runs at give times with no room in a text, not a wrong one.
    char wide[kControlWordsCapacity];
    EXPECT_FALSE(formatControlWords(Control::smooth, 0.0, 1e300, wide, sizeof wide));
    EXPECT_FALSE(formatControlWords(Control::smooth, 1.0, 1e-300, wide, sizeof wide));
    // At 1 Hz the longest interval, 100000 frames, lasts 100000 s, which still fits the buffer.
    EXPECT_TRUE(formatControlWords(Control::smooth, 1.0, 1.0, wide, sizeof wide));
    EXPECT_STREQ(wide, "100000 s");
}

// Case, spaces and the percent sign are optional in mode's texts. A number without a unit is the
// control's own value, so fader "-6" reads as -6.0 while "-6 dB" reads as about 0.501. Mode, pan
// and fader results are not limited to 0..1: "Channel 150 %" is 0.5 - 0.75 = -0.25. Times are
// limited: "0 ms" lands on 0.0 and "3 s", longer than the 2.08 s maximum at 48 kHz, on 1.0.
TEST(ControlWords, TextsReadBack)
{
    struct Case {
        Control control;
        const char* text;
        double value;
    };
    const Case cases[] = {
        {Control::mode, "channel", 0.0},         {Control::mode, "DRY", 0.5},
        {Control::mode, "bus", 1.0},             {Control::mode, "Channel 40 %", 0.3},
        {Control::mode, "bus 60%", 0.8},         {Control::mode, " Bus60 % ", 0.8},
        {Control::mode, "channel 40", 0.3},      {Control::mode, "Channel 150 %", -0.25},
        {Control::mode, "0.25", 0.25},           {Control::mode, "0.5 mode", 0.5},
        {Control::mode, "0.5 MODE", 0.5},        {Control::mode, "2", 2.0},
        {Control::pan, "c", 0.5},                {Control::pan, "L 50", 0.25},
        {Control::pan, "r100", 1.0},             {Control::pan, " R 20 ", 0.6},
        {Control::pan, "0.75", 0.75},            {Control::pan, "-1", -1.0},
        {Control::fader, "-6 dB", std::pow(10.0, -6.0 / 20.0)},
        {Control::fader, "-6.02dB", std::pow(10.0, -6.02 / 20.0)},
        {Control::fader, "-inf", 0.0},           {Control::fader, "-INF dB", 0.0},
        {Control::fader, "0 db", 1.0},           {Control::fader, "+6 dB", std::pow(10.0, 6.0 / 20.0)},
        {Control::fader, "-6", -6.0},            {Control::fader, "1e-1", 0.1},
        {Control::smooth, "0.5", 0.5},           {Control::smooth, "11.6", 11.6},
        {Control::smooth, "0 ms", 0.0},          {Control::smooth, "1.44ms", 0.0},
        {Control::smooth, "1000 s", 1.0},        {Control::smooth, "3 s", 1.0},
    };
    for (const Case& c : cases) {
        // No case expects -9.0, so a call that returned true without storing a value would be
        // caught.
        double value = -9.0;
        EXPECT_TRUE(parseControlWords(c.control, c.text, 48000.0, value)) << c.text;
        EXPECT_NEAR(value, c.value, 1e-12) << c.text;
    }
    // A time lands on the value whose interval that is, at the rate.
    struct Time {
        const char* text;
        double rate;
        std::int32_t frames;
    };
    // The frames are the time multiplied by the rate and rounded: 11.6 ms is 511.56 frames at 44.1
    // kHz, so 512, and 556.8 at 48 kHz, so 557.
    const Time times[] = {{"11.6 ms", 44100, 512}, {"11.6 ms", 48000, 557}, {"2.08 s", 44100, 91728},
                          {"500ms", 96000, 48000}, {"1.5 ms", 48000, 72},   {"20 ms", 8000, 160},
                          {"2.08 S", 48000, 99840}};
    for (const Time& t : times) {
        double value = -9.0;
        ASSERT_TRUE(parseControlWords(Control::smooth, t.text, t.rate, value)) << t.text;
        // Strictly inside 0..1: these times lie within the range at their rates, so none may land
        // on an end as a limited one would.
        EXPECT_GT(value, 0.0) << t.text;
        EXPECT_LT(value, 1.0) << t.text;
        EXPECT_EQ(value, static_cast<double>(static_cast<float>(value))) << "a float the instance keeps";
        EXPECT_EQ(beginBlock(t.rate, value).interval, t.frames) << t.text << " at " << t.rate;
    }
}

// Each form is accepted only where it belongs. "0.5 mode" reads for mode but not for pan, a
// percentage is refused after "dry" and after pan's "L 50", and fader takes "-inf" but not "inf".
// An exponent is fine in a bare number, as in "1e-1", but not before a unit, as in "1e3 ms".
TEST(ControlWords, UnknownTextsAreRefused)
{
    struct Case {
        Control control;
        const char* text;
    };
    const Case cases[] = {
        {Control::mode, ""},           {Control::mode, "loud"},        {Control::mode, "channel bus"},
        {Control::mode, "dry 10 %"},   {Control::mode, "channel -10"}, {Control::mode, "bus 60 %%"},
        {Control::mode, "channelx"},   {Control::mode, "0.5 dB"},      {Control::pan, "L"},
        {Control::pan, "C 10"},        {Control::pan, "L 50 %"},       {Control::pan, "left 50"},
        {Control::pan, "0.5 mode"},    {Control::fader, "-6 dB dB"},   {Control::fader, "dB"},
        {Control::fader, "inf"},       {Control::fader, "nan"},        {Control::fader, "-6 ms"},
        {Control::fader, "0x1"},       {Control::smooth, "11.6 m"},    {Control::smooth, "fast"},
        {Control::smooth, "-5 ms"},    {Control::smooth, "5 min"},     {Control::smooth, "ms"},
        {Control::smooth, "1e3 ms"},   {Control::smooth, "Channel"},   {Control::fader, nullptr},
    };
    for (const Case& c : cases) {
        double value = -9.0;
        // The last case passes a null text, which must be refused too; the message replaces it
        // because a null string cannot be streamed.
        EXPECT_FALSE(parseControlWords(c.control, c.text, 48000.0, value)) << (c.text ? c.text : "(null)");
        // A refusal leaves the caller's value as it was.
        EXPECT_EQ(value, -9.0);
    }
}

// What the user reads, typed back, is the value within one step of the text.
TEST(ControlWords, ShownAndReadBackLandsWithinOneStep)
{
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (int i = 0; i <= 1000; ++i) {
            // Narrowed to float first, so the sweep uses values a float can hold: 0.3 becomes
            // about 0.30000001.
            const double v = static_cast<double>(static_cast<float>(i / 1000.0));
            for (Control control : {Control::mode, Control::pan, Control::fader, Control::smooth}) {
                const std::string text = shown(control, v, rate);
                double back = -9.0;
                ASSERT_TRUE(parseControlWords(control, text.c_str(), rate, back)) << text;
                switch (control) {
                case Control::mode:
                case Control::pan:
                    // One percent is 0.005 of the value, since each side spans 0.5.
                    EXPECT_LE(std::fabs(back - v), 0.005 + 1e-9) << text << " from " << v;
                    break;
                case Control::fader:
                    // Zero is compared directly: its logarithm is minus infinity, and the
                    // difference of two such is NaN, which would fail the bound. Elsewhere the
                    // bound is half of the 0.1 dB step.
                    if (v == 0.0)
                        EXPECT_EQ(back, 0.0);
                    else
                        EXPECT_LE(std::fabs(20.0 * std::log10(back) - 20.0 * std::log10(v)), 0.05 + 1e-9)
                            << text << " from " << v;
                    break;
                // Many values share one text, so the texts are compared and not the values. At 48
                // kHz, 1.0 shows as "2.08 s", which reads back as 99840 frames instead of 100000
                // and still shows "2.08 s".
                case Control::smooth: {
                    // The same text again: three digits of the interval.
                    EXPECT_EQ(shown(control, back, rate), text) << v << " at " << rate;
                    break;
                }
                }
            }
        }
    }
}

TEST(ControlWords, ScalePointsAreTheTextsOfTheirValues)
{
    const ScalePoint* points = nullptr;
    ASSERT_EQ(scalePoints(Control::mode, points), 3u);
    ASSERT_EQ(scalePoints(Control::pan, points), 1u);
    EXPECT_EQ(scalePoints(Control::fader, points), 0u);
    EXPECT_EQ(scalePoints(Control::smooth, points), 0u);
    for (Control control : {Control::mode, Control::pan}) {
        // Asked again for each control, because the calls above leave the pointer set for another
        // one.
        const std::size_t count = scalePoints(control, points);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(shown(control, points[i].value), points[i].label);
            double back = -9.0;
            EXPECT_TRUE(parseControlWords(control, points[i].label, 48000.0, back));
            // Exact, unlike the sweep above: choosing a labelled point by its text must give
            // precisely its value.
            EXPECT_EQ(back, points[i].value);
        }
    }
}

}  // namespace
}  // namespace velmora
