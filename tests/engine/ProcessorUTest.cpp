/*
 * Tests of mireo::Processor through its public calls: each test feeds seeded noise or a sine
 * through process() in blocks via run or runAll, then compares the result against a reference
 * built here (the input delayed by the latency, or unityPath's tone filter and DC blocker),
 * against a second processor driven differently, or against the ramps, drive and emphasis
 * coefficients the processor exposes. The static laws makeupGain, driveDb and emphasisTriple are
 * checked at sample points of their inputs. Every test builds its own processors, so no state is
 * shared between tests.
 */
#include "mireo/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using Buffers = std::vector<std::vector<double>>;

// Uniform noise in [-amp, amp); all channels are filled in turn from one seeded generator, so
// channels differ from each other but the same seed always gives the same buffers.
Buffers noise(int channels, int len, unsigned seed, double amp = 0.5)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-amp, amp);
    Buffers b(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(len)));
    for (auto& c : b)
        for (auto& v : c)
            v = d(rng);
    return b;
}

// Every channel gets the same sine, starting at phase zero; the constant is 2π.
Buffers sine(int channels, int len, double rate, double freq, double amp)
{
    Buffers b(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(len)));
    for (auto& c : b)
        for (size_t n = 0; n < c.size(); ++n)
            c[n] = amp * std::sin(6.283185307179586 * freq * static_cast<double>(n) / rate);
    return b;
}

// Processes [start, start + len) of every channel in place.
void run(mireo::Processor& proc, Buffers& b, int start, int len, const mireo::Params& p)
{
    // Pointers are offset by start, and the channel count passed is the number of buffers, which
    // may exceed the prepared channel count.
    std::vector<double*> ptr;
    for (auto& c : b)
        ptr.push_back(c.data() + start);
    proc.process(ptr.data(), static_cast<int>(ptr.size()), len, p);
}

// The last block is shorter when len is not a multiple of block: 3000 samples in blocks of 300
// give ten full blocks, while 52920 in blocks of 512 give 103 full blocks and one of 184.
void runAll(mireo::Processor& proc, Buffers& b, const mireo::Params& p, int block = 512)
{
    const int len = static_cast<int>(b[0].size());
    for (int s = 0; s < len; s += block)
        run(proc, b, s, std::min(block, len - s), p);
}

// Tone filter and DC blocker of the rate set, delayed to the engine's latency.
std::vector<double> unityPath(const mireo::RateTab& t, const std::vector<double>& x)
{
    // The FIR already delays by (linTaps - 1) / 2, so the rest of the latency is added as a shift:
    // 87 - 87 = 0 at 44100, but 119 - 49 = 70 at 96000.
    const int shift = t.latency - (t.linTaps - 1) / 2;
    std::vector<double> y(x.size(), 0.0);
    double s1 = 0.0, s2 = 0.0;
    const double* c = t.hp;
    // The output index n + shift must stay inside y, so the last shift inputs are dropped and the
    // first shift outputs stay zero.
    for (size_t n = 0; n + static_cast<size_t>(shift) < x.size(); ++n)
    {
        double a = 0.0;
        // FIR over t.lin, with samples before the start of x taken as zero.
        for (int k = 0; k < t.linTaps && k <= static_cast<int>(n); ++k)
            a += t.lin[k] * x[n - static_cast<size_t>(k)];
        // Transposed direct form II biquad on t.hp: c[0..2] are the feed-forward terms and c[3],
        // c[4] the feedback terms, with a leading denominator coefficient of 1.
        const double out = c[0] * a + s1;
        s1 = (c[1] * a - c[3] * out) + s2;
        s2 = c[2] * a - c[4] * out;
        y[n + static_cast<size_t>(shift)] = out;
    }
    return y;
}

double db(double lin)
{
    return 20.0 * std::log10(lin);
}

mireo::Params flatParams()
{
    mireo::Params p;
    p.peak = 0.0; // about -69 dB of drive: no reduction for quiet signals
    return p;
}
} // namespace

