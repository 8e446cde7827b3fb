// Denormal-range input must cost no more than ordinary programme: the whole processor
// (both models) on a programme at a normal level, on the same programme scaled into the
// subnormal range (double and float hosts), and on the silent tail after a loud passage,
// where every filter and the cell decay through the subnormal range.
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
// One minute of audio in blocks: a second of loud programme, then 59 seconds of silence.
constexpr int kCycleBlocks = static_cast<int>(60 * kRate) / kBlock;
constexpr int kLoudBlocks = static_cast<int>(kRate) / kBlock;

// Ten seconds of stereo programme: tones and noise at alternating levels, peaking near 0.7.
const juce::AudioBuffer<double>& programme()
{
    static const juce::AudioBuffer<double> b = []
    {
        juce::AudioBuffer<double> p(2, static_cast<int>(10 * kRate));
        juce::Random rng(4);
        for (int i = 0; i < p.getNumSamples(); ++i)
        {
            const double t = i / kRate;
            const double level = (static_cast<int>(t * 4.0) % 2 == 0) ? 0.5 : 0.05;
            for (int c = 0; c < 2; ++c)
                p.setSample(
                    c, i, level * (0.8 * std::sin(2 * M_PI * (180.0 + 70.0 * c) * t) + 0.4 * (rng.nextDouble() - 0.5)));
        }
        return p;
    }();
    return b;
}

enum class Input
{
    normal,
    subnormal,      // scaled by 1e-310: every sample a subnormal double
    floatSubnormal, // single-precision host, scaled by 1e-39: subnormal floats
    tail
};

void run(benchmark::State& state, Input input)
{
    MireoProcessor proc;
    proc.setPlayConfigDetails(2, 2, kRate, kBlock);
    proc.getParameters()[MireoProcessor::kPeak]->setValueNotifyingHost(0.8f);
    proc.prepareToPlay(kRate, kBlock);
    const auto& src = programme();
    const int srcBlocks = src.getNumSamples() / kBlock;
    const double scale = input == Input::subnormal ? 1e-310 : 1.0;
    juce::AudioBuffer<double> d(2, kBlock);
    juce::AudioBuffer<float> f(2, kBlock);
    juce::MidiBuffer midi;
    long k = 0;
    for (auto _ : state)
    {
        const int blockInCycle = static_cast<int>(k % kCycleBlocks);
        const bool silent = input == Input::tail && blockInCycle >= kLoudBlocks;
        const int from = static_cast<int>(k % srcBlocks) * kBlock;
        ++k;
        for (int c = 0; c < 2; ++c)
        {
            const double* s = src.getReadPointer(c, from);
            if (input == Input::floatSubnormal)
            {
                float* out = f.getWritePointer(c);
                for (int i = 0; i < kBlock; ++i)
                    out[i] = static_cast<float>(s[i] * 1e-39);
            }
            else
            {
                double* out = d.getWritePointer(c);
                for (int i = 0; i < kBlock; ++i)
                    out[i] = silent ? 0.0 : s[i] * scale;
            }
        }
        if (input == Input::floatSubnormal)
        {
            proc.processBlock(f, midi);
            benchmark::DoNotOptimize(f.getReadPointer(0));
        }
        else
        {
            proc.processBlock(d, midi);
            benchmark::DoNotOptimize(d.getReadPointer(0));
        }
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Two minutes of audio each, so the tail case runs through two whole one-minute cycles.
static void BM_DenormalNormalProgramme(benchmark::State& s)
{
    run(s, Input::normal);
}
static void BM_DenormalSubnormalProgramme(benchmark::State& s)
{
    run(s, Input::subnormal);
}
static void BM_DenormalFloatSubnormalProgramme(benchmark::State& s)
{
    run(s, Input::floatSubnormal);
}
static void BM_DenormalSilentTailAfterLoud(benchmark::State& s)
{
    run(s, Input::tail);
}
BENCHMARK(BM_DenormalNormalProgramme)->Iterations(2 * kCycleBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenormalSubnormalProgramme)->Iterations(2 * kCycleBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenormalFloatSubnormalProgramme)->Iterations(2 * kCycleBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenormalSilentTailAfterLoud)->Iterations(2 * kCycleBlocks)->Unit(benchmark::kMicrosecond);
