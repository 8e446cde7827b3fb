/*
 * Checks the fixed tables in mireo_tab by measuring what their numbers do: small helpers evaluate
 * FIR and biquad responses in dB, FIR group delay and tap sums straight from the coefficients, and
 * each test compares those measurements with stated targets and tolerances. The static curves are
 * read through levelIndex, which maps a level in dB onto the tables' 0.05 dB grid. Worst measured
 * deviations are also attached to the test report with RecordProperty. The tests share no state
 * and can run in any order.
 */
#include "mireo/Tables.h"
#include "mireo/RateTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using cplx = std::complex<double>;
using namespace mireo_tab;

const double kPi = 3.14159265358979323846;

// Transfer function of the FIR on the unit circle: the sum of h[k] e^(-jwk), with w = 2 pi f /
// rate in radians per sample.
cplx firResponse(const double* h, int n, double f, double rate)
{
    const double w = 2.0 * kPi * f / rate;
    cplx sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += h[k] * std::polar(1.0, -w * k);
    return sum;
}

// A response of exactly zero gives minus infinity here.
double firDb(const double* h, int n, double f, double rate)
{
    return 20.0 * std::log10(std::abs(firResponse(h, n, f, rate)));
}

// Group delay in samples: Re(sum k h[k] e^-jwk / sum h[k] e^-jwk).
double firGroupDelay(const double* h, int n, double f, double rate)
{
    const double w = 2.0 * kPi * f / rate;
    cplx num = 0.0, den = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const cplx e = std::polar(1.0, -w * k);
        num += double(k) * h[k] * e;
        den += h[k] * e;
    }
    // For a symmetric FIR of n taps this comes out as (n - 1) / 2 at every frequency where the
    // response is nonzero.
    return (num / den).real();
}

// Each section is five coefficients, b0, b1, b2, a1 and a2, with a0 normalised to 1; the sections'
// responses at z^-1 = e^(-jw) are multiplied before the result is turned into dB.
double biquadDb(const double* c, int sections, double f, double rate)
{
    const cplx z1 = std::polar(1.0, -2.0 * kPi * f / rate);
    cplx h = 1.0;
    for (int s = 0; s < sections; ++s)
    {
        const double* q = c + 5 * s;
        h *= (q[0] + q[1] * z1 + q[2] * z1 * z1) / (1.0 + q[3] * z1 + q[4] * z1 * z1);
    }
    return 20.0 * std::log10(std::abs(h));
}

// The sum of the taps is also the FIR's gain at 0 Hz.
double sum(const double* h, int n)
{
    double s = 0.0;
    for (int k = 0; k < n; ++k)
        s += h[k];
    return s;
}

// First frequency above f0 where the response drops below level, linearly interpolated on a 1 Hz grid.
double crossing(const double* h, int n, double rate, double level, double f0)
{
    double prev = firDb(h, n, f0, rate);
    for (double f = f0 + 1.0; f < rate / 2.0; f += 1.0)
    {
        const double m = firDb(h, n, f, rate);
        // For example, -2.8 dB at f - 1 and -3.2 dB at f give f - 0.5 for a level of -3; when no
        // step falls below the level, Nyquist is returned.
        if (m < level)
            return f - 1.0 + (prev - level) / (prev - m);
        prev = m;
    }
    return rate / 2.0;
}

// A kLin table with its sample rate and tap count.
struct FirRow
{
    int rate;
    const double* h;
    int taps;
};

// Rates pair up by tap count: 175 taps at 44.1 and 48 kHz, 99 at 88.2 and 96 kHz, 123 at 176.4 and
// 192 kHz.
const FirRow kLinRows[] = {
    {44100, kLin44100, 175}, {48000, kLin48000, 175},   {88200, kLin88200, 99},
    {96000, kLin96000, 99},  {176400, kLin176400, 123}, {192000, kLin192000, 123},
};

