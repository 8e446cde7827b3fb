/*
 * Benchmarks model W's fast engine against the plain engine at four rates, and both on a
 * loud-then-silent programme, giving CPU time per stereo frame. Each benchmark builds its
 * programme outside the timed loop and hands it to runW, which prepares one engine and feeds it
 * 512-frame copies of the programme, block by block.
 */
#include "BenchProgramme.h"

#include "mireow/Processor.h"
#include "reference/WProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
// Model W on a stereo programme in 512-frame blocks, lined up with model U's latency.
template <typename Engine> void runW(benchmark::State& state, const bench::Programme& input)
{
    const double rate = static_cast<double>(state.range(0));
    constexpr size_t block = 512;
    const size_t length = input[0].size();

    Engine proc;
    proc.prepare(rate, 2, 87);
    mireow::Params p;
    p.peak = 0.6;
    p.gain = 0.5;
    p.emph = 0.3;
    p.mix = 1.0;

    std::vector<double> work[2] = {std::vector<double>(block), std::vector<double>(block)};
    double* channels[2] = {work[0].data(), work[1].data()};
    size_t pos = 0;
    for (auto _ : state)
    {
        // Wraps to the start when the next block would run past the end: at 48 kHz the 4 s
        // programme is exactly 375 blocks, while at 44100 Hz (176400 frames) the last 272 frames
        // are never played.
        if (pos + block > length)
            pos = 0;
        // The copy is made on every pass because process works in place; without it the engine
        // would be fed its own output.
        for (size_t c = 0; c < 2; ++c)
            std::copy_n(input[c].begin() + static_cast<std::ptrdiff_t>(pos), block, work[c].begin());
        proc.process(channels, 2, static_cast<int>(block), p);
        // Marks both outputs as used so the compiler cannot drop the processing.
        benchmark::DoNotOptimize(work[0].data());
        benchmark::DoNotOptimize(work[1].data());
        benchmark::ClobberMemory();
        pos += block;
    }
    // The inverted rate of frames processed gives time per frame.
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(block),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_EngineW(benchmark::State& state)
{
    runW<mireow::Processor>(state, bench::programme(static_cast<double>(state.range(0))));
}
BENCHMARK(BM_EngineW)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

static void BM_EngineWPlain(benchmark::State& state)
{
    runW<mireow_ref::Processor>(state, bench::programme(static_cast<double>(state.range(0))));
}
BENCHMARK(BM_EngineWPlain)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

// One second of programme raised by 8, then nine of silence, so most blocks measure decaying
// state.
static void BM_EngineWSilentTail(benchmark::State& state)
{
    runW<mireow::Processor>(state, bench::loudThenSilent(static_cast<double>(state.range(0)), 1.0, 10.0));
}
BENCHMARK(BM_EngineWSilentTail)->Arg(48000);

static void BM_EngineWPlainSilentTail(benchmark::State& state)
{
    runW<mireow_ref::Processor>(state, bench::loudThenSilent(static_cast<double>(state.range(0)), 1.0, 10.0));
}
BENCHMARK(BM_EngineWPlainSilentTail)->Arg(48000);
