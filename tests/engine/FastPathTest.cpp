// The engines' fast paths: every instruction set this CPU runs gives the plain engines'
// sound, the kernels keep their accuracy, and block boundaries change nothing.
#include "SimdLevels.h"
#include "mireo/Detector.h"
#include "mireo/Kernels.h"
#include "mireo/Processor.h"
#include "mireo/Simd.h"
#include "mireow/Processor.h"
#include "reference/Detector.h"
#include "reference/Processor.h"
#include "reference/WProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using mireo::simd::Level;
using Buffers = std::vector<std::vector<double>>;

// Noise with level jumps from -60 to 0 dBFS and a silent stretch.
Buffers programme(int channels, int len, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    Buffers b(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(len)));
    for (auto& c : b)
    {
        double lp = 0.0;
        for (int i = 0; i < len; ++i)
        {
            static const double kLevel[6] = {0.3, 1.0, 0.001, 0.1, 0.0, 0.5};
            lp += (g(rng) - lp) * 0.2;
            c[static_cast<size_t>(i)] = kLevel[(i / 2000) % 6] * lp;
        }
    }
    return b;
}

double peakRelative(const Buffers& a, const Buffers& b)
{
    double peak = 0.0, worst = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
        {
            peak = std::max(peak, std::fabs(b[c][i]));
            worst = std::max(worst, std::fabs(a[c][i] - b[c][i]));
        }
    return worst / peak;
}

template <typename Engine, typename P>
void runBlocks(Engine& e, Buffers& buf, const P& p, const std::vector<int>& sizes)
{
    const int len = static_cast<int>(buf[0].size());
    std::vector<double*> ptr(buf.size());
    size_t k = 0;
    for (int s = 0; s < len;)
    {
        const int n = std::min(sizes[k++ % sizes.size()], len - s);
        for (size_t c = 0; c < buf.size(); ++c)
            ptr[c] = buf[c].data() + s;
        e.process(ptr.data(), static_cast<int>(ptr.size()), n, p);
        s += n;
    }
}
} // namespace

TEST(FastPath, EveryInstructionSetMatchesThePlainEngines)
{
    // The detected level runs the full ReferenceMatch sweep; here each level, a loud
    // Limit setting and a morphing emphasis at one rate of each family and factor.
    const Buffers in = programme(2, 24000, 3);
    for (Level l : simdLevels())
    {
        const AtLevel at(l);
        for (double rate : {44100.0, 96000.0, 192000.0})
        {
            SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(l) << " at " << rate);
            mireo::Params p;
            p.peak = 0.8;
            p.gain = 0.6;
            p.emph = 0.3;
            p.mode = 1;
            mireo::Processor fast;
            mireo_ref::Processor ref;
            fast.prepare(rate, 2);
            ref.prepare(rate, 2);
            Buffers a = in, b = in;
            runBlocks(fast, a, p, {500});
            runBlocks(ref, b, p, {500});
            p.emph = 0.9; // a morph
            runBlocks(fast, a, p, {300});
            runBlocks(ref, b, p, {300});
            EXPECT_LE(peakRelative(a, b), 1e-9);
            EXPECT_NEAR(fast.getGrDb(), ref.getGrDb(), 1e-9 * std::max(1.0, std::fabs(ref.getGrDb())));

            mireow::Params w;
            w.peak = 0.7;
            w.gain = 0.5;
            w.emph = 0.2;
            mireow::Processor wf;
            mireow_ref::Processor wr;
            wf.prepare(rate, 2, 119);
            wr.prepare(rate, 2, 119);
            Buffers c = in, d = in;
            runBlocks(wf, c, w, {500});
            runBlocks(wr, d, w, {500});
            EXPECT_LE(peakRelative(c, d), 1e-9);
        }
    }
}

TEST(FastPath, BlockBoundariesChangeNothing)
{
    // Chunks, vector tails and carried state give the same samples however a host cuts
    // its blocks, as the plain engines do.
    const Buffers in = programme(2, 20000, 5);
    for (double rate : {48000.0, 176400.0})
    {
        SCOPED_TRACE(rate);
        mireo::Params p;
        p.peak = 0.7;
        p.emph = 0.45;
        mireo::Processor whole, split;
        whole.prepare(rate, 2);
        split.prepare(rate, 2);
        Buffers a = in, b = in;
        runBlocks(whole, a, p, {4096});
        runBlocks(split, b, p, {1, 7, 255, 256, 257, 33, 1000});
        EXPECT_EQ(a, b);
        EXPECT_EQ(whole.getGrDb(), split.getGrDb());
    }
}

