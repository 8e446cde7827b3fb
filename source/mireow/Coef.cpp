/*
 * Holds model W's fitted coefficient block and its breakpoint, gain and dial tables, and the
 * functions that read them: a clamped piecewise-linear lookup, the threshold and makeup-gain
 * mappings, biquad designs and one-pole time-constant conversions. The threshold and makeup
 * mappings interpolate over these tables. The filter designs all limit their frequency through
 * limitFreq before warping it. Each of them normalises its result so that a0 is 1, in the layout
 * that run() in Coef.h expects.
 */
#include "mireow/Coef.h"

#include <algorithm>
#include <cmath>

namespace mireow
{
// clang-format off
const double kCoef[kCoefN] = {
    // 0: side-chain high-pass corner
    25.03356,
    // 1-6: side-chain peaks 1-3: frequency, Q
    20.19834, 0.5439726, 118.868, 0.3738308, 2501.197, 2.475121,
    // 7: side-chain shelf corner
    3843.655,
    // 8-12: peak 1 gain over emphasis
    15.57244, 8.063157, 4.433933, -2.414251, -4.540175,
    // 13-17: peak 2 gain
    7.832478, 6.215608, 5.556042, 5.398842, 4.982088,
    // 18-22: peak 3 gain
    -3.870443, -2.905466, -2.352898, -1.120011, 0.321024,
    // 23-27: shelf gain
    16.60001, 14.0941, 13.1046, 9.076784, 5.641731,
    // 28-32: side-chain level
    -17.00592, -11.9892, -8.287759, -4.033622, 0.0,
    // 33-36: detector: attack, release, slow release, slow blend
    0.000121321, 0.003333156, 0.05, 0.0,
    // 37-51: threshold over kPK
    8.338729, -0.9783144, -6.881672, -9.146613, -12.12312, -14.96782, -19.18607, -24.2112, -28.0, -30.63013, -33.67596, -37.9308, -42.42168, -46.01411, -50.11501,
    // 52-66: compress curve over kOK
    -0.04555872, 0.007840353, 0.07143357, 0.3764488, 2.223697, 4.481084, 7.424274, 11.40493, 15.15358, 19.10298, 22.87427, 26.56218, 30.32568, 34.83618, 34.24901,
    // 67-81: limit curve over kOK
    -0.05300678, -0.01277866, 0.08672703, 0.3584507, 2.339254, 4.569727, 8.021359, 12.58141, 17.99376, 23.6318, 28.65586, 30.42775, 31.34938, 31.07783, 31.24876,
    // 82-90: compress ballistics: attack 0-2, release 0-2, weights 0-1, release exponent
    0.0055269, 0.06170419, 0.2034617, 0.4655082, 0.2848034, 8.706478, 0.7360976, 0.1490446, -2.998576,
    // 91-99: limit ballistics
    0.007241857, 0.05645395, 0.1883872, 0.3992012, 0.8640469, 7.287676, 0.68498, 0.1875592, -2.883053,
    // 100: high-band corner
    14408.37,
    // 101-111: high-band amount over kGK
    -0.057954, -0.2815844, 0.02749837, 0.2897288, 0.3651119, 1.019862, 1.24654, 1.802797, 2.090685, 3.376563, 0.1249547,
    // 112: output high-pass corner
    4.337264,
    // 113-115: output EQ: frequency, Q, gain
    9670.297, 1.945968, -1.523044,
    // 116-120: curvature: even weight, odd weight, bias, even exponent, odd exponent
    0.007376603, 0.1308977, 0.05152263, 1.45031, 0.03093664,
    // 121-123: dry gain at mix 0.25, 0.5, 0.75
    0.7496452, 0.4972703, 0.2434267,
    // 124-126: wet gain at mix 0.25, 0.5, 0.75
    0.2528757, 0.5078375, 0.7644581,
};

const double kPK[kPeakN] = {0.2, 0.3, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0};
const double kOK[kCurveN] = {-12.0, -6.0, -3.0, 0.0, 3.0, 6.0, 10.0, 15.0, 20.0, 25.0, 30.0, 35.0, 40.0, 50.0, 60.0};
const double kGK[kBandN] = {0.0, 1.0, 2.0, 4.0, 6.0, 9.0, 12.0, 15.0, 20.0, 28.0, 40.0};
const double kEK[kEmphN] = {0.0, 0.25, 0.5, 0.75, 1.0};

const double kGainDb[kGainN] = {
    -51.35, -41.78, -33.53, -26.44, -20.35, -15.39, -11.36, -7.95, -5.03, -2.61,
    -1.09, 0.18, 1.28, 2.16, 2.96, 3.49, 4.01, 4.68, 5.38, 6.17,
    7.06, 8.03, 8.97, 9.91, 10.96, 12.14, 13.42, 14.87, 16.49, 18.21,
    20.09, 22.19, 24.51, 26.26, 28.13, 30.12, 31.97, 33.87, 34.74, 36.28,
    38.79,
};

const double kPeakDisp[kDispN] = {
    0.0, 2.56, 4.96, 7.24, 9.4, 11.4, 13.28, 15.08, 16.76, 18.36,
    19.84, 21.24, 22.56, 23.8, 25.0, 26.08, 27.12, 28.12, 29.04, 29.92,
    30.72, 31.52, 32.24, 32.92, 33.56, 34.16, 34.76, 35.28, 35.8, 36.28,
    36.72, 37.12, 37.52, 37.92, 38.28, 38.6, 38.92, 39.2, 39.48, 39.76,
    40.0, 40.2, 40.4, 40.6, 40.8, 41.04, 41.28, 41.52, 41.8, 42.08,
    42.36, 42.64, 42.96, 43.28, 43.64, 44.0, 44.36, 44.76, 45.2, 45.64,
    46.08, 46.56, 47.04, 47.56, 48.12, 48.68, 49.28, 49.92, 50.6, 51.28,
    52.0, 52.76, 53.56, 54.36, 55.24, 56.16, 57.12, 58.12, 59.16, 60.24,
    61.4, 62.6, 63.84, 65.16, 66.56, 68.0, 69.52, 71.08, 72.76, 74.48,
    76.32, 78.24, 80.24, 82.32, 84.52, 86.8, 89.2, 91.72, 94.36, 97.12,
    100.0,
};

const double kGainDisp[kDispN] = {
    0.0, 2.44, 4.76, 6.92, 8.92, 10.84, 12.6, 14.28, 15.84, 17.28,
    18.64, 19.92, 21.12, 22.28, 23.32, 24.32, 25.24, 26.08, 26.92, 27.68,
    28.4, 29.04, 29.68, 30.28, 30.8, 31.32, 31.8, 32.28, 32.68, 33.08,
    33.48, 33.8, 34.12, 34.44, 34.72, 35.0, 35.16, 35.36, 35.56, 35.76,
    35.96, 36.2, 36.44, 36.68, 36.92, 37.2, 37.48, 37.76, 38.08, 38.4,
    38.72, 39.08, 39.44, 39.8, 40.2, 40.6, 41.04, 41.48, 41.96, 42.44,
    42.96, 43.48, 44.04, 44.64, 45.24, 45.88, 46.56, 47.24, 48.0, 48.76,
    49.52, 50.36, 51.24, 52.16, 53.08, 54.08, 55.12, 56.2, 57.32, 58.48,
    59.72, 61.0, 62.36, 63.76, 65.24, 66.76, 68.36, 70.04, 71.8, 73.6,
    75.52, 77.52, 79.6, 81.76, 84.04, 86.44, 88.92, 91.52, 94.2, 97.04,
    100.0,
};
// clang-format on

namespace
{
constexpr double kPi = 3.141592653589793;

// Capping at 0.45 fs keeps pi f / fs below pi/2, where tan() in the first-order designs would blow
// up. For example, a 14408.37 Hz corner at fs 32000 becomes 14400 Hz.
double limitFreq(double f, double fs) noexcept
{
    return std::min(f, 0.45 * fs);
}
} // namespace

// The early returns clamp x outside the breakpoints and leave the scan only interior points. The
// bound n - 2 keeps i + 1 inside the table. For example, with kPK and x = 0.42, i stops at 2
// because kPK[3] = 0.45 > 0.42, and the result is v[2] + 0.4 (v[3] - v[2]).
double lookup(const double* b, const double* v, int n, double x) noexcept
{
    if (x <= b[0])
        return v[0];
    if (x >= b[n - 1])
        return v[n - 1];
    int i = 0;
    while (i < n - 2 && x >= b[i + 1])
        ++i;
    return v[i] + (v[i + 1] - v[i]) * (x - b[i]) / (b[i + 1] - b[i]);
}

// With the shipped block, peak 0.1 gives 8.338729 + 9.3170434 · 0.1 / d, about 17.66 dB. Positions
// below 0.2 therefore keep rising instead of clamping to the first threshold.
double thresholdDb(const double* coef, double peak) noexcept
{
    const double* t = coef + slot::kThreshold;
    if (peak < kPK[0])
    {
        const double d = kPK[1] - kPK[0]; // 0.09999999999999998, not 0.1
        return t[0] + (t[0] - t[1]) * (kPK[0] - peak) / d;
    }
    return lookup(kPK, t, kPeakN, peak);
}

double makeupGain(double gain) noexcept
{
    if (!(gain > 0.0)) // NaN counts as silent too
        return 0.0;
    // Gain positions map onto the 41-entry table at steps of 1/40. For example, gain 0.5 gives t =
    // 20 and 7.06 dB, a linear gain of about 2.25.
    const double t = 40.0 * std::min(gain, 1.0);
    // Clamping to kGainN - 2 keeps i + 1 in range at gain 1. There t = 40 and i = 39, so the
    // fraction is 1 and the result is exactly kGainDb[40], 38.79 dB.
    const int i = std::min(static_cast<int>(std::floor(t)), kGainN - 2);
    const double db = kGainDb[i] + (kGainDb[i + 1] - kGainDb[i]) * (t - i);
    return std::pow(10.0, db / 20.0);
}

// This is a second-order high-pass normalised by a0. Dividing sin(w) by 1.4142 is sin(w) / (2Q)
// with Q of about 0.7071, a Butterworth response.
Biquad highPass2(double f, double fs) noexcept
{
    f = limitFreq(f, fs);
    const double w = 2.0 * kPi * f / fs;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / 1.4142;
    const double a0 = 1.0 + alpha;
    Biquad q;
    q.b0 = (1.0 + cw) / (2.0 * a0);
    q.b1 = -(1.0 + cw) / a0;
    q.b2 = q.b0;
    q.a1 = -2.0 * cw / a0;
    q.a2 = (1.0 - alpha) / a0;
    return q;
}

Biquad peaking(double f, double q, double gainDb, double fs) noexcept
{
    f = limitFreq(f, fs);
    // A is the square root of the linear gain, so the boost or cut at f equals gainDb. When gainDb
    // is 0, A is 1 and numerator and denominator match.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * f / fs;
    const double cw = std::cos(w);
    // Flooring Q at 0.05 keeps alpha finite when Q is zero or negative.
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.05));
    const double a0 = 1.0 + alpha / A;
    Biquad s;
    s.b0 = (1.0 + alpha * A) / a0;
    s.b1 = -2.0 * cw / a0;
    s.b2 = (1.0 - alpha * A) / a0;
    s.a1 = s.b1;
    s.a2 = (1.0 - alpha / A) / a0;
    return s;
}

