// Vector arguments inside the kernels never cross a non-inlined call.
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 warns inside its own AVX-512 headers (undefined-vector idiom).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "mireo/Kernels.h"

#include "mireo/Elementary.h"
#include "mireo/EnvTable.h"
#include "mireo/Simd.h"
#include "mireo/TPeak.h"
#include "mireo/Tables.h"
#include "mireo/VecMath.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace
{
// clang-format off
#define KAVX512 1
// KFMA stays defined through the AVX2 copy below, so the AVX-512 and AVX2 copies are both built
// with fused multiply-adds. Only the base copy clears it.
#define KFMA 1
// k512, k256 and kbase are the three namespaces the dispatch below calls into, one per inclusion
// of the kernel source.
#define KNS k512
#define KVEC V8
#define KIVEC I8
// The target attribute lets this file hold AVX-512 code without building the whole file for it.
// The code runs only when simd::active() reports Avx512.
#define KT __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,avx2,fma,bmi,bmi2")))
#include "mireo/KernelsImpl.inc"
#undef KNS
#undef KVEC
#undef KIVEC
#undef KT
#undef KAVX512
// The remaining two copies are built without the AVX-512 paths.
#define KAVX512 0

#define KNS k256
#define KVEC V4
#define KIVEC I4
// AVX2 is enabled without any AVX-512 feature, so this copy runs on machines that have only AVX2.
#define KT __attribute__((target("avx2,fma,bmi,bmi2")))
#include "mireo/KernelsImpl.inc"
#undef KNS
#undef KVEC
#undef KIVEC
#undef KT
#undef KFMA
// Cleared for the base copy, which runs on the build's default instruction set. Per the header,
// dcBlockPair then keeps its four separate operations per output instead of two multiply-adds.
#define KFMA 0

// An empty KT leaves these functions on the file's default target flags.
#define KNS kbase
#define KVEC V2
#define KIVEC I2
#define KT
#include "mireo/KernelsImpl.inc"
#undef KNS
#undef KVEC
#undef KIVEC
#undef KT
// clang-format on
} // namespace

