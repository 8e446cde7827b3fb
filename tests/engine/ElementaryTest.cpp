// The kernels' logarithm and exponential at every instruction set this CPU runs, against
// the library's. The level laws and model W add the logarithm to, or multiply it into,
// magnitudes of order one, so it must hold 2.5e-16 (two units in the last place of 1)
// absolutely near 1 and relatively beyond; the exponential holds a few units in the last
// place relatively.
#include "SimdLevels.h"
#include "mireo/Kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
std::vector<double> samples()
{
    std::vector<double> x;
    // The reduction's seams: the interval edges of the mantissa, the switch at 1.375,
    // powers of two and their neighbours.
    for (int i = 0; i <= 16; ++i)
        for (double edge : {1.0 + i / 16.0, (1.0 + i / 16.0) / 2.0, 1.375 * std::ldexp(1.0, i - 8)})
            for (double v : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 4.0)})
                x.push_back(v);
    for (int e = -1022; e <= 1023; e += 7)
        x.push_back(std::ldexp(1.0, e));
    x.push_back(std::numeric_limits<double>::min());
    x.push_back(std::numeric_limits<double>::max());
    // Dense near 1, where the logarithm is small, then across the whole normal range.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> nearOne(0.6, 1.6), exponent(-1020.0, 1020.0);
    for (int i = 0; i < 20000; ++i)
        x.push_back(nearOne(rng));
    for (int i = 0; i < 20000; ++i)
        x.push_back(std::exp2(exponent(rng)));
    return x;
}

// Runs one of the kernels over x at the active instruction set and counts the results
// farther than tolerance(want) from the library's, reporting the first few.
template <class Kernel, class Library, class Tolerance>
int outside(Kernel kernel, Library library, Tolerance tolerance, const std::vector<double>& x, const char* name)
{
    std::vector<double> y(x.size());
    kernel(x.data(), static_cast<int>(x.size()), y.data());
    int bad = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double want = library(x[i]);
        if (std::abs(y[i] - want) > tolerance(want) && ++bad <= 5)
            ADD_FAILURE() << "level " << static_cast<int>(mireo::simd::active()) << ": " << name << "(" << x[i]
                          << ") = " << y[i] << ", want " << want;
    }
    return bad;
}
} // namespace

TEST(Elementary, LogarithmHoldsItsBoundAgainstTheLibraryAtEveryInstructionSet)
{
    const std::vector<double> x = samples();
    for (const auto level : simdLevels())
    {
        AtLevel at(level);
        EXPECT_EQ(outside(
                      mireo::kern::logs, [](double v) { return std::log(v); },
                      [](double want) { return 2.5e-16 * std::max(1.0, std::abs(want)); }, x, "log"),
                  0);

        // Odd counts reach the partial vectors; zero gives -inf.
        const double odd[3] = {0.0, 2.0, 0.5};
        double out[3];
        mireo::kern::logs(odd, 3, out);
        EXPECT_EQ(out[0], -std::numeric_limits<double>::infinity());
        EXPECT_NEAR(out[1], std::log(2.0), 2.5e-16);
        EXPECT_NEAR(out[2], std::log(0.5), 2.5e-16);
    }
}

TEST(Elementary, ExponentialHoldsItsBoundAndRangeAgainstTheLibraryAtEveryInstructionSet)
{
    std::vector<double> x = {0.0, 1.0, -1.0, 0.5 * std::log(2.0), -0.5 * std::log(2.0), 708.0, -708.0, 709.0};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> wide(-708.0, 709.0), narrow(-2.0, 2.0);
    for (int i = 0; i < 20000; ++i)
    {
        x.push_back(wide(rng));
        x.push_back(narrow(rng));
    }
    for (const auto level : simdLevels())
    {
        AtLevel at(level);
        EXPECT_EQ(outside(
                      mireo::kern::exps, [](double v) { return std::exp(v); }, [](double want) { return 5e-16 * want; },
                      x, "exp"),
                  0);

        // Odd counts reach the partial vectors; the ends of the range.
        const double ends[5] = {-708.5, 1e6, -1e300, 709.0, 0.0};
        double out[5];
        mireo::kern::exps(ends, 5, out);
        EXPECT_EQ(out[0], 0.0);
        EXPECT_EQ(out[1], out[3]);
        EXPECT_EQ(out[2], 0.0);
        EXPECT_EQ(out[4], 1.0);
    }
}
