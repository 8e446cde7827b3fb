// The engines' fast paths against plain copies of the algorithms (reference/): same
// programme, same parameter moves, same block sizes; the outputs and the meter
// values must agree to 1e-9 relative at every rate.
#include "mireo/Processor.h"
#include "mireow/Processor.h"
#include "reference/Processor.h"
#include "reference/WProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using Buffers = std::vector<std::vector<double>>;

const double kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr double kTol = 1e-9;

// Pink-ish noise around -18 dBFS with a low tone, louder bursts, quiet passages and a
// silent stretch; each channel has its own noise, so the stereo spread moves too.
Buffers programme(int channels, double rate, double seconds, unsigned seed)
{
    const auto n = static_cast<size_t>(seconds * rate);
    Buffers out(static_cast<size_t>(channels), std::vector<double>(n));
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (size_t c = 0; c < out.size(); ++c)
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i) / rate;
            const double w = gauss(rng);
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            const double pink = (b0 + b1 + b2 + w * 0.1848) * 0.05;
            const int seg = static_cast<int>(t * 16.0) % 8; // 62.5 ms steps
            static const double kLevel[8] = {0.125, 0.7, 0.125, 0.003, 1.4, 0.125, 0.0, 0.4};
            const double tone = 0.3 * std::sin(6.283185307179586 * (55.0 + 20.0 * c) * t);
            out[c][i] = kLevel[seg] * (pink + tone);
        }
    }
    return out;
}

struct Move
{
    double at; // seconds into the run
    mireo::Params p;
};

mireo::Params params(double peak, double gain, double emph, double mix, int mode, bool power = true,
                     bool bypass = false)
{
    mireo::Params p;
    p.peak = peak;
    p.gain = gain;
    p.emph = emph;
    p.mix = mix;
    p.mode = mode;
    p.power = power;
    p.bypass = bypass;
    return p;
}

struct Scenario
{
    const char* name;
    int channels;
    std::vector<int> blocks; // block sizes, cycled
    std::vector<Move> moves;
};

// Parameter settings and moves the engines must follow identically: both modes and
// their cross-fade, emphasis on rows, between rows and morphing, drive and gain
// moves, parallel mix, power and bypass, loud passages into the output stage.
std::vector<Scenario> scenarios()
{
    return {
        {"defaults", 2, {512}, {{0.0, mireo::Params{}}}},
        {"comp deep, emphasis 0", 2, {512}, {{0.0, params(0.8, 0.6, 0.0, 1.0, 0)}}},
        {"limit, emphasis between rows", 2, {256}, {{0.0, params(0.7, 0.5, 0.55, 1.0, 1)}}},
        {"moves and morphs",
         2,
         {480, 33, 1024},
         {{0.0, params(0.5, 0.4, 1.0, 1.0, 0)},
          {0.05, params(0.65, 0.45, 0.3, 1.0, 0)},
          {0.1, params(0.65, 0.45, 0.72, 0.5, 1)},
          {0.15, params(0.2, 0.7, 0.0, 0.5, 1)},
          {0.2, params(0.9, 0.3, 0.05, 1.0, 0, false)},
          {0.25, params(0.9, 0.3, 1.0, 1.0, 0, true)},
          {0.3, params(0.9, 0.3, 0.6, 0.8, 1, true, true)},
          {0.35, params(0.75, 0.35, 0.6, 0.8, 0, true, false)},
          {0.4, params(0.0, 0.09, 0.96, 0.0, 0)},
          {0.425, params(1.0, 1.0, 0.4, 1.0, 1)}}},
        {"hot output stage", 2, {64}, {{0.0, params(0.3, 0.95, 0.9, 1.0, 0)}, {0.25, params(0.1, 1.0, 0.2, 0.9, 1)}}},
        {"mono", 1, {1, 7, 300}, {{0.0, params(0.6, 0.45, 0.4, 1.0, 0)}, {0.25, params(0.7, 0.5, 0.9, 0.7, 1)}}},
        {"ten channels",
         10,
         {200, 513},
         {{0.0, params(0.6, 0.45, 0.4, 1.0, 1)}, {0.25, params(0.55, 0.5, 0.1, 1.0, 0)}}},
    };
}

// Differences are measured against the run's peak level: the plain engine's own 1.9 Hz
// DC blocker (transposed direct form II, poles within 1e-4 of z = 1) turns a one-ulp
// change anywhere upstream into about 5e-12 of full scale at its output, so no faster
// evaluation can match it sample by sample below that floor.
struct Diff
{
    double rel = 0.0;
    double meter = 0.0;
    bool untouchedOk = true;
};

