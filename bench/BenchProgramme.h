#pragma once

// The programme every engine and processor benchmark plays: made once per rate outside
// the timed loops. Pink-ish noise around -18 dBFS RMS with louder bursts and quiet
// passages on a 4-second pattern (so the detectors attack, hold and release), half
// shared between the channels (so the stereo spread moves), over a soft low tone.

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace bench
{
using Programme = std::vector<std::vector<double>>;

inline Programme programme(double rate, double seconds = 4.0, int channels = 2, unsigned seed = 1)
{
    const auto n = static_cast<size_t>(seconds * rate);
    Programme out(static_cast<size_t>(channels), std::vector<double>(n));
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // Three-pole approximation of -3 dB per octave, scaled to unit RMS for unit white.
    struct Pink
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        double next(double w)
        {
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            return (b0 + b1 + b2 + w * 0.1848) * (1.0 / 2.9945);
        }
    };
    Pink shared;
    std::vector<Pink> own(static_cast<size_t>(channels));
    const double twoPi = 6.283185307179586;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double u = std::fmod(t, 4.0);
        const double db = u < 1.5 ? -18.0 : u < 1.8 ? -6.0 : u < 2.6 ? -18.0 : u < 3.4 ? -42.0 : u < 3.6 ? -9.0 : -18.0;
        const double level = std::pow(10.0, db / 20.0);
        const double common = shared.next(gauss(rng));
        for (size_t c = 0; c < out.size(); ++c)
        {
            const double tone = 0.1 * std::sin(twoPi * (55.0 + 10.0 * static_cast<double>(c)) * t);
            out[c][i] = level * ((common + own[c].next(gauss(rng))) * 0.7071067811865476 + tone);
        }
    }
    return out;
}

// A programme of loud passages followed by silence, for the cost of decaying filters.
inline Programme loudThenSilent(double rate, double loudSeconds, double seconds)
{
    Programme p = programme(rate, seconds);
    const auto loud = static_cast<size_t>(loudSeconds * rate);
    for (auto& ch : p)
        for (size_t i = 0; i < ch.size(); ++i)
            ch[i] = i < loud ? ch[i] * 8.0 : 0.0;
    return p;
}
} // namespace bench
