#include "mireo/Detector.h"

#include "mireo/EnvTable.h"
#include "mireo/RateTab.h"
#include "mireo/Simd.h"
#include "mireo/Tables.h"
#include "mireo/VecMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mireo
{
namespace
{
constexpr double kDbPerNeper = 8.685889638065035; // 20 / ln 10
constexpr double kHalfPi = 1.5707963267948966;    // peak of a full-wave rectified sine over its mean

// lround for the non-negative values of the hold window (x + 0.5 is exact below 2^51).
inline long roundHalfUp(double x) noexcept
{
    return static_cast<long>(x + 0.5);
}

// A channel's hold window after main sample x at index t; windowOfGap[g] is the window
// a gap g (at most L + 1) sets. Without a sign change the window only moves once the gap
// exceeds it, and then 1.1 * gap lies above the minimum, so both cases take the clamped
// value. Picked by mask: the compiler would branch, and zero crossings come as they please.
inline void holdStep(bool positive, bool wasPositive, int64_t t, int64_t& last, int32_t& window,
                     const int32_t* windowOfGap, int64_t gapTop) noexcept
{
    const int64_t gap = t - last;
    const int32_t clamped = windowOfGap[std::min(gap, gapTop)];
    const bool change = positive != wasPositive;
    const int32_t move = 0 - static_cast<int32_t>(change | (gap > window));
    window += (clamped - window) & move;
    last += gap & (0 - static_cast<int64_t>(change));
}

// std::max(a, b) without a branch, which the compiler tends to take when the choice
// feeds a long chain.
inline double maxOf(double a, double b) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
    return a < b ? b : a;
#endif
}

// Maximum in which the later operand wins ties, as in the queue (a push drops the equal
// values before it); with subnormals treated as zero ties are not always equal bits.
inline double laterMax(double earlier, double later) noexcept
{
    return earlier > later ? earlier : later;
}

// d[x] = laterMax(a[x], b[x]) for x < count: the sparse table's rows, once per
// instruction set (the maxima are exact in all of them).
#define MIREO_MAX_ROWS(name)                                                                                           \
    void name(double* __restrict d, const double* __restrict a, const double* __restrict b, int64_t count) noexcept    \
    {                                                                                                                  \
        for (int64_t x = 0; x < count; ++x)                                                                            \
            d[x] = a[x] > b[x] ? a[x] : b[x];                                                                          \
    }
MIREO_MAX_ROWS(maxRowsBase)
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) MIREO_MAX_ROWS(maxRowsAvx2) __attribute__((target("avx512f,avx512vl")))
MIREO_MAX_ROWS(maxRowsAvx512)
#endif
#undef MIREO_MAX_ROWS

    using MaxRows = void(*)(double*, const double*, const double*, int64_t) noexcept;
MaxRows maxRowsFor(simd::Level level) noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (level == simd::Level::Avx512)
        return maxRowsAvx512;
    if (level == simd::Level::Avx2)
        return maxRowsAvx2;
#endif
    (void) level;
    return maxRowsBase;
}

// Cell states: attack and release time bases (s) and output weights.
constexpr double kAttackBase[6] = {0.019244970189770273, 0.0015961307098617454, 0.0009670775210224515,
                                   0.33378555250659364,  0.00293558923403452,   0.0009356310238569269};
constexpr double kReleaseBase12[2] = {4.725795396069802, 0.00014223171794696234};
constexpr double kReleaseBase36[4] = {0.028761417944312518, 0.0015662229618445464, 4.996549850544114,
                                      0.16553214663808827};
constexpr double kWeight[6] = {0.003913022701909274, 0.00427678101851903,  0.6587174815706976,
                               0.02077489803217679,  0.022637104942613024, 0.28968071173408444};

inline double onePole(double tau, double fs) noexcept
{
    return tau <= 0.0 ? 1.0 : 1.0 - std::exp(-1.0 / (tau * fs));
}