// An unprepared processor already reports the base-family latency and exactly 0 dB. Rates that are
// not in the table take the latency of the nearest row; 72000 lands on the 88200 row and 22050 on
// the 44100 row.
TEST(ProcessorU, LatencyFollowsTheRateFamily)
{
    mireo::Processor fresh;
    EXPECT_EQ(fresh.getLatency(), 87);
    EXPECT_EQ(fresh.getGrDb(), 0.0);

    struct Case
    {
        double rate;
        int latency;
    };
    for (const Case c : {Case{44100, 87}, Case{48000, 87}, Case{88200, 119}, Case{96000, 119}, Case{176400, 152},
                         Case{192000, 152}, Case{72000, 119}, Case{22050, 87}})
    {
        mireo::Processor proc;
        proc.prepare(c.rate, 2);
        EXPECT_EQ(proc.getLatency(), c.latency) << c.rate;
    }
}

// Silence must stay exactly zero and the reported reduction exactly 0.0, both at the defaults and
// at the loud corner (peak 1, gain 1, mode 1, emph 0). That is 11025 samples at 44100 and 48000 at
// 192000, in blocks of 512.
TEST(ProcessorU, SilenceGivesSilenceAndExactlyZeroDb)
{
    mireo::Params loud;
    loud.peak = 1.0;
    loud.gain = 1.0;
    loud.mode = 1;
    loud.emph = 0.0;
    for (const auto& p : {mireo::Params{}, loud})
        for (double rate : {44100.0, 192000.0})
        {
            mireo::Processor proc;
            proc.prepare(rate, 2);
            Buffers b(2, std::vector<double>(static_cast<size_t>(rate / 4), 0.0));
            runAll(proc, b, p);
            EXPECT_EQ(proc.getGrDb(), 0.0);
            for (const auto& c : b)
                for (double v : c)
                    ASSERT_EQ(v, 0.0);
        }
}

// Each of the three settings must give the input delayed by the latency bit for bit, with zeros
// before it; blocks of 300 make the delay line cross block edges.
TEST(ProcessorU, MixZeroAndPowerOffGiveTheExactDelayedInput)
{
    mireo::Params mixZero;
    mixZero.mix = 0.0;
    mireo::Params powerOff;
    powerOff.power = false;
    mireo::Params negativeMix;
    negativeMix.mix = -0.5; // clamped to 0
    for (const auto& p : {mixZero, powerOff, negativeMix})
        for (double rate : {44100.0, 96000.0, 176400.0})
        {
            mireo::Processor proc;
            proc.prepare(rate, 2);
            const Buffers x = noise(2, 3000, 1, 0.9);
            Buffers b = x;
            runAll(proc, b, p, 300);
            const size_t lat = static_cast<size_t>(proc.getLatency());
            for (size_t c = 0; c < 2; ++c)
                for (size_t n = 0; n < x[c].size(); ++n)
                    ASSERT_EQ(b[c][n], n >= lat ? x[c][n - lat] : 0.0) << rate << " " << n;
        }
}

