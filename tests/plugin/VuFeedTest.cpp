// The meter feed's needle: VU ballistics, stops and what it publishes.
#include "cardui/VuFeed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Feeds `seconds` of a constant reading in blocks of `block` samples at 48 kHz; returns the
// largest needle position seen.
double drive(cardui::VuFeed& f, int mode, bool power, double gr, double level, double seconds, int block = 480)
{
    double peak = -1.0;
    const int blocks = static_cast<int>(seconds * 48000.0 / block);
    for (int i = 0; i < blocks; ++i)
    {
        f.block(mode, power, gr, level, block);
        peak = std::max(peak, f.needlePos);
    }
    return peak;
}

constexpr double kZeroVu = 1.0 / 1.4125; // 0.70796
} // namespace

TEST(VuFeed, FreshFeedPublishesRest)
{
    cardui::VuFeed f;
    EXPECT_EQ(f.needle.load(), 0.0f);
    EXPECT_EQ(f.grDb.load(), 0.0f);
    EXPECT_EQ(f.mode.load(), 1);
    EXPECT_TRUE(f.on.load());
    f.prepare(0.0);
    EXPECT_EQ(f.sampleRate, 48000.0);
    f.prepare(-5.0);
    EXPECT_EQ(f.sampleRate, 48000.0);
}

TEST(VuFeed, StepToZeroVuRisesLikeAVuMeter)
{
    cardui::VuFeed f;
    f.prepare(48000.0);
    // 99 % after about 0.3 s, about 1.2 % overshoot, settled on 0 VU.
    drive(f, 1, true, 0.0, 0.0, 0.25);
    EXPECT_LT(f.needlePos, 0.99 * kZeroVu);
    const double peak = drive(f, 1, true, 0.0, 0.0, 0.15);
    EXPECT_GT(f.needlePos, 0.99 * kZeroVu);
    EXPECT_NEAR(peak / kZeroVu, 1.012, 0.004);
    drive(f, 1, true, 0.0, 0.0, 2.0);
    EXPECT_NEAR(f.needlePos, kZeroVu, 1e-6);
    EXPECT_FLOAT_EQ(f.needle.load(), static_cast<float>(f.needlePos));
}

TEST(VuFeed, ReadingsSettleWhereTheScaleSays)
{
    struct Case
    {
        int mode;
        double gr, level, needle;
    };
    const double meanAbsPerRms = 1.0 / 1.1107207345; // a sine's mean absolute over its RMS
    const Case cases[] = {
        {1, 0.0, 0.0, kZeroVu},
        {1, -20.0, 0.0, 0.070796},
        {2, 0.0, 0.12589254 * meanAbsPerRms, kZeroVu},
        {3, 0.0, 0.25118864 * meanAbsPerRms, kZeroVu},
        {5, 0.0, 0.19952623 * meanAbsPerRms, kZeroVu},
        {4, 0.0, 0.12589254 * meanAbsPerRms, kZeroVu},
        {0, 0.0, 0.5, 0.0},
    };
    for (const auto& c : cases)
    {
        cardui::VuFeed f;
        f.prepare(48000.0);
        drive(f, c.mode, true, c.gr, c.level, 3.0);
        EXPECT_NEAR(f.needlePos, c.needle, 1e-4) << "mode " << c.mode;
        EXPECT_EQ(f.mode.load(), c.mode);
        EXPECT_EQ(f.on.load(), c.mode != 0);
    }
}

TEST(VuFeed, PowerOffFallsBackWithTheSameDynamics)
{
    cardui::VuFeed f;
    f.prepare(48000.0);
    drive(f, 1, true, -3.0, 0.0, 3.0);
    EXPECT_NEAR(f.grDb.load(), -3.0f, 1e-6f);
    double lowest = 1.0;
    for (int i = 0; i < 300; ++i)
    {
        f.block(2, false, -3.0, 0.3, 480);
        lowest = std::min(lowest, f.needlePos);
    }
    const double start = std::pow(10.0, -3.0 / 20.0) / 1.4125;
    EXPECT_NEAR(lowest / start, -0.012, 0.004); // a small dip below rest, far from the stop
    EXPECT_NEAR(f.needlePos, 0.0, 1e-5);
    EXPECT_EQ(f.grDb.load(), 0.0f);
    EXPECT_FALSE(f.on.load());
    EXPECT_EQ(f.mode.load(), 2);
}

TEST(VuFeed, StopsHoldTheNeedle)
{
    cardui::VuFeed f;
    f.prepare(48000.0);
    // A full-scale sine on the +4 scale pegs the needle.
    const double peg = drive(f, 2, true, 0.0, 2.0 / M_PI, 2.0);
    EXPECT_EQ(peg, 1.07);
    EXPECT_EQ(f.needlePos, 1.07);
    // Dropping to nothing at once: it swings back, never past the rest stop.
    double lowest = 1.0;
    for (int i = 0; i < 200; ++i)
    {
        f.block(2, true, 0.0, 0.0, 480);
        lowest = std::min(lowest, f.needlePos);
    }
    EXPECT_GE(lowest, -0.035);
}

TEST(VuFeed, EmptyBlockMovesNothingButRepublishes)
{
    cardui::VuFeed f;
    f.prepare(48000.0);
    drive(f, 1, true, -6.0, 0.0, 0.1);
    const double pos = f.needlePos, vel = f.needleVel;
    f.needle.store(-1.0f);
    f.block(3, false, -6.0, 0.2, 0);
    EXPECT_EQ(f.needlePos, pos);
    EXPECT_EQ(f.needleVel, vel);
    EXPECT_EQ(f.needle.load(), static_cast<float>(pos));
    EXPECT_EQ(f.mode.load(), 3);
    EXPECT_FALSE(f.on.load());
}

TEST(VuFeed, NeedleHardlyDependsOnTheHostBlockSize)
{
    cardui::VuFeed small, large;
    small.prepare(48000.0);
    large.prepare(48000.0);
    // Same reading pattern, delivered in 32- and 4096-sample blocks; compare at shared times.
    for (int t = 0; t < 40; ++t)
    {
        const double gr = (t / 10) % 2 ? -12.0 : -2.0;
        for (int i = 0; i < 128; ++i)
            small.block(1, true, gr, 0.0, 32);
        large.block(1, true, gr, 0.0, 4096);
        EXPECT_NEAR(small.needlePos, large.needlePos, 2e-3) << "block " << t;
    }
}
