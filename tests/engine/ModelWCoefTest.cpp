/*
 * Tests for the model W coefficient tables and the helpers built on them: table integrity,
 * breakpoint lookups (threshold, makeup gain, curves, high band), biquad designs and smoothing
 * coefficients. Filter designs are checked by evaluating their transfer function on the unit
 * circle with the local response helper, rather than by running audio through them. Lookup cases
 * are worked interpolations between published table rows, so a changed table index or offset shows
 * up as a wrong value.
 */
#include "mireow/Coef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>

using namespace mireow;

namespace
{
using cplx = std::complex<double>;

constexpr double kPi = 3.141592653589793;

// Evaluates H(z) at z = e^{jw} with a0 taken as 1; w is in radians per sample, so 0 is DC and kPi
// is Nyquist.
cplx response(const Biquad& f, double w)
{
    const cplx z1 = std::polar(1.0, -w);
    const cplx z2 = z1 * z1;
    return (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
}

// A zero magnitude gives -inf, so callers only pass nonzero values.
double db(double lin)
{
    return 20.0 * std::log10(lin);
}

double sum(const double* v, int n)
{
    return std::accumulate(v, v + n, 0.0);
}
} // namespace

TEST(ModelWTables, ValuesAsGiven)
{
    // Sums of the published columns catch a mistyped or dropped entry.
    EXPECT_NEAR(sum(kCoef, kCoefN), 30766.67640111, 1e-7);
    EXPECT_NEAR(sum(kGainDb, kGainN), 260.44, 1e-9);
    EXPECT_NEAR(sum(kPeakDisp, kDispN), 4601.16, 1e-9);
    EXPECT_NEAR(sum(kGainDisp, kDispN), 4375.6, 1e-9);

    // Spot values pin the layout of kCoef, which later tests index by fixed offsets such as 52,
    // 67, 88, 97 and 101.
    EXPECT_EQ(kCoef[0], 25.03356);
    EXPECT_EQ(kCoef[36], 0.0);
    EXPECT_EQ(kCoef[45], -28.0);
    EXPECT_EQ(kCoef[60], 15.15358);
    EXPECT_EQ(kCoef[100], 14408.37);
    EXPECT_EQ(kCoef[126], 0.7644581);
    EXPECT_EQ(kGainDb[0], -51.35);
    EXPECT_EQ(kGainDb[40], 38.79);

    // Third stage weights as published: 1 minus the other two.
    EXPECT_NEAR(1.0 - kCoef[88] - kCoef[89], 0.1148578, 1e-12);
    EXPECT_NEAR(1.0 - kCoef[97] - kCoef[98], 0.1274608, 1e-12);

    // Both dispersion tables must span 0 to 100 and rise strictly at every step.
    for (const double* t : {kPeakDisp, kGainDisp})
    {
        EXPECT_EQ(t[0], 0.0);
        EXPECT_EQ(t[kDispN - 1], 100.0);
        for (int i = 1; i < kDispN; ++i)
            EXPECT_GT(t[i], t[i - 1]) << i;
    }
    for (int i = 1; i < kGainN; ++i)
        EXPECT_GT(kGainDb[i], kGainDb[i - 1]) << i;
}

TEST(ModelWLookup, ThresholdAcrossPeakPositions)
{
    const struct
    {
        double peak, db;
    } cases[] = {
        {0.0, 26.9728158},   // first segment extended: coef[37] + 2 (coef[37] - coef[38])
        {0.1, 17.6557724},   // halfway along the extension
        {-0.1, 36.2898592},  // extension keeps going below 0
        {0.2, 8.338729},     // first breakpoint
        {0.45, -9.146613},   // an inner breakpoint
        {0.725, -29.315065}, // midway between -28 and -30.63013
        {1.0, -50.11501},    // last breakpoint
        {1.5, -50.11501},    // clamped above
    };
    // The extension below 0.2 keeps the first slope of 18.634 dB per 0.2, so -0.1 gives 26.9728158
    // + 9.317 = 36.2898592.
    for (const auto& c : cases)
        EXPECT_NEAR(thresholdDb(kCoef, c.peak), c.db, 1e-9) << c.peak;
    // An exact breakpoint must return the table value bit for bit, with no rounding from
    // interpolation.
    EXPECT_EQ(thresholdDb(kCoef, 0.2), 8.338729);
}

TEST(ModelWLookup, MakeupGainLaw)
{
    // Non-positive and NaN positions give a linear gain of 0, which is why db is not applied here.
    EXPECT_EQ(makeupGain(0.0), 0.0);
    EXPECT_EQ(makeupGain(-0.5), 0.0);
    EXPECT_EQ(makeupGain(std::nan("")), 0.0);

    const struct
    {
        // A position times 40 gives the table row: 1.5 / 40 falls halfway between rows 1 and 2,
        // (-41.78 + -33.53) / 2 = -37.655, and positions above 1 clamp to the last entry.
        double pos, db;
    } cases[] = {
        {1.0 / 40.0, -41.78}, {1.5 / 40.0, -37.655}, // halfway between -41.78 and -33.53
        {0.5, 7.06},          {1.0, 38.79},          {3.0, 38.79},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(db(makeupGain(c.pos)), c.db, 1e-9) << c.pos;
}

TEST(ModelWLookup, CurvesAndHighBand)
{
    // Value slices inside kCoef: the compress curve, the limit curve and the high-band amounts,
    // each paired with its own x table.
    const double* comp = kCoef + 52;
    const double* lim = kCoef + 67;
    const double* band = kCoef + 101;
    const struct
    {
        const double *b, *v;
        int n;
        double x, want;
    } cases[] = {
        {kOK, comp, kCurveN, -40.0, -0.04555872}, // clamped below
        {kOK, comp, kCurveN, 20.0, 15.15358},
        {kOK, comp, kCurveN, 50.0, 34.83618},
        {kOK, comp, kCurveN, 55.0, 34.542595}, // the curve falls at the top
        {kOK, comp, kCurveN, 60.0, 34.24901},
        {kOK, comp, kCurveN, 90.0, 34.24901},
        {kOK, comp, kCurveN, 1.5, 1.3000729},
        {kOK, lim, kCurveN, 20.0, 17.99376},
        {kOK, lim, kCurveN, 45.0, 31.213605},
        {kGK, band, kBandN, -3.0, -0.057954},
        {kGK, band, kBandN, 28.0, 3.376563},
        {kGK, band, kBandN, 34.0, 1.75075885}, // the lift collapses at heavy reduction
        {kGK, band, kBandN, 40.0, 0.1249547},
        {kGK, band, kBandN, 55.0, 0.1249547},
    };
    // Inputs outside a table clamp to its end values, as -40, 90 and 55 show.
    for (const auto& c : cases)
        EXPECT_NEAR(lookup(c.b, c.v, c.n, c.x), c.want, 1e-9) << c.x;
}

TEST(ModelWDesign, ResponsesAtTheirCorners)
{
    const double fs = 48000.0;
    // 1 kHz expressed in radians per sample at 48 kHz.
    const double w = 2.0 * kPi * 1000.0 / fs;

    const Biquad hp2 = highPass2(1000.0, fs);
    // For this high-pass the magnitude at the corner equals its Q.
    EXPECT_NEAR(std::abs(response(hp2, w)), 1.4142 / 2.0, 1e-9); // Q = 1.4142 / 2 at the corner
    EXPECT_NEAR(std::abs(response(hp2, 0.0)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(response(hp2, kPi)), 1.0, 1e-12);

    const Biquad pk = peaking(1000.0, 2.0, -6.5, fs);
    EXPECT_NEAR(db(std::abs(response(pk, w))), -6.5, 1e-9);
    EXPECT_NEAR(std::abs(response(pk, 0.0)), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(response(pk, kPi)), 1.0, 1e-12);

    const Biquad hp1 = highPass1(1000.0, fs);
    // A first-order high-pass is 3 dB down, sqrt(0.5), at its corner.
    EXPECT_NEAR(std::abs(response(hp1, w)), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::abs(response(hp1, 0.0)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(response(hp1, kPi)), 1.0, 1e-12);

    const Biquad sh = highShelf1(1000.0, 9.0, fs);
    EXPECT_NEAR(std::abs(response(sh, 0.0)), 1.0, 1e-12);
    EXPECT_NEAR(db(std::abs(response(sh, kPi))), 9.0, 1e-9);
}

TEST(ModelWDesign, FrequenciesLimitedToFortyFivePercentOfTheRate)
{
    // Exact comparison of every coefficient, so a clamp must produce identical designs.
    const auto same = [](const Biquad& a, const Biquad& b)
    { return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2; };

    // The 14408.37 Hz high band is designed at 14400 Hz at 32 kHz, and as given at 48 kHz.
    EXPECT_TRUE(same(highPass1(14408.37, 32000.0), highPass1(14400.0, 32000.0)));
    // The limit is 0.45 times the rate: 14400 Hz at 32 kHz, 21600 Hz at 48 kHz, 19845 Hz at 44.1
    // kHz and 3600 Hz at 8 kHz.
    EXPECT_FALSE(same(highPass1(14408.37, 48000.0), highPass1(21600.0, 48000.0)));

    EXPECT_TRUE(same(highPass2(30000.0, 44100.0), highPass2(19845.0, 44100.0)));
    EXPECT_TRUE(same(peaking(30000.0, 1.0, 3.0, 44100.0), peaking(19845.0, 1.0, 3.0, 44100.0)));
    EXPECT_TRUE(same(highShelf1(3843.655, 5.0, 8000.0), highShelf1(3600.0, 5.0, 8000.0)));

    // Below the limit the design still places its corner where asked.
    const double w = 2.0 * kPi * 14408.37 / 48000.0;
    EXPECT_NEAR(std::abs(response(highPass1(14408.37, 48000.0), w)), std::sqrt(0.5), 1e-12);
}

TEST(ModelWDesign, PeakingQFloor)
{
    // A Q of 0 and a Q of 0.05 design the same filter, so Q is raised to a floor of at least 0.05.
    const Biquad a = peaking(500.0, 0.0, 6.0, 48000.0);
    const Biquad b = peaking(500.0, 0.05, 6.0, 48000.0);
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.a2, b.a2);
}

TEST(ModelWDesign, TimeConstants)
{
    const double fs = 48000.0;
    // Zero or negative times give a coefficient of 1, a jump in one step; otherwise 1 - exp(-1 /
    // (t fs)), where 0.1 s at 48 kHz is 4800 samples.
    EXPECT_EQ(attackCoef(0.0, fs), 1.0);
    EXPECT_EQ(attackCoef(-1.0, fs), 1.0);
    EXPECT_NEAR(attackCoef(1.0 / fs, fs), 1.0 - std::exp(-1.0), 1e-15);
    EXPECT_NEAR(attackCoef(0.1, fs), 1.0 - std::exp(-1.0 / 4800.0), 1e-15);

    // The release multiplier is the per-sample retention exp(-1 / (t fs)), the complement of the
    // attack form.
    EXPECT_NEAR(releaseMul(0.1, fs), std::exp(-1.0 / 4800.0), 1e-15);
    // Shorter than 10 us counts as 10 us: exp(-1 / 0.48).
    EXPECT_NEAR(releaseMul(0.0, fs), 0.12451447144412296, 1e-15);
    EXPECT_NEAR(releaseMul(1e-9, fs), 0.12451447144412296, 1e-15);
}
