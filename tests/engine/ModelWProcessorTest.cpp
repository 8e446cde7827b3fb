#include "mireow/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace mireow;

namespace
{
using Buffer = std::vector<std::vector<double>>;
using cplx = std::complex<double>;

constexpr double kPi = 3.141592653589793;

Buffer noise(int channels, int n, double amp, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-amp, amp);
    Buffer b(channels, std::vector<double>(n));
    for (auto& c : b)
        for (double& x : c)
            x = u(rng);
    return b;
}

// Processes samples [start, start + n) of every channel in place as one block.
void processRange(Processor& proc, Buffer& buf, int start, int n, const Params& p)
{
    std::vector<double*> ptrs;
    for (auto& c : buf)
        ptrs.push_back(c.data() + start);
    proc.process(ptrs.data(), static_cast<int>(ptrs.size()), n, p);
}

void processAll(Processor& proc, Buffer& buf, const Params& p, int block = 512)
{
    const int n = static_cast<int>(buf[0].size());
    for (int s = 0; s < n; s += block)
        processRange(proc, buf, s, std::min(block, n - s), p);
}

cplx response(const Biquad& f, double w)
{
    const cplx z1 = std::polar(1.0, -w);
    const cplx z2 = z1 * z1;
    return (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
}

double db(double lin)
{
    return 20.0 * std::log10(lin);
}

// Snaps the processor to p without processing any audio.
void snap(Processor& proc, const Params& p)
{
    proc.process(nullptr, 0, 0, p);
}

Params params(double peak, double gain, double emph, double mix, int mode = 0, bool power = true, bool bypass = false)
{
    Params p;
    p.peak = peak;
    p.gain = gain;
    p.emph = emph;
    p.mix = mix;
    p.mode = mode;
    p.power = power;
    p.bypass = bypass;
    return p;
}
} // namespace

TEST(ModelWSideChain, EmphasisSetsSectionGainsAndLevel)
{
    const double fs = 48000.0;
    const struct
    {
        double emph;
        double peak1, peak2, peak3, shelf, level; // dB
    } cases[] = {
        {0.0, 15.57244, 7.832478, -3.870443, 16.60001, -17.00592},
        {1.0, -4.540175, 4.982088, 0.321024, 5.641731, 0.0},
        {0.125, 11.8177985, 7.024043, -3.3879545, 15.347055, -14.49756}, // halfway between the first two
    };
    for (const auto& c : cases)
    {
        Processor proc;
        proc.prepare(fs, 2, 0);
        snap(proc, params(0.5, 0.5, c.emph, 1.0));
        SCOPED_TRACE(c.emph);
        EXPECT_NEAR(db(std::abs(response(proc.getScSection(1), 2.0 * kPi * 20.19834 / fs))), c.peak1, 1e-8);
        EXPECT_NEAR(db(std::abs(response(proc.getScSection(2), 2.0 * kPi * 118.868 / fs))), c.peak2, 1e-8);
        EXPECT_NEAR(db(std::abs(response(proc.getScSection(3), 2.0 * kPi * 2501.197 / fs))), c.peak3, 1e-8);
        EXPECT_NEAR(db(std::abs(response(proc.getScSection(4), kPi))), c.shelf, 1e-8);
        EXPECT_NEAR(db(proc.getScLevel()), c.level, 1e-9);
        // The fixed high-pass in front: magnitude Q = 1.4142 / 2 at its corner.
        EXPECT_NEAR(std::abs(response(proc.getScSection(0), 2.0 * kPi * 25.03356 / fs)), 1.4142 / 2.0, 1e-9);
    }
}

