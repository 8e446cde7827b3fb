#pragma once

// Portable vector types for the engines' fast paths. The same source is compiled once
// per instruction set (see Kernels.cpp); these helpers are inlined into each kernel and
// take that kernel's instruction set. The vector elementary functions live with the
// kernels (KernelsImpl.inc), where fused multiply-adds are explicit per instruction set.

#include <cstdint>
#include <cstring>

#define MIREO_INLINE inline __attribute__((always_inline))

// Vector arguments of these inline functions never cross a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace mireo::vm
{
// Eight, four and two lanes: AVX-512, AVX2 and SSE2 registers. Kernels use the width of
// their instruction set, so that comparisons and selections stay vector operations.
typedef double V8 __attribute__((vector_size(64)));
typedef int64_t I8 __attribute__((vector_size(64)));
typedef double V4 __attribute__((vector_size(32)));
typedef int64_t I4 __attribute__((vector_size(32)));
typedef double V2 __attribute__((vector_size(16)));
typedef int64_t I2 __attribute__((vector_size(16)));

// Casts between vector types of one size keep the bits.
template <class I, class V> MIREO_INLINE I bits(V v)
{
    return (I) v;
}

template <class V, class I> MIREO_INLINE V fromBits(I v)
{
    return (V) v;
}

// Lane-wise choice; the condition is a comparison of doubles.
template <class V, class I> MIREO_INLINE V pick(I cond, V a, V b)
{
    return (V) (((I) a & cond) | ((I) b & ~cond));
}

template <class V> MIREO_INLINE V vmin(V a, V b)
{
    return pick(a < b, a, b);
}

template <class V> MIREO_INLINE V vmax(V a, V b)
{
    return pick(a > b, a, b);
}

// Scalar e^x (a few units in the last place; no subnormal results).
MIREO_INLINE double sexp(double x)
{
    const double xc = x < -708.0 ? -708.0 : x > 709.0 ? 709.0 : x;
    const double shifter = 6755399441055744.0;
    const double nf = (xc * 1.4426950408889634 + shifter) - shifter;
    const double r = (xc - nf * 0.6931471803691238) - nf * 1.9082149292705877e-10;
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double r8 = r4 * r4;
    const double q0 = (1.0 + r) + r2 * (0.5 + r * (1.0 / 6.0));
    const double q1 = (1.0 / 24.0 + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0 + r * (1.0 / 5040.0));
    const double q2 = (1.0 / 40320.0 + r * (1.0 / 362880.0)) + r2 * (1.0 / 3628800.0 + r * (1.0 / 39916800.0));
    const double p = (q0 + r4 * q1) + r8 * (q2 + r4 * (1.0 / 479001600.0 + r * (1.0 / 6227020800.0)));
    const double sum = nf + shifter;
    int64_t n, sb;
    std::memcpy(&n, &sum, sizeof n);
    std::memcpy(&sb, &shifter, sizeof sb);
    int64_t pb;
    std::memcpy(&pb, &p, sizeof pb);
    pb += (n - sb) << 52;
    double y;
    std::memcpy(&y, &pb, sizeof y);
    return x < -708.0 ? 0.0 : y;
}
// Scalar natural logarithm for positive normal x (one lane of the kernels' vlog, without
// fused multiply-adds).
MIREO_INLINE double slog(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    int64_t e = static_cast<int64_t>(b >> 52) - 1023;
    const uint64_t mb = (b & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double m;
    std::memcpy(&m, &mb, sizeof m);
    if (m > 1.4142135623730951)
    {
        m *= 0.5;
        ++e;
    }
    const double ef = static_cast<double>(e);
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * ((w * (w * 1.531383769920937332e-01 + 2.222219843214978396e-01)) + 3.999999999940941908e-01);
    const double t2 =
        z * (w * (w * (w * 1.479819860511658591e-01 + 1.818357216161805012e-01) + 2.857142874366239149e-01) +
             6.666666666666735130e-01);
    const double R = t2 + t1;
    const double hfsq = 0.5 * f * f;
    return ef * 6.93147180369123816490e-01 - ((hfsq - (s * (hfsq + R) + ef * 1.90821492927058770002e-10)) - f);
}

} // namespace mireo::vm

#pragma GCC diagnostic pop