// One mode's curve value, softened towards a depth of about k dB.
double softened(const double* curveTab, double endValue, double x, double k, double e1, double e2) noexcept
{
    const double b = (x + 120.0) / 0.05;
    if (b <= 0.0)
        return 0.0;
    // b < 3199 is the same test as trunc(b) <= 3198, and sends NaN to the end value.
    const double v = b < 3199.0 ? curve(curveTab, x) : endValue;
    if (!(v < 0.0))
        return v;
    return v / std::pow(std::pow(-v / k, e1) + 1.0, e2);
}
} // namespace

void Detector::MaxQueue::setCapacity(int capacity)
{
    cap = std::max(capacity, 1);
    val.assign(static_cast<size_t>(cap), 0.0);
    idx.assign(static_cast<size_t>(cap), 0);
    empty();
}

void Detector::MaxQueue::empty() noexcept
{
    head = 0;
    count = 0;
    next = 0;
}

double Detector::MaxQueue::push(double v) noexcept
{
    // Ring positions wrap by comparison: head and count stay below cap, so one
    // subtraction does what the modulo would.
    const auto wrap = [this](int p) { return p >= cap ? p - cap : p; };
    double* vals = val.data();
    int64_t* idxs = idx.data();
    const int64_t m = next;
    while (count > 0 && v >= vals[wrap(head + count - 1)])
        --count;
    if (count == cap) // unreachable with windows up to cap - 2; keeps the ring sound
    {
        head = wrap(head + 1);
        --count;
    }
    const int back = wrap(head + count);
    vals[back] = v;
    idxs[back] = m;
    ++count;
    while (count > 0 && idxs[head] <= m - w)
    {
        head = wrap(head + 1);
        --count;
    }
    next = m + 1;
    return count > 0 ? vals[head] : v;
}

void Detector::prepare(double baseRate)
{
    fs = baseRate;
    memoryRise = 1.0 - std::exp(-1.0 / (0.031137952965759202 * fs));
    memoryFall = 1.0 - std::exp(-1.0 / (0.005271052103682148 * fs));
    peakRate = 4.0 * fs;
    envRelease = 1.0 - std::exp(-1.0 / (peakRate * 8.877667808184963e-05));
    coef3ms = 1.0 - std::exp(-1.0 / (0.003 * fs));
    coef20ms = 1.0 - std::exp(-1.0 / (0.02 * fs));
    maxWindow = static_cast<int32_t>(std::lround(0.006 * fs));
    minWindow = static_cast<int32_t>(std::max(std::lround(0.0005 * fs), 1L));
    for (auto& q : queues)
        q.setCapacity(maxWindow + 2);
    // A block's table reaches back maxWindow indices before it.
    levelCount = 1;
    while (levelCount < 31 && (int64_t{1} << levelCount) <= maxWindow)
        ++levelCount;
    levelRing = 1;
    while (levelRing < maxWindow + kMaxBlock + 1)
        levelRing *= 2;
    levels.assign(static_cast<size_t>(levelCount * levelRing * 3), 0.0);
    heldSpan.assign(static_cast<size_t>(kMaxBlock), 0);
    spreadMax.assign(static_cast<size_t>(kMaxBlock), 0.0);
    // A gap above L sets L, as L + 1 does.
    windowOfGap.assign(static_cast<size_t>(std::max(maxWindow + 2, 1)), 0);
    for (int g = 0; g <= maxWindow + 1; ++g)
        windowOfGap[static_cast<size_t>(g)] =
            static_cast<int32_t>(std::min(std::max(roundHalfUp(1.1 * g), long(minWindow)), long(maxWindow)));
    // The tabulated envelope step exists for the two base rates.
    envTable = fs == 44100.0 ? mireo_tab::kEnv44100 : fs == 48000.0 ? mireo_tab::kEnv48000 : nullptr;
    envFast = fs == 44100.0 ? mireo_tab::kEnvFast44100 : mireo_tab::kEnvFast48000;
    blockIn.assign(static_cast<size_t>(kMaxBlock * kern::kMaxLanes), 0.0);
    blockEnv.assign(static_cast<size_t>(kMaxBlock * kern::kMaxLanes), 0.0);
    blockRel.assign(static_cast<size_t>(kMaxBlock * 4), 0.0);
    for (auto* v : {&heldP1, &heldP2, &heldP3, &heldFast, &heldHeld, &heldSpread, &blockGr, &blockDepth})
        v->assign(static_cast<size_t>(kMaxBlock), 0.0);
    reset();
}

