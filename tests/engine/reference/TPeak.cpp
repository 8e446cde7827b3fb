/*
 * Four-times oversampled magnitude estimate for true-peak measurement. One shared table of
 * windowed-sinc taps is built once, and each TPeak pushes a sample into its eight-sample history.
 * It then outputs the centre sample and three interpolated points between s[3] and s[4].
 */
#include "TPeak.h"

#include <array>
#include <cmath>

namespace mireo_ref
{
namespace
{
// Row p evaluates at an offset of p/4, with tap j at distance x = p/4 + 3 - j. For p=2, j=3:
// x=0.5, sinc is about 0.637 and the window about 0.975, giving about 0.621. Row 0 stays zero.
std::array<double, 128> makeTab()
{
    std::array<double, 128> t{};
    for (int p = 1; p < 16; ++p)
    {
        const double b = p * 0.25;
        for (int j = 0; j < 8; ++j)
        {
            const double x = b + static_cast<double>(3 - j);
            double sinc = 1.0;
            if (!(std::fabs(x) < 1e-12))
            {
                const double a = x * 3.141592653589793;
                sinc = std::sin(a) / a;
            }
            const double r = x / 4.5;
            const double q = r * r;
            // The window is (1-(x/4.5)^2)^2, which reaches zero at |x| >= 4.5.
            const double window = q < 1.0 ? (1.0 - q) * (1.0 - q) : 0.0;
            t[8 * p + j] = window * sinc;
        }
    }
    return t;
}
} // namespace

const double* TPeak::tab()
{
    // Function-local static: computed once, safely, by whichever thread asks first.
    static const std::array<double, 128> t = makeTab();
    return t.data();
}

// The shift keeps s oldest first. out[0] is the stored sample itself, and rows 1..3 fill the
// quarter steps after it.
int TPeak::sub(double x, double* out) noexcept
{
    for (int j = 0; j < 7; ++j)
        s[j] = s[j + 1];
    s[7] = x;

    const double* t = tab();
    out[0] = std::fabs(s[3]);
    for (int q = 1; q < 4; ++q)
    {
        const double* row = t + 8 * q;
        double acc = 0.0;
        for (int j = 0; j < 8; ++j)
            acc += row[j] * s[j];
        out[q] = std::fabs(acc);
    }
    return 4;
}
} // namespace mireo_ref