template <typename Fast, typename Ref, typename P>
Diff compare(Fast& fast, Ref& ref, const Scenario& sc, double rate, const std::vector<P>& perMove, double seconds,
             unsigned seed)
{
    const Buffers in = programme(sc.channels, rate, seconds, seed);
    Buffers a = in, b = in;
    const int len = static_cast<int>(in[0].size());
    Diff d;
    std::vector<double*> pa(a.size()), pb(b.size());
    size_t blockIdx = 0;
    size_t move = 0;
    double peak = 0.0;
    std::vector<std::pair<int, int>> ranges;
    for (int s = 0; s < len;)
    {
        const int n = std::min(sc.blocks[blockIdx++ % sc.blocks.size()], len - s);
        while (move + 1 < sc.moves.size() && sc.moves[move + 1].at * rate <= s)
            ++move;
        for (size_t c = 0; c < a.size(); ++c)
        {
            pa[c] = a[c].data() + s;
            pb[c] = b[c].data() + s;
        }
        fast.process(pa.data(), static_cast<int>(pa.size()), n, perMove[move]);
        ref.process(pb.data(), static_cast<int>(pb.size()), n, perMove[move]);
        const double ga = fast.getGrDb(), gb = ref.getGrDb();
        d.meter = std::max(d.meter, std::fabs(ga - gb) / std::max(1.0, std::fabs(gb)));
        s += n;
    }
    for (const auto& ch : b)
        for (double v : ch)
            peak = std::max(peak, std::fabs(v));
    double worst = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
    {
        for (int i = 0; i < len; ++i)
        {
            const double x = a[c][static_cast<size_t>(i)], y = b[c][static_cast<size_t>(i)];
            if (c >= 8 && x != in[c][static_cast<size_t>(i)])
                d.untouchedOk = false;
            if (x == y)
                continue;
            worst = std::max(worst, std::fabs(x - y));
            if (std::isnan(x) != std::isnan(y))
                worst = INFINITY;
        }
    }
    d.rel = peak > 0.0 ? worst / peak : worst;
    return d;
}

double worstU = 0.0, worstW = 0.0, meterU = 0.0, meterW = 0.0;
} // namespace

TEST(ReferenceMatch, ModelUFollowsThePlainEngine)
{
    for (const Scenario& sc : scenarios())
    {
        std::vector<mireo::Params> ps;
        for (const Move& m : sc.moves)
            ps.push_back(m.p);
        for (double rate : kRates)
        {
            SCOPED_TRACE(::testing::Message() << sc.name << " at " << rate);
            mireo::Processor fast;
            mireo_ref::Processor ref;
            fast.prepare(rate, sc.channels);
            ref.prepare(rate, sc.channels);
            const Diff d = compare(fast, ref, sc, rate, ps, 0.5, 5);
            EXPECT_LE(d.rel, kTol);
            EXPECT_LE(d.meter, kTol);
            EXPECT_TRUE(d.untouchedOk);
            worstU = std::max(worstU, d.rel);
            meterU = std::max(meterU, d.meter);
        }
    }
    std::printf("model U: worst difference %.3g of the peak level, meter %.3g\n", worstU, meterU);
}

TEST(ReferenceMatch, ModelWFollowsThePlainEngine)
{
    for (const Scenario& sc : scenarios())
    {
        // Model W takes its own translated snapshot; the same moves in its terms.
        std::vector<mireow::Params> ps;
        for (const Move& m : sc.moves)
        {
            mireow::Params w;
            w.peak = m.p.peak;
            w.gain = m.p.gain;
            w.emph = 1.0 - m.p.emph;
            w.mix = m.p.mix;
            w.mode = m.p.mode;
            w.power = m.p.power;
            w.bypass = m.p.bypass;
            ps.push_back(w);
        }
        for (double rate : kRates)
        {
            SCOPED_TRACE(::testing::Message() << sc.name << " at " << rate);
            const int latency = mireo::rateTab(rate).latency;
            mireow::Processor fast;
            mireow_ref::Processor ref;
            fast.prepare(rate, sc.channels, latency);
            ref.prepare(rate, sc.channels, latency);
            const Diff d = compare(fast, ref, sc, rate, ps, 0.5, 9);
            EXPECT_LE(d.rel, kTol);
            EXPECT_LE(d.meter, kTol);
            EXPECT_TRUE(d.untouchedOk);
            worstW = std::max(worstW, d.rel);
            meterW = std::max(meterW, d.meter);
        }
    }
    std::printf("model W: worst difference %.3g of the peak level, meter %.3g\n", worstW, meterW);
}
