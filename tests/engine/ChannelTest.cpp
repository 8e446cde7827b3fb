/*
 * Drives mireo::Channel one host sample at a time: front() takes the input and returns true when a
 * base-rate step is due, the test then pushes one gain and one residual into the channel's
 * base-rate histories, and back() returns the output for the given mix, power and bypass. The
 * tests check the delays and resampler branches each rate sets up, that a unity gain reproduces a
 * directly computed tone filter and high-pass delayed by the latency, that dry blends and bypass
 * return the input exactly, and that gain steps and the residual road land at the right output
 * time. A last test holds DelayLine's block path to its per-sample path.
 */
#include "mireo/Channel.h"
#include "mireo/Processor.h"
#include "mireo/RateTab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// The rates are in pairs that share a delay set in the first test's table, so each set is reached
// twice.
const double kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
// Passed to front() as the six emphasis coefficients; with them the unity-path test expects the
// output to carry no emphasis at all.
const double kFlat[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

// Uniform in [-0.5, 0.5) from a fixed seed, so every run and every channel fed the same seed sees
// the same samples.
std::vector<double> noise(int len, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-0.5, 0.5);
    std::vector<double> x(static_cast<size_t>(len));
    for (auto& v : x)
        v = d(rng);
    return x;
}

// Runs a channel with a constant base-rate gain and no residual.
std::vector<double> runUnity(mireo::Channel& ch, const std::vector<double>& x, double mix, double power, bool bypass,
                             double gain = 1.0)
{
    std::vector<double> y;
    for (double v : x)
    {
        // A gain and a residual are pushed only on the steps front() reports, so the histories
        // fill at the base rate and not once per host sample.
        if (ch.front(v, kFlat, false))
        {
            ch.gain.push(gain);
            ch.residual.push(0.0);
        }
        y.push_back(ch.back(mix, power, bypass));
    }
    return y;
}

// Tone filter then the DC blocker, computed directly.
std::vector<double> referenceWet(const mireo::RateTab& t, const std::vector<double>& x)
{
    // The FIR over t.lin treats samples before the start as zero, matching a channel that begins
    // in silence.
    std::vector<double> y(x.size());
    double s1 = 0.0, s2 = 0.0;
    const double* c = t.hp;
    for (size_t n = 0; n < x.size(); ++n)
    {
        double a = 0.0;
        for (int k = 0; k < t.linTaps; ++k)
            if (static_cast<int>(n) - k >= 0)
                a += t.lin[k] * x[n - static_cast<size_t>(k)];
        // A transposed direct-form second-order section: c[0..2] weigh the input and c[3], c[4]
        // the fed-back output, with s1 and s2 holding the two states.
        const double out = c[0] * a + s1;
        s1 = (c[1] * a - c[3] * out) + s2;
        s2 = c[2] * a - c[4] * out;
        y[n] = out;
    }
    return y;
}
} // namespace