// Target group delay in samples for each tap count; each target sits a fraction of a sample off
// the largest tap, e.g. 87.2 against index 87 and 61.8 against index 62.
double linDelay(int taps)
{
    return taps == 175 ? 87.2 : taps == 99 ? 49.4 : 61.8;
}
} // namespace

TEST(TablesLin, MagnitudeFollowsTheTrebleLift)
{
    struct Point
    {
        double f, db;
    };
    // Targets shared by every rate and held to 0.01 dB: flat up to 1 kHz, then rising to about
    // 0.74 dB at 18 kHz.
    const Point common[] = {{20.0, 0.0},     {100.0, 0.0},    {1000.0, 0.0},    {3000.0, 0.017},
                            {5000.0, 0.054}, {8000.0, 0.146}, {10000.0, 0.236}, {12000.0, 0.349},
                            {14000.0, 0.48}, {16000.0, 0.62}, {18000.0, 0.74}};
    for (const FirRow& r : kLinRows)
    {
        SCOPED_TRACE(r.rate);
        double worst = 0.0, worstTop = 0.0;
        for (const Point& p : common)
        {
            const double m = firDb(r.h, r.taps, p.f, r.rate);
            EXPECT_NEAR(m, p.db, 0.01) << p.f << " Hz";
            worst = std::max(worst, std::fabs(m - p.db));
        }
        // Above 18 kHz the targets depend on the rate and get a looser 0.05 dB; at 44.1 kHz the
        // response drops to about -1.9 dB at 21 kHz, close to Nyquist.
        std::vector<Point> top;
        if (r.rate == 44100)
            top = {{20000.0, 0.63}, {21000.0, -1.9}};
        else if (r.rate == 176400)
            top = {{20000.0, 0.25}};
        else
            top = {{20000.0, 0.8}};
        for (const Point& p : top)
        {
            const double m = firDb(r.h, r.taps, p.f, r.rate);
            EXPECT_NEAR(m, p.db, 0.05) << p.f << " Hz";
            worstTop = std::max(worstTop, std::fabs(m - p.db));
        }
        // RecordProperty only attaches these worst deviations to the test report; it does not
        // affect whether the test passes.
        const std::string key = "kLin" + std::to_string(r.rate);
        RecordProperty(key + "_worst_db_to_18k", std::to_string(worst));
        RecordProperty(key + "_worst_db_20k_21k", std::to_string(worstTop));
    }
}

TEST(TablesLin, LargestTapGroupDelayAndSum)
{
    for (const FirRow& r : kLinRows)
    {
        SCOPED_TRACE(r.rate);
        // Index of the largest tap by magnitude; max_element returns the first of equal maxima.
        const int peak = int(
            std::max_element(r.h, r.h + r.taps, [](double a, double b) { return std::fabs(a) < std::fabs(b); }) - r.h);
        EXPECT_EQ(peak, r.taps == 175 ? 87 : r.taps == 99 ? 49 : 62);

        const double aim = linDelay(r.taps);
        double worst = 0.0;
        // Group delay is scanned from 20 Hz to 20 kHz in 10 Hz steps and must stay within 0.25
        // samples of the target the whole way.
        for (double f = 20.0; f <= 20000.0; f += 10.0)
            worst = std::max(worst, std::fabs(firGroupDelay(r.h, r.taps, f, r.rate) - aim));
        EXPECT_LT(worst, 0.25);

        // The tap sum is the gain at 0 Hz, so these bounds put it between about -0.0026 and
        // -0.0017 dB, just under unity.
        const double s = sum(r.h, r.taps);
        EXPECT_GE(s, 0.9997);
        EXPECT_LE(s, 0.9998);
        RecordProperty("kLin" + std::to_string(r.rate) + "_worst_group_delay_error", std::to_string(worst));
    }
}

// Only the leading tap of each base-rate table is checked, and it must be exactly 1.0.
TEST(TablesRs, BaseRateRowsAreIdentity)
{
    EXPECT_EQ(kRs44100[0], 1.0);
    EXPECT_EQ(kRs48000[0], 1.0);
}

