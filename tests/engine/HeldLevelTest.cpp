// The detector's held, linked stage: the block form, the per-sample form and any mix of the
// two give the same levels and leave the same state, bit for bit, while the hold windows
// jump between their shortest and longest.
#include "SimdLevels.h"
#include "mireo/Detector.h"
#include "mireo/Simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <utility>
#include <vector>

namespace
{
using mireo::Detector;
using mireo::simd::Level;
// Main samples are laid out with this stride per base sample whatever the channel count, as the
// indexing b * kStride shows.
constexpr int kStride = Detector::kMaxChannels;

// Exact comparison through the representation, so that -0 and +0 are told apart.
uint64_t bits(double x)
{
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Main samples and envelopes whose character changes every few hundred samples, per
// channel: sign flips every sample or two (the shortest window), no crossing for longer
// than the longest window, tones of assorted periods, silence. Envelopes come in coarse
// steps, so maxima tie often, across channels and in time.
class Source
{
public:
    explicit Source(unsigned seed) : rng(seed) {}

    // Writes n main samples and 3n envelope values, laid out signal by signal (env[sig*n + c]),
    // the layout that hold() reads through f, f+n and f+2n.
    void next(int n, double* mainOut, double* env)
    {
        for (int c = 0; c < n; ++c)
        {
            Channel& ch = chans[c];
            // Each segment lasts 20 to 719 samples. Mode 0 flips the sign every 1 or 2 samples,
            // mode 1 never flips, mode 2 flips with a period of up to 300, and mode 3 outputs
            // silence while the sign keeps toggling.
            if (--ch.left <= 0)
            {
                ch.mode = pick(4);
                ch.left = 20 + pick(700);
                ch.period = 1 + pick(ch.mode == 0 ? 2 : 300);
            }
            // The loudest channel, and with it the window, changes every few samples.
            if (--ch.levelLeft <= 0)
            {
                // Level runs 0..11. Levels 0 and 1 give zero envelopes, and the others give 0.125
                // times (level + 0..2), a coarse grid on which maxima tie often.
                ch.level = pick(12);
                ch.levelLeft = 1 + pick(30);
            }
            if (ch.mode != 1 && ++ch.phase >= ch.period)
            {
                ch.phase = 0;
                ch.sign = -ch.sign;
            }
            // The amplitude is always positive, so only the sign decides crossings. The silence of
            // mode 3 counts as non-positive.
            const double amp = 0.1 * (1 + pick(8));
            mainOut[c] = ch.mode == 3 ? 0.0 : ch.sign * amp;
            for (int sig = 0; sig < 3; ++sig)
                env[sig * n + c] = ch.level < 2 ? 0.0 : 0.125 * (ch.level + pick(3));
        }
    }

private:
    int pick(int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); }

    struct Channel
    {
        // left and levelLeft start at 0, so the first call chooses a mode and a level at once.
        int mode = 0, left = 0, period = 1, phase = 0, level = 0, levelLeft = 0;
        double sign = 1.0;
    };
    std::mt19937 rng;
    Channel chans[kStride];
};

// Hold windows, linking and held maxima written out as defined: windows from the spacing
// of zero crossings, the loudest main envelope picks the window, and each queue is a
// plain monotonic deque of (value, index).
class Model
{
public:
    // Takes the detector's own window bounds and starts reset.
    Model(int lo, int hi) : lo(lo), hi(hi) { reset(); }

    // After reset, every window is at its longest, the last crossing is at time 0, and the
    // previous sample counts as non-positive.
    void reset()
    {
        t = 0;
        for (int c = 0; c < kStride; ++c)
        {
            prev[c] = 0.0;
            last[c] = 0;
            window[c] = hi;
        }
        for (auto& q : queues)
            q.clear();
    }

