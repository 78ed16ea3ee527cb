// Which factory preset a name or a list parameter's value picks.

#include <gtest/gtest.h>

#include <cmath>

#include "product/factory_presets.h"

namespace {

using namespace velmora::product;

TEST(FactoryPresets, NamesMatchWholeIgnoringCase)
{
    struct Case {
        const char* name;
        const char* found;  // null: none
    };
    const Case cases[] = {{"Bus", "Bus"},     {"bus", "Bus"},      {"CHANNEL", "Channel"}, {"dRy", "Dry"},
                          {"Bu", nullptr},    {"Buss", nullptr},   {"", nullptr},          {" Bus", nullptr},
                          {nullptr, nullptr}, {"Channel ", nullptr}};
    for (const Case& c : cases) {
        const FactoryPreset* preset = findFactoryPreset(c.name);
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_STREQ(preset ? preset->name : nullptr, c.found);
    }
}

// As a list parameter of three entries maps 0..1: thirds, the ends held,
// anything not a number the first.
TEST(FactoryPresets, NormalizedValuesPickThirds)
{
    struct Case {
        double normalized;
        int index;
    };
    const Case cases[] = {{0.0, 0},  {0.33, 0}, {1.0 / 3.0, 1}, {0.5, 1}, {0.66, 1}, {2.0 / 3.0, 2},
                          {1.0, 2},  {-1.0, 0}, {7.0, 2},       {NAN, 0}, {INFINITY, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(factoryPresetIndexOfNormalized(c.normalized), c.index) << c.normalized;
}

}  // namespace