TEST(TablesRs, SymmetricLowPassesMeetTheirResponses)
{
    struct Case
    {
        int rate, base;
        const double* h;
        int taps;
        // Stated tap-sum range, passband dB range up to 20 kHz, the -3 and -6 dB frequencies, and
        // the stopband ceiling in dB.
        double sumLo, sumHi, passLo, passHi, minus3, minus6, stop;
        double centre[4]; // c-3 .. c
    };
    const Case cases[] = {
        {88200,
         44100,
         kRs88200,
         71,
         0.99986,
         0.999995,
         -0.043,
         0.001,
         21780.0,
         22330.0,
         -61.0,
         {-0.10383369248259516, -0.005822689888962187, 0.3175472948305411, 0.5058701340936725}},
        {96000,
         48000,
         kRs96000,
         71,
         0.99986,
         0.999995,
         -0.001,
         0.001,
         23590.0,
         24310.0,
         -86.7,
         {-0.10274774784457581, -0.006064320511294397, 0.3171771323670854, 0.5061419454496869}},
        {176400,
         44100,
         kRs176400,
         91,
         0.998995,
         0.999005,
         -0.124,
         0.009,
         21790.0,
         22460.0,
         -40.0,
         {0.07150074026506244, 0.15860055307430693, 0.22784002857957136, 0.2541832786349308}},
        {192000,
         48000,
         kRs192000,
         91,
         0.99986,
         0.999995,
         -0.001,
         0.001,
         23570.0,
         24450.0,
         -57.0,
         {0.07103192671394264, 0.15831266702654573, 0.22791186012245387, 0.254433255595911}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const double* h = c.h;
        // Centre tap index: 35 for 71 taps, 45 for 91; the odd tap count asserted next makes the
        // centre a single tap.
        const int mid = c.taps / 2;
        ASSERT_EQ(c.taps % 2, 1);
        // Exact mirror symmetry makes the filter linear phase, with a delay of mid samples.
        for (int k = 0; k < c.taps; ++k)
            EXPECT_EQ(h[k], h[c.taps - 1 - k]) << k;
        // Matching the taps from mid - 3 up to the centre bit for bit catches a table that is
        // symmetric but has wrong digits.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(h[mid - 3 + k], c.centre[k]) << k;

        // Stated sums are rounded to five places.
        const double s = sum(h, c.taps);
        // The lower bound is widened by 5e-6, half a unit in the fifth place, to allow for that
        // rounding.
        EXPECT_GE(s, c.sumLo - 5e-6);
        EXPECT_LE(s, c.sumHi + 5e-7);

        // Passband extremes over 0 to 20 kHz on a 10 Hz grid; at 0 Hz the value is 20 log10 of the
        // tap sum.
        double lo = 1e9, hi = -1e9;
        for (double f = 0.0; f <= 20000.0; f += 10.0)
        {
            const double m = firDb(h, c.taps, f, c.rate);
            lo = std::min(lo, m);
            hi = std::max(hi, m);
        }
        EXPECT_GE(lo, c.passLo - 0.001);
        EXPECT_LE(hi, c.passHi + 0.001);

        // Both crossings are searched upward from 15 kHz and must fall within 60 Hz of the stated
        // frequency.
        const double f3 = crossing(h, c.taps, c.rate, -3.0, 15000.0);
        const double f6 = crossing(h, c.taps, c.rate, -6.0, 15000.0);
        EXPECT_NEAR(f3, c.minus3, 60.0);
        EXPECT_NEAR(f6, c.minus6, 60.0);

        double stop = -1e9;
        // The stopband starts at 1.25 times the base rate's Nyquist, e.g. 27562.5 Hz for base
        // 44100, and runs to this rate's Nyquist on a 2 Hz grid; its loudest point must stay under
        // the stated ceiling.
        const double edge = 1.25 * c.base / 2.0;
        for (double f = edge; f <= c.rate / 2.0; f += 2.0)
            stop = std::max(stop, firDb(h, c.taps, f, c.rate));
        EXPECT_LE(stop, c.stop + 0.05); // stated to 0.1 dB

        const std::string key = "kRs" + std::to_string(c.rate);
        RecordProperty(key + "_sum", std::to_string(s));
        RecordProperty(key + "_pass_db", std::to_string(lo) + ".." + std::to_string(hi));
        RecordProperty(key + "_minus3_hz", std::to_string(f3));
        RecordProperty(key + "_minus6_hz", std::to_string(f6));
        RecordProperty(key + "_stop_db", std::to_string(stop));
    }
}

// ----------------------------------------------------------------------------- static curves

namespace
{
// One stated point of the two static curves: an input level in dB and the value each curve must
// take there.
struct CurveRow
{
    double level, c0, c1;
};

// The rows lie closer together between -12.5 and -10.5 dB, where the values change fastest.
const CurveRow kCurveRows[] = {
    {-70, 0.0, 0.0},
    {-65, -0.00267937516, -0.00282831338},
    {-60, -0.00336419697, -0.00421618999},
    {-55, -0.0484152164, -0.0586823577},
    {-50, -1.39361795, -1.54661992},
    {-45, -4.57927299, -4.9201925},
    {-40, -8.428752, -9.05302928},
    {-35, -12.4494956, -13.524858},
    {-30, -16.5284891, -18.3443198},
    {-25, -20.4669035, -23.5070791},
    {-20, -24.362593, -29.4448982},
    {-15, -28.7844873, -37.74231},
    {-12.5, -31.8453726, -44.3950657},
    {-12, -32.6623427, -45.7038419},
    {-11.5, -33.7649685, -46.9247061},
    {-11.2, -34.5238775, -47.7041449},
    {-11, -36.1055182, -48.43367},
    {-10.8, -37.9746144, -49.0283603},
    {-10.6, -39.3312516, -49.5496652},
    {-10.5, -39.4019122, -49.6633983},
    {-10, -39.7552148, -50.2320638},
    {-5, -43.1104637, -53.8118378},
    {0, -46.3013467, -55.0496455},
    {5, -49.2264592, -55.6260884},
    {10, -52.0273505, -56.0637516},
    {15, -54.8282419, -56.5014149},
    {20, -57.6291332, -56.9390782},
    {25, -60.4300246, -57.3767415},
    {30, -63.230916, -57.8144048},
    {35, -66.0318073, -58.2520681},
    {39.95, -68.8046898, -58.6853547},
};

// Maps a level in dB onto a 0.05 dB grid that starts at -120 dB: -70 gives 1000, -66 gives 1080
// and 39.95 gives 3199; lround absorbs levels such as -10.8 that binary cannot hold exactly.
int levelIndex(double level)
{
    return int(std::lround((level + 120.0) * 20.0));
}
} // namespace

TEST(TablesCurve, PassesThroughEveryRow)
{
    double worst0 = 0.0, worst1 = 0.0;
    for (const CurveRow& r : kCurveRows)
    {
        const int i = levelIndex(r.level);
        EXPECT_NEAR(kCurve0[i], r.c0, 1e-9) << r.level;
        EXPECT_NEAR(kCurve1[i], r.c1, 1e-9) << r.level;
        worst0 = std::max(worst0, std::fabs(kCurve0[i] - r.c0));
        worst1 = std::max(worst1, std::fabs(kCurve1[i] - r.c1));
    }
    EXPECT_EQ(kCurve0[kCurveN - 1], -68.8046898);
    EXPECT_EQ(kCurve1[kCurveN - 1], -58.6853547);
    RecordProperty("kCurve0_worst_row_error", std::to_string(worst0));
    RecordProperty("kCurve1_worst_row_error", std::to_string(worst1));
}

TEST(TablesCurve, StraightBetweenNeighbouringRows)
{
    // Halfway between two rows the curve sits halfway between their values, here in the
    // steepest stretch and in the lower knee.
    const int a = levelIndex(-11.0), b = levelIndex(-10.8);
    // Indices 2180 and 2184 (-11.0 and -10.8 dB) have their midpoint at 2182, which is -10.9 dB.
    EXPECT_NEAR(kCurve0[(a + b) / 2], 0.5 * (-36.1055182 + -37.9746144), 1e-9);
    EXPECT_NEAR(kCurve1[(a + b) / 2], 0.5 * (-48.43367 + -49.0283603), 1e-9);
    // Indices 1300 and 1400 (-55 and -50 dB) meet at 1350, which is -52.5 dB; only kCurve0 is
    // checked here.
    const int c = levelIndex(-55.0), d = levelIndex(-50.0);
    EXPECT_NEAR(kCurve0[(c + d) / 2], 0.5 * (-0.0484152164 + -1.39361795), 1e-9);
}

TEST(TablesCurve, ZeroBelowMinus66ThenMonotonic)
{
    // Index 1080 is -66 dB: kCurve0 is zero up to and including it, while kCurve1 is zero only
    // below it.
    for (int i = 0; i < 1081; ++i)
        ASSERT_EQ(kCurve0[i], 0.0) << i;
    for (int i = 0; i < 1080; ++i)
        ASSERT_EQ(kCurve1[i], 0.0) << i;
    EXPECT_LT(kCurve0[1081], 0.0);
    EXPECT_LT(kCurve1[1080], 0.0);
    // The first step of "Comp" is one twentieth of the way to the -65 dB row.
    EXPECT_NEAR(kCurve0[1081], -0.00267937516 / 20.0, 1e-12);
    // kCurve1's first nonzero entry, at -66 dB, need only be smaller in size than a twentieth of
    // its -65 dB row.
    EXPECT_GT(kCurve1[1080], -0.00282831338 / 20.0);

    // Every entry is at or below the one before, so neither curve ever rises with level.
    for (int i = 1; i < kCurveN; ++i)
    {
        ASSERT_LE(kCurve0[i], kCurve0[i - 1]) << i;
        ASSERT_LE(kCurve1[i], kCurve1[i - 1]) << i;
    }
}

TEST(TablesCurve, LinearTails)
{
    // From +2 dB up, kCurve0 falls by a fixed step per 0.05 dB; the +5 and +10 dB rows give
    // (-52.0273505 + 49.2264592) / 100 = -0.028008913.
    for (int i = levelIndex(2.0) + 1; i < kCurveN; ++i)
        ASSERT_NEAR(kCurve0[i] - kCurve0[i - 1], -0.0280089, 1e-7) << i;
    // kCurve1's straight tail starts at +5 dB; the +5 and +10 dB rows give (-56.0637516 +
    // 55.6260884) / 100 = -0.004376632 per step.
    for (int i = levelIndex(5.0) + 1; i < kCurveN; ++i)
        ASSERT_NEAR(kCurve1[i] - kCurve1[i - 1], -0.0043766, 1e-6) << i;
    // Below +2 dB "Comp" is steeper than its tail.
    EXPECT_LT(kCurve0[levelIndex(2.0)] - kCurve0[levelIndex(2.0) - 1], -0.0280089 - 1e-4);
}

// ----------------------------------------------------------------------------- given tables

TEST(TablesGiven, OutputHighPassesAreCookbookDesigns)
{
    struct Row
    {
        int rate;
        const double* c;
    };
    const Row rows[] = {{44100, kHp44100}, {48000, kHp48000},   {88200, kHp88200},
                        {96000, kHp96000}, {176400, kHp176400}, {192000, kHp192000}};
    // The corner frequency and Q fed into the cookbook high-pass formulas below.
    const double f0 = 1.905895, q = 0.782095;
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.rate);
        const double w0 = 2.0 * kPi * f0 / r.rate;
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // Cookbook high-pass coefficients b0, b1, b2, a1 and a2, each divided by a0 = 1 + alpha so
        // that a0 becomes 1, as biquadDb expects.
        const double expect[5] = {(1.0 + std::cos(w0)) / 2.0 / a0, -(1.0 + std::cos(w0)) / a0,
                                  (1.0 + std::cos(w0)) / 2.0 / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha) / a0};
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(r.c[k], expect[k], 1e-9) << k;
        // Exact identities of the design catch a wrong digit anywhere in a row.
        EXPECT_EQ(r.c[2], r.c[0]);
        EXPECT_NEAR(r.c[1], -2.0 * r.c[0], 1e-15);
        // From the formulas, 1 - a1 + a2 = (2 + 2 cos w0) / a0, which is exactly 4 b0.
        EXPECT_NEAR(1.0 - r.c[3] + r.c[4], 4.0 * r.c[0], 1e-15);
        EXPECT_NEAR(biquadDb(r.c, 1, 1000.0, r.rate), 0.0, 1e-5);
        EXPECT_NEAR(biquadDb(r.c, 1, 20000.0, r.rate), 0.0, 1e-5);
        // At its corner a cookbook high-pass has a magnitude of exactly Q, here 20
        // log10(0.782095), about -2.13 dB.
        EXPECT_NEAR(biquadDb(r.c, 1, f0, r.rate), 20.0 * std::log10(q), 0.01); // |H(f0)| = Q
    }
}