void Detector::reset() noexcept
{
    output = 0.0;
    for (int sig = 0; sig < 3; ++sig)
        for (int c = 0; c < kMaxChannels; ++c)
        {
            envShown[sig][c] = 0.0;
            envRecip[sig][c] = INFINITY;
        }
    std::fill(std::begin(attack), std::end(attack), 0.0);
    std::fill(std::begin(release), std::end(release), 0.0);
    memory = 0.0;
    releaseScale = 1.0;
    refreshCountdown = 0;
    for (auto& e : env)
        std::fill(std::begin(e), std::end(e), 0.0);
    std::fill(std::begin(z), std::end(z), 0.0);
    fastLevel = heldLevel = 0.0;
    for (auto& row : peaks)
        for (auto& p : row)
            p = TPeak{};
    std::fill(std::begin(eighth), std::end(eighth), 0.0);
    linkedEighth = 0.0;
    spread = 0.0;
    std::fill(std::begin(prevMain), std::end(prevMain), 0.0);
    std::fill(std::begin(lastSignChange), std::end(lastSignChange), 0);
    counter = 0;
    std::fill(std::begin(holdWindow), std::end(holdWindow), maxWindow);
    for (auto& q : queues)
    {
        q.empty();
        q.w = maxWindow;
    }
    // The upper levels are rebuilt from level 0 by the next block.
    std::fill(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levelRing * 3), 0.0);
    heldLo = -1;
    levelsBehind = true;
    queuesBehind = false;
    lastTarget = 0.0;
}

double Detector::target(double x, double blend, double tb, double td) noexcept
{
    double c0 = 0.0;
    double c1 = 0.0;
    if (blend < 1.0)
    {
        const double k = std::max(tb * 0.01744663459313426 + 69.93452597234649 + td, 1.0);
        c0 = softened(mireo_tab::kCurve0, -68.8046898, x, k, 29.937536680116732, 0.03340288182975851);
    }
    if (blend > 0.0)
    {
        const double k = std::max(tb * 1.2648064787888704 + 50.293142556591526 + td, 1.0);
        c1 = softened(mireo_tab::kCurve1, -58.6853547, x, k, 4.6323809458432414, 0.215871710830977);
    }
    if (blend <= 0.0)
        return c0;
    if (blend >= 1.0)
        return c1;
    return blend * c1 + (1.0 - blend) * c0;
}

