/*
 * Tests mireo::Detector, whose side() takes three side-chain arrays per channel with a channel
 * count, a drive and a compress/limit blend, and returns a level that is zero or negative. They
 * check that silence leaves every state exactly zero, the window lengths and rates prepare() sets,
 * the sliding maximum queue against brute force, the hold window that follows zero crossings, the
 * spread measure, the shape of attack and release, the effect of drive, the static target curve
 * and its blend, and that the loudest channel drives the link.
 */
#include "mireo/Detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace
{
constexpr double kFs = 44100.0;
constexpr double kTwoPi = 6.283185307179586;

// Feeds the same signal to all three side-chain inputs of every channel.
double feed(mireo::Detector& det, const std::vector<double>& x, int n, double drive, double blend = 0.0)
{
    // Room for eight channels, so n may be at most 8.
    double m[8], s[8], c[8];
    for (int i = 0; i < n; ++i)
        m[i] = s[i] = c[i] = x[static_cast<size_t>(i)];
    return det.side(m, s, c, n, drive, blend);
}

double tone(int k, double amp = 0.5, double freq = 1000.0)
{
    // Defaults of 0.5 and 1 kHz, the tone most tests use.
    return amp * std::sin(kTwoPi * freq * k / kFs);
}
} // namespace

TEST(Detector, SilenceStaysExactlyZero)
{
    for (double blend : {0.0, 0.5, 1.0})
    {
        mireo::Detector det;
        det.prepare(kFs);
        for (int k = 0; k < 5000; ++k)
            ASSERT_EQ(feed(det, {0.0, 0.0}, 2, -0.009136555178287153, blend), 0.0);
        EXPECT_EQ(det.output, 0.0);
        for (double z : det.z)
            EXPECT_EQ(z, 0.0);
        for (const auto& e : det.env)
            for (double v : e)
                EXPECT_EQ(v, 0.0);
        EXPECT_EQ(det.memory, 0.0);
    }
}

TEST(Detector, PrepareSetsWindowsAndCoefficients)
{
    struct Case
    {
        double fs;
        int maxWindow, minWindow;
    };
    // Both rates give the same times: 265 / 44100 and 288 / 48000 are 6 ms, 22 / 44100 and 24 /
    // 48000 are 0.5 ms.
    for (const Case c : {Case{44100, 265, 22}, Case{48000, 288, 24}})
    {
        mireo::Detector det;
        det.prepare(c.fs);
        EXPECT_EQ(det.maxWindow, c.maxWindow);
        EXPECT_EQ(det.minWindow, c.minWindow);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(det.holdWindow[i], c.maxWindow);
        for (const auto& q : det.queues)
            EXPECT_EQ(q.cap, c.maxWindow + 2);
        EXPECT_EQ(det.peakRate, 4 * c.fs);
        EXPECT_EQ(det.releaseScale, 1.0);
    }
}

TEST(Detector, SlidingMaximumMatchesBruteForce)
{
    mireo::Detector::MaxQueue q;
    // Capacity 12 covers the widest window of 10 used below.
    q.setCapacity(12);
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> d(0, 9); // small range: many ties
    std::vector<double> pushed;
    for (int w : {10, 10, 4, 1, 7})
    {
        q.w = w;
        for (int k = 0; k < 200; ++k)
        {
            const double v = d(rng);
            pushed.push_back(v);
            const double got = q.push(v);
            // Starting from 0 is safe, as every pushed value lies in 0 to 9.
            double expected = 0.0;
            for (int j = 0; j < w && j < static_cast<int>(pushed.size()); ++j)
                expected = std::max(expected, pushed[pushed.size() - 1 - static_cast<size_t>(j)]);
            // A shrinking window is exact from its first push; a growing one after w pushes.
            if (k >= w)
                ASSERT_EQ(got, expected) << "w " << w << " k " << k;
        }
    }
}

TEST(Detector, HoldWindowFollowsZeroCrossings)
{
    struct Case
    {
        double freq;
        int lo, hi;
    };
    // Half periods: 1 kHz -> 22.05 samples -> lround(1.1 * 22 or 23) = 24 or 25;
    // 50 Hz -> 441 (clamped to 265); 10 kHz -> about 2 (raised to 22).
    for (const Case c : {Case{1000, 24, 25}, Case{50, 265, 265}, Case{10000, 22, 22}})
    {
        mireo::Detector det;
        det.prepare(kFs);
        for (int k = 0; k < 8000; ++k)
        {
            feed(det, {tone(k, 0.5, c.freq)}, 1, -20.0);
            // The window is checked only after half the run, once it has settled to the tone.
            if (k > 4000)
            {
                ASSERT_GE(det.holdWindow[0], c.lo) << c.freq;
                ASSERT_LE(det.holdWindow[0], c.hi) << c.freq;
            }
        }
    }
}

