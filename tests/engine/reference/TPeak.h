#pragma once

namespace mireo_ref
{
// 8-tap windowed-sinc interpolator: one base-rate sample in, four magnitudes out
// at four times the rate, delayed by four input samples.
class TPeak
{
public:
    // 16 rows of 8 taps; row p interpolates at p/4 past s[3]. Rows 1..3 are used.
    static const double* tab();

    // Writes |s[3]| and the three magnitudes after it to out[0..3]; returns 4.
    int sub(double x, double* out) noexcept;

    double s[8] = {}; // last eight inputs, oldest first
};
} // namespace mireo_ref