// This is a first-order bilinear design held in a biquad with b2 and a2 zero. At DC, b0 + b1 = 0.
// At Nyquist, (b0 - b1) / (1 - a1) = 1.
Biquad highPass1(double f, double fs) noexcept
{
    f = limitFreq(f, fs);
    const double k = std::tan(kPi * f / fs);
    Biquad s;
    s.b0 = 1.0 / (1.0 + k);
    s.b1 = -1.0 / (1.0 + k);
    s.b2 = 0.0;
    s.a1 = (k - 1.0) / (1.0 + k);
    s.a2 = 0.0;
    return s;
}

// With G = 10^(gainDb/20), the response is 1 at DC, since (b0 + b1) / (1 + a1) = 1, and G at
// Nyquist, since (b0 - b1) / (1 - a1) = G.
Biquad highShelf1(double f, double gainDb, double fs) noexcept
{
    f = limitFreq(f, fs);
    const double k = std::tan(kPi * f / fs);
    const double G = std::pow(10.0, gainDb / 20.0);
    Biquad s;
    s.b0 = (k + G) / (1.0 + k);
    s.b1 = (k - G) / (1.0 + k);
    s.b2 = 0.0;
    s.a1 = (k - 1.0) / (1.0 + k);
    s.a2 = 0.0;
    return s;
}

double attackCoef(double tau, double fs) noexcept
{
    if (tau <= 0.0)
        return 1.0;
    return 1.0 - std::exp(-1.0 / (tau * fs));
}

// The 10 us floor keeps the exponent finite for zero or negative tau. At 48 kHz that floor gives
// exp(-1 / 0.48), about 0.125.
double releaseMul(double tau, double fs) noexcept
{
    return std::exp(-1.0 / (std::max(tau, 1e-5) * fs));
}
} // namespace mireow
