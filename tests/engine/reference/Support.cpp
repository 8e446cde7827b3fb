/*
 * Plain reference versions of the product's small lookups and filter designs, used as the baseline
 * that faster paths are checked against. The lookups interpolate linearly over tables: breakpoint
 * and lookup search a table of breakpoints, curve indexes a table with a fixed x step, and
 * thresholdDb and makeupGain read the shared coefficient and gain tables. The filter designs
 * convert a frequency and sample rate into normalised Biquad coefficients, first clamping the
 * frequency with limitFreq. attackCoef and releaseMul turn a time constant into per-sample
 * smoothing factors.
 */
#include "Support.h"

#include <algorithm>
#include <cmath>

namespace mireo_ref
{
double breakpoint(const double* X, const double* Y, int n, double v) noexcept
{
    int lo = 0, hi = n; // first X greater than v
    while (lo < hi)
    {
        const int mid = lo + (hi - lo) / 2;
        if (X[mid] > v)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int u = lo;
    const int l = u - 1;
    const double t = (v - X[l]) / (X[u] - X[l]);
    return (Y[u] - Y[l]) * t + Y[l];
}

// C holds samples every 0.05 in x, starting at x=-120, so b is a fractional index and the step is
// linear between C[i] and C[i+1]. It needs x >= -120 and i+1 within the table; x=-120 returns
// C[0].
double curve(const double* C, double x) noexcept
{
    const double b = (x + 120.0) / 0.05;
    const int i = static_cast<int>(b);
    return (C[i + 1] - C[i]) * (b - i) + C[i];
}
} // namespace mireo_ref

namespace mireow_ref
{
namespace
{
constexpr double kPi = 3.141592653589793;

// Keeps w = 2*pi*f/fs below pi. At fs=48000, a 30000 Hz request becomes 21600 Hz.
double limitFreq(double f, double fs) noexcept
{
    return std::min(f, 0.45 * fs);
}
} // namespace

// Clamps to the end values outside b's range. Inside, a linear scan finds the segment, and i stops
// at n-2 so that i+1 stays valid. With b={0,1,2}, v={0,10,20} and x=1.5, the scan stops at i=1 and
// returns 15.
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

double thresholdDb(const double* coef, double peak) noexcept
{
    const double* t = coef + slot::kThreshold;
    // Below the first peak breakpoint, the slope of the first segment is extended rather than
    // clamped. d is taken from the table itself, so the extension meets lookup's first segment
    // exactly.
    if (peak < kPK[0])
    {
        const double d = kPK[1] - kPK[0]; // 0.09999999999999998, not 0.1
        return t[0] + (t[0] - t[1]) * (kPK[0] - peak) / d;
    }
    return lookup(kPK, t, kPeakN, peak);
}

// gain is capped at 1 and scaled so that each kGainDb entry is 1/40 of gain apart. The decibel
// result is then turned into a linear amplitude. For gain=0.5, t=20 and i=20, giving
// 10^(kGainDb[20]/20).
double makeupGain(double gain) noexcept
{
    if (!(gain > 0.0)) // NaN counts as silent too
        return 0.0;
    const double t = 40.0 * std::min(gain, 1.0);
    const int i = std::min(static_cast<int>(std::floor(t)), kGainN - 2);
    const double db = kGainDb[i] + (kGainDb[i + 1] - kGainDb[i]) * (t - i);
    return std::pow(10.0, db / 20.0);
}

Biquad highPass2(double f, double fs) noexcept
{
    f = limitFreq(f, fs);
    const double w = 2.0 * kPi * f / fs;
    const double cw = std::cos(w);
    // 1.4142 stands for 2Q with Q about 0.7071, the maximally flat second-order response.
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
    // A is the square root of the linear gain, so the peak reaches A*A, which is gainDb. q is
    // floored at 0.05 below so that alpha stays finite.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * f / fs;
    const double cw = std::cos(w);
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

Biquad highPass1(double f, double fs) noexcept
{
    f = limitFreq(f, fs);
    // Bilinear one-pole with a prewarped k. At DC, b0+b1 is 0, so the output is fully cut there.
    const double k = std::tan(kPi * f / fs);
    Biquad s;
    s.b0 = 1.0 / (1.0 + k);
    s.b1 = -1.0 / (1.0 + k);
    s.b2 = 0.0;
    s.a1 = (k - 1.0) / (1.0 + k);
    s.a2 = 0.0;
    return s;
}

Biquad highShelf1(double f, double gainDb, double fs) noexcept
{
    f = limitFreq(f, fs);
    // At DC, (b0+b1)/(1+a1) works out to 2k/2k = 1, and at Nyquist, (b0-b1)/(1-a1) works out to G.
    // The shelf therefore passes low frequencies unchanged and applies G at the top.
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

// A tau of zero or below means an instant attack, with a coefficient of 1. With tau=0.001 and
// fs=48000 the coefficient is 1-exp(-1/48), about 0.0206.
double attackCoef(double tau, double fs) noexcept
{
    if (tau <= 0.0)
        return 1.0;
    return 1.0 - std::exp(-1.0 / (tau * fs));
}

// tau is floored at 10 microseconds so the exponent never divides by zero. At fs=48000, tau=0
// gives exp(-1/0.48), about 0.125.
double releaseMul(double tau, double fs) noexcept
{
    return std::exp(-1.0 / (std::max(tau, 1e-5) * fs));
}
} // namespace mireow_ref
