#include "mireow/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Four seconds of stereo programme: tones and noise bursts whose levels move from
// quiet to hot, so the detector both attacks and releases.
std::vector<std::vector<double>> programme(double rate)
{
    const auto n = static_cast<size_t>(4.0 * rate);
    std::vector<std::vector<double>> out(2, std::vector<double>(n));
    std::mt19937 rng(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double levels[] = {0.02, 0.3, 0.05, 0.8, 0.15, 0.5, 0.01, 0.9};
    const double twoPi = 2.0 * 3.141592653589793;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const int seg = static_cast<int>(t * 4.0) % 8; // a new level every 250 ms
        const double level = levels[seg];
        const double tone = 0.6 * std::sin(twoPi * 110.0 * t) + 0.3 * std::sin(twoPi * 1870.0 * t);
        const bool burst = seg % 2 == 1 && std::fmod(t, 0.25) < 0.08;
        for (auto& ch : out)
            ch[i] = level * (tone + (burst ? 0.7 * gauss(rng) : 0.05 * gauss(rng)));
    }
    return out;
}
} // namespace

static void BM_EngineW(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    constexpr size_t block = 512;
    const auto input = programme(rate);
    const size_t length = input[0].size();

    mireow::Processor proc;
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
BENCHMARK(BM_EngineW)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