namespace mireo::kern
{
// One switch per call: the level is read once per kernel call, never per sample.
#define MIREO_DISPATCH(call)                                                                                           \
    switch (simd::active())                                                                                            \
    {                                                                                                                  \
    case simd::Level::Avx512:                                                                                          \
        return k512::call;                                                                                             \
    case simd::Level::Avx2:                                                                                            \
        return k256::call;                                                                                             \
    default:                                                                                                           \
        return kbase::call;                                                                                            \
    }

void fir(const double* c, int taps, const double* x, int n, double* y) noexcept
{
    // Every case of the switch returns, so the chosen kernel's call is the whole body. For void
    // kernels it returns a void expression.
    MIREO_DISPATCH(fir(c, taps, x, n, y))
}

void decimate(const double* c, int taps, const double* x, int factor, int n, double* y, double* phases) noexcept
{
    // `phases` must hold at least taps + n * factor values, whichever copy is chosen.
    MIREO_DISPATCH(decimate(c, taps, x, factor, n, y, phases))
}

// Row r, element j holds c[r - 7 + j], with zero outside the taps. For example, taps = 3 gives 10
// rows: row 0 has only element 7 = c[0], row 7 is c[0], c[1], c[2] followed by zeros, and row 9
// has only element 0 = c[2].
void FirBank::set(const double* coefficients, int count)
{
    // Only the pointer is kept, so the caller's array must outlive the bank.
    c = coefficients;
    // A zero or negative count gives 0 taps, which leaves seven all-zero rows.
    taps = count > 0 ? count : 0;
    // assign discards any earlier rows and value-initialises the new ones. Entries that the loop
    // skips stay zero, and a later set() starts clean.
    rows.assign(static_cast<size_t>(taps + 7), Row{});
    for (int r = 0; r < taps + 7; ++r)
        for (int j = 0; j < 8; ++j)
        {
            const int k = r - 7 + j;
            // Indices outside [0, taps) belong to outputs that this tap does not reach, so they
            // keep their zero.
            if (k >= 0 && k < taps)
                rows[static_cast<size_t>(r)].v[j] = c[k];
        }
}

void fir(const FirBank& bank, const double* x, int n, double* y) noexcept
{
    // Gives the same outputs, bit for bit, as fir(bank.c, bank.taps, x, n, y). y must not overlap
    // x.
    MIREO_DISPATCH(fir(bank, x, n, y))
}

void envelopes(EnvLanes& st, const double* in, int lanes, int nb, const double* table, const double* fast,
               double* f) noexcept
{
    // st carries the estimator registers and reciprocal envelopes from one call to the next, so
    // successive calls continue one another.
    MIREO_DISPATCH(envelopes(st, in, lanes, nb, table, fast, f))
}

void dcBlockPair(const double* c, double* sa, double* sb, double* a, double* b, int n) noexcept
{
    MIREO_DISPATCH(dcBlockPair(c, sa, sb, a, b, n))
}

void logs(const double* x, int n, double* y) noexcept
{
    MIREO_DISPATCH(logs(x, n, y))
}

void exps(const double* x, int n, double* y) noexcept
{
    MIREO_DISPATCH(exps(x, n, y))
}

void targets(const TargetIn& in, int nb, double* gr, double* depth) noexcept
{
    MIREO_DISPATCH(targets(in, nb, gr, depth))
}

void cellReleases(const double* depth, int nb, const double* base, double scale, double fs, double* out) noexcept
{
    MIREO_DISPATCH(cellReleases(depth, nb, base, scale, fs, out))
}

void cells(CellStates& st, const double* gr, const double* release36, int count, double* out) noexcept
{
    // st.memory and st.output are updated in place; out[b] is the weighted sum of the six states.
    MIREO_DISPATCH(cells(st, gr, release36, count, out))
}

void rippleDepths(const double* y, int nb, const double* xs, const double* ys, int n, double* q) noexcept
{
    MIREO_DISPATCH(rippleDepths(y, nb, xs, ys, n, q))
}

void cellGains(const double* y, const double* q, const double* ripple, int nb, double* g, double* gp) noexcept
{
    MIREO_DISPATCH(cellGains(y, q, ripple, nb, g, gp))
}

void stageGains(const double* dec, const double* g, const double* gp, const double* m, const double* colour, int nb,
                double* gain, double* residual) noexcept
{
    MIREO_DISPATCH(stageGains(dec, g, gp, m, colour, nb, gain, residual))
}
bool sideChainPair(ScPair& st, const double* inA, const double* inB, int nb, double* main, double* sat, double* cap,
                   int stride) noexcept
{
    // The kernel's result is passed through. On false nothing has been written, and the caller
    // computes the side chains by some other route.
    MIREO_DISPATCH(sideChainPair(st, inA, inB, nb, main, sat, cap, stride))
}

void wOver(const double* level, const double* thr, int n, double* over) noexcept
{
    MIREO_DISPATCH(wOver(level, thr, n, over))
}

void wShape(const WShape& s, const double* x, const double* h, const double* a, const double* g, int n,
            double* z) noexcept
{
    MIREO_DISPATCH(wShape(s, x, h, a, g, n, z))
}

void wGain(const double* db, int n, double* g) noexcept
{
    MIREO_DISPATCH(wGain(db, n, g))
}
void wCurve(const WStages& w, const double* over, const double* lambda, int n, double* m) noexcept
{
    MIREO_DISPATCH(wCurve(w, over, lambda, n, m))
}

void wStages(const WStages& w, WStageState& st, const double* m, const double* lambda, int n, double* gr) noexcept
{
    MIREO_DISPATCH(wStages(w, st, m, lambda, n, gr))
}

void wBand(const WStages& w, const double* gr, const double* gain, int n, double* band, double* g) noexcept
{
    MIREO_DISPATCH(wBand(w, gr, gain, n, band, g))
}

void wSideChain(const WSideChain& f, WScState& st, const double* const* x, int nc, int n, double* level,
                double* const* h) noexcept
{
    MIREO_DISPATCH(wSideChain(f, st, x, nc, n, level, h))
}

void wOutput(const WOutput& f, WOutState& st, const double* const* x, double* const* z, int nc, const double* power,
             const double* dry, const double* wet, int n) noexcept
{
    MIREO_DISPATCH(wOutput(f, st, x, z, nc, power, dry, wet, n))
}

void wDetect(const WSideChain& f, WScState& st, const WStages& w, WStageState& ss, const double* const* x, int nc,
             int n, const double* thr, const double* lambda, double* const* h, double* level, double* gr) noexcept
{
    // This single pass produces the same outputs as wSideChain, wOver, wCurve and wStages in that
    // order, but only for one or two channels.
    MIREO_DISPATCH(wDetect(f, st, w, ss, x, nc, n, thr, lambda, h, level, gr))
}

void envelopesAndDetect(const EnvCall& e, const WDetectCall& w) noexcept
{
    // Each copy decides whether the envelope and detector recurrences share one loop; either way
    // the results match separate calls to envelopes and wDetect.
    MIREO_DISPATCH(envelopesAndDetect(e, w))
}

void wShapeOut(const WShape& s, const WOutput& f, WOutState& st, const double* const* x, const double* const* h,
               const double* a, const double* g, double* const* z, int nc, const double* power, const double* dry,
               const double* wet, int n) noexcept
{
    // The shaping and the output filters of each channel run in one pass, for one or two channels.
    MIREO_DISPATCH(wShapeOut(s, f, st, x, h, a, g, z, nc, power, dry, wet, n))
}
} // namespace mireo::kern