Detector::Held Detector::hold(const double* mainIn, int n, const double* env1, const double* env2, const double* env3,
                              bool spreadAsRatio) noexcept
{
    n = std::min(n, kMaxChannels);
    const int64_t t = counter;

    // Hold windows follow 1.1 times the spacing of zero crossings.
    if (maxWindow > 0)
        for (int i = 0; i < n; ++i)
        {
            const double x = mainIn[i];
            holdStep(x > 0.0, prevMain[i] > 0.0, t, lastSignChange[i], holdWindow[i], windowOfGap.data(),
                     maxWindow + 1);
            prevMain[i] = x;
        }

    // Link the channels on the loudest main envelope.
    double max1 = 0.0, max2 = 0.0, max3 = 0.0;
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        const bool louder = env1[i] > max1;
        max1 = louder ? env1[i] : max1;
        k = louder ? i : k;
        max2 = std::max(max2, env2[i]);
        max3 = std::max(max3, env3[i]);
    }

    // Stereo spread: how far the linked level exceeds the loudest channel's own.
    double spreadOut = spread;
    if (n != 1)
    {
        double m = 0.0;
        double sMax = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const double x = mainIn[j];
            const double x2 = x * x;
            const double x8 = (x2 * x2) * (x2 * x2);
            eighth[j] = eighth[j] + (x8 - eighth[j]) * coef20ms;
            m = std::max(m, std::fabs(x));
            sMax = std::max(sMax, eighth[j]);
        }
        const double m2 = m * m;
        const double m8 = (m2 * m2) * (m2 * m2);
        linkedEighth = linkedEighth + (m8 - linkedEighth) * coef20ms;
        const bool over = sMax > 1e-30 && linkedEighth > sMax;
        if (spreadAsRatio)
            // The block form takes the logarithm later, eight base samples at a time.
            spreadOut = over ? linkedEighth / sMax : 1.0;
        else
            spread = spreadOut = over ? 3.5 * std::log10(linkedEighth / sMax) : 0.0;
    }

    counter = t + 1;
    const int32_t w = holdWindow[k];
    for (auto& q : queues)
        q.w = w;

    double p1 = max1, p2 = max2, p3 = max3;
    if (w > 0)
    {
        syncQueues();
        const int64_t m = queues[0].next;
        p1 = queues[0].push(max1);
        p2 = queues[1].push(max2);
        p3 = queues[2].push(max3);
        double* row = levels.data() + (m & (levelRing - 1)) * 3;
        row[0] = max1;
        row[1] = max2;
        row[2] = max3;
        heldLo = std::max(heldLo, m - w);
        levelsBehind = true;
    }

    fastLevel = fastLevel + (max1 - fastLevel) * coef3ms;
    heldLevel = heldLevel + (p1 - heldLevel) * coef3ms;
    return {p1, p2, p3, fastLevel, heldLevel, spreadOut};
}

void Detector::syncQueues() noexcept
{
    if (!queuesBehind)
        return;
    queuesBehind = false;
    // The queue holds the values of (heldLo, next) that exceed every later one.
    const int64_t mask = levelRing - 1;
    for (int q = 0; q < 3; ++q)
    {
        MaxQueue& Q = queues[q];
        int pos = Q.cap;
        double top = 0.0;
        for (int64_t j = Q.next - 1; j > heldLo; --j)
        {
            const double v = levels[static_cast<size_t>((j & mask) * 3 + q)];
            if (pos == Q.cap || v > top)
            {
                --pos;
                Q.val[static_cast<size_t>(pos)] = v;
                Q.idx[static_cast<size_t>(pos)] = j;
                top = v;
            }
        }
        Q.count = Q.cap - pos;
        Q.head = pos == Q.cap ? 0 : pos;
    }
}

void Detector::buildLevels(int64_t m0, int nb, int top) noexcept
{
    // Level e at j is the later-wins maximum of level e - 1 at j and j + 2^(e - 1). A block
    // adds the entries its values complete to levels 1 .. top, those its queries read;
    // a level left behind (or every level, after per-sample pushes) is rebuilt over the
    // entries the queries can reach, from the level below.
    const MaxRows maxRows = maxRowsFor(simd::active());
    const int64_t mask = levelRing - 1;
    const int64_t end = m0 + nb;
    if (levelsBehind)
        std::fill(std::begin(levelBuilt), std::end(levelBuilt), INT64_MIN);
    for (int e = 1; e <= top && e < levelCount; ++e)
    {
        const int64_t h = int64_t{1} << (e - 1);
        const int64_t last = end - 2 * h;
        int64_t j = std::max(levelBuilt[e], m0 - maxWindow);
        levelBuilt[e] = std::max(levelBuilt[e], last + 1);
        const double* src = levels.data() + levelOffset(e - 1);
        double* dst = levels.data() + levelOffset(e);
        while (j <= last)
        {
            const int64_t pj = j & mask;
            const int64_t pk = (j + h) & mask;
            const int64_t run = std::min({last - j + 1, levelRing - pj, levelRing - pk});
            maxRows(dst + pj * 3, src + pj * 3, src + pk * 3, run * 3);
            j += run;
        }
    }
    levelsBehind = false;
}