    // p[0..2] receive the held maxima of one base sample.
    void step(const double* x, const double* env, int n, double* p)
    {
        for (int c = 0; c < n; ++c)
        {
            // Samples since this channel's last crossing.
            const int64_t gap = t - last[c];
            // A crossing is any change of (x > 0), so a step from positive to silence counts.
            // Without a crossing, a window shorter than hi grows once the gap passes it, to
            // round(1.1*gap) capped at hi: window 11 with gap 12 becomes 13.
            if ((x[c] > 0.0) != (prev[c] > 0.0))
            {
                // Example: a crossing 10 samples after the last gives a window of 11, clamped into
                // [lo, hi]. A crossing at t = 0 gives a gap of 0 and so lo.
                const long v = std::lround(1.1 * static_cast<double>(gap));
                window[c] = static_cast<int>(v < lo ? lo : v > hi ? hi : v);
                last[c] = t;
            }
            else if (window[c] < hi && gap > window[c])
                window[c] = static_cast<int>(std::min(std::lround(1.1 * static_cast<double>(gap)), long(hi)));
            // The stored previous sample is updated only after the crossing test has used the old
            // one.
            prev[c] = x[c];
        }
        // Maxima start at 0.0 and the test is strict, so a tie goes to the lowest channel, and
        // all-zero envelopes pick channel 0.
        double mx[3] = {0.0, 0.0, 0.0};
        int k = 0;
        for (int c = 0; c < n; ++c)
        {
            if (env[c] > mx[0])
            {
                mx[0] = env[c];
                k = c;
            }
            mx[1] = std::max(mx[1], env[n + c]);
            mx[2] = std::max(mx[2], env[2 * n + c]);
        }
        // The channel with the loudest first signal chooses one window that all three queues then
        // use.
        const int w = window[k];
        for (int q = 0; q < 3; ++q)
        {
            auto& d = queues[q];
            // Pops entries less than or equal to the new value, so each queue holds strictly
            // decreasing values, a tie keeps the newest index, and the front is the maximum.
            while (!d.empty() && mx[q] >= d.back().first)
                d.pop_back();
            d.emplace_back(mx[q], t);
            // Keeps indices t-w+1 .. t, exactly w samples. The queue never empties, since index t
            // was just pushed.
            while (d.front().second <= t - w)
                d.pop_front();
            p[q] = d.front().first;
        }
        // One tick per base sample, after all channels and queues.
        ++t;
    }

    int lo, hi;
    int64_t t = 0;
    double prev[kStride];
    int64_t last[kStride];
    int window[kStride];
    std::deque<std::pair<double, int64_t>> queues[3];
};

// Everything the held stage keeps, compared exactly; the queues by content.
void expectSameState(Detector& a, Detector& b, int n)
{
    a.syncQueues();
    b.syncQueues();
    ASSERT_EQ(a.counter, b.counter);
    for (int c = 0; c < n; ++c)
    {
        ASSERT_EQ(a.holdWindow[c], b.holdWindow[c]) << "channel " << c;
        ASSERT_EQ(a.lastSignChange[c], b.lastSignChange[c]) << "channel " << c;
        ASSERT_EQ(bits(a.prevMain[c]), bits(b.prevMain[c])) << "channel " << c;
        ASSERT_EQ(bits(a.eighth[c]), bits(b.eighth[c])) << "channel " << c;
    }
    ASSERT_EQ(bits(a.linkedEighth), bits(b.linkedEighth));
    ASSERT_EQ(bits(a.spread), bits(b.spread));
    ASSERT_EQ(bits(a.fastLevel), bits(b.fastLevel));
    ASSERT_EQ(bits(a.heldLevel), bits(b.heldLevel));
    for (int q = 0; q < 3; ++q)
    {
        const auto& qa = a.queues[q];
        const auto& qb = b.queues[q];
        ASSERT_EQ(qa.next, qb.next) << "queue " << q;
        ASSERT_EQ(qa.w, qb.w) << "queue " << q;
        ASSERT_EQ(qa.count, qb.count) << "queue " << q;
        // The queues are ring buffers whose heads may differ, so entries are compared by logical
        // position: entry i lives at (head + i) % cap.
        for (int i = 0; i < qa.count; ++i)
        {
            const auto ia = static_cast<size_t>((qa.head + i) % qa.cap);
            const auto ib = static_cast<size_t>((qb.head + i) % qb.cap);
            ASSERT_EQ(bits(qa.val[ia]), bits(qb.val[ib])) << "queue " << q << " entry " << i;
            ASSERT_EQ(qa.idx[ia], qb.idx[ib]) << "queue " << q << " entry " << i;
        }
    }
}
} // namespace