TEST(FastPath, BlockDetectorFollowsItsPerSampleForm)
{
    // sideBlock against side() on the same detector state: the tabulated envelope step
    // and the vector level laws stay close to the literal evaluation (the vector step's
    // coarse rows are fitted to 5e-12 per step, the fine ones to 2e-15).
    std::mt19937 rng(8);
    std::normal_distribution<double> g(0.0, 1.0);
    const int n = 2, T = 20000;
    std::vector<double> mainS(T * 8), satS(T * 8), capS(T * 8), drive(T), blend(T);
    double lp[2] = {0.0, 0.0};
    for (int t = 0; t < T; ++t)
    {
        const double level = (t / 3000) % 3 == 0 ? 0.02 : (t / 3000) % 3 == 1 ? 0.6 : 0.1;
        for (int c = 0; c < n; ++c)
        {
            lp[c] += (g(rng) - lp[c]) * 0.3;
            mainS[static_cast<size_t>(t * 8 + c)] = level * lp[c];
            satS[static_cast<size_t>(t * 8 + c)] = 0.7 * level * lp[c];
            capS[static_cast<size_t>(t * 8 + c)] = 0.4 * level * lp[c];
        }
        drive[static_cast<size_t>(t)] = -20.0 + 10.0 * std::sin(t * 1e-3);
        blend[static_cast<size_t>(t)] = t < T / 2 ? 0.0 : std::min(1.0, (t - T / 2) / 3000.0);
    }
    for (Level l : simdLevels())
    {
        const AtLevel at(l);
        for (double fs : {44100.0, 48000.0})
        {
            SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(l) << " at " << fs);
            mireo::Detector block, plain;
            block.prepare(fs);
            plain.prepare(fs);
            std::vector<double> yb(T);
            for (int t0 = 0; t0 < T; t0 += 200)
                block.sideBlock(&mainS[static_cast<size_t>(t0 * 8)], &satS[static_cast<size_t>(t0 * 8)],
                                &capS[static_cast<size_t>(t0 * 8)], n, 200, &drive[static_cast<size_t>(t0)],
                                &blend[static_cast<size_t>(t0)], &yb[static_cast<size_t>(t0)]);
            double worst = 0.0;
            for (int t = 0; t < T; ++t)
            {
                const double y = plain.side(&mainS[static_cast<size_t>(t * 8)], &satS[static_cast<size_t>(t * 8)],
                                            &capS[static_cast<size_t>(t * 8)], n, drive[static_cast<size_t>(t)],
                                            blend[static_cast<size_t>(t)]);
                worst = std::max(worst, std::fabs(y - yb[static_cast<size_t>(t)]) / std::max(1.0, std::fabs(y)));
            }
            EXPECT_LT(worst, 2e-11);
            for (int sig = 0; sig < 3; ++sig)
                for (int c = 0; c < n; ++c)
                    EXPECT_NEAR(block.env[sig][c], plain.env[sig][c], 1e-11 * plain.env[sig][c]);
        }
    }
}

TEST(FastPath, KernelsKeepTheirAccuracy)
{
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int n = 203; // not a multiple of any vector width
    std::vector<double> db(n), level(n), thr(n, 0.0), g(n), over(n);
    for (int i = 0; i < n; ++i)
    {
        db[static_cast<size_t>(i)] = -200.0 + 300.0 * u(rng);
        level[static_cast<size_t>(i)] = std::pow(10.0, -12.0 * u(rng));
    }
    std::vector<double> c(175), x(175 + n), y(n);
    for (auto& v : c)
        v = u(rng) - 0.5;
    for (auto& v : x)
        v = u(rng) - 0.5;
    for (Level l : simdLevels())
    {
        const AtLevel at(l);
        SCOPED_TRACE(static_cast<int>(l));
        // 10^(-db/20) within a few units in the last place of its exponent (e^(x ln 10)
        // carries the rounding of x ln 10), 20 log10(level) within a few of its own.
        mireo::kern::wGain(db.data(), n, g.data());
        mireo::kern::wOver(level.data(), thr.data(), n, over.data());
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t>(i);
            const double eg = std::pow(10.0, -db[k] / 20.0);
            const double ulps = 2.0 * std::fabs(db[k]) / 20.0 * 2.302585092994046 + 4.0;
            EXPECT_NEAR(g[k], eg, ulps * 2.3e-16 * eg) << db[k];
            const double eo = 20.0 * std::log10(level[k] + 1e-12);
            EXPECT_NEAR(over[k], eo, 1e-15 * std::fabs(eo) + 1e-300) << level[k];
        }
        // The tone-filter kernel sums newest first; exactly so without fused multiply-adds.
        mireo::kern::fir(c.data(), 175, x.data() + 174, n, y.data());
        for (int i = 0; i < n; ++i)
        {
            double acc = 0.0;
            for (int k = 0; k < 175; ++k)
                acc += c[static_cast<size_t>(k)] * x[static_cast<size_t>(174 + i - k)];
            if (l == Level::Base)
                EXPECT_EQ(y[static_cast<size_t>(i)], acc);
            else
                EXPECT_NEAR(y[static_cast<size_t>(i)], acc, 1e-14);
        }
    }
}