TEST(TablesGiven, SideChainWeightingResponse)
{
    struct Point
    {
        double f, db, tol;
    };
    // Tolerances: half a unit of the last stated digit plus a little.
    const Point pts[] = {{10.0, -3.95, 0.01},  {100.0, -1.06, 0.01},  {1000.0, 0.0, 0.01},
                         {2000.0, 0.82, 0.01}, {10000.0, -1.1, 0.05}, {20000.0, -1.6, 0.05}};
    for (int rate : {44100, 48000})
    {
        const double* sc = rate == 44100 ? kSc44100 : kSc48000;
        // Coefficients 2 and 4 are b2 and a2, so with both at zero the first of the three sections
        // is first order.
        EXPECT_EQ(sc[2], 0.0); // first section is first order
        EXPECT_EQ(sc[4], 0.0);
        for (const Point& p : pts)
            EXPECT_NEAR(biquadDb(sc, 3, p.f, rate), p.db, p.tol) << rate << " Hz rate, " << p.f << " Hz";
    }
}

TEST(TablesGiven, SaturationBoostAndCapacitorCorner)
{
    for (int rate : {44100, 48000})
    {
        SCOPED_TRACE(rate);
        const double* sat = rate == 44100 ? kSat44100 : kSat48000;
        // A single biquad: it boosts toward the lowest frequencies, is flat around 500 Hz and sits
        // about -1.25 dB at the top of the band.
        EXPECT_NEAR(biquadDb(sat, 1, 10.0, rate), 15.7, 0.05);
        EXPECT_NEAR(biquadDb(sat, 1, 50.0, rate), 4.5, 0.05);
        EXPECT_NEAR(biquadDb(sat, 1, 500.0, rate), 0.0, 0.05);
        EXPECT_NEAR(biquadDb(sat, 1, 15000.0, rate), -1.25, 0.02);
        EXPECT_NEAR(biquadDb(sat, 1, 20000.0, rate), -1.25, 0.02);

        // Bilinear first-order high-pass: b0 = 2fs / (2fs + wc), b1 = -b0, a1 = 1 - 2 b0.
        const double* cap = rate == 44100 ? kCap44100 : kCap48000;
        EXPECT_EQ(cap[1], -cap[0]);
        EXPECT_EQ(cap[2], 0.0);
        EXPECT_EQ(cap[4], 0.0);
        EXPECT_NEAR(cap[3], 1.0 - 2.0 * cap[0], 1e-15);
        // Inverting b0 = 2fs / (2fs + wc) gives wc = 2fs (1 / b0 - 1); dividing by 2 pi turns that
        // into Hz.
        const double corner = 2.0 * rate * (1.0 / cap[0] - 1.0) / (2.0 * kPi);
        EXPECT_NEAR(corner, 331.22, 0.005);
    }
}

