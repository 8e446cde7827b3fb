/*
 * Measures the levels of an input and an output signal and compares them. Each signal gets a
 * LevelTrack, fed block by block through add, which keeps a running peak and sum of squares plus
 * one sum of squares and sample count per 10 ms hop. Once both tracks are fully fed, levelSeries
 * slides a 50 ms window over their hops to give input level, output level and their difference in
 * dB. gainChange then reduces the gated differences to a mean, a 5th percentile (through
 * percentile) and a minimum.
 */
#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace render
{
namespace
{
double toDb(double meanSquare, double floorDb)
{
    // Written as !(x > 0) so that zero, negative and NaN mean squares all return the floor instead
    // of reaching log10.
    if (!(meanSquare > 0.0))
        return floorDb;
    return std::max(10.0 * std::log10(meanSquare), floorDb);
}
} // namespace

// The hop is 10 ms rounded to whole samples, e.g. 480 at 48000 Hz and 441 at 44100 Hz; channels
// and hop are kept at 1 or more so the modulo in add never divides by zero.
LevelTrack::LevelTrack(double sampleRate, int numChannels)
    : rate(sampleRate), channels(std::max(1, numChannels)),
      hop(std::max(1, static_cast<int>(std::lround(sampleRate * 0.01))))
{
}

void LevelTrack::add(const float* const* data, int start, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // A hop opens whenever the running sample count crosses a multiple of hop, so hops line up
        // across separate add calls and only the last hop can be partial.
        if (samples % hop == 0)
        {
            hops.push_back(0.0);
            counts.push_back(0);
        }
        double s = 0.0;
        for (int c = 0; c < channels; ++c)
        {
            const double x = data[c][start + i];
            // Squares of all channels are summed into one value per sample, so a hop's sum covers
            // counts × channels values.
            s += x * x;
            peak = std::max(peak, std::abs(x));
        }
        sumSq += s;
        hops.back() += s;
        ++counts.back();
        ++samples;
    }
}

double LevelTrack::peakDb() const
{
    return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

double LevelTrack::rmsDb() const
{
    if (samples == 0 || !(sumSq > 0.0))
        return -std::numeric_limits<double>::infinity();
    // Mean square over every value of every channel, e.g. 48000 stereo samples give a divisor of
    // 96000.
    return 10.0 * std::log10(sumSq / (static_cast<double>(samples) * channels));
}

LevelSeries levelSeries(const LevelTrack& in, const LevelTrack& out)
{
    LevelSeries s;
    const auto& inHops = in.hopSumSquares();
    const auto& outHops = out.hopSumSquares();
    const auto& n = in.hopCounts();
    // Only hops present in both tracks are compared; the divisor below uses the input's counts and
    // channels for both sums, so the two tracks need matching samples and channels to be
    // comparable.
    const size_t count = std::min(inHops.size(), outHops.size());
    // 0.05 / 0.01 rounds to 5 hops per window.
    const int perWindow = std::max(1, static_cast<int>(std::lround(LevelSeries::kWindowSeconds / 0.01)));
    s.hopSeconds = in.hopSeconds();
    const double chans = in.numChannels();

    // Each point is the window of hops ending at it.
    for (size_t i = 0; i < count; ++i)
    {
        // The window holds the hops first..i: at i = 2 it is hops 0..2 (shorter near the start),
        // at i = 7 hops 3..7.
        const size_t first = i + 1 >= static_cast<size_t>(perWindow) ? i + 1 - perWindow : 0;
        double inSum = 0.0, outSum = 0.0;
        int64_t samples = 0;
        for (size_t k = first; k <= i; ++k)
        {
            inSum += inHops[k];
            outSum += outHops[k];
            samples += n[k];
        }
        // At least one hop with at least one sample is always summed, so values is never zero.
        const double values = static_cast<double>(samples) * chans;
        const double inDb = toDb(inSum / values, LevelSeries::kFloorDb);
        const double outDb = toDb(outSum / values, LevelSeries::kFloorDb);
        s.inDb.push_back(inDb);
        s.outDb.push_back(outDb);
        // NaN marks a window whose input is at or below -60 dB, where a level difference is mostly
        // noise; gainChange drops these.
        s.gainDb.push_back(inDb > LevelSeries::kGateDb ? outDb - inDb : std::numeric_limits<double>::quiet_NaN());
    }
    return s;
}

// Takes values by copy because it sorts them; interpolates linearly between neighbouring ranks.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // E.g. 10 values and fraction 0.05 give pos 0.45, so the result is 45% of the way from the
    // smallest value to the second smallest; 21 values give pos 1.0, exactly the second smallest.
    const double pos = fraction * static_cast<double>(values.size() - 1);
    const size_t i = static_cast<size_t>(std::floor(pos));
    const size_t j = std::min(i + 1, values.size() - 1);
    return values[i] + (values[j] - values[i]) * (pos - static_cast<double>(i));
}

GainChange gainChange(const LevelSeries& s)
{
    std::vector<double> g;
    for (double v : s.gainDb)
        if (!std::isnan(v))
            g.push_back(v);

    GainChange r;
    r.windows = static_cast<int>(g.size());
    // With no window above the gate, mean, p5 and min stay at their zero defaults and windows
    // reports 0.
    if (g.empty())
        return r;
    double sum = 0.0;
    for (double v : g)
        sum += v;
    r.mean = sum / static_cast<double>(g.size());
    r.p5 = percentile(g, 0.05);
    r.min = *std::min_element(g.begin(), g.end());
    return r;
}
} // namespace render