TEST(Channel, DelaysAndBranchesFollowTheRateSet)
{
    struct Case
    {
        double rate;
        int d, outputAlign, gainAlign, latency;
        std::vector<size_t> branchSizes;
    };
    // In every row latency = inputAlign + gainAlign + outputAlign, e.g. 70 + 49 + 0 = 119 at 88.2
    // kHz and 90 + 61 + 1 = 152 at 176.4 kHz; the branch lengths total 71 and 91 there.
    const Case cases[] = {
        {44100, 0, 0, 87, 87, {1}},
        {48000, 0, 0, 87, 87, {1}},
        {88200, 70, 0, 49, 119, {36, 35}},
        {96000, 70, 0, 49, 119, {36, 35}},
        {176400, 90, 1, 61, 152, {23, 23, 23, 22}},
        {192000, 90, 1, 61, 152, {23, 23, 23, 22}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        mireo::Channel ch;
        ch.prepare(mireo::rateTab(c.rate));
        EXPECT_EQ(ch.inputAlign.d, c.d);
        EXPECT_EQ(ch.outputAlign.d, c.outputAlign);
        EXPECT_EQ(ch.gainAlign.d, c.gainAlign);
        EXPECT_EQ(ch.dry.d, c.latency);
        EXPECT_EQ(ch.bypassLine.d, c.latency);
        ASSERT_EQ(ch.branches.size(), c.branchSizes.size());
        for (size_t p = 0; p < ch.branches.size(); ++p)
        {
            EXPECT_EQ(ch.branches[p].size(), c.branchSizes[p]);
            double sum = 0.0;
            for (double v : ch.branches[p])
                sum += v;
            // A branch whose taps sum to 1 passes a constant at unit gain, so no phase of the
            // resampler changes the level.
            EXPECT_NEAR(sum, 1.0, 1e-14) << "branch " << p;
        }
        // Every branch fits in the base-rate histories.
        EXPECT_GE(static_cast<size_t>(ch.gain.n), c.branchSizes[0]);
        EXPECT_EQ(ch.gain.n, ch.residual.n);
    }
}

TEST(Channel, IdentityResamplerAtBaseRate)
{
    mireo::Channel ch;
    ch.prepare(mireo::rateTab(48000));
    ASSERT_EQ(ch.branches.size(), 1u);
    // A single tap of 1 makes the decimator exact: decimated must equal the input sample bit for
    // bit.
    EXPECT_EQ(ch.branches[0], std::vector<double>{1.0});
    for (double x : {0.25, -0.75, 0.125})
    {
        EXPECT_TRUE(ch.front(x, kFlat, false));
        EXPECT_EQ(ch.decimated, x);
        ch.back(1.0, 1.0, false);
    }
}

TEST(Channel, BaseRateStepsEveryFactorSamples)
{
    for (double rate : {88200.0, 192000.0})
    {
        mireo::Channel ch;
        ch.prepare(mireo::rateTab(rate));
        const int factor = ch.tab.factor;
        for (int n = 0; n < 20; ++n)
        {
            // The first host sample already gives a base step, then every factor-th one after it.
            EXPECT_EQ(ch.front(0.1, kFlat, false), n % factor == 0) << rate << " " << n;
            ch.back(1.0, 1.0, false);
        }
    }
}

TEST(Channel, UnityPathIsToneFilterAndHighPassDelayedByLatency)
{
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        const auto& t = mireo::rateTab(rate);
        mireo::Channel ch;
        ch.prepare(t);
        const auto x = noise(t.latency + 800, 7);
        const auto y = runUnity(ch, x, 1.0, 1.0, false);
        const auto ref = referenceWet(t, x);
        // The reference FIR brings its own delay of (linTaps - 1) / 2, so only the rest of the
        // latency is left to shift by; before that the channel outputs zero.
        const int shift = t.latency - (t.linTaps - 1) / 2;
        for (size_t n = 0; n < y.size(); ++n)
        {
            const double expected = static_cast<int>(n) >= shift ? ref[n - static_cast<size_t>(shift)] : 0.0;
            ASSERT_NEAR(y[n], expected, 1e-12) << n;
        }
    }
}

TEST(Channel, DryBlendsGiveTheExactDelayedInput)
{
    struct Case
    {
        double mix, power;
    };
    for (double rate : kRates)
        for (const Case c : {Case{0.0, 1.0}, Case{0.0, 0.0}, Case{1.0, 0.0}, Case{0.6, 0.0}})
        {
            SCOPED_TRACE(testing::Message() << rate << " mix " << c.mix << " power " << c.power);
            const auto& t = mireo::rateTab(rate);
            mireo::Channel ch;
            ch.prepare(t);
            const auto x = noise(t.latency + 300, 3);
            const auto y = runUnity(ch, x, c.mix, c.power, false, 0.3);
            for (size_t n = 0; n < y.size(); ++n)
                ASSERT_EQ(y[n], static_cast<int>(n) >= t.latency ? x[n - static_cast<size_t>(t.latency)] : 0.0) << n;
        }
}

TEST(Channel, BypassOutputsTheInputThroughItsOwnDelay)
{
    for (double rate : {44100.0, 96000.0, 176400.0})
    {
        const auto& t = mireo::rateTab(rate);
        mireo::Channel ch;
        ch.prepare(t);
        const auto x = noise(2 * t.latency + 50, 11);
        // Half a latency on the processed road, then bypassed.
        std::vector<double> y;
        // E.g. at 44.1 kHz the latency is 87 and on = 43: the output at n = 130 is x[43], while at
        // n = 100 its source x[13] went in before bypass and reads as 0.
        const int on = t.latency / 2;
        for (size_t n = 0; n < x.size(); ++n)
        {
            if (ch.front(x[n], kFlat, false))
            {
                ch.gain.push(0.5);
                ch.residual.push(0.0);
            }
            y.push_back(ch.back(1.0, 1.0, static_cast<int>(n) >= on));
        }
        // The bypass delay only sees input while bypassed.
        for (size_t n = static_cast<size_t>(on); n < y.size(); ++n)
        {
            const int src = static_cast<int>(n) - t.latency;
            ASSERT_EQ(y[n], src >= on ? x[static_cast<size_t>(src)] : 0.0) << rate << " " << n;
        }
    }
}