TEST(Detector, HoldWindowGrowsBackWhenCrossingsStop)
{
    mireo::Detector det;
    det.prepare(kFs);
    for (int k = 0; k < 2000; ++k)
        feed(det, {tone(k, 0.5, 5000)}, 1, -20.0);
    // A 5 kHz half period is under 5 samples, so the window sits near its minimum of 22.
    EXPECT_LT(det.holdWindow[0], 30);
    for (int k = 0; k < 400; ++k)
        feed(det, {0.25}, 1, -20.0);
    EXPECT_EQ(det.holdWindow[0], 265);
}

TEST(Detector, SpreadCases)
{
    struct Case
    {
        const char* name;
        int n;
        bool expectSpread;
    };
    std::mt19937 rng(9);
    std::normal_distribution<double> g(0.0, 0.2);
    auto run = [&](int n, auto signal)
    {
        mireo::Detector det;
        det.prepare(kFs);
        double maxSpread = 0.0;
        for (int k = 0; k < 20000; ++k)
        {
            double m[8], s[8], c[8];
            for (int i = 0; i < n; ++i)
                m[i] = s[i] = c[i] = signal(k, i);
            det.side(m, s, c, n, -20.0, 0.0);
            // Taken as a magnitude, so either sign counts as spread.
            maxSpread = std::max(maxSpread, std::fabs(det.spread));
        }
        return maxSpread;
    };
    // One channel, identical channels and a silent second channel all read as no spread, exactly.
    EXPECT_EQ(run(1, [](int k, int) { return tone(k); }), 0.0) << "one channel";
    EXPECT_EQ(run(2, [](int k, int) { return tone(k); }), 0.0) << "identical channels";
    EXPECT_EQ(run(2, [](int k, int i) { return i == 0 ? tone(k) : 0.0; }), 0.0) << "one-sided";
    EXPECT_GT(run(2, [&](int, int) { return g(rng); }), 0.5) << "unrelated noise";
    EXPECT_GT(run(2, [](int k, int i) { return i == 0 ? tone(k, 0.5, 1000) : tone(k, 0.5, 1370); }), 0.5)
        << "unrelated tones";
}

TEST(Detector, StepResponseShape)
{
    // 1 kHz at 0.5 with -20 dB of drive: a static reduction of roughly 20 dB.
    auto run = [](int loudSamples, std::vector<double>& trace)
    {
        mireo::Detector det;
        det.prepare(kFs);
        for (int k = 0; k < 4410; ++k)
            trace.push_back(feed(det, {0.0}, 1, -20.0));
        for (int k = 0; k < loudSamples; ++k)
            trace.push_back(feed(det, {tone(k)}, 1, -20.0));
        for (int k = 0; k < 3 * 44100; ++k)
            trace.push_back(feed(det, {0.0}, 1, -20.0));
    };
    const int shortBurst = 4410; // 100 ms
    std::vector<double> s;
    run(shortBurst, s);
    // The burst starts after 100 ms of silence, so s[on - 1] shows the detector at rest.
    const size_t on = 4410, off = on + shortBurst;
    EXPECT_EQ(s[on - 1], 0.0);
    const double settled = s[off - 1];
    EXPECT_LT(settled, -10.0);
    EXPECT_GT(settled, -40.0);
    // Fast attack: most of the way within 3 ms.
    EXPECT_LT(s[on + 132], 0.6 * settled);
    for (size_t k = on + 1; k < off; ++k)
        ASSERT_LE(s[k], 0.0);

    // Release: after the hold (up to 6 ms) fast at first, then a tail of seconds.
    const double at200ms = s[off + 8820];
    const double at1s = s[off + 44100];
    EXPECT_GT(at200ms, 0.3 * settled) << "most of the way back within 200 ms";
    EXPECT_LT(at1s, 0.0);
    EXPECT_LT(s.back(), 0.0) << "still recovering after three seconds";
    EXPECT_GT(s.back() - at1s, 0.0);
    EXPECT_LT(s.back() - at1s, at200ms - settled) << "the tail is slower";
    // Starting 300 samples after the burst, clear of a hold of up to 265 samples.
    for (size_t k = off + 300; k < s.size(); ++k)
        ASSERT_GE(s[k], s[k - 1]) << "recovery is monotonic after the hold";

    // A long loud passage recovers more slowly.
    std::vector<double> l;
    const int longBurst = 5 * 44100;
    run(longBurst, l);
    const size_t offLong = on + static_cast<size_t>(longBurst);
    for (int after : {4410, 22050, 88200})
        EXPECT_LT(l[offLong + static_cast<size_t>(after)], s[off + static_cast<size_t>(after)]) << after;
}

