// Audio through the real binary.
#include "HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Runs `seconds` of a two-tone signal through the instance in host-sized blocks and
// returns the left channel of input and output.
std::pair<std::vector<float>, std::vector<float>> runTone(juce::AudioPluginInstance& inst, double rate, int block,
                                                          double seconds)
{
    const int total = static_cast<int>(seconds * rate);
    std::vector<float> in((size_t) total), out((size_t) total);
    juce::AudioBuffer<float> buf(2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min(block, total - start);
        buf.setSize(2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const double t = (start + i) / rate;
            const float x = (float) (0.3 * std::sin(2 * M_PI * 440.0 * t) + 0.1 * std::sin(2 * M_PI * 3100.0 * t));
            in[(size_t) (start + i)] = x;
            buf.setSample(0, i, x);
            buf.setSample(1, i, -x);
        }
        inst.processBlock(buf, midi);
        for (int i = 0; i < n; ++i)
            out[(size_t) (start + i)] = buf.getSample(0, i);
    }
    return {in, out};
}
} // namespace

TEST(Vst3Audio, PowerOffGivesTheInputDelayedByTheReportedLatency)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    inst->getParameters()[6]->setValueNotifyingHost(0.0f); // "power" off
    hosttest::prepare(*inst, 48000.0, 512);
    const int latency = inst->getLatencySamples();
    auto [in, out] = runTone(*inst, 48000.0, 512, 0.5);
    // After the 50 ms power fade the output is the dry input, only delayed.
    for (size_t i = 4800; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i - (size_t) latency]) << "sample " << i;
    inst->releaseResources();
}

TEST(Vst3Audio, ReportedLatencyFollowsTheRateFamily)
{
    const std::pair<double, int> cases[] = {{44100, 87},   {48000, 87},   {88200, 119}, {96000, 119},
                                            {176400, 152}, {192000, 152}, {64000, 87},  {72000, 119}};
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    for (auto [rate, latency] : cases)
    {
        hosttest::prepare(*inst, rate, 512);
        EXPECT_EQ(inst->getLatencySamples(), latency) << rate;
        inst->releaseResources();
    }
}

TEST(Vst3Audio, LevelsALoudTone)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    inst->getParameters()[0]->setValueNotifyingHost(0.9f); // heavy peak reduction
    hosttest::prepare(*inst, 48000.0, 512);
    auto [in, out] = runTone(*inst, 48000.0, 512, 1.0);
    double inPeak = 0.0, outPeak = 0.0;
    for (size_t i = 24000; i < in.size(); ++i)
    {
        inPeak = std::max(inPeak, (double) std::abs(in[i]));
        outPeak = std::max(outPeak, (double) std::abs(out[i]));
    }
    // At the default gain the cell takes more than it gives back on a loud tone.
    EXPECT_LT(outPeak, inPeak * 0.9);
    EXPECT_GT(outPeak, 0.0);
    inst->releaseResources();
}