template <int N> void Detector::holdRun(const double* mainIn, int nb, const double* env, const HeldRows& out) noexcept
{
    constexpr int lanes = 3 * N;
    const int64_t t0 = counter;
    const int64_t m0 = queues[0].next;
    const int64_t mask = levelRing - 1;
    const int64_t gapTop = maxWindow + 1;
    const int32_t* gapWindow = windowOfGap.data();
    double* level0 = levels.data();
    int32_t* span = heldSpan.data();

    // Hold windows, linking and the window of each push: integer work and maxima only.
    {
        int32_t window[N];
        int64_t last[N];
        bool positive[N];
        for (int i = 0; i < N; ++i)
        {
            window[i] = holdWindow[i];
            last[i] = lastSignChange[i];
            positive[i] = prevMain[i] > 0.0;
        }
        int64_t lo = heldLo;
        int32_t w = 0;
        for (int b = 0; b < nb; ++b)
        {
            const double* x = mainIn + b * kMaxChannels;
            const double* f = env + b * lanes;
            const int64_t t = t0 + b;
            for (int i = 0; i < N; ++i)
            {
                const bool pos = x[i] > 0.0;
                holdStep(pos, positive[i], t, last[i], window[i], gapWindow, gapTop);
                positive[i] = pos;
            }

            double max1 = maxOf(0.0, f[0]);
            double max2 = maxOf(0.0, f[N]);
            double max3 = maxOf(0.0, f[2 * N]);
            w = window[0];
            for (int i = 1; i < N; ++i)
            {
                const bool louder = f[i] > max1;
                max1 = louder ? f[i] : max1;
                w = louder ? window[i] : w;
                max2 = std::max(max2, f[N + i]);
                max3 = std::max(max3, f[2 * N + i]);
            }

            const int64_t m = m0 + b;
            lo = std::max(lo, m - w);
            span[b] = static_cast<int32_t>(m - lo);
            double* row = level0 + (m & mask) * 3;
            row[0] = max1;
            row[1] = max2;
            row[2] = max3;
        }
        for (int i = 0; i < N; ++i)
        {
            holdWindow[i] = window[i];
            lastSignChange[i] = last[i];
            prevMain[i] = mainIn[(nb - 1) * kMaxChannels + i];
        }
        heldLo = lo;
        for (auto& q : queues)
        {
            q.w = w;
            q.next = m0 + nb;
        }
        counter = t0 + nb;
        queuesBehind = true;
    }

    int widest = 1;
    for (int b = 0; b < nb; ++b)
        widest = std::max(widest, span[b]);
    buildLevels(m0, nb, 31 - __builtin_clz(static_cast<unsigned>(widest)));

    // Held maxima, two overlapping power-of-two stretches covering each window, and the
    // smoothings, whose chains run side by side.
    double e8[N];
    for (int i = 0; i < N; ++i)
        e8[i] = eighth[i];
    double linked = linkedEighth;
    double fast = fastLevel;
    double s2 = heldLevel;
    const double c20 = coef20ms, c3 = coef3ms;
    for (int b = 0; b < nb; ++b)
    {
        const int64_t m = m0 + b;
        const int32_t len = span[b];
        const int e = 31 - __builtin_clz(static_cast<unsigned>(len));
        const double* tab = levels.data() + levelOffset(e);
        const double* a = tab + ((m - len + 1) & mask) * 3;
        const double* c = tab + ((m - (int64_t{1} << e) + 1) & mask) * 3;
        const double p1 = laterMax(a[0], c[0]);
        out.p1[b] = p1;
        out.p2[b] = laterMax(a[1], c[1]);
        out.p3[b] = laterMax(a[2], c[2]);
        const double max1 = level0[(m & mask) * 3];
        fast = fast + (max1 - fast) * c3;
        out.fast[b] = fast;
        s2 = s2 + (p1 - s2) * c3;
        out.held[b] = s2;

        if (N != 1)
        {
            const double* x = mainIn + b * kMaxChannels;
            for (int j = 0; j < N; ++j)
            {
                const double x2 = x[j] * x[j];
                const double x8 = (x2 * x2) * (x2 * x2);
                e8[j] = e8[j] + (x8 - e8[j]) * c20;
            }
            double mx = maxOf(0.0, std::fabs(x[0]));
            double sMax = maxOf(0.0, e8[0]);
            for (int j = 1; j < N; ++j)
            {
                mx = maxOf(mx, std::fabs(x[j]));
                sMax = maxOf(sMax, e8[j]);
            }
            const double m2 = mx * mx;
            const double m8 = (m2 * m2) * (m2 * m2);
            linked = linked + (m8 - linked) * c20;
            // The ratio follows below, for the whole block.
            out.spread[b] = linked;
            spreadMax[static_cast<size_t>(b)] = sMax;
        }
        else
            out.spread[b] = spread;
    }
    fastLevel = fast;
    heldLevel = s2;
    if (N != 1)
    {
        for (int i = 0; i < N; ++i)
            eighth[i] = e8[i];
        linkedEighth = linked;
        const double* sm = spreadMax.data();
        for (int b = 0; b < nb; ++b)
        {
            // (sMax > 1e-30 && l > sMax) ? l / sMax : 1.0, in a form that vectorises: the
            // quotient is at least 1 exactly when l > sMax, and NaN or 0 when sMax is
            // too small.
            const double q = out.spread[b] / (sm[b] > 1e-30 ? sm[b] : INFINITY);
            out.spread[b] = q > 1.0 ? q : 1.0;
        }
    }
}

