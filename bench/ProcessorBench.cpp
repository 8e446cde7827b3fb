#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

static void BM_ProcessorFloat(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    constexpr int block = 512;
    MireoProcessor proc;
    proc.setPlayConfigDetails(2, 2, rate, block);
    proc.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    juce::Random rng(1);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, rng.nextFloat() * 0.5f - 0.25f);
        proc.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * block,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessorFloat)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
