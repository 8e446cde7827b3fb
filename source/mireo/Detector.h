#pragma once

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
    void sideBlock(const double* mainIn, const double* satIn, const double* capIn, int n, int nb, const double* drive,
                   const double* blend, double* out) noexcept;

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
    MaxQueue queues[3];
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
    // Levels of the held, linked stage after the first five steps of side().
    struct Held
    {
        double p1, p2, p3, fast, held, spread;
    };
    // Steps 1 to 7 of side(); in the block form the spread is left as the ratio whose
    // logarithm it is (spreadAsRatio).
    Held link(const double* mainIn, const double* satIn, const double* capIn, int n, const double* env1,
              const double* env2, const double* env3, bool spreadAsRatio) noexcept;
    Held linkHeld(double max1, double max2, double max3, int k, double spreadOut) noexcept;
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
};
} // namespace mireo
