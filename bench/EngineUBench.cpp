#include "mireo/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Four seconds of stereo programme, made once per rate outside the timed loop: two
// tones under a level that jumps every 200 ms, with noise bursts on the loud
// stretches (different on each side), so the detector's attack, hold and release
// paths and the stereo spread all run.
std::vector<std::vector<double>> programmeU(double rate)
{
    const auto n = static_cast<size_t>(4.0 * rate);
    std::vector<std::vector<double>> out(2, std::vector<double>(n));
    std::mt19937 rng(23);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double levels[] = {0.03, 0.6, 0.1, 0.95, 0.005, 0.4, 0.2, 0.8, 0.05, 0.7};
    const double twoPi = 6.283185307179586;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const int seg = static_cast<int>(t * 5.0) % 10;
        const double level = levels[seg];
        const double tone = 0.5 * std::sin(twoPi * 82.0 * t) + 0.35 * std::sin(twoPi * 1430.0 * t);
        const bool burst = level > 0.3 && std::fmod(t, 0.2) < 0.06;
        for (auto& ch : out)
            ch[i] = level * (tone + (burst ? 0.8 * gauss(rng) : 0.03 * gauss(rng)));
    }
    return out;
}
} // namespace

static void BM_EngineU(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    constexpr size_t block = 512;
    const auto input = programmeU(rate);
    const size_t length = input[0].size();

    mireo::Processor proc;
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
BENCHMARK(BM_EngineU)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