TEST(Detector, DeeperDriveDeepensTheReduction)
{
    double last = 1.0;
    for (double drive : {-60.0, -40.0, -20.0, -5.0})
    {
        mireo::Detector det;
        det.prepare(kFs);
        double y = 0.0;
        // Half a second of the tone on two channels before the level is read.
        for (int k = 0; k < 22050; ++k)
            y = feed(det, {tone(k), tone(k)}, 2, drive);
        EXPECT_LT(y, last) << drive;
        last = y;
    }
}

TEST(Detector, TargetCurveEndsAndBlend)
{
    // Below the grid: nothing.
    EXPECT_EQ(mireo::Detector::target(-120.0, 0.0, 0.0, 0.0), 0.0);
    EXPECT_EQ(mireo::Detector::target(-130.0, 1.0, 0.0, 0.0), 0.0);
    // Under -66 dB the curves are zero and nothing is softened.
    EXPECT_EQ(mireo::Detector::target(-80.0, 0.5, 0.0, 0.0), 0.0);

    // Beyond the grid the fixed end values are softened towards k dB.
    const double k0 = 69.93452597234649, k1 = 50.293142556591526;
    // The outer exponent in each is the reciprocal of the inner one, so a value far below k passes
    // almost unchanged and a large one is drawn towards k.
    const double c0 = -68.8046898 / std::pow(std::pow(68.8046898 / k0, 29.937536680116732) + 1, 0.03340288182975851);
    const double c1 = -58.6853547 / std::pow(std::pow(58.6853547 / k1, 4.6323809458432414) + 1, 0.215871710830977);
    EXPECT_NEAR(mireo::Detector::target(45.0, 0.0, 0.0, 0.0), c0, 1e-12);
    EXPECT_NEAR(mireo::Detector::target(45.0, 1.0, 0.0, 0.0), c1, 1e-12);

    // Softening keeps the curve value where it is far from k: -12 dB level in "Comp".
    EXPECT_NEAR(mireo::Detector::target(-12.0, 0.0, 0.0, 0.0), -32.6623427, 1e-3);

    // A dip (td < 0) lowers the depth limit.
    EXPECT_GT(mireo::Detector::target(0.0, 1.0, 0.0, -20.0), mireo::Detector::target(0.0, 1.0, 0.0, 0.0));

    for (double x : {-50.0, -20.0, -11.0, 0.0, 30.0})
        for (double a : {0.5, 0.25})
        {
            const double comp = mireo::Detector::target(x, 0.0, -3.0, -1.0);
            const double limit = mireo::Detector::target(x, 1.0, -3.0, -1.0);
            // The blend is linear between the compress curve at 0 and the limit curve at 1, for
            // each level tried.
            EXPECT_NEAR(mireo::Detector::target(x, a, -3.0, -1.0), a * limit + (1 - a) * comp, 1e-12) << x;
        }
}

TEST(Detector, ModeBlendHalfIsTheMeanOfBothTargets)
{
    mireo::Detector comp, limit, half;
    comp.prepare(kFs);
    limit.prepare(kFs);
    half.prepare(kFs);
    double maxDiff = 0.0;
    for (int k = 0; k < 20000; ++k)
    {
        const double x = tone(k, k < 10000 ? 0.5 : 0.05);
        feed(comp, {x}, 1, -15.0, 0.0);
        feed(limit, {x}, 1, -15.0, 1.0);
        feed(half, {x}, 1, -15.0, 0.5);
        // The target does not depend on the cell's own state.
        ASSERT_NEAR(half.lastTarget, 0.5 * (comp.lastTarget + limit.lastTarget), 1e-12) << k;
        maxDiff = std::max(maxDiff, std::fabs(limit.lastTarget - comp.lastTarget));
    }
    // The two targets must differ by more than 1 somewhere, or the mean test above would prove
    // nothing.
    EXPECT_GT(maxDiff, 1.0);
}

TEST(Detector, LoudestChannelDrivesTheLink)
{
    mireo::Detector one, two;
    one.prepare(kFs);
    two.prepare(kFs);
    for (int k = 0; k < 8000; ++k)
    {
        // Two channels, the second quieter: the link follows the louder.
        const double y1 = feed(one, {tone(k)}, 1, -20.0);
        // The first channel is ten times quieter; the same arrays go in as all three side-chain
        // inputs.
        double m[2] = {tone(k, 0.05), tone(k)};
        const double y2 = two.side(m, m, m, 2, -20.0, 0.0);
        // Exact equality: the quieter channel must have no effect at all on the linked output.
        ASSERT_EQ(y1, y2) << k;
    }
}
