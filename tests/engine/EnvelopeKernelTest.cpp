// The detector's envelope kernel at every instruction set this CPU runs: the AVX-512
// step (eight lanes in a vector) and the lane-by-lane step of the others compute the
// same operations in the same order, so with multiply-adds they agree bit for bit, and
// without them (the baseline) to the last few bits.
#include "SimdLevels.h"
#include "mireo/EnvTable.h"
#include "mireo/Kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using mireo::simd::Level;

struct Envelopes
{
    std::vector<double> f;
    mireo::kern::EnvLanes end;
};

// Seven lanes (past a vector of four, short of eight), chunks of odd lengths, over
// programme that holds every kind of step: releases, small and large attacks, peaks far
// above the envelope (the fine rows), a lane that is silent from the start and one that
// falls silent (snaps back to its peak), and a jump to a full-scale peak after silence.
Envelopes run(Level level, int lanes, const std::vector<double>& in, int frames)
{
    AtLevel at(level);
    Envelopes out;
    out.f.assign(in.size(), 0.0);
    mireo::kern::EnvLanes st{};
    for (int l = 0; l < lanes; ++l)
        st.r[l] = 1.0;
    const int sizes[] = {1, 37, 256, 5, 200};
    for (int b = 0, k = 0; b < frames; ++k)
    {
        const int n = std::min(sizes[k % 5], frames - b);
        mireo::kern::envelopes(st, in.data() + b * lanes, lanes, n, mireo_tab::kEnv48000, mireo_tab::kEnvFast48000,
                               out.f.data() + b * lanes);
        b += n;
    }
    out.end = st;
    return out;
}

// Equal (a silent lane's reciprocal is infinite), or within tol relative.
bool close(double got, double want, double tol)
{
    return got == want || std::fabs(got - want) <= tol * std::fabs(want);
}

TEST(EnvelopeKernel, InstructionSetsAgree)
{
    constexpr int lanes = 7, frames = 6000;
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> in(static_cast<size_t>(lanes * frames));
    for (int b = 0; b < frames; ++b)
    {
        const double level = (b / 500 % 4 == 1 ? 0.5 : 0.02) * (1.0 + 0.5 * std::sin(b * 0.003));
        for (int l = 0; l < lanes; ++l)
        {
            double x = level * noise(rng);
            if (l == 5 || (l == 6 && b > 2500 && b < 4000))
                x = 0.0;
            if (l == 6 && b == 4000)
                x = 1.0;
            if (b % 997 == 0)
                x *= 40.0; // far above the envelope
            in[static_cast<size_t>(b * lanes + l)] = x;
        }
    }
    const Envelopes ref = run(Level::Avx2, lanes, in, frames);
    for (const Level level : simdLevels())
    {
        SCOPED_TRACE(static_cast<int>(level));
        const Envelopes got = run(level, lanes, in, frames);
        const double tol = level == Level::Base ? 1e-13 : 0.0;
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_TRUE(close(got.f[i], ref.f[i], tol)) << "value " << i;
        for (int l = 0; l < lanes; ++l)
            EXPECT_TRUE(close(got.end.r[l], ref.end.r[l], tol)) << "lane " << l;
    }
    // The programme reached the rare steps.
    EXPECT_EQ(ref.f[static_cast<size_t>(3000 * lanes + 5)], 0.0);
    EXPECT_EQ(ref.f[static_cast<size_t>(3999 * lanes + 6)], 0.0);
    EXPECT_GT(ref.f[static_cast<size_t>(4006 * lanes + 6)], 0.1);
}
} // namespace
