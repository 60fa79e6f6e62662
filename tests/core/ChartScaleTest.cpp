/*
 * Pins NiceStep's rounding: from 1 upwards to 1, 2 or 5 times a power of ten, so 11 gives 20;
 * zero, negatives and NaN give 1.
 */
#include "ChartScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ChartScale, NiceStepRoundsUpToOneTwoOrFive)
{
    struct Case {
        double x;
        double step;
    };
    const Case cases[] = {
        {0, 1},   {-5, 1},     {2, 2},      {3, 5}, {7, 10},      {10, 10},     {11, 20},       {150, 200},
        {0.3, 1}, {0.05, 0.1}, {0.02, 0.1}, {1, 1}, {1000, 1000}, {1001, 2000}, {49999, 50000}, {std::nan(""), 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NiceStep(c.x), c.step) << c.x;
}
