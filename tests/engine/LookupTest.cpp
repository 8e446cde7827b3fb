#include "mireo/RateTab.h"

#include <gtest/gtest.h>

TEST(Breakpoint, InterpolatesBetweenRows)
{
    const double X[] = {0.0, 1.0, 3.0};
    const double Y[] = {10.0, 20.0, 0.0};
    EXPECT_DOUBLE_EQ(mireo::breakpoint(X, Y, 3, 0.5), 15.0);
    EXPECT_DOUBLE_EQ(mireo::breakpoint(X, Y, 3, 1.0), 20.0); // exact row: upper segment from it
    EXPECT_DOUBLE_EQ(mireo::breakpoint(X, Y, 3, 2.0), 10.0);
}
