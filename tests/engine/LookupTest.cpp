#include "mireo/RateTab.h"
#include "mireo/Tables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mireo_tab;

TEST(Breakpoint, InterpolatesBetweenRows)
{
    const double X[] = {0.0, 1.0, 3.0};
    const double Y[] = {10.0, 20.0, 0.0};
    EXPECT_DOUBLE_EQ(mireo::breakpoint(X, Y, 3, 0.5), 15.0);
    EXPECT_DOUBLE_EQ(mireo::breakpoint(X, Y, 3, 1.0), 20.0); // exact row: upper segment from it
    EXPECT_DOUBLE_EQ(mireo::breakpoint(X, Y, 3, 2.0), 10.0);
}

TEST(Breakpoint, NearBothEndsOfTheGainLaw)
{
    // Just inside the first and last segments.
    EXPECT_NEAR(mireo::breakpoint(kGainV, kGainDb, kGainN, 0.0945), 0.5 * (-67.37 + -59.25), 1e-9);
    EXPECT_NEAR(mireo::breakpoint(kGainV, kGainDb, kGainN, 0.094 + 1e-9), -67.37, 1e-5);
    // The last six entries are equal, so the top segment is exactly flat.
    EXPECT_EQ(mireo::breakpoint(kGainV, kGainDb, kGainN, 0.995), 37.70215963956127);
    EXPECT_EQ(mireo::breakpoint(kGainV, kGainDb, kGainN, 1.0 - 1e-12), 37.70215963956127);
}

TEST(Breakpoint, ExactInteriorRowsReturnTheirValue)
{
    for (int i = 1; i < kGainN - 1; ++i)
        EXPECT_EQ(mireo::breakpoint(kGainV, kGainDb, kGainN, kGainV[i]), kGainDb[i]) << i;
    for (int i = 1; i < kPeakN - 1; ++i)
        EXPECT_EQ(mireo::breakpoint(kPeakV, kPeakT, kPeakN, kPeakV[i]), kPeakT[i]) << i;
}

TEST(CurveLookup, InterpolatesOnTheGrid)
{
    std::vector<double> c(kCurveN);
    for (int i = 0; i < kCurveN; ++i)
        c[i] = double(i) * double(i);
    EXPECT_NEAR(mireo::curve(c.data(), -120.0 + 0.05 * 10.25), 105.25, 1e-9);
    // Near the low end (b just above 0) and the top of the usable range (i = 3198).
    EXPECT_NEAR(mireo::curve(c.data(), -119.99), 0.2, 1e-9);
    EXPECT_NEAR(mireo::curve(c.data(), 39.94), 3198.0 * 3198.0 + (2.0 * 3198.0 + 1.0) * 0.8, 1e-6);
    EXPECT_NEAR(mireo::curve(c.data(), 39.95 - 1e-9), 3199.0 * 3199.0, 1e-3);
}

TEST(CurveLookup, FollowsTheStaticCurvesBetweenRows)
{
    EXPECT_NEAR(mireo::curve(kCurve0, -11.1), 0.5 * (-34.5238775 + -36.1055182), 1e-9);
    EXPECT_NEAR(mireo::curve(kCurve1, -11.1), 0.5 * (-47.7041449 + -48.43367), 1e-9);
    EXPECT_NEAR(mireo::curve(kCurve0, 0.0), -46.3013467, 1e-9);
    EXPECT_NEAR(mireo::curve(kCurve1, 20.0), -56.9390782, 1e-9);
    EXPECT_EQ(mireo::curve(kCurve0, -80.0), 0.0);
    EXPECT_EQ(mireo::curve(kCurve1, -66.05), 0.0);
    EXPECT_LT(mireo::curve(kCurve1, -66.0 + 0.01), 0.0);
}

TEST(Breakpoint, ExactRowUsesTheSegmentAboveIt)
{
    // Taking the segment below would return (1 - 1e17) + 1e17 = 0 after rounding.
    const double X[] = {0.0, 1.0, 2.0};
    const double Y[] = {1e17, 1.0, 5.0};
    EXPECT_EQ(mireo::breakpoint(X, Y, 3, 1.0), 1.0);
}
