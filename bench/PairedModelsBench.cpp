#include "BenchProgramme.h"

#include "mireo/Processor.h"
#include "mireow/Processor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// Both models on the same stereo programme in 512-frame blocks, two ways at once: one
// after the other, and model W's chunks run from inside model U's (its detector beside
// U's envelopes), as the plug-in runs them. Each iteration times one block each way,
// alternately, so that the machine's drift falls on both alike; the counters give each
// way's CPU per frame.
void BM_PairedModels(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const bench::Programme input = bench::programme(rate);
    constexpr int block = 512;
    const size_t length = input[0].size();

    struct Way
    {
        mireo::Processor u;
        mireow::Processor w;
        std::vector<double> buf[4];
        double seconds = 0.0;
    } ways[2];
    mireo::Params pu;
    pu.peak = 0.6;
    pu.gain = 0.5;
    mireow::Params pw;
    pw.peak = 0.6;
    pw.gain = 0.5;
    pw.emph = 0.3;
    pw.mix = 1.0;
    for (Way& way : ways)
    {
        way.u.prepare(rate, 2);
        way.w.prepare(rate, 2, 87);
        for (auto& b : way.buf)
            b.assign(block, 0.0);
    }

    size_t pos = 0;
    for (auto _ : state)
    {
        if (pos + block > length)
            pos = 0;
        for (int k = 0; k < 2; ++k)
        {
            Way& way = ways[k];
            for (size_t c = 0; c < 2; ++c)
            {
                std::copy_n(input[c].begin() + static_cast<std::ptrdiff_t>(pos), block, way.buf[c].begin());
                std::copy_n(input[c].begin() + static_cast<std::ptrdiff_t>(pos), block, way.buf[2 + c].begin());
            }
            double* uCh[2] = {way.buf[0].data(), way.buf[1].data()};
            double* wCh[2] = {way.buf[2].data(), way.buf[3].data()};
            const auto t0 = std::chrono::steady_clock::now();
            if (k == 0)
            {
                way.u.process(uCh, 2, block, pu);
                way.w.process(wCh, 2, block, pw);
            }
            else
            {
                way.w.beginBlock(wCh, 2, pw);
                way.u.process(uCh, 2, block, pu, &way.w);
            }
            way.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(way.buf[0].data());
            benchmark::DoNotOptimize(way.buf[2].data());
            benchmark::ClobberMemory();
        }
        pos += block;
    }
    const double frames = static_cast<double>(state.iterations()) * block;
    state.counters["separate_ns_per_frame"] = ways[0].seconds * 1e9 / frames;
    state.counters["paired_ns_per_frame"] = ways[1].seconds * 1e9 / frames;
}
BENCHMARK(BM_PairedModels)->Arg(48000)->Arg(96000)->Arg(192000);
} // namespace
