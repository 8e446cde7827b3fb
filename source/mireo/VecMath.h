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
typedef double V8 __attribute__((vector_size(64)));
typedef int64_t I8 __attribute__((vector_size(64)));

MIREO_INLINE V8 splat(double v)
{
    return V8{v, v, v, v, v, v, v, v};
}

MIREO_INLINE V8 load(const double* p)
{
    V8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

MIREO_INLINE void store(double* p, V8 v)
{
    std::memcpy(p, &v, sizeof v);
}

// Casts between vector types of one size keep the bits.
MIREO_INLINE I8 bits(V8 v)
{
    return (I8) v;
}

MIREO_INLINE V8 fromBits(I8 v)
{
    return (V8) v;
}

MIREO_INLINE I8 isplat(int64_t v)
{
    return I8{v, v, v, v, v, v, v, v};
}

// Lane-wise choice; the condition is a comparison of doubles.
MIREO_INLINE V8 pick(I8 cond, V8 a, V8 b)
{
    return fromBits((bits(a) & cond) | (bits(b) & ~cond));
}

MIREO_INLINE V8 vmin(V8 a, V8 b)
{
    return pick(a < b, a, b);
}

MIREO_INLINE V8 vmax(V8 a, V8 b)
{
    return pick(a > b, a, b);
}

MIREO_INLINE V8 vabs(V8 a)
{
    return fromBits(bits(a) & isplat(INT64_MAX));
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
} // namespace mireo::vm

#pragma GCC diagnostic pop
