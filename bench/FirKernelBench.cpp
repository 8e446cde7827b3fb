/*
 * Times the rate table's tone filter kernel, in its plain and bank forms, per output at each
 * instruction-set level up to the detected one. Random input is made once, with linTaps - 1
 * samples of history ahead of the n inputs, and the level is set only around the timed loop.
 */
#include "mireo/Kernels.h"
#include "mireo/RateTab.h"
#include "mireo/Simd.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// The tone filter of one rate over n outputs per call at one instruction set: the plain
// form (bank = 0) or the bank form (bank = 1), as the channel calls it once per chunk.
void BM_FirKernel(benchmark::State& state)
{
    const auto level = static_cast<mireo::simd::Level>(state.range(0));
    // Levels above the one detected on this CPU are skipped, not run.
    if (level > mireo::simd::detected())
    {
        state.SkipWithError("instruction set not available");
        return;
    }
    const mireo::RateTab& t = mireo::rateTab(static_cast<double>(state.range(1)));
    const int n = static_cast<int>(state.range(2));
    const bool bank = state.range(3) != 0;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(t.linTaps - 1 + n)), y(static_cast<size_t>(n));
    for (auto& v : x)
        v = u(rng);
    mireo::kern::FirBank b;
    b.set(t.lin, t.linTaps);
    mireo::simd::setActive(level);
    // Points past the history, so filtering each of the n outputs reads back over samples already
    // in the buffer.
    const double* xp = x.data() + (t.linTaps - 1);
    for (auto _ : state)
    {
        if (bank)
            mireo::kern::fir(b, xp, n, y.data());
        else
            mireo::kern::fir(t.lin, t.linTaps, xp, n, y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    mireo::simd::setActive(mireo::simd::detected());
    state.counters["ns_per_output"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Every level, rate and form at n = 256, plus short and long calls at 48 kHz on level 2.
BENCHMARK(BM_FirKernel)
    ->ArgNames({"level", "rate", "n", "bank"})
    ->ArgsProduct({{1, 2}, {48000, 96000, 192000}, {256}, {0, 1}})
    ->Args({2, 48000, 100, 0})
    ->Args({2, 48000, 100, 1})
    ->Args({2, 48000, 1000, 0})
    ->Args({2, 48000, 1000, 1});
} // namespace