TEST(HeldLevel, BlockAndSampleFormsAgreeExactly)
{
    for (const Level l : simdLevels())
    {
        const AtLevel at(l);
        for (const double fs : {44100.0, 48000.0})
            for (const int n : {1, 2, 3, 8})
            {
                SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(l) << " fs " << fs << " n " << n);
                // mixed takes blocks and single samples in turn, plain only single samples.
                Detector mixed, plain;
                mixed.prepare(fs);
                plain.prepare(fs);
                Model model(plain.minWindow, plain.maxWindow);
                // The seed depends on the rate and channel count, so each case gets its own
                // stream.
                Source src(static_cast<unsigned>(fs) + static_cast<unsigned>(n));
                std::mt19937 rng(17 * n);
                // Three envelope signals per channel per base sample.
                const int lanes = 3 * n;
                std::vector<double> x(Detector::kMaxBlock * kStride), env(Detector::kMaxBlock * lanes);
                std::vector<double> rows[6];
                for (auto& r : rows)
                    r.assign(Detector::kMaxBlock, 0.0);
                int windowsSeen[2] = {plain.maxWindow, plain.minWindow}; // largest, smallest
                for (int done = 0, call = 0; done < 30000; ++call)
                {
                    // Every 97th call resets all three in step, so state rebuilt after a reset is
                    // also compared.
                    if (call % 97 == 96)
                    {
                        mixed.reset();
                        plain.reset();
                        model.reset();
                    }
                    // Kind 0 is a block of any length from 1 to 256, kind 1 is the extremes 1 or
                    // 256, and kind 2 is 1 to 8 samples that mixed also takes through hold().
                    const int kind = static_cast<int>(rng() % 3);
                    const int len = kind == 0   ? 1 + static_cast<int>(rng() % 256)
                                    : kind == 1 ? (rng() % 2 == 0 ? 1 : 256)
                                                : 1 + static_cast<int>(rng() % 8);
                    for (int b = 0; b < len; ++b)
                        src.next(n, &x[static_cast<size_t>(b * kStride)], &env[static_cast<size_t>(b * lanes)]);

                    // For each sample, holdBlock fills the six rows in the order p1, p2, p3, fast,
                    // held, spread, as the Held built from them shows.
                    if (kind != 2)
                        mixed.holdBlock(x.data(), n, len, env.data(),
                                        {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(), rows[4].data(),
                                         rows[5].data()});
                    for (int b = 0; b < len; ++b)
                    {
                        const double* xb = &x[static_cast<size_t>(b * kStride)];
                        const double* f = &env[static_cast<size_t>(b * lanes)];
                        const Detector::Held h = plain.hold(xb, n, f, f + n, f + 2 * n, true);
                        const Detector::Held g = kind != 2 ? Detector::Held{rows[0][b], rows[1][b], rows[2][b],
                                                                            rows[3][b], rows[4][b], rows[5][b]}
                                                           : mixed.hold(xb, n, f, f + n, f + 2 * n, true);
                        double p[3];
                        model.step(xb, f, n, p);
                        // plain is checked against the model on the three maxima, and mixed
                        // against plain on all six fields.
                        ASSERT_EQ(bits(h.p1), bits(p[0])) << "sample " << done + b;
                        ASSERT_EQ(bits(h.p2), bits(p[1])) << "sample " << done + b;
                        ASSERT_EQ(bits(h.p3), bits(p[2])) << "sample " << done + b;
                        ASSERT_EQ(bits(g.p1), bits(h.p1)) << "sample " << done + b;
                        ASSERT_EQ(bits(g.p2), bits(h.p2)) << "sample " << done + b;
                        ASSERT_EQ(bits(g.p3), bits(h.p3)) << "sample " << done + b;
                        ASSERT_EQ(bits(g.fast), bits(h.fast)) << "sample " << done + b;
                        ASSERT_EQ(bits(g.held), bits(h.held)) << "sample " << done + b;
                        ASSERT_EQ(bits(g.spread), bits(h.spread)) << "sample " << done + b;
                    }
                    // After each call, every window must equal the model's; the extremes reached
                    // are recorded.
                    for (int c = 0; c < n; ++c)
                    {
                        ASSERT_EQ(plain.holdWindow[c], model.window[c]) << "channel " << c;
                        windowsSeen[0] = std::max(windowsSeen[0], model.window[c]);
                        windowsSeen[1] = std::min(windowsSeen[1], model.window[c]);
                    }
                    // Besides equal outputs, the two detectors must hold identical state after
                    // every call, whichever form they were fed.
                    expectSameState(mixed, plain, n);
                    done += len;
                }
                // The source reached both ends of the window range.
                EXPECT_EQ(windowsSeen[0], plain.maxWindow);
                EXPECT_EQ(windowsSeen[1], plain.minWindow);
            }
    }
}

