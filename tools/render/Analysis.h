#pragma once

#include <cstdint>
#include <vector>

namespace render
{
// Peak, RMS and a level every 10 ms of one signal, fed block by block.
class LevelTrack
{
public:
    LevelTrack(double sampleRate, int numChannels);

    void add(const float* const* channels, int start, int numSamples);

    double peakDb() const;
    double rmsDb() const;

    double hopSeconds() const noexcept { return hop / rate; }
    int numChannels() const noexcept { return channels; }
    const std::vector<double>& hopSumSquares() const noexcept { return hops; }
    const std::vector<int64_t>& hopCounts() const noexcept { return counts; }

private:
    double rate;
    int channels;
    int hop;
    double peak = 0.0;
    double sumSq = 0.0;
    int64_t samples = 0;
    std::vector<double> hops;    // sum of squares over all channels
    std::vector<int64_t> counts; // samples (not values) in each hop
};

// Short-window levels of input and output over time, and their difference where the
// input is loud enough for it to mean something.
struct LevelSeries
{
    static constexpr double kWindowSeconds = 0.05;
    static constexpr double kGateDb = -60.0;
    static constexpr double kFloorDb = -120.0;

    double hopSeconds = 0.01;
    std::vector<double> inDb, outDb;
    std::vector<double> gainDb; // NaN where the input is below the gate
};

LevelSeries levelSeries(const LevelTrack& in, const LevelTrack& out);

struct GainChange
{
    int windows = 0; // windows above the gate; the figures below are 0 without any
    double mean = 0.0;
    double p5 = 0.0;
    double min = 0.0;
};

GainChange gainChange(const LevelSeries& s);

double percentile(std::vector<double> values, double fraction);
} // namespace render
