// Model W's chunks run from inside model U's (the plug-in's way: W's detector shares a
// loop with U's envelopes) give both models exactly the output each gives on its own:
// the shared loop only interleaves the two recurrences. Checked where the loop is shared
// and where it is not (a rate above the base rate, more channels than a vector holds,
// the emphasis moving), with the mix moving, over block lengths that cut chunks
// anywhere, at every instruction set.
#include "SimdLevels.h"
#include "mireo/Processor.h"
#include "mireow/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
struct Case
{
    double rate;
    int channels;
    bool controlsMove; // emphasis and mix
};

using Audio = std::vector<std::vector<double>>;

Audio programme(double rate, int channels, int frames)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    Audio out(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
    for (int i = 0; i < frames; ++i)
    {
        // Bursts, quiet stretches and a stretch of silence, so both detectors attack,
        // release and snap.
        const double t = i / rate;
        const double level = std::fmod(t, 0.25) < 0.08 ? 0.8 : (std::fmod(t, 0.7) < 0.1 ? 0.0 : 0.05);
        const double common = noise(rng);
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(c)][static_cast<size_t>(i)] = level * (0.6 * common + 0.4 * noise(rng));
    }
    return out;
}

struct Outputs
{
    Audio u, w;
    double grU = 0.0, grW = 0.0;
};

Outputs run(const Case& k, bool paired, const Audio& in)
{
    mireo::Processor u;
    mireow::Processor w;
    u.prepare(k.rate, k.channels);
    w.prepare(k.rate, k.channels, u.getLatency());
    Outputs out{in, in};
    const int frames = static_cast<int>(in[0].size());
    const int blocks[] = {512, 1, 300, 256, 77, 1024, 255};
    // Both leveling hard, so that every detector state reaches the output.
    mireo::Params pu;
    pu.peak = 0.8;
    pu.gain = 0.5;
    mireow::Params pw;
    pw.peak = 0.8;
    pw.gain = 0.5;
    pw.mix = 1.0;
    for (int i0 = 0, b = 0; i0 < frames; ++b)
    {
        const int n = std::min(blocks[b % 7], frames - i0);
        if (k.controlsMove)
        {
            pu.emph = (b / 3) % 2 == 0 ? 0.2 : 0.9;
            pw.emph = pu.emph;
            pw.mix = (b / 5) % 2 == 0 ? 1.0 : 0.4;
            pu.mix = pw.mix;
        }
        std::vector<double*> uc, wc;
        for (int c = 0; c < k.channels; ++c)
        {
            uc.push_back(out.u[static_cast<size_t>(c)].data() + i0);
            wc.push_back(out.w[static_cast<size_t>(c)].data() + i0);
        }
        if (paired)
        {
            w.beginBlock(wc.data(), k.channels, pw);
            u.process(uc.data(), k.channels, n, pu, &w);
        }
        else
        {
            u.process(uc.data(), k.channels, n, pu);
            w.process(wc.data(), k.channels, n, pw);
        }
        i0 += n;
    }
    out.grU = u.getGrDb();
    out.grW = w.getGrDb();
    return out;
}

bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(PairedModels, SameOutputAsEachAlone)
{
    const Case cases[] = {
        {48000.0, 2, false}, {44100.0, 1, false}, {48000.0, 2, true}, {96000.0, 2, false}, {48000.0, 3, false}};
    for (const auto level : simdLevels())
    {
        AtLevel at(level);
        for (const Case& k : cases)
        {
            SCOPED_TRACE(testing::Message() << "level " << static_cast<int>(level) << ", " << k.rate << " Hz, "
                                            << k.channels << " channels" << (k.controlsMove ? ", controls move" : ""));
            const Audio in = programme(k.rate, k.channels, static_cast<int>(k.rate * 0.6));
            const Outputs alone = run(k, false, in);
            const Outputs paired = run(k, true, in);
            for (int c = 0; c < k.channels; ++c)
                for (size_t i = 0; i < in[0].size(); ++i)
                {
                    const auto cc = static_cast<size_t>(c);
                    ASSERT_TRUE(same(paired.u[cc][i], alone.u[cc][i])) << "model U, channel " << c << ", sample " << i;
                    ASSERT_TRUE(same(paired.w[cc][i], alone.w[cc][i])) << "model W, channel " << c << ", sample " << i;
                }
            EXPECT_TRUE(same(paired.grU, alone.grU));
            EXPECT_TRUE(same(paired.grW, alone.grW));
        }
    }
}
} // namespace