TEST(HeldLevel, DetectorBlocksSplitAnyWayAmongSingleCalls)
{
    // The same stream through side() and sideBlock(): one detector takes each stretch in
    // one block, the other in random pieces; single side() calls come in between.
    const int n = 2;
    for (const double fs : {44100.0, 48000.0})
    {
        SCOPED_TRACE(fs);
        Detector whole, split;
        whole.prepare(fs);
        split.prepare(fs);
        Source src(5);
        std::mt19937 rng(23);
        std::vector<double> mainS(Detector::kMaxBlock * kStride), satS(mainS.size()), capS(mainS.size());
        std::vector<double> drive(Detector::kMaxBlock), blend(Detector::kMaxBlock), ya(drive.size()), yb(drive.size());
        double env[3 * kStride];
        for (int done = 0; done < 40000;)
        {
            // One run in four is 1 to 8 single side() calls on both detectors. Otherwise whole
            // takes the run in one sideBlock and split takes it in pieces of 1 to 64.
            const bool single = rng() % 4 == 0;
            const int len = single ? 1 + static_cast<int>(rng() % 8) : 1 + static_cast<int>(rng() % 256);
            for (int b = 0; b < len; ++b)
            {
                // Envelope levels serve as signal amplitudes here.
                src.next(n, &mainS[static_cast<size_t>(b * kStride)], env);
                for (int c = 0; c < n; ++c)
                {
                    const auto i = static_cast<size_t>(b * kStride + c);
                    // Scaling by 1 + env varies the amplitude, and the cap signal gets an offset
                    // that does not follow main.
                    mainS[i] *= 1.0 + env[c];
                    satS[i] = 0.7 * mainS[i];
                    capS[i] = 0.4 * mainS[i] + 0.05 * env[n + c];
                }
                // Constant drive and blend, equal to the literals passed to side(), so both forms
                // see the same controls.
                drive[static_cast<size_t>(b)] = -20.0;
                blend[static_cast<size_t>(b)] = 0.5;
            }
            if (single)
                for (int b = 0; b < len; ++b)
                {
                    const auto i = static_cast<size_t>(b * kStride);
                    ya[static_cast<size_t>(b)] = whole.side(&mainS[i], &satS[i], &capS[i], n, -20.0, 0.5);
                    yb[static_cast<size_t>(b)] = split.side(&mainS[i], &satS[i], &capS[i], n, -20.0, 0.5);
                }
            else
            {
                whole.sideBlock(mainS.data(), satS.data(), capS.data(), n, len, drive.data(), blend.data(), ya.data());
                for (int b0 = 0; b0 < len;)
                {
                    const int piece = std::min(len - b0, 1 + static_cast<int>(rng() % 64));
                    const auto i = static_cast<size_t>(b0 * kStride);
                    split.sideBlock(&mainS[i], &satS[i], &capS[i], n, piece, &drive[static_cast<size_t>(b0)],
                                    &blend[static_cast<size_t>(b0)], &yb[static_cast<size_t>(b0)]);
                    b0 += piece;
                }
            }
            // Outputs must match bit for bit, and then the full held state.
            for (int b = 0; b < len; ++b)
                ASSERT_EQ(bits(ya[static_cast<size_t>(b)]), bits(yb[static_cast<size_t>(b)])) << "sample " << done + b;
            expectSameState(whole, split, n);
            done += len;
        }
    }
}