TEST(Channel, MixBlendsWetAndDry)
{
    const auto& t = mireo::rateTab(44100);
    mireo::Channel wetCh, dryCh, halfCh;
    wetCh.prepare(t);
    halfCh.prepare(t);
    const auto x = noise(400, 5);
    const auto wet = runUnity(wetCh, x, 1.0, 1.0, false, 0.5);
    const auto half = runUnity(halfCh, x, 0.25, 1.0, false, 0.5);
    for (size_t n = static_cast<size_t>(t.latency); n < x.size(); ++n)
    {
        const double dry = x[n - static_cast<size_t>(t.latency)];
        // At power 1 the mix is linear: 0.25 of the wet output plus 0.75 of the input delayed by
        // the latency.
        EXPECT_NEAR(half[n], 0.25 * wet[n] + 0.75 * dry, 1e-15);
    }
}

TEST(Channel, GainChangeMeetsTheInputItWasComputedFrom)
{
    // A gain decided at the base step of host sample n0 acts on the input sample the
    // decimator centred on, x[n0 - (rsTaps - 1) / 2], at that sample's output time.
    // A sine and a cosine through identical channels give the applied gain as the
    // ratio of their joint magnitude to that of an unchanged pair.
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        const auto& t = mireo::rateTab(rate);
        mireo::Channel step[2], ref[2];
        for (int i = 0; i < 2; ++i)
        {
            step[i].prepare(t);
            ref[i].prepare(t);
        }
        // A multiple of factor, so the gain change falls on a host sample that front() reports as
        // a base step.
        const int n0 = 400 * t.factor;
        std::vector<double> ratio;
        for (int n = 0; n < n0 + 2 * t.latency; ++n)
        {
            // A 1 kHz sine and cosine of amplitude 0.5 have a constant joint power of 0.25, so the
            // ratio of the two pairs holds no ripple from the tone itself.
            const double ph = 6.283185307179586 * 1000.0 * n / rate;
            const double x[2] = {0.5 * std::sin(ph), 0.5 * std::cos(ph)};
            double e2 = 0.0, r2 = 0.0;
            for (int i = 0; i < 2; ++i)
            {
                if (step[i].front(x[i], kFlat, false))
                {
                    step[i].gain.push(n >= n0 ? 0.5 : 1.0);
                    step[i].residual.push(0.0);
                }
                if (ref[i].front(x[i], kFlat, false))
                {
                    ref[i].gain.push(1.0);
                    ref[i].residual.push(0.0);
                }
                const double a = step[i].back(1.0, 1.0, false);
                const double b = ref[i].back(1.0, 1.0, false);
                e2 += a * a;
                r2 += b * b;
            }
            ratio.push_back(std::sqrt(e2 / r2));
        }
        // The output sample of the centred input sample: its input index n0 - (rsTaps - 1) / 2
        // plus the latency.
        const int at = n0 - (t.rsTaps - 1) / 2 + t.latency;
        auto r = [&](int n) { return ratio[static_cast<size_t>(n)]; };
        // Half a resampler length plus one base step away on either side, the gain must read fully
        // old and fully new.
        EXPECT_NEAR(r(at - t.rsTaps / 2 - t.factor), 1.0, 2e-3);
        EXPECT_NEAR(r(at + t.rsTaps / 2 + t.factor), 0.5, 2e-3);
        // The interpolated step is half-way between the two base samples that frame it.
        EXPECT_GT(r(at - t.factor / 2 - 1), 0.75);
        EXPECT_LT(r(at - t.factor / 2 + 1), 0.75);
        // Without resampling the change is a clean step: 1 on the sample before and 0.5 on it.
        if (t.factor == 1)
        {
            EXPECT_NEAR(r(at - 1), 1.0, 1e-3);
            EXPECT_NEAR(r(at), 0.5, 1e-3);
        }
    }
}

TEST(Channel, ResidualRoadLinesUpWithTheDirectRoad)
{
    // Sending the decimated input back as residual (gain 0) must reproduce the direct
    // road in time: interpolation and alignment delays add up to the same latency.
    for (double rate : kRates)
    {
        SCOPED_TRACE(rate);
        const auto& t = mireo::rateTab(rate);
        mireo::Channel resCh, refCh;
        resCh.prepare(t);
        refCh.prepare(t);
        double maxErr = 0.0;
        for (int n = 0; n < 3000 * t.factor; ++n)
        {
            const double x = 0.5 * std::sin(6.283185307179586 * 1000.0 * n / rate);
            if (resCh.front(x, kFlat, false))
            {
                resCh.gain.push(0.0);
                // With a gain of 0 the output comes from the residual alone, here the decimated
                // input itself.
                resCh.residual.push(resCh.decimated);
            }
            if (refCh.front(x, kFlat, false))
            {
                refCh.gain.push(1.0);
                refCh.residual.push(0.0);
            }
            const double a = resCh.back(1.0, 1.0, false);
            const double b = refCh.back(1.0, 1.0, false);
            // The first two latencies are start-up, before both roads are filled.
            if (n > 2 * t.latency)
                maxErr = std::max(maxErr, std::fabs(a - b));
        }
        // One host sample of misalignment would be 0.5 * 2 pi 1000 / rate: 3.6 % at 4x.
        EXPECT_LT(maxErr, 0.003);
    }
}

