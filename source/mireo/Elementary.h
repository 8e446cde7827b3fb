#pragma once

// The AVX-512 elementary functions' tables, by tools/gen_elementary.py: for the
// logarithm, per interval of the mantissa, 1/c and -log(1/c), and the polynomial q of
// log(1 + r) = r + r^2 q(r); for the exponential, the polynomial of e^r on
// |r| <= ln 2 / 2 (coefficients from r^0 up; see there).
namespace mireo_tab
{
constexpr int kLogRows = 16;
constexpr int kLogDegree = 6;

extern const double kLogInvC[kLogRows];
extern const double kLogC[kLogRows];
extern const double kLogQ[kLogDegree + 1];

constexpr int kExpDegree = 11;
extern const double kExpP[kExpDegree + 1];
} // namespace mireo_tab
