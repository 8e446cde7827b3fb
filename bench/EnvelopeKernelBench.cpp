#include "mireo/EnvTable.h"
#include "mireo/Kernels.h"
#include "mireo/Simd.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// The detector's envelopes at 48 kHz over one chunk of base samples: two channels'
// three signals (six lanes), as the stereo engine calls them, at one instruction set.
// `silent` zeroes one of the three signals, as a side chain with no input gives, whose
// envelope stays at rest.
void BM_EnvelopeKernel(benchmark::State& state)
{
    constexpr int lanes = 6, nb = 256, blocks = 64;
    const auto isa = static_cast<mireo::simd::Level>(state.range(0));
    if (isa > mireo::simd::detected())
    {
        state.SkipWithError("instruction set not available");
        return;
    }
    const bool silent = state.range(1) != 0;
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> in(static_cast<size_t>(lanes * nb * blocks));
    for (int b = 0; b < nb * blocks; ++b)
    {
        // Bursts and quiet passages, a few hundred samples each.
        const double level = 0.1 * (1.0 + 0.9 * std::sin(b * 0.0021)) * (b / 700 % 3 == 0 ? 3.0 : 1.0);
        for (int l = 0; l < lanes; ++l)
            in[static_cast<size_t>(b * lanes + l)] = silent && l >= 4 ? 0.0 : level * noise(rng);
    }
    std::vector<double> f(static_cast<size_t>(lanes * nb));
    mireo::kern::EnvLanes st{};
    for (int l = 0; l < lanes; ++l)
        st.r[l] = 1.0;
    int block = 0;
    mireo::simd::setActive(isa);
    for (auto _ : state)
    {
        mireo::kern::envelopes(st, in.data() + static_cast<size_t>(block * lanes * nb), lanes, nb, mireo_tab::kEnv48000,
                               mireo_tab::kEnvFast48000, f.data());
        block = (block + 1) % blocks;
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    mireo::simd::setActive(mireo::simd::detected());
    state.counters["ns_per_base_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * nb, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnvelopeKernel)->ArgNames({"level", "silent"})->ArgsProduct({{1, 2}, {0, 1}});
} // namespace