TEST(ModelWSideChain, EmphasisRampRedesignsEverySixteenSamplesAndAtTheEnd)
{
    Processor proc;
    proc.prepare(48000.0, 1, 0);
    Buffer buf(1, std::vector<double>(1, 0.0));

    // Records the ramp samples (1-based) on which the side chain was redesigned.
    const auto rampDesigns = [&](double emph, int samples)
    {
        std::vector<int> at;
        for (int i = 1; i <= samples; ++i)
        {
            const long before = proc.getScDesignCount();
            processRange(proc, buf, 0, 1, params(0.5, 0.5, emph, 1.0));
            if (proc.getScDesignCount() != before)
                at.push_back(i);
        }
        return at;
    };

    snap(proc, params(0.5, 0.5, 0.0, 1.0));
    EXPECT_EQ(proc.getScDesignCount(), 1); // the first block designs at once
    EXPECT_NEAR(db(proc.getScLevel()), -17.00592, 1e-9);

    // After a reset the countdown is 0: the first ramp redesigns on its first sample.
    std::vector<int> want;
    for (int i = 1; i < 2400; i += 16)
        want.push_back(i);
    want.push_back(2400);
    EXPECT_EQ(rampDesigns(1.0, 2600), want);
    EXPECT_NEAR(db(proc.getScLevel()), 0.0, 1e-12);

    // The countdown carries over (16 after the last ramp ended): the next ramp starts 16 in.
    want.clear();
    for (int i = 16; i < 2400; i += 16)
        want.push_back(i);
    want.push_back(2400);
    EXPECT_EQ(rampDesigns(0.5, 2500), want);
    EXPECT_NEAR(db(proc.getScLevel()), -8.287759, 1e-9);

    // Still emphasis: no redesigns.
    EXPECT_TRUE(rampDesigns(0.5, 200).empty());
}

TEST(ModelWSideChain, RampDesignsUseTheCurrentEmphasis)
{
    Processor proc;
    proc.prepare(48000.0, 1, 0);
    Buffer buf(1, std::vector<double>(17, 0.0));
    processRange(proc, buf, 0, 1, params(0.5, 0.5, 0.0, 1.0));
    // Sample 1 of the ramp to emphasis 1 designs at 1/2400, sample 17 at 17/2400.
    processRange(proc, buf, 0, 1, params(0.5, 0.5, 1.0, 1.0));
    const double s1 = -17.00592 + (-11.9892 + 17.00592) * (1.0 / 2400.0) / 0.25;
    EXPECT_NEAR(db(proc.getScLevel()), s1, 1e-9);
    processRange(proc, buf, 0, 16, params(0.5, 0.5, 1.0, 1.0));
    const double s17 = -17.00592 + (-11.9892 + 17.00592) * (17.0 / 2400.0) / 0.25;
    EXPECT_NEAR(db(proc.getScLevel()), s17, 1e-9);
}

TEST(ModelWStatic, HeldLevelSettlesOnTheCurve)
{
    const struct
    {
        double over, lambda, reduction;
    } cases[] = {
        {20.0, 0.0, 15.15358}, {20.0, 1.0, 17.99376}, {20.0, 0.5, 16.57367}, // the two curves cross-faded halfway
        {40.0, 0.0, 30.32568}, {4.5, 1.0, 3.4544905},                        // halfway between 3 and 6 dB over
        {80.0, 0.0, 34.24901},
    };
    for (const auto& c : cases)
    {
        Processor proc;
        proc.prepare(48000.0, 2, 0);
        for (int i = 0; i < 4 * 48000; ++i)
            proc.stepGain(c.over, c.lambda);
        EXPECT_NEAR(proc.getGrDb(), c.reduction, 1e-6) << c.over << " " << c.lambda;
    }
}

TEST(ModelWStatic, BallisticsSetSwitchesAtHalfwayThroughTheCrossFade)
{
    // First step from rest: each stage moves by its attack coefficient toward the
    // cross-faded curve value (16.5452682 dB at 0.49, 16.57367 dB at 0.5).
    const struct
    {
        double lambda, grDb;
    } cases[] = {
        {0.49, 0.04684840405932581}, // compress attack times and weights
        {0.5, 0.033992802024669734}, // limit attack times and weights
    };
    for (const auto& c : cases)
    {
        Processor proc;
        proc.prepare(48000.0, 2, 0);
        EXPECT_NEAR(proc.stepGain(20.0, c.lambda), c.grDb, 1e-12) << c.lambda;
    }
}

TEST(ModelWStatic, ReleaseSpeedsUpWithHeldReduction)
{
    Processor proc;
    proc.prepare(48000.0, 2, 0);
    for (int i = 0; i < 4 * 48000; ++i)
        proc.stepGain(20.0, 0.0);
    // One step toward 0.3764488 dB from 15.15358 dB in every stage, each with its
    // release time constant scaled by exp(-2.998576 * 15.15358 / 20).
    EXPECT_NEAR(proc.stepGain(0.0, 0.0), 15.147258458131338, 1e-8);

    for (int i = 0; i < 150 * 48000; ++i) // the slowest stage releases over about 8 s
        proc.stepGain(0.0, 0.0);
    EXPECT_NEAR(proc.getGrDb(), 0.3764488, 1e-6);
}

