/*
 * Holds the six rate sets and the lookups the engine shares. rateTab picks a set by host rate,
 * breakpoint interpolates the knob, colour and drive laws, and curve reads the static curves on
 * their fixed dB grid.
 */
#include "mireo/RateTab.h"

#include "mireo/Tables.h"

#include <cmath>

namespace mireo
{
namespace
{
using namespace mireo_tab;

const RateTab kRows[6] = {
    {44100, 44100, 1, 87, 1, 175, 3, 1, kLin44100, kHp44100, kRs44100, kSc44100, kSat44100, kCap44100},
    {48000, 48000, 1, 87, 1, 175, 3, 1, kLin48000, kHp48000, kRs48000, kSc48000, kSat48000, kCap48000},
    {88200, 44100, 2, 119, 71, 99, 3, 1, kLin88200, kHp88200, kRs88200, kSc44100, kSat44100, kCap44100},
    {96000, 48000, 2, 119, 71, 99, 3, 1, kLin96000, kHp96000, kRs96000, kSc48000, kSat48000, kCap48000},
    {176400, 44100, 4, 152, 91, 123, 3, 1, kLin176400, kHp176400, kRs176400, kSc44100, kSat44100, kCap44100},
    {192000, 48000, 4, 152, 91, 123, 3, 1, kLin192000, kHp192000, kRs192000, kSc48000, kSat48000, kCap48000},
};
} // namespace

const RateTab& rateTab(double sampleRate) noexcept
{
    const RateTab* best = &kRows[0];
    for (int i = 1; i < 6; ++i)
    {
        // A NaN rate compares false everywhere and keeps the first row.
        if (std::fabs(kRows[i].rate - sampleRate) < std::fabs(best->rate - sampleRate))
            best = &kRows[i];
    }
    return *best;
}

double breakpoint(const double* X, const double* Y, int n, double v) noexcept
{
    // A binary search for the first X above v. With X = {0, 1, 2} and v = 1.5, it finds u = 2 and
    // l = 1, so t = 0.5.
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

double curve(const double* C, double x) noexcept
{
    // x = -119.975 gives b = 0.5 and i = 0, which is halfway between C[0] and C[1].
    const double b = (x + 120.0) / 0.05;
    const int i = static_cast<int>(b);
    return (C[i + 1] - C[i]) * (b - i) + C[i];
}
} // namespace mireo