TEST(ProcessorU, SettledQuietPathIsMakeupTimesToneFilter)
{
    // With no reduction and a quiet signal the cell gain is 1 and the residual
    // negligible: the output is the make-up gain times the unity path.
    for (double rate : {44100.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        // Only the last 2000 samples are compared, after about a second of settling, against the
        // reference built from this processor's own rate set.
        mireo::Processor proc;
        proc.prepare(rate, 1);
        mireo::Params p = flatParams();
        p.gain = 0.5; // 14.501285406675237 dB
        const double m = std::pow(10.0, 14.501285406675237 / 20.0);
        Buffers b = noise(1, static_cast<int>(rate * 1.2), 4, 0.005);
        const auto ref = unityPath(proc.rateSet(), b[0]);
        runAll(proc, b, p);
        EXPECT_EQ(proc.getGrDb(), 0.0);
        for (size_t n = b[0].size() - 2000; n < b[0].size(); ++n)
            ASSERT_NEAR(b[0][n], m * ref[n], 2e-5) << n;
    }
}

// 0.0935 is the top of the silent part of the gain law, where makeupGain is 0 (see GainLaw).
TEST(ProcessorU, SilentWetRoadAtTheBottomOfTheGainLaw)
{
    mireo::Params p;
    p.gain = 0.0935;
    {
        // The gain alignment starts at unity: at the base rate the first (linTaps - 1) / 2
        // outputs are the unity path whatever the gain; then the wet road is silent.
        mireo::Processor proc;
        proc.prepare(44100, 1);
        Buffers b = noise(1, 400, 2, 0.9);
        const auto ref = unityPath(proc.rateSet(), b[0]);
        runAll(proc, b, p);
        // 87 is (175 - 1) / 2 at 44100, where the shift is zero, so the reference and the output
        // line up sample for sample here.
        for (size_t n = 0; n < 87; ++n)
            ASSERT_NEAR(b[0][n], ref[n], 1e-12) << n;
        // After that the output must stay below a thousandth of the reference plus a small floor.
        for (size_t n = 87; n < 400; ++n)
            ASSERT_LT(std::fabs(b[0][n]), 1e-3 * std::fabs(ref[n]) + 1e-4) << n;
    }
    for (double rate : {44100.0, 96000.0, 192000.0})
    {
        // Starting with silence, nothing ever reaches the output.
        mireo::Processor quiet;
        quiet.prepare(rate, 2);
        // The first 400 samples are zeroed and loud noise follows; even so, every output sample
        // must be exactly zero.
        Buffers s = noise(2, 4000, 3, 0.9);
        for (auto& c : s)
            std::fill(c.begin(), c.begin() + 400, 0.0);
        runAll(quiet, s, p);
        for (const auto& c : s)
            for (double v : c)
                ASSERT_EQ(v, 0.0) << rate;
    }
}

// The expected values are not derived from anything here. A midpoint case such as 0.0945 lies
// halfway between two neighbouring law points, which implies linear interpolation in dB.
// Everything from 0.97 up, including 1.5, gives the top value.
TEST(ProcessorU, GainLaw)
{
    struct Case
    {
        double v;
        double dB; // NAN: silent
    };
    // For 0.0 and 0.0935, NAN marks a law point whose gain must be exactly 0.
    const Case cases[] = {
        {0.0, NAN},
        {0.0935, NAN},
        {0.0936, -67.37},
        {0.094, -67.37},
        {0.0945, (-67.37 + -59.25) / 2},
        {0.10, -21.949757292052272},
        {0.235, (-0.32479612796634705 + 0.37170506606440856) / 2},
        {0.5, 14.501285406675237},
        {0.97, 37.70215963956127},
        {1.0, 37.70215963956127},
        {1.5, 37.70215963956127},
    };
    for (const auto& c : cases)
    {
        const double g = mireo::Processor::makeupGain(c.v);
        if (std::isnan(c.dB))
            EXPECT_EQ(g, 0.0) << c.v;
        else
            EXPECT_NEAR(db(g), c.dB, 1e-9) << c.v;
    }
}

TEST(ProcessorU, PeakLaw)
{
    // The first segment runs from 0.175 to 0.2. Below 0.175 the law falls at twice this slope: 2 ×
    // 71.33 × 0.175 ≈ 24.97 dB below -43.96 gives about -68.93 at 0, which matches the first case.
    const double slope = (-42.17721611972465 - -43.960492910077946) / 0.025; // first segment, dB per unit
    struct Case
    {
        double v, dB, tol;
    };
    // 0.1875 is the middle of the first segment. From 0.99 upward the law returns the top value
    // (1.0 and 2.0 exactly).
    const Case cases[] = {
        {0.0, -68.93, 0.005},
        {0.17, -43.960492910077946 - 2 * slope * 0.005, 1e-9},
        {0.175, -43.960492910077946, 0.0},
        {0.1875, (-43.960492910077946 + -42.17721611972465) / 2, 1e-9},
        {0.5, -24.023231522837868, 1e-9},
        {0.99, -0.009136555178287153, 1e-12},
        {1.0, -0.009136555178287153, 0.0},
        {2.0, -0.009136555178287153, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(mireo::Processor::driveDb(c.v), c.dB, c.tol) << c.v;

    // The engine hands the law's dB value on at once in the first block.
    mireo::Processor proc;
    proc.prepare(44100, 1);
    mireo::Params p;
    p.peak = 0.0;
    // A call with no channels and no samples still runs the first-block setup, so the drive takes
    // the law's value at once.
    proc.process(nullptr, 0, 0, p);
    EXPECT_NEAR(proc.drive(), -68.93, 0.005);
}

TEST(ProcessorU, FirstBlockJumpsLaterChangesRampOver50ms)
{
    // baseLen is 50 ms at the base rate, hostLen 50 ms at the actual host rate, and factor is the
    // table's oversampling. At 72000 the row is 88200 (base 44100, factor 2), so baseLen is 2205
    // but hostLen is 3600, which is 50 ms at 72000 itself.
    struct Case
    {
        double rate;
        int baseLen, hostLen, factor;
    };
    for (const Case c : {Case{44100, 2205, 2205, 1}, Case{96000, 2400, 4800, 2}, Case{176400, 2205, 8820, 4},
                         Case{72000, 2205, 3600, 2}})
    {
        SCOPED_TRACE(c.rate);
        mireo::Processor proc;
        proc.prepare(c.rate, 2);
        mireo::Params a;
        a.gain = 0.5;
        a.mix = 0.25;
        a.peak = 0.5;
        a.mode = 0;
        a.power = true;
        a.emph = 0.5;
        std::vector<double*> none(2, nullptr);
        // A 0-sample first block still performs the setup.
        proc.process(none.data(), 2, 0, a);
        EXPECT_EQ(proc.gainRamp().current, mireo::Processor::makeupGain(0.5));
        EXPECT_EQ(proc.mixRamp().current, 0.25);
        EXPECT_EQ(proc.modeRamp().current, 0.0);
        EXPECT_EQ(proc.powerRamp().current, 1.0);
        EXPECT_EQ(proc.drive(), mireo::Processor::driveDb(0.5));
        for (const auto* r : {&proc.gainRamp(), &proc.mixRamp(), &proc.peakRamp(), &proc.modeRamp(), &proc.powerRamp(),
                              &proc.emphasisRamp()})
            EXPECT_EQ(r->remaining, 0);

        mireo::Params z = a;
        z.gain = 1.0;
        z.mix = 1.0;
        z.peak = 1.0;
        z.mode = 1;
        z.power = false;
        z.emph = 0.0;
        // A 0-sample block takes the new targets but does not move.
        proc.process(none.data(), 2, 0, z);
        EXPECT_EQ(proc.gainRamp().current, mireo::Processor::makeupGain(0.5));
        EXPECT_EQ(proc.gainRamp().target, mireo::Processor::makeupGain(1.0));
        EXPECT_EQ(proc.mixRamp().current, 0.25);
        // Mix and power ramp over host samples; gain, peak, mode and emphasis ramp over base
        // ticks.
        EXPECT_EQ(proc.mixRamp().remaining, c.hostLen);
        EXPECT_EQ(proc.powerRamp().remaining, c.hostLen);
        for (const auto* r : {&proc.gainRamp(), &proc.peakRamp(), &proc.modeRamp(), &proc.emphasisRamp()})
            EXPECT_EQ(r->remaining, c.baseLen);
        EXPECT_EQ(proc.emphasisRamp().current, 0.0);
        EXPECT_EQ(proc.emphasisRamp().target, 1.0);

        // Half the ramp: base ramps tick once per factor host samples.
        const int half = c.baseLen / 2 * c.factor;
        Buffers x = noise(2, half, 5, 0.1);
        run(proc, x, 0, half, z);
        const int ticks = half / c.factor;
        EXPECT_EQ(proc.modeRamp().remaining, c.baseLen - ticks);
        EXPECT_NEAR(proc.modeRamp().current, static_cast<double>(ticks) / c.baseLen, 1e-12);
        EXPECT_EQ(proc.mixRamp().remaining, c.hostLen - half);
        EXPECT_NEAR(proc.mixRamp().current, 0.25 + 0.75 * half / c.hostLen, 1e-12);
        EXPECT_NEAR(proc.powerRamp().current, 1.0 - static_cast<double>(half) / c.hostLen, 1e-12);
        EXPECT_GT(proc.drive(), mireo::Processor::driveDb(0.5));
        EXPECT_LT(proc.drive(), mireo::Processor::driveDb(1.0));

        // The rest of the ramp lands exactly on the targets.
        Buffers y = noise(2, c.hostLen + c.factor, 6, 0.1);
        run(proc, y, 0, c.hostLen + c.factor, z);
        EXPECT_EQ(proc.gainRamp().current, mireo::Processor::makeupGain(1.0));
        EXPECT_EQ(proc.mixRamp().current, 1.0);
        EXPECT_EQ(proc.modeRamp().current, 1.0);
        EXPECT_EQ(proc.powerRamp().current, 0.0);
        EXPECT_EQ(proc.emphasisRamp().current, 1.0);
        // This is driveDb(1.0), the top of the peak law.
        EXPECT_NEAR(proc.drive(), -0.009136555178287153, 1e-12);
    }
}

TEST(ProcessorU, MixRampBlendsSampleBySample)
{
    // Mix ramps from 0 to 1 over 2205 host samples at 44100: the output moves from the
    // delayed dry input to the wet road by 1/2205 per sample.
    const Buffers x = noise(1, 6000, 8, 0.3);
    mireo::Params wetP;
    mireo::Params dryP;
    dryP.mix = 0.0;
    mireo::Processor ramped, wet;
    ramped.prepare(44100, 1);
    wet.prepare(44100, 1);
    Buffers a = x, w = x;
    run(ramped, a, 0, 1000, dryP);
    run(wet, w, 0, 1000, wetP);
    // The ramped processor starts with mix 0 because its first block jumped, then ramps to 1. The
    // wet processor's output stands in for the wet road, which the test assumes does not depend on
    // mix.
    run(ramped, a, 1000, 5000, wetP);
    run(wet, w, 1000, 5000, wetP);
    for (size_t n = 1000; n < 6000; ++n)
    {
        const double dry = x[0][n - 87];
        // At n = 1000 the mix is 1/2205 and it reaches 1 at n = 3204. The output must equal dry +
        // mix × (wet - dry).
        const double mix = std::min(1.0, static_cast<double>(n - 999) / 2205.0);
        ASSERT_NEAR(a[0][n] - dry, mix * (w[0][n] - dry), 1e-12) << n;
    }
}

TEST(ProcessorU, BypassIsSilentForTheLatencyThenReturnsAtOnce)
{
    for (double rate : {44100.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        const Buffers x = noise(2, 3000, 12, 0.8);
        mireo::Processor toggled, steady;
        toggled.prepare(rate, 2);
        steady.prepare(rate, 2);
        Buffers a = x, s = x;
        // The steady processor never bypasses and serves as the reference before and after the
        // bypassed block.
        mireo::Params on;
        on.bypass = true;
        const mireo::Params off;
        run(toggled, a, 0, 1000, off);
        run(toggled, a, 1000, 1000, on);
        run(toggled, a, 2000, 1000, off);
        runAll(steady, s, off, 1000);
        const size_t lat = static_cast<size_t>(toggled.getLatency());
        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t n = 0; n < 1000; ++n)
                ASSERT_EQ(a[c][n], s[c][n]);
            for (size_t n = 1000; n < 2000; ++n)
                ASSERT_EQ(a[c][n], n < 1000 + lat ? 0.0 : x[c][n - lat]) << n;
            // Dry and wet roads kept running: back on the processed road at once.
            for (size_t n = 2000; n < 3000; ++n)
                ASSERT_EQ(a[c][n], s[c][n]) << n;
        }
    }
}

TEST(ProcessorU, EmphasisResponseAtTheBottomOfItsLaw)
{
    mireo::Processor proc;
    proc.prepare(44100, 1);
    mireo::Params p;
    p.emph = 0.0;
    proc.process(nullptr, 0, 0, p);
    ASSERT_TRUE(proc.emphasisActive());
    const double* e = proc.emphasis();
    // e holds two first-order sections, (e0 + e1 z⁻¹)/(1 + e2 z⁻¹) and (e3 + e4 z⁻¹)/(1 + e5 z⁻¹).
    // Each is evaluated at z⁻¹ = e^(-jω) for ω = 2πf / 44100.
    auto response = [&](double f)
    {
        const std::complex<double> z1 = std::polar(1.0, -6.283185307179586 * f / 44100.0);
        const auto h = (e[0] + e[1] * z1) / (1.0 + e[2] * z1) * (e[3] + e[4] * z1) / (1.0 + e[5] * z1);
        return db(std::abs(h));
    };
    struct Point
    {
        double f, dB, tol;
    };
    for (const Point pt : {Point{20, -2.7, 0.1}, Point{100, -12.0, 0.1}, Point{300, -15.2, 0.1},
                           Point{1000, -11.7, 0.1}, Point{4500, -2.8, 0.1}, Point{15000, -0.1, 0.05}})
        EXPECT_NEAR(response(pt.f), pt.dB, pt.tol) << pt.f;
    // At DC the two sections together must have unity gain.
    EXPECT_NEAR(response(0.0), 0.0, 1e-9);

    p.emph = 1.0;
    mireo::Processor flat;
    flat.prepare(44100, 1);
    flat.process(nullptr, 0, 0, p);
    // At the top of the emphasis law the filter is switched off and reports 0 dB.
    EXPECT_FALSE(flat.emphasisActive());
    EXPECT_EQ(flat.emphasisNow().db, 0.0);
}

TEST(ProcessorU, EmphasisTripleInterpolatesBetweenRows)
{
    // An input below the law's range still returns a fixed triple; the exact values are pinned bit
    // for bit.
    const auto a = mireo::Processor::emphasisTriple(-1.0);
    EXPECT_EQ(a.f1, 4477.216512365867);
    EXPECT_EQ(a.db, -16.980139742645797);
    EXPECT_EQ(a.f2, 21.124301341024402);
    // Half-way between rows 4 (0.5) and 5 (0.6): geometric corners, linear dB.
    const auto m = mireo::Processor::emphasisTriple(0.55);
    // Corner frequencies interpolate as the geometric mean of the neighbouring rows, while the dB
    // value is the arithmetic mean.
    EXPECT_NEAR(m.f1, std::sqrt(4617.67089423126 * 4674.222699771902), 1e-9);
    EXPECT_NEAR(m.db, (-16.883562447798873 + -16.97923983978035) / 2, 1e-12);
    EXPECT_NEAR(m.f2, std::sqrt(39.033220446613406 * 47.44632062997974), 1e-9);
    // On a row.
    const auto r = mireo::Processor::emphasisTriple(0.9);
    EXPECT_NEAR(r.db, -8.44904875585719, 1e-12);
    const auto top = mireo::Processor::emphasisTriple(0.999999);
    EXPECT_NEAR(top.db, 0.0, 1e-4);
}

TEST(ProcessorU, EmphasisMorphRefreshesEvery16BaseSamplesAndLands)
{
    mireo::Processor proc;
    proc.prepare(44100, 1);
    mireo::Params p;
    p.emph = 1.0;
    Buffers b = noise(1, 1, 1, 0.1);
    // The first block sets emphasis straight to the top of its law, which leaves the filter off.
    run(proc, b, 0, 1, p);
    EXPECT_FALSE(proc.emphasisActive());

    p.emph = 0.0;
    std::vector<std::vector<double>> coefs;
    // 2205 single-sample blocks make up the whole 50 ms base ramp at 44100. coefs[k] holds the
    // coefficients after tick k + 1.
    for (int k = 0; k < 2205; ++k)
    {
        run(proc, b, 0, 1, p);
        coefs.emplace_back(proc.emphasis(), proc.emphasis() + 6);
    }
    EXPECT_TRUE(proc.emphasisActive());
    // Recomputed on the 1st, 17th, 33rd ... tick, held in between.
    EXPECT_EQ(coefs[1], coefs[0]);
    EXPECT_EQ(coefs[15], coefs[0]);
    EXPECT_NE(coefs[16], coefs[15]);
    EXPECT_EQ(coefs[31], coefs[16]);
    EXPECT_NE(coefs[32], coefs[31]);

    // After the ramp lands, the coefficients must match a processor that jumped straight to emph 0
    // on its first block.
    mireo::Processor direct;
    direct.prepare(44100, 1);
    direct.process(nullptr, 0, 0, p);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(proc.emphasis()[i], direct.emphasis()[i], 1e-12) << i;
}

TEST(ProcessorU, LoudSignalIsReducedAndLinked)
{
    for (int mode : {0, 1})
    {
        mireo::Processor proc;
        proc.prepare(48000, 2);
        mireo::Params p;
        p.mode = mode;
        p.peak = 0.6;
        // The right channel is the left scaled by 0.1. If one gain is shared, the RMS ratio over
        // the settled last 4000 samples stays at 0.1.
        Buffers b = sine(2, 24000, 48000, 440, 0.7);
        for (auto& v : b[1])
            v *= 0.1; // quiet right channel, same shape
        const Buffers x = b;
        runAll(proc, b, p);
        // Reduction must be clearly active (below -6 dB) but bounded (above -60 dB).
        EXPECT_LT(proc.getGrDb(), -6.0) << mode;
        EXPECT_GT(proc.getGrDb(), -60.0) << mode;
        // One shared gain: the right channel follows the left one's reduction.
        double el = 0.0, er = 0.0;
        for (size_t n = 20000; n < 24000; ++n)
        {
            el += b[0][n] * b[0][n];
            er += b[1][n] * b[1][n];
        }
        EXPECT_NEAR(std::sqrt(er / el), 0.1, 0.01);
        for (const auto& c : b)
            for (double v : c)
                ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(ProcessorU, ChannelsBeyondEightPassUntouched)
{
    mireo::Processor proc;
    // Ten channels are prepared and fed, but only the first eight are processed; default
    // parameters visibly change those eight.
    proc.prepare(44100, 10);
    const Buffers x = noise(10, 2000, 21, 0.5);
    Buffers b = x;
    runAll(proc, b, mireo::Params{});
    for (size_t c = 0; c < 10; ++c)
    {
        if (c >= 8)
            EXPECT_EQ(b[c], x[c]) << c;
        else
            EXPECT_NE(b[c], x[c]) << c;
    }

    // Fewer prepared channels than the buffer holds: the extra ones are left alone too.
    mireo::Processor mono;
    // A mono-prepared processor is given two buffers; the second must come back unchanged.
    mono.prepare(44100, 1);
    Buffers s = noise(2, 500, 22, 0.5);
    const Buffers sx = s;
    runAll(mono, s, mireo::Params{});
    EXPECT_EQ(s[1], sx[1]);
    EXPECT_NE(s[0], sx[0]);
}

TEST(ProcessorU, RepreparingStartsAfresh)
{
    const Buffers x = noise(2, 3000, 30, 0.6);
    mireo::Params p;
    p.peak = 0.8;
    mireo::Processor reused, fresh;
    Buffers junk = noise(2, 5000, 31, 0.9);
    // The reused processor is run at another rate with other parameters, then re-prepared. After
    // that, its output and reduction must match a fresh processor's bit for bit.
    reused.prepare(96000, 2);
    mireo::Params other;
    other.gain = 0.9;
    runAll(reused, junk, other);
    reused.prepare(44100, 2);
    fresh.prepare(44100, 2);
    Buffers a = x, b = x;
    runAll(reused, a, p);
    runAll(fresh, b, p);
    EXPECT_EQ(a, b);
    EXPECT_EQ(reused.getGrDb(), fresh.getGrDb());
}

TEST(ProcessorU, NanControlsCountAsTheBottomOfTheirRange)
{
    const double nan = std::nan("");
    mireo::Params bad;
    bad.peak = nan;
    bad.gain = nan;
    bad.mix = nan;
    bad.emph = nan;
    mireo::Params bottom;
    bottom.peak = 0.0;
    bottom.gain = 0.0;
    bottom.mix = 0.0;
    bottom.emph = 0.0;
    EXPECT_EQ(mireo::Processor::makeupGain(nan), 0.0);
    EXPECT_EQ(mireo::Processor::driveDb(nan), mireo::Processor::driveDb(0.0));

    // Both processors warm up for 2000 samples at the defaults, so the comparison also covers
    // ramping from the defaults towards NaN targets versus towards zero targets; the outputs must
    // be equal bit for bit.
    mireo::Processor a, b;
    a.prepare(44100, 2);
    b.prepare(44100, 2);
    const Buffers x = noise(2, 4000, 40, 0.9);
    Buffers ya = x, yb = x;
    run(a, ya, 0, 2000, mireo::Params{});
    run(b, yb, 0, 2000, mireo::Params{});
    run(a, ya, 2000, 2000, bad);
    run(b, yb, 2000, 2000, bottom);
    EXPECT_EQ(ya, yb);
    EXPECT_EQ(a.getGrDb(), b.getGrDb());
}