TEST(ModelWStatic, DetectorDrivesTheCurveThroughTheSideChain)
{
    // An alternating-sign input reaches the detector as a (nearly) constant magnitude
    // |H(-1)| A times the side-chain level, so the level over threshold is known.
    // The peak detector dips on the last-bit ripple of its input, hence the margin.
    const double fs = 48000.0;
    const double thr = -28.0; // "peak" 0.7
    for (int mode : {0, 1})
    {
        Processor proc;
        proc.prepare(fs, 2, 0);
        Params p = params(0.7, 0.5, 0.5, 1.0, 0);
        snap(proc, p);
        double hNyq = proc.getScLevel();
        for (int k = 0; k < 5; ++k)
            hNyq *= std::abs(response(proc.getScSection(k), kPi));
        const double amp = std::pow(10.0, (thr + 20.0) / 20.0) / hNyq;

        const int n = static_cast<int>(4.0 * fs);
        Buffer buf(2, std::vector<double>(n));
        for (int i = 0; i < n; ++i)
            buf[0][i] = buf[1][i] = (i % 2 == 0 ? amp : -amp);
        Buffer again = buf;
        processAll(proc, buf, p);
        EXPECT_NEAR(proc.getGrDb(), 15.15358, 0.01);

        // A mode change cross-fades to the limit curve (or stays).
        p.mode = mode;
        processAll(proc, again, p);
        EXPECT_NEAR(proc.getGrDb(), mode ? 17.99376 : 15.15358, 0.01) << mode;
    }
}

TEST(ModelWStatic, SilenceSettlesOnTheLowestCurveValue)
{
    // The slowest stage releases over about 9 s; two minutes leave it settled.
    const double fs = 8000.0;
    Processor proc;
    proc.prepare(fs, 1, 0);
    Buffer buf(1, std::vector<double>(4000, 0.0));
    const Params p = params(0.5, 0.5, 0.5, 1.0);
    for (int b = 0; b < 240; ++b)
        processAll(proc, buf, p, 4000);
    EXPECT_NEAR(proc.getGrDb(), -0.04555872, 1e-7);
    for (double x : buf[0])
        EXPECT_EQ(x, 0.0);
}

TEST(ModelWOutput, LowLevelWetPathMatchesItsFilters)
{
    // At a low level the curvature is negligible, the reduction sits at the curve's
    // lowest value and the high-band amount at its first entry: the wet path is the
    // makeup gain times (1 + a HP) times the output EQ and high-pass.
    // At 8 kHz the 14408.37 Hz high band is designed at 3600 Hz.
    const double fs = 8000.0;
    const double f = 500.0;
    const double A = 1e-4;
    const double w = 2.0 * kPi * f / fs;
    Processor proc;
    proc.prepare(fs, 1, 0);
    const Params p = params(0.0, 0.5, 0.3, 1.0);

    const int block = 8000; // a whole number of periods
    std::vector<double> in(block);
    for (int i = 0; i < block; ++i)
        in[i] = A * std::sin(w * i);
    Buffer buf(1);
    for (int b = 0; b < 120; ++b)
    {
        buf[0] = in;
        processAll(proc, buf, p, block);
    }
    EXPECT_NEAR(proc.getGrDb(), -0.04555872, 1e-6);

    cplx measured = 0.0;
    for (int i = 0; i < block; ++i)
        measured += buf[0][i] * cplx(std::sin(w * i), std::cos(w * i));
    measured *= 2.0 / (block * A);

    const double gain = std::pow(10.0, (7.06 + 0.04555872) / 20.0);
    const cplx band = response(highPass1(3600.0, fs), w);
    const cplx expect = gain * (1.0 - 0.057954 * band) * response(peaking(9670.297, 1.945968, -1.523044, fs), w) *
                        response(highPass1(4.337264, fs), w);
    EXPECT_NEAR(measured.real(), expect.real(), 1e-5 * std::abs(expect));
    EXPECT_NEAR(measured.imag(), expect.imag(), 1e-5 * std::abs(expect));
}