void Detector::holdBlock(const double* mainIn, int n, int nb, const double* env, const HeldRows& out) noexcept
{
    n = std::min(n, kMaxChannels);
    if (n <= 0 || nb <= 0)
        return;
    nb = std::min(nb, kMaxBlock);
    if (maxWindow <= 0)
    {
        // No hold windows: the per-sample form passes the maxima straight on.
        const int lanes = 3 * n;
        for (int b = 0; b < nb; ++b)
        {
            const double* f = env + b * lanes;
            const Held h = hold(mainIn + b * kMaxChannels, n, f, f + n, f + 2 * n, true);
            out.p1[b] = h.p1;
            out.p2[b] = h.p2;
            out.p3[b] = h.p3;
            out.fast[b] = h.fast;
            out.held[b] = h.held;
            out.spread[b] = h.spread;
        }
        return;
    }
    switch (n)
    {
    case 1:
        holdRun<1>(mainIn, nb, env, out);
        break;
    case 2:
        holdRun<2>(mainIn, nb, env, out);
        break;
    case 3:
        holdRun<3>(mainIn, nb, env, out);
        break;
    case 4:
        holdRun<4>(mainIn, nb, env, out);
        break;
    case 5:
        holdRun<5>(mainIn, nb, env, out);
        break;
    case 6:
        holdRun<6>(mainIn, nb, env, out);
        break;
    case 7:
        holdRun<7>(mainIn, nb, env, out);
        break;
    default:
        holdRun<8>(mainIn, nb, env, out);
        break;
    }
}

void Detector::refresh() noexcept
{
    const double e = std::exp(output * -0.09705719986568076);
    for (int s = 0; s < 6; ++s)
    {
        const double tau = std::min(std::max(kAttackBase[s] * e, 2e-5), 1.0);
        attack[s] = 1.0 - std::exp(-1.0 / (tau * fs));
    }
    releaseScale = std::exp(memory * 0.047679121168445235);
    for (int s = 0; s < 2; ++s)
        release[s] = onePole(kReleaseBase12[s] * releaseScale, fs);
}