TEST(TablesGiven, KnobLawGrids)
{
    // Each gain control value is the double nearest its three-place decimal.
    for (int i = 0; i < kGainN; ++i)
    {
        // The grid in thousandths: the first six entries run from 94 to 99, then it steps by 10
        // from 100; for example, i = 7 gives 110 and the text "0.110".
        const int milli = i < 6 ? 94 + i : 100 + 10 * (i - 6);
        char text[16];
        std::snprintf(text, sizeof text, "%d.%03d", milli / 1000, milli % 1000);
        // strtod returns the double nearest the decimal text, which lets the comparison be exact.
        EXPECT_EQ(kGainV[i], std::strtod(text, nullptr)) << i;
    }
    for (int i = 0; i < kPeakN; ++i)
        EXPECT_EQ(kPeakV[i], (7 + i) * 0.025) << i;
    // Multiplying 7 by 0.025 does not give the double nearest 0.175, hence this value; since the
    // last entry is also exactly 1.0, the grid has 34 entries.
    EXPECT_EQ(kPeakV[0], 0.17500000000000002);
    EXPECT_EQ(kPeakV[kPeakN - 1], 1.0);

    EXPECT_EQ(kGainDb[0], -67.37);
    EXPECT_EQ(kGainDb[6], -21.949757292052272);
    EXPECT_EQ(kGainDb[90], 37.649559656187606);
    // From index 91 on, the gain law stays flat at its top value.
    for (int i = 91; i < kGainN; ++i)
        EXPECT_EQ(kGainDb[i], 37.70215963956127) << i;
    EXPECT_EQ(kPeakT[0], -43.960492910077946);
    EXPECT_EQ(kPeakT[31], -0.009136555178287153);
    // kPeakT is flat across its last entries, equal at index 31 and index 33.
    EXPECT_EQ(kPeakT[33], -0.009136555178287153);
}

