#include <gtest/gtest.h>

#include "engine/velmora_engine.h"

using namespace velmora;

TEST(ShaperFigures, BusDecodeOfHalfFiveTimes)
{
    const double expected[5] = {0.5238777794938344, 0.5236477053852707, 0.5236232399322654, 0.5238533140408294,
                                0.5235987744792603};
    ResidualHistory history;
    for (double e : expected)
        EXPECT_EQ(busDecode(0.5, history), e);
}
