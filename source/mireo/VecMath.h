#pragma once

// Portable vector types and elementary functions for the engines' fast paths. The
// same source is compiled once per instruction set (see Kernels.cpp); the functions
// are inlined into each kernel and take that kernel's instruction set. Accuracy: a
// few units in the last place (exp, log) over the ranges the engines use.

#include <cstdint>
#include <cstring>

#define MIREO_INLINE inline __attribute__((always_inline))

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

// e^x. Arguments below -708 give 0 (no subnormal results), above 709 are clamped.
MIREO_INLINE V8 vexp(V8 x)
{
    const V8 shifter = splat(6755399441055744.0); // 1.5 * 2^52: adding rounds to an integer
    const V8 xc = vmin(vmax(x, splat(-708.0)), splat(709.0));
    const V8 nf = (xc * splat(1.4426950408889634) + shifter) - shifter;
    // ln 2 split so that n * hi is exact.
    const V8 r = (xc - nf * splat(0.6931471803691238)) - nf * splat(1.9082149292705877e-10);
    // Taylor to r^13 on |r| <= 0.35: truncation below 2e-17.
    const V8 r2 = r * r;
    const V8 r4 = r2 * r2;
    const V8 r8 = r4 * r4;
    const V8 p01 = splat(1.0) + r;
    const V8 p23 = splat(0.5) + r * splat(1.0 / 6.0);
    const V8 p45 = splat(1.0 / 24.0) + r * splat(1.0 / 120.0);
    const V8 p67 = splat(1.0 / 720.0) + r * splat(1.0 / 5040.0);
    const V8 p89 = splat(1.0 / 40320.0) + r * splat(1.0 / 362880.0);
    const V8 pab = splat(1.0 / 3628800.0) + r * splat(1.0 / 39916800.0);
    const V8 pcd = splat(1.0 / 479001600.0) + r * splat(1.0 / 6227020800.0);
    const V8 q0 = p01 + r2 * p23;
    const V8 q1 = p45 + r2 * p67;
    const V8 q2 = p89 + r2 * pab;
    const V8 p = (q0 + r4 * q1) + r8 * (q2 + r4 * pcd);
    const I8 n = bits(nf + shifter) - bits(shifter);
    const V8 y = fromBits(bits(p) + (n << 52));
    return pick(x < splat(-708.0), splat(0.0), y);
}

// Natural logarithm for positive normal x; 0 gives -inf.
MIREO_INLINE V8 vlog(V8 x)
{
    const I8 b = bits(x);
    I8 e = (b >> 52) - 1023;
    V8 m = fromBits((b & isplat(0x000FFFFFFFFFFFFFll)) | isplat(0x3FF0000000000000ll));
    // Keep the mantissa within [sqrt(1/2), sqrt(2)).
    const I8 big = m > splat(1.4142135623730951);
    m = pick(big, m * splat(0.5), m);
    e = e - big; // big is -1 where true
    const V8 ef = fromBits((e + 1023) | isplat(0x4330000000000000ll)) - splat(4503599627370496.0 + 1023.0);
    // log(1 + f) = f - hfsq + s (hfsq + R), s = f / (2 + f), R a series in s^2.
    const V8 f = m - splat(1.0);
    const V8 s = f / (splat(2.0) + f);
    const V8 z = s * s;
    const V8 w = z * z;
    const V8 t1 = w * (splat(3.999999999940941908e-01) +
                       w * (splat(2.222219843214978396e-01) + w * splat(1.531383769920937332e-01)));
    const V8 t2 = z * (splat(6.666666666666735130e-01) +
                       w * (splat(2.857142874366239149e-01) +
                            w * (splat(1.818357216161805012e-01) + w * splat(1.479819860511658591e-01))));
    const V8 R = t2 + t1;
    const V8 hfsq = splat(0.5) * f * f;
    const V8 y = ef * splat(6.93147180369123816490e-01) -
                 ((hfsq - (s * (hfsq + R) + ef * splat(1.90821492927058770002e-10))) - f);
    return pick(x > splat(0.0), y, splat(-__builtin_inf()));
}

// x^y for positive x as e^(y ln x).
MIREO_INLINE V8 vpow(V8 x, V8 y)
{
    return vexp(y * vlog(x));
}
} // namespace mireo::vm