TEST(TablesGiven, BreakpointTablesAscend)
{
    // The breakpoint search needs strictly ascending X; the laws themselves never fall.
    auto strictlyUp = [](const double* x, int n)
    {
        // Returns the first index that breaks the rule, or 0 if none does; index 0 can never fail,
        // so 0 is unambiguous, and the negated form also fails on NaN.
        for (int i = 1; i < n; ++i)
            if (!(x[i] > x[i - 1]))
                return i;
        return 0;
    };
    auto neverDown = [](const double* y, int n)
    {
        for (int i = 1; i < n; ++i)
            if (y[i] < y[i - 1])
                return i;
        return 0;
    };
    EXPECT_EQ(strictlyUp(kGainV, kGainN), 0);
    EXPECT_EQ(strictlyUp(kPeakV, kPeakN), 0);
    EXPECT_EQ(strictlyUp(kColT, kColN), 0);
    EXPECT_EQ(strictlyUp(kRipG, kRipN), 0);
    EXPECT_EQ(neverDown(kGainDb, kGainN), 0);
    EXPECT_EQ(neverDown(kPeakT, kPeakN), 0);
    EXPECT_EQ(neverDown(kColLE, kColN), 0);
    // The first column of kEmph rises strictly from exactly 0.0 in the first row to exactly 1.0 in
    // the last.
    for (int i = 1; i < kEmphRows; ++i)
        EXPECT_GT(kEmph[i][0], kEmph[i - 1][0]) << i;
    EXPECT_EQ(kEmph[0][0], 0.0);
    EXPECT_EQ(kEmph[kEmphRows - 1][0], 1.0);
    EXPECT_EQ(kEmph[kEmphRows - 1][2], 0.0);
}

TEST(TablesGiven, ColourBreakpointsSitOnPeakLawValues)
{
    // Every colour breakpoint is a peak-law drive rounded to the places shown.
    const int match[kColN] = {0, 1, 5, 9, 13, 17, 21, 25, 29, 31};
    const double places[kColN] = {0.005, 0.005, 0.005, 0.005, 0.005, 0.005, 0.005, 0.005, 0.05, 0.0005};
    for (int i = 0; i < kColN; ++i)
        EXPECT_NEAR(kColT[i], kPeakT[match[i]], places[i]) << i;
}
