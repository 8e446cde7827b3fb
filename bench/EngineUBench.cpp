#include "BenchProgramme.h"

#include "mireo/Processor.h"
#include "mireo/Simd.h"
#include "reference/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
// Model U on a stereo programme in 512-frame blocks; Engine is the fast engine or the
// plain one the engine tests hold it to.
template <typename Engine> void runU(benchmark::State& state, const bench::Programme& input)
{
    const double rate = static_cast<double>(state.range(0));
    constexpr size_t block = 512;
    const size_t length = input[0].size();

    Engine proc;
    proc.prepare(rate, 2);
    mireo::Params p;
    p.peak = 0.6;
    p.gain = 0.45;
    p.emph = 0.4;

    std::vector<double> work[2] = {std::vector<double>(block), std::vector<double>(block)};
    double* channels[2] = {work[0].data(), work[1].data()};
    size_t pos = 0;
    for (auto _ : state)
    {
        if (pos + block > length)
            pos = 0;
        for (size_t c = 0; c < 2; ++c)
            std::copy_n(input[c].begin() + static_cast<std::ptrdiff_t>(pos), block, work[c].begin());
        proc.process(channels, 2, static_cast<int>(block), p);
        benchmark::DoNotOptimize(work[0].data());
        benchmark::DoNotOptimize(work[1].data());
        benchmark::ClobberMemory();
        pos += block;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(block),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_EngineU(benchmark::State& state)
{
    runU<mireo::Processor>(state, bench::programme(static_cast<double>(state.range(0))));
}
BENCHMARK(BM_EngineU)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

// The same on a CPU without AVX-512 (or without AVX2): the engine's fast paths one
// instruction set down.
static void BM_EngineUAt(benchmark::State& state)
{
    const auto isa = static_cast<mireo::simd::Level>(state.range(1));
    if (isa > mireo::simd::detected())
    {
        state.SkipWithError("instruction set not available");
        return;
    }
    mireo::simd::setActive(isa);
    runU<mireo::Processor>(state, bench::programme(static_cast<double>(state.range(0))));
    mireo::simd::setActive(mireo::simd::detected());
}
BENCHMARK(BM_EngineUAt)->ArgNames({"rate", "level"})->Args({48000, 0})->Args({48000, 1});

static void BM_EngineUPlain(benchmark::State& state)
{
    runU<mireo_ref::Processor>(state, bench::programme(static_cast<double>(state.range(0))));
}
BENCHMARK(BM_EngineUPlain)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);

// Ten seconds: one loud, then silence through which every filter and the cell decay,
// without the flush-to-zero the plug-in shell sets (the engine on its own).
static void BM_EngineUSilentTail(benchmark::State& state)
{
    runU<mireo::Processor>(state, bench::loudThenSilent(static_cast<double>(state.range(0)), 1.0, 10.0));
}
BENCHMARK(BM_EngineUSilentTail)->Arg(48000);

static void BM_EngineUPlainSilentTail(benchmark::State& state)
{
    runU<mireo_ref::Processor>(state, bench::loudThenSilent(static_cast<double>(state.range(0)), 1.0, 10.0));
}
BENCHMARK(BM_EngineUPlainSilentTail)->Arg(48000);
