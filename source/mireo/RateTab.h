#pragma once

#include <cstdint>

namespace mireo
{
// One coefficient set of model U: everything that depends on the host rate.
struct RateTab
{
    int32_t rate;     // host rate the set is designed for
    int32_t baseRate; // side-chain rate: 44100 or 48000
    int32_t factor;   // rate / baseRate: 1, 2 or 4
    int32_t latency;  // delay of the whole channel path, host samples
    int32_t rsTaps;
    int32_t linTaps;
    int32_t scSections;
    int32_t satSections;
    const double* lin; // tone filter FIR, host rate
    const double* hp;  // output DC blocker biquad, host rate
    const double* rs;  // resampling low-pass FIR, host rate
    const double* sc;  // side-chain weighting cascade, base rate
    const double* sat; // saturation-path low boost, base rate
    const double* cap; // coupling-capacitor high-pass, base rate
};

// The nearest of the six sets; ties keep the lower rate, NaN gives 44100.
const RateTab& rateTab(double sampleRate) noexcept;

// Piecewise-linear lookup for X[0] < v < X[n-1] (the caller handles the ends).
double breakpoint(const double* X, const double* Y, int n, double v) noexcept;

// Static-curve lookup on the 0.05 dB grid starting at -120 dB; only for
// 0 < (x + 120) / 0.05 with integer part <= 3198 (the caller handles the rest).
double curve(const double* C, double x) noexcept;
} // namespace mireo