double Detector::cells(double gr, double depth, const double* release36) noexcept
{
    double rel[6] = {release[0], release[1], 0.0, 0.0, 0.0, 0.0};
    for (int s = 2; s < 6; ++s)
        rel[s] =
            release36 != nullptr ? release36[s - 2] : onePole(kReleaseBase36[s - 2] * (1.0 / depth) * releaseScale, fs);
    for (int s = 0; s < 6; ++s)
    {
        // Attack while the reduction deepens; picked by mask, the choice flips often.
        uint64_t a, r;
        std::memcpy(&a, &attack[s], sizeof a);
        std::memcpy(&r, &rel[s], sizeof r);
        const uint64_t deeper = 0 - static_cast<uint64_t>(z[s] > gr);
        const uint64_t cb = (a & deeper) | (r & ~deeper);
        double c;
        std::memcpy(&c, &cb, sizeof c);
        z[s] = z[s] + (gr - z[s]) * c;
    }

    double y = 0.0;
    for (int s = 0; s < 6; ++s)
        y += kWeight[s] * z[s];

    const double r = std::max(-y, 0.0);
    memory = memory + (r - memory) * (r > memory ? memoryRise : memoryFall);

    output = y;
    return y;
}

void Detector::cellsBlock(const double* gr, const double* release36, int count, double* out) noexcept
{
    kern::CellStates st;
    for (int s = 0; s < 6; ++s)
    {
        st.z[s] = z[s];
        st.attack[s] = attack[s];
        st.weight[s] = kWeight[s];
    }
    st.release12[0] = release[0];
    st.release12[1] = release[1];
    st.memory = memory;
    st.rise = memoryRise;
    st.fall = memoryFall;
    st.output = output;
    kern::cells(st, gr, release36, count, out);
    for (int s = 0; s < 6; ++s)
        z[s] = st.z[s];
    memory = st.memory;
    output = st.output;
}

double Detector::side(const double* mainIn, const double* satIn, const double* capIn, int n, double drive,
                      double blend) noexcept
{
    n = std::min(n, kMaxChannels);

    // Envelopes of the inter-sample peaks; attack speeds up with the size of the jump.
    for (int i = 0; i < n; ++i)
    {
        const double in[3] = {mainIn[i], satIn[i], capIn[i]};
        for (int sig = 0; sig < 3; ++sig)
        {
            double p4[4];
            peaks[sig][i].sub(in[sig], p4);
            double& f = env[sig][i];
            for (const double p : p4)
            {
                if (f <= 1e-12)
                {
                    f = p;
                }
                else if (p > f)
                {
                    const double r = std::log(p / f) * kDbPerNeper / 2.8955562461372004;
                    const double tau = 0.009090746383951362 / (std::pow(r, 3.3907144043569066) + 1.0);
                    f = f + (p - f) * onePole(tau, peakRate);
                }
                else
                {
                    f = f + (p - f) * envRelease;
                }
            }
        }
    }

    const Held h = hold(mainIn, n, env[0], env[1], env[2], false);
    const double p1 = h.p1, p2 = h.p2, p3 = h.p3;

    const double l = kHalfPi * p1;
    const double lDb = l < 1e-10 ? -200.0 : std::log(l) * kDbPerNeper;
    const double X = (drive + h.spread) + lDb;

    // Low-frequency saturation of the input stage eases the level.
    const double g = std::pow(10.0, (0.5 * h.spread + drive) / 20.0);
    const double q = g * (p2 * kHalfPi) / 0.29299202529183244;
    const double x = std::log10(std::pow(q, 2.401445530213109) + 1.0) * -8.328317152471563 + X;

    const double rA = h.held > 1e-12 ? h.fast / h.held : 1.0;
    const double rB = p1 > 1e-12 ? p3 / p1 : 1.0;
    const double tb = rB < 1e-6 ? -119.99999999999997 : std::log(std::min(1.0, rB)) * kDbPerNeper;
    const double td = rA < 1e-6 ? -39.71334040560814 : std::log(std::min(1.0, rA)) * 2.874547432683511;

    const double gr = target(x, blend, tb, td);
    lastTarget = gr;

    const double depth = std::pow(std::fabs(gr) / 6.780248477598676, 1.9160705830103693) + 1.0;

    if (refreshCountdown-- <= 1)
    {
        refreshCountdown = 32;
        refresh();
    }
    return cells(gr, depth, nullptr);
}

