#pragma once

#include "mireo/ChunkPartner.h"
#include "mireo/Kernels.h"
#include "mireo/TPeak.h"

#include <cstdint>
#include <vector>

namespace mireo
{
// Optical gain cell and its side-chain amplifier, run once per base-rate sample
// for up to eight linked channels. Returns one gain change in dB (0 or negative).
class Detector
{
public:
    static constexpr int kMaxChannels = 8;

    // Sliding maximum over the last w pushes: a monotonic queue in a ring.
    struct MaxQueue
    {
        std::vector<double> val;
        std::vector<int64_t> idx;
        int head = 0;
        int count = 0;
        int cap = 0;
        int w = 0;
        int64_t next = 0;

        void setCapacity(int capacity);
        void empty() noexcept;
        double push(double v) noexcept;
    };

    void prepare(double baseRate);
    // Back to the state prepare leaves, without allocating.
    void reset() noexcept;

    double side(const double* mainIn, const double* satIn, const double* capIn, int n, double drive,
                double blend) noexcept;

    // side() for nb consecutive base samples (nb <= kMaxBlock): the side-chain samples of
    // base sample b and channel c are at [b * kMaxChannels + c], drive and blend per base
    // sample; out[b] receives what side() would have returned.
    static constexpr int kMaxBlock = 256;
    // With `partner` still due, the partner's detector runs with the envelopes, beside them.
    void sideBlock(const double* mainIn, const double* satIn, const double* capIn, int n, int nb, const double* drive,
                   const double* blend, double* out, PartnerChunk* partner = nullptr) noexcept;

    // Levels of the held, linked stage: the held maxima of the main, saturation and
    // capacitor envelopes, the two 3 ms smoothings and the spread.
    struct Held
    {
        double p1, p2, p3, fast, held, spread;
    };
    // Hold windows, linking, spread and held levels of one base sample whose peak
    // envelopes are given (what side() does after the envelopes). With spreadAsRatio the
    // spread is left as the ratio whose logarithm it is and the spread member untouched.
    Held hold(const double* mainIn, int n, const double* env1, const double* env2, const double* env3,
              bool spreadAsRatio) noexcept;
    // hold() with spreadAsRatio for nb <= kMaxBlock consecutive base samples: main samples at
    // [b * kMaxChannels + c], envelopes at env[b * 3n + sig * n + c] (main, saturation,
    // capacitor); the levels of base sample b go to row[b] of each output. The two forms
    // may be mixed freely and continue each other exactly.
    struct HeldRows
    {
        double *p1, *p2, *p3, *fast, *held, *spread;
    };
    void holdBlock(const double* mainIn, int n, int nb, const double* env, const HeldRows& out) noexcept;
    // holdBlock leaves the queues behind (its maxima come from a table of the pushed values);
    // this brings them up to date, as the next hold() or side() does by itself.
    void syncQueues() noexcept;

    // Static target reduction for level x in dB, blended between "Comp" (0) and
    // "Limit" (1), softened by the balance term tb and the dip term td.
    static double target(double x, double blend, double tb, double td) noexcept;

    double output = 0.0;
    double attack[6] = {};
    double release[2] = {};
    double memory = 0.0;
    double releaseScale = 1.0;
    double memoryRise = 0.0;
    double memoryFall = 0.0;
    int32_t refreshCountdown = 0;
    double peakRate = 0.0;
    double envRelease = 0.0;
    double fs = 0.0;
    double env[3][kMaxChannels] = {}; // main, saturation, capacitor
    double z[6] = {};
    double fastLevel = 0.0;
    double heldLevel = 0.0;
    double coef3ms = 0.0;
    MaxQueue queues[3]; // after the block form, current once syncQueues() has run
    TPeak peaks[3][kMaxChannels];
    double eighth[kMaxChannels] = {};
    double linkedEighth = 0.0;
    double spread = 0.0;
    double coef20ms = 0.0;
    double prevMain[kMaxChannels] = {};
    int64_t lastSignChange[kMaxChannels] = {};
    int32_t holdWindow[kMaxChannels] = {};
    int64_t counter = 0;
    int32_t maxWindow = 0;
    int32_t minWindow = 1;
    double lastTarget = 0.0; // gr of the last call, for inspection

private:
    template <int N> void holdRun(const double* mainIn, int nb, const double* env, const HeldRows& out) noexcept;
    void buildLevels(int64_t m0, int nb, int top) noexcept;
    int64_t levelOffset(int level) const noexcept { return level * levelRing * 3; }
    double cells(double gr, double depth, const double* release36) noexcept;
    void cellsBlock(const double* gr, const double* release36, int count, double* out) noexcept;
    void refresh() noexcept;

    // The block form keeps each envelope as its reciprocal; these remember the pair it
    // last left behind.
    double envShown[3][kMaxChannels] = {};
    double envRecip[3][kMaxChannels] = {};
    const double* envTable = nullptr;
    const double* envFast = nullptr;
    // Block scratch, sized by prepare.
    std::vector<double> blockIn, blockEnv, blockRel;
    std::vector<double> heldP1, heldP2, heldP3, heldFast, heldHeld, heldSpread, blockGr, blockDepth;

    // The queues' output at push m is the maximum of the values pushed at (lo, m], lo the
    // largest m' - W over the pushes so far (values are never negative, so the indices
    // before the first push count as 0). The block form reads those maxima from a sparse
    // table: level e holds, per index j and queue, the maximum of pushes j .. j + 2^e - 1,
    // in rings of levelRing indices. Level 0, the pushed values, is kept by both forms.
    std::vector<double> levels;
    std::vector<int32_t> heldSpan, windowOfGap;
    std::vector<double> spreadMax;
    int levelCount = 0;
    int64_t levelRing = 0;
    int64_t heldLo = -1;
    bool levelsBehind = false; // levels above 0 miss pushes of the per-sample form
    // Per level, one past the last index built: a block builds only the levels its own
    // windows reach (most reach a few), and a level catches up when a block needs it.
    int64_t levelBuilt[32] = {};
    bool queuesBehind = false; // the queues miss pushes of the block form
};
} // namespace mireo