TEST(ModelWOutput, FirstSampleThroughTheOutputStage)
{
    // From rest every filter section passes b0 x, so one sample can be followed by hand:
    // high-band lift, makeup and reduction gain, curvature, output EQ and high-pass.
    const double fs = 48000.0;
    const double makeup = std::pow(10.0, 7.06 / 20.0); // "gain" 0.5
    const auto expected = [&](double x, double gainNow, double grDb)
    {
        const double g = std::pow(10.0, -grDb / 20.0);
        const double a = lookup(kGK, kCoef + 101, kBandN, grDb);
        const double h = highPass1(14408.37, fs).b0 * x;
        const double y = (a * h + x) * (gainNow * g);
        const double b = 0.05152263;
        const double r = std::sqrt(y * y + b * b);
        const double even = std::pow(r, 1.45031) - std::pow(b, 1.45031);
        const double odd = std::pow(r, 0.03093664) - std::pow(b, 0.03093664);
        const double z = y + 0.007376603 * even + 0.1308977 * y * odd;
        return highPass1(4.337264, fs).b0 * (peaking(9670.297, 1.945968, -1.523044, fs).b0 * z);
    };

    for (double x : {0.5, -0.5, 1.5, -0.02, 1e-3})
    {
        SCOPED_TRACE(x);
        {
            Processor proc;
            proc.prepare(fs, 1, 0);
            Buffer buf(1, std::vector<double>(1, x));
            processRange(proc, buf, 0, 1, params(0.3, 0.5, 0.5, 1.0));
            const double want = expected(x, makeup, proc.getGrDb());
            EXPECT_NEAR(buf[0][0], want, 1e-12 * std::abs(want));
        }
        {
            // Silent with "gain" 0 first, then "gain" 0.5: the first sample of the
            // ramp carries 1/2400 of the new makeup gain.
            Processor proc;
            proc.prepare(fs, 1, 0);
            Buffer buf(1, std::vector<double>(100, 0.0));
            processRange(proc, buf, 0, 100, params(0.3, 0.0, 0.5, 1.0));
            buf[0][0] = x;
            processRange(proc, buf, 0, 1, params(0.3, 0.5, 0.5, 1.0));
            const double want = expected(x, makeup / 2400.0, proc.getGrDb());
            EXPECT_NEAR(buf[0][0], want, 1e-12 * std::abs(want));
        }
    }
}

TEST(ModelWMix, GainZeroSilencesTheWetPath)
{
    Processor proc;
    proc.prepare(48000.0, 2, 87);
    Buffer buf = noise(2, 4096, 0.9);
    processAll(proc, buf, params(0.5, 0.0, 0.5, 1.0));
    for (const auto& c : buf)
        for (double x : c)
            ASSERT_EQ(x, 0.0);
}

TEST(ModelWMix, PowerOffFadesToTheDelayedInput)
{
    const int d = 87;
    const int fade = 2400; // 50 ms at 48 kHz
    const Params settings[] = {
        params(0.2, 0.7, 0.0, 1.0, 0),
        params(1.0, 1.0, 1.0, 0.5, 1),
        params(0.0, 0.0, 0.3, 0.8, 0),
    };
    for (const Params& on : settings)
    {
        Processor proc;
        proc.prepare(48000.0, 2, d);
        const Buffer in = noise(2, 8192, 0.8);
        Buffer buf = in;
        Params off = on;
        off.power = false;
        processRange(proc, buf, 0, 1024, on);
        for (int s = 1024; s < 8192; s += 512)
            processRange(proc, buf, s, 512, off);
        for (int c = 0; c < 2; ++c)
            for (int i = 1024 + fade + d; i < 8192; ++i)
                ASSERT_EQ(buf[c][i], in[c][i - d]) << c << " " << i;
        // Still fading 10 ms after the switch.
        EXPECT_NE(buf[0][1024 + 480 + d], in[0][1024 + 480]);
    }
}

