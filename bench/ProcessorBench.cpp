/*
 * Measures the whole plug-in processor on float buffers at four sample rates, giving time per
 * stereo frame.
 */
#include "BenchProgramme.h"

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

// The whole plug-in processor (both models, the shell) as a single-precision host runs
// it: stereo, 512-frame blocks, the shared programme.
static void BM_ProcessorFloat(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    constexpr int block = 512;
    const bench::Programme input = bench::programme(rate);
    const int length = static_cast<int>(input[0].size());

    MireoProcessor proc;
    // The channel layout and rate are set before prepareToPlay.
    proc.setPlayConfigDetails(2, 2, rate, block);
    proc.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    int pos = 0;
    for (auto _ : state)
    {
        // Restarts the programme when a whole block no longer fits; at 44100 Hz that drops the
        // last 272 frames.
        if (pos + block > length)
            pos = 0;
        // The double programme is converted to float inside the timed loop, so the copy counts
        // toward the measured time.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, static_cast<float>(input[static_cast<size_t>(c)][static_cast<size_t>(pos + i)]));
        proc.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        pos += block;
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * block,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessorFloat)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