void Detector::sideBlock(const double* mainIn, const double* satIn, const double* capIn, int n, int nb,
                         const double* drive, const double* blend, double* out, PartnerChunk* partner) noexcept
{
    n = std::min(n, kMaxChannels);
    if (n <= 0 || nb <= 0)
        return;
    if (envTable == nullptr)
    {
        for (int b = 0; b < nb; ++b)
        {
            const int i = b * kMaxChannels;
            out[b] = side(mainIn + i, satIn + i, capIn + i, n, drive[b], blend[b]);
        }
        return;
    }
    const int lanes = 3 * n;

    // Estimators and envelopes, lane sig * n + c, for the whole block at once: nothing
    // downstream feeds back into them.
    kern::EnvLanes st;
    for (int sig = 0; sig < 3; ++sig)
        for (int c = 0; c < n; ++c)
        {
            const int l = sig * n + c;
            for (int j = 0; j < 8; ++j)
                st.s[j][l] = peaks[sig][c].s[j];
            // The reciprocal carried from the last block, unless something else moved the
            // envelope since (so block boundaries leave the result untouched).
            st.r[l] = env[sig][c] == envShown[sig][c] ? envRecip[sig][c] : 1.0 / env[sig][c];
        }
    double* in = blockIn.data();
    for (int b = 0; b < nb; ++b)
        for (int c = 0; c < n; ++c)
        {
            const int i = b * kMaxChannels + c;
            in[b * lanes + c] = mainIn[i];
            in[b * lanes + n + c] = satIn[i];
            in[b * lanes + 2 * n + c] = capIn[i];
        }
    double* f = blockEnv.data();
    if (partner != nullptr && partner->due())
    {
        const kern::EnvCall call{&st, in, lanes, nb, envTable, envFast, f};
        partner->detect(&call);
    }
    else
        kern::envelopes(st, in, lanes, nb, envTable, envFast, f);
    for (int sig = 0; sig < 3; ++sig)
        for (int c = 0; c < n; ++c)
        {
            const int l = sig * n + c;
            for (int j = 0; j < 8; ++j)
                peaks[sig][c].s[j] = st.s[j][l];
            env[sig][c] = f[(nb - 1) * lanes + l];
            envShown[sig][c] = env[sig][c];
            envRecip[sig][c] = st.r[l];
        }

    holdBlock(mainIn, n, nb, f,
              {heldP1.data(), heldP2.data(), heldP3.data(), heldFast.data(), heldHeld.data(), heldSpread.data()});

    // Level, curve and depth of every base sample are independent of each other. With
    // more than one channel heldSpread holds the ratios whose logarithm is the spread.
    if (n != 1)
    {
        const double r = heldSpread[static_cast<size_t>(nb - 1)];
        spread = r > 1.0 ? 3.5 * std::log10(r) : 0.0;
    }
    const kern::TargetIn ti{heldP1.data(),     heldP2.data(), heldP3.data(), heldFast.data(), heldHeld.data(),
                            heldSpread.data(), drive,         blend,         n != 1};
    kern::targets(ti, nb, blockGr.data(), blockDepth.data());
    lastTarget = blockGr[static_cast<size_t>(nb - 1)];

    // The cell runs in order; between two coefficient refreshes the release scale is
    // fixed, so the depth-dependent release coefficients of a stretch come in one go.
    for (int b = 0; b < nb;)
    {
        if (refreshCountdown-- <= 1)
        {
            refreshCountdown = 32;
            refresh();
        }
        const int stretch = std::min(std::max(refreshCountdown, 1), nb - b);
        kern::cellReleases(blockDepth.data() + b, stretch, kReleaseBase36, releaseScale, fs, blockRel.data());
        cellsBlock(blockGr.data() + b, blockRel.data(), stretch, out + b);
        refreshCountdown -= stretch - 1;
        b += stretch;
    }
}
} // namespace mireo