TEST(ModelWMix, FirstBlockSnapsPowerOffAndMixZero)
{
    const int d = 87;
    Params off = params(0.9, 0.9, 0.0, 1.0, 1, false);
    Params dry = params(0.9, 0.9, 0.0, 0.0, 1, true);
    for (const Params& p : {off, dry})
    {
        Processor proc;
        proc.prepare(48000.0, 2, d);
        const Buffer in = noise(2, 3000, 0.9);
        Buffer buf = in;
        processAll(proc, buf, p);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3000; ++i)
                ASSERT_EQ(buf[c][i], i < d ? 0.0 : in[c][i - d]) << c << " " << i;
    }
}

TEST(ModelWMix, MixRampsLinearlyThroughTheMixLaw)
{
    Processor proc;
    proc.prepare(48000.0, 1, 0);
    // Gain 0 silences the wet path, so a constant input of 1 reads out the dry gain.
    Buffer buf(1, std::vector<double>(3000, 1.0));
    processRange(proc, buf, 0, 100, params(0.5, 0.0, 0.5, 1.0));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(buf[0][i], 0.0); // the first block's mix of 1 applies at once

    buf.assign(1, std::vector<double>(3000, 1.0));
    processRange(proc, buf, 0, 3000, params(0.5, 0.0, 0.5, 0.0));
    // Sample i has the mix after i + 1 steps of 1/2400 from 1 toward 0.
    const struct
    {
        int i;
        double dry;
    } cases[] = {
        {599, 0.2434267},  // mix 0.75
        {899, 0.3703485},  // mix 0.625, between the 0.5 and 0.75 entries
        {1199, 0.4972703}, // mix 0.5
        {1799, 0.7496452}, // mix 0.25
        {2399, 1.0},       // mix 0
        {2999, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(buf[0][c.i], c.dry, 1e-9) << c.i;

    double dryG, wetG;
    proc.mixGains(0.5, dryG, wetG);
    EXPECT_NEAR(dryG, 0.4972703, 1e-15);
    EXPECT_NEAR(wetG, 0.5078375, 1e-15);
    proc.mixGains(0.25, dryG, wetG);
    EXPECT_NEAR(dryG, 0.7496452, 1e-15);
    EXPECT_NEAR(wetG, 0.2528757, 1e-15);
    proc.mixGains(1.0, dryG, wetG);
    EXPECT_EQ(dryG, 0.0);
    EXPECT_EQ(wetG, 1.0);
}

TEST(ModelWBypass, EngagingGivesSilenceThenDelayedInputAndReleasingResumesTheWetPath)
{
    const int d = 87;
    const Params on = params(0.8, 0.6, 0.4, 0.9, 1);
    Params bypassed = on;
    bypassed.bypass = true;

    Processor proc, reference;
    proc.prepare(48000.0, 2, d);
    reference.prepare(48000.0, 2, d);
    const Buffer in = noise(2, 3 * 1024, 0.7);
    Buffer buf = in, ref = in;

    processRange(proc, buf, 0, 1024, on);
    processRange(proc, buf, 1024, 1024, bypassed);
    processRange(proc, buf, 2048, 1024, on);
    for (int s = 0; s < 3 * 1024; s += 1024)
        processRange(reference, ref, s, 1024, on);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(buf[c][i], ref[c][i]);
        for (int i = 1024; i < 1024 + d; ++i)
            ASSERT_EQ(buf[c][i], 0.0) << i;
        for (int i = 1024 + d; i < 2048; ++i)
            ASSERT_EQ(buf[c][i], in[c][i - d]) << i;
        // The wet path kept running: no restart, no fade.
        for (int i = 2048; i < 3072; ++i)
            ASSERT_EQ(buf[c][i], ref[c][i]) << i;
    }
}

TEST(ModelWBypass, BlocksShorterAndLongerThanTheLatencyKeepTheLineInOrder)
{
    // In bypass both lines run in place on the host's buffer; blocks shorter than the
    // delay, equal to it and longer must still give the input delayed by d, and the wet
    // path must resume exactly where an unbypassed run is.
    const int d = 87;
    const Params on = params(0.7, 0.5, 0.6, 1.0);
    Params bypassed = on;
    bypassed.bypass = true;
    const int sizes[] = {5, 40, 87, 1, 200, 86, 88, 13};
    const int engage = 512, release = 2048, total = 3072;

    Processor proc, reference;
    proc.prepare(44100.0, 2, d);
    reference.prepare(44100.0, 2, d);
    const Buffer in = noise(2, total, 0.5, 11);
    Buffer buf = in, ref = in;
    processAll(reference, ref, on, 256);

    int s = 0, k = 0;
    while (s < total)
    {
        const int limit = s < engage ? engage : s < release ? release : total;
        const int n = std::min(sizes[k++ % 8], limit - s);
        processRange(proc, buf, s, n, s >= engage && s < release ? bypassed : on);
        s += n;
    }
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < engage; ++i)
            ASSERT_EQ(buf[c][i], ref[c][i]) << i;
        for (int i = engage; i < engage + d; ++i)
            ASSERT_EQ(buf[c][i], 0.0) << i;
        for (int i = engage + d; i < release; ++i)
            ASSERT_EQ(buf[c][i], in[c][i - d]) << i;
        for (int i = release; i < total; ++i)
            ASSERT_EQ(buf[c][i], ref[c][i]) << i;
    }
}