TEST(Channel, EmphasisSwitchesOnFromTheTrackedSignal)
{
    // While off, the emphasis states follow the weighted signal; the processor switches
    // the filter on at the start of a morph, where the dip is still shallow.
    double e[6];
    // Coefficients from the processor's own design, so the channel runs with a real emphasis
    // filter.
    mireo::Processor::emphasisCoefficients({4373.958130914224, -0.003, 203.64392732823282}, 44100.0, e);
    mireo::Channel ch;
    ch.prepare(mireo::rateTab(44100));
    for (int n = 0; n < 5000; ++n)
    {
        ch.front(0.3 * std::sin(0.01 * n), e, false);
        ch.gain.push(1.0);
        ch.residual.push(0.0);
        ch.back(1.0, 1.0, false);
    }
    // While the emphasis is off, every one of its states is held equal to the current main sample.
    for (double s : ch.emphState)
        EXPECT_EQ(s, ch.mainSample);
    const double before = ch.mainSample;
    // The last argument switches the emphasis on for this sample.
    ch.front(0.3 * std::sin(0.01 * 5000), e, true);
    // Without a step: the change is the signal's own slope (about 0.003 per sample) at most.
    EXPECT_NEAR(ch.mainSample, before, 0.004);
    EXPECT_NE(ch.mainSample, 0.0);
}

TEST(Channel, CopiesAreIndependent)
{
    mireo::Channel a;
    a.prepare(mireo::rateTab(96000));
    mireo::Channel b = a;
    a.front(1.0, kFlat, false);
    // b's input history is still silent after a sample is fed to a, so the copy owns its own
    // buffer.
    EXPECT_EQ(b.input.newest()[0], 0.0);
    EXPECT_NE(a.input.buf.data(), b.input.buf.data());
}

TEST(Channel, BlockDelayFollowsTheSampleDelay)
{
    // Blocks shorter, as long as and longer than the delay, in place and into another
    // array, one after another on the same line: each must give what the per-sample
    // delay gives and leave the same state behind.
    for (int d : {0, 1, 5, 87})
        for (bool inPlace : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << "delay " << d << (inPlace ? " in place" : " into another array"));
            mireo::DelayLine block, sample;
            block.setSize(d);
            sample.setSize(d);
            // Both lines start filled with 0.25, not zero, so the first outputs show that the fill
            // itself is delayed out.
            block.fill(0.25);
            sample.fill(0.25);
            const std::vector<double> x = noise(2000, 11);
            // 256 is the longest block below, and pushBlock needs delay + n of scratch.
            std::vector<double> scratch(static_cast<size_t>(d + 256));
            size_t at = 0;
            // The lengths cover one sample, just under, at and just over the delay, a full chunk
            // and odd sizes; at d = 87 they total 812 samples, leaving room in x for the d + 3
            // that follow.
            for (int n : {1, d > 1 ? d - 1 : 1, d, d + 1, 256, 3, 200, 90, 1})
            {
                std::vector<double> in(x.begin() + static_cast<long>(at), x.begin() + static_cast<long>(at + n));
                // Prefilled with -1, so any sample the block path leaves unwritten shows up in the
                // comparison.
                std::vector<double> out(static_cast<size_t>(n), -1.0);
                double* dst = inPlace ? in.data() : out.data();
                std::vector<double> want(static_cast<size_t>(n));
                for (int k = 0; k < n; ++k)
                    want[static_cast<size_t>(k)] = sample.process(in[static_cast<size_t>(k)]);
                block.processBlock(in.data(), dst, n, scratch.data());
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ(dst[k], want[static_cast<size_t>(k)]) << "block of " << n << ", sample " << k;
                at += static_cast<size_t>(n);
            }
            // Same state: the next samples agree.
            for (int k = 0; k < d + 3; ++k)
                ASSERT_EQ(block.process(x[at + static_cast<size_t>(k)]),
                          sample.process(x[at + static_cast<size_t>(k)]));
        }
}
