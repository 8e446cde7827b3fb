// The two-channel side-chain kernel against Channel::sideChain run sample by sample:
// outputs and every filter state bit for bit, across chunks of odd lengths, with the
// emphasis on and off.
#include "SimdLevels.h"
#include "mireo/Channel.h"
#include "mireo/Detector.h"
#include "mireo/Kernels.h"
#include "mireo/RateTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using mireo::simd::Level;

// Compares bit patterns rather than values, so 0.0 and -0.0 count as different and NaNs with equal
// bits count as equal; the kernel must reproduce the scalar arithmetic exactly, not just to within
// rounding.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Checks every filter state the kernel keeps for channel ch against the scalar channel's own: six
// weighting, two capacitor, two saturation and four emphasis values.
void expectSameStates(const mireo::Channel& want, const mireo::kern::ScPair& got, int ch)
{
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(same(want.scState[i], got.scState[ch][i])) << "weighting state " << i;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(same(want.capState[i], got.capState[ch][i])) << "capacitor state " << i;
        EXPECT_TRUE(same(want.satState[i], got.satState[ch][i])) << "saturation state " << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(same(want.emphState[i], got.emphState[ch][i])) << "emphasis state " << i;
}

TEST(SideChainPair, MatchesTheChannelSampleBySample)
{
    // A mild two-stage shelf, stable, so the states stay in range over the run.
    const double emphasis[6] = {1.31, -0.52, 0.41, 0.97, -0.38, 0.29};
    // The lengths include zero, one and lengths that are not multiples of any vector width, so the
    // kernel's leftover handling and its state carry between calls both get exercised.
    const int chunks[] = {0, 1, 2, 3, 7, 64, 1, 0, 256, 5, 2};
    // Outputs are interleaved with this stride: sample k of channel ch lands at k * stride + ch.
    constexpr int stride = mireo::Detector::kMaxChannels;
    for (const Level level : simdLevels())
    {
        AtLevel at(level);
        mireo::kern::ScPair probe{};
        // Probe call with zero samples and null buffers; only its return value is used.
        if (!mireo::kern::sideChainPair(probe, nullptr, nullptr, 0, nullptr, nullptr, nullptr, stride))
            continue; // no such kernel at this level: the processor runs the channels
        for (const double rate : {44100.0, 48000.0})
            for (const bool emphOn : {true, false})
            {
                const mireo::RateTab& tab = mireo::rateTab(rate);
                mireo::Channel want[2];
                for (auto& c : want)
                    c.prepare(tab);
                // Kernel states start zeroed, as in freshly prepared channels, and the kernel uses
                // the same rate tables and emphasis coefficients.
                mireo::kern::ScPair got{tab.sc, tab.cap, tab.sat, emphasis, emphOn, {}, {}, {}, {}};
                // Reseeded for each rate and emphasis setting, so every combination sees the same
                // noise.
                std::mt19937 rng(7);
                std::normal_distribution<double> noise(0.0, 0.3);
                for (const int nb : chunks)
                {
                    SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(level) << ", rate " << rate
                                                      << ", emphasis " << emphOn << ", chunk " << nb);
                    std::vector<double> in[2];
                    for (auto& v : in)
                        for (int k = 0; k < nb; ++k)
                            v.push_back(noise(rng));
                    // At least one stride of room even for an empty chunk; the -1.0 fill marks
                    // slots the kernel must leave untouched.
                    std::vector<double> main(static_cast<size_t>(std::max(nb, 1) * stride), -1.0), sat(main), cap(main);
                    ASSERT_TRUE(mireo::kern::sideChainPair(got, in[0].data(), in[1].data(), nb, main.data(), sat.data(),
                                                           cap.data(), stride));
                    for (int k = 0; k < nb; ++k)
                        for (int ch = 0; ch < 2; ++ch)
                        {
                            // The scalar reference takes the same samples in the same order, one
                            // call per sample.
                            want[ch].sideChain(in[ch][static_cast<size_t>(k)], emphasis, emphOn);
                            const auto i = static_cast<size_t>(k * stride + ch);
                            ASSERT_TRUE(same(main[i], want[ch].mainSample)) << "main, sample " << k;
                            ASSERT_TRUE(same(sat[i], want[ch].satSample)) << "saturation, sample " << k;
                            ASSERT_TRUE(same(cap[i], want[ch].capSample)) << "capacitor, sample " << k;
                        }
                    // States are compared after every chunk, so a state lost at a chunk boundary
                    // is caught straight away.
                    for (int ch = 0; ch < 2; ++ch)
                        expectSameStates(want[ch], got, ch);
                    // Other channels' slots are not written.
                    for (size_t i = 0; i < main.size(); ++i)
                        if (i % stride >= 2)
                            ASSERT_EQ(main[i], -1.0);
                }
            }
    }
}
} // namespace