TEST(ModelWChannels, ChannelsBeyondEightPassUntouched)
{
    const int d = 10;
    Processor proc;
    proc.prepare(48000.0, 9, d);
    const Buffer in = noise(9, 600, 0.5);
    Buffer buf = in;
    processAll(proc, buf, params(0.5, 0.5, 0.5, 1.0, 0, false));
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(buf[c][i], i < d ? 0.0 : in[c][i - d]) << c << " " << i;
    EXPECT_EQ(buf[8], in[8]);

    // Prepared for one channel, a second one given to it is left alone.
    Processor mono;
    mono.prepare(48000.0, 1, d);
    Buffer two = noise(2, 600, 0.5);
    const Buffer twoIn = two;
    processAll(mono, two, params(0.5, 0.5, 0.5, 1.0, 0, false));
    EXPECT_EQ(two[1], twoIn[1]);
    EXPECT_EQ(two[0][d], twoIn[0][0]);
}

TEST(ModelWBlocks, BlockSplitsAndEmptyBlocksDoNotChangeTheOutput)
{
    // Loud bursts over a quiet bed, and parameter changes that start ramps.
    Buffer in = noise(2, 12000, 0.05);
    for (int c = 0; c < 2; ++c)
        for (int i = 3000; i < 7000; ++i)
            in[c][i] *= 16.0;
    const Params a = params(0.6, 0.5, 0.2, 0.8, 0);
    const Params b = params(0.8, 0.7, 0.9, 0.6, 1);
    const int change = 4000;

    Processor whole;
    whole.prepare(44100.0, 2, 87);
    Buffer ref = in;
    processRange(whole, ref, 0, change, a);
    processRange(whole, ref, change, 12000 - change, b);

    Processor split;
    split.prepare(44100.0, 2, 87);
    Buffer buf = in;
    const int sizes[] = {1, 0, 7, 64, 333, 0, 5, 1000};
    int s = 0, k = 0;
    while (s < 12000)
    {
        const Params& p = s < change ? a : b;
        const int limit = s < change ? change : 12000;
        const int n = std::min(sizes[k++ % 8], limit - s);
        if (n == 0)
            split.process(nullptr, 0, 0, p);
        else
            processRange(split, buf, s, n, p);
        s += n;
    }
    EXPECT_EQ(buf, ref);
    EXPECT_EQ(split.getGrDb(), whole.getGrDb());
    EXPECT_GT(whole.getGrDb(), 1.0); // the bursts were compressed
}

TEST(ModelWPrepare, PrepareStartsAfresh)
{
    const Params p = params(0.9, 0.6, 0.3, 1.0);
    const Buffer in = noise(2, 4096, 0.6);

    Processor used;
    used.prepare(96000.0, 2, 20);
    Buffer junk = noise(2, 4096, 0.9, 3);
    processAll(used, junk, params(1.0, 1.0, 1.0, 0.3, 1));
    EXPECT_GT(used.getGrDb(), 1.0);

    used.prepare(48000.0, 2, 87);
    EXPECT_EQ(used.getGrDb(), 0.0);
    Processor fresh;
    fresh.prepare(48000.0, 2, 87);

    Buffer x = in, y = in;
    processAll(used, x, p);
    processAll(fresh, y, p);
    EXPECT_EQ(x, y);
}
