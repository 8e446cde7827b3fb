#include "mireo/TPeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
constexpr double kPi = 3.141592653589793;
}

TEST(TPeak, TableIsAWindowedSinc)
{
    const double* t = mireo::TPeak::tab();
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(t[j], 0.0) << "row 0 stays empty";

    // Row 4 sits exactly on s[4]: the sinc is 1 there and 0 at every other integer.
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(t[32 + j], j == 4 ? 1.0 : 0.0, 1e-15) << j;

    // The half-way row is symmetric about the gap between s[3] and s[4].
    for (int j = 0; j < 4; ++j)
        EXPECT_DOUBLE_EQ(t[16 + j], t[16 + 7 - j]) << j;

    // One tap by hand: row 1, j = 3, t = 0.25.
    const double a = 0.25 * kPi;
    const double q = (0.25 / 4.5) * (0.25 / 4.5);
    EXPECT_NEAR(t[8 + 3], (1 - q) * (1 - q) * std::sin(a) / a, 1e-15);

    // Row 15 reaches t = 6.75 at j = 0, outside the window.
    EXPECT_EQ(t[120], 0.0);
}

TEST(TPeak, TableIsSharedAcrossThreads)
{
    const double* a = nullptr;
    const double* b = nullptr;
    std::thread ta([&] { a = mireo::TPeak::tab(); });
    std::thread tb([&] { b = mireo::TPeak::tab(); });
    ta.join();
    tb.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, mireo::TPeak::tab());
}

TEST(TPeak, ImpulseWalksThroughTheTaps)
{
    const double* t = mireo::TPeak::tab();
    mireo::TPeak tp;
    double out[4];
    for (int call = 1; call <= 12; ++call)
    {
        ASSERT_EQ(tp.sub(call == 1 ? 1.0 : 0.0, out), 4);
        EXPECT_EQ(out[0], call == 5 ? 1.0 : 0.0) << call;
        // The impulse sits at s[8 - call] until it leaves after eight calls.
        const int j = 8 - call;
        for (int q = 1; q < 4; ++q)
        {
            const double expected = j >= 0 ? std::fabs(t[8 * q + j]) : 0.0;
            EXPECT_EQ(out[q], expected) << "call " << call << " q " << q;
        }
    }
}

TEST(TPeak, QuarterRateSineFindsTheHiddenPeaks)
{
    // Samples at +-0.7071 of a full-scale sine; the true peaks fall half-way between.
    mireo::TPeak tp;
    double out[4];
    for (int n = 0; n < 40; ++n)
    {
        tp.sub(std::sin(0.5 * kPi * n + 0.25 * kPi), out);
        if (n < 8)
            continue;
        const double phase3 = 0.5 * kPi * (n - 4) + 0.25 * kPi; // phase of s[3]
        EXPECT_NEAR(out[0], std::sqrt(0.5), 1e-12);
        for (int q = 1; q < 4; ++q)
            EXPECT_NEAR(out[q], std::fabs(std::sin(phase3 + 0.125 * kPi * q)), 0.02) << n << " " << q;
        if (std::fabs(std::sin(phase3 + 0.25 * kPi)) > 0.99)
            EXPECT_GT(out[2], 0.98) << n;
    }
}

TEST(TPeak, ZerosClearTheStateAfterEightCalls)
{
    mireo::TPeak tp;
    double out[4];
    for (int n = 0; n < 50; ++n)
        tp.sub(std::sin(0.37 * n) * 3.0 + 0.5, out);
    for (int n = 0; n < 8; ++n)
        tp.sub(0.0, out);
    for (double v : out)
        EXPECT_EQ(v, 0.0);
}
