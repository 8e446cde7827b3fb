#pragma once

// The AVX-512 logarithm's reduction, tabulated by tools/gen_log_table.py: per interval
// of the mantissa, 1/c and -log(1/c), and the polynomial q of log(1 + r) = r + r^2 q(r)
// (coefficients from r^0 up; see there).
namespace mireo_tab
{
constexpr int kLogRows = 16;
constexpr int kLogDegree = 6;

extern const double kLogInvC[kLogRows];
extern const double kLogC[kLogRows];
extern const double kLogQ[kLogDegree + 1];
} // namespace mireo_tab
