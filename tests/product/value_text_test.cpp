// Text entry of control values: what parses, what is refused, and that
// every display text reads back as a value with the same display.

#include <gtest/gtest.h>

#include <cstring>

#include "product/value_text.h"

namespace {

using velmora::formatValueText;
using velmora::parseValueText;

TEST(ValueText, ParsesNumbersAndTheControlsLabel)
{
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"0.5", 0.5f},      {"  0.25\t", 0.25f}, {"1", 1.0f},         {"+.75", 0.75f},
        {"-0.5", -0.5f},    {"2.5e-1", 0.25f},   {"0.5 mode", 0.5f},  {"0.1mode ", 0.1f},
        {"0.699999", 0.699999f}, {"12.50000", 12.5f}, {"-0", -0.0f},
    };
    for (const Case& c : cases) {
        float value = 42.0f;
        EXPECT_TRUE(parseValueText(c.text, "mode", value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ValueText, RefusesAnythingElseAndLeavesTheValue)
{
    const char* refused[] = {"",    "   ",   "mode", "abc",  "0.5 dB", "0.5x", "inf", "-inf", "nan",
                             "0x1p-1", "1e39", ".",    "-",    "0.5 mode mode", "1,5", "Huge!"};
    for (const char* text : refused) {
        float value = 42.0f;
        EXPECT_FALSE(parseValueText(text, "mode", value)) << text;
        EXPECT_EQ(value, 42.0f) << text;
    }
    float value = 42.0f;
    EXPECT_FALSE(parseValueText(nullptr, "mode", value));
    EXPECT_FALSE(parseValueText("0.5 mode", "", value)) << "no label, no unit word";
}

// A display text typed back in gives the value again where the display
// shows it whole, and otherwise the value cut to the shown digits.
TEST(ValueText, DisplayTextsReadBack)
{
    struct Case {
        float value;
        double cut;  // the most the shown digits leave off, and a float step
    };
    const Case cases[] = {{0.0f, 0.0}, {0.5f, 0.0},   {0.25f, 0.0},      {1.0f, 0.0},        {-0.5f, 0.0},
                          {12.5f, 0.0}, {1234567.0f, 0.0}, {0.7f, 2e-6}, {0.333333f, 2e-6}, {1e-7f, 2e-6}};
    for (const Case& c : cases) {
        char shown[16];
        formatValueText(c.value, shown, 8);
        float back = 42.0f;
        ASSERT_TRUE(parseValueText(shown, "", back)) << shown;
        EXPECT_LE(c.value - back, c.cut) << shown;
        EXPECT_GE(c.value - back, 0.0) << shown;
    }
}

}  // namespace
