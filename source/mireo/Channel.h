#pragma once

#include "mireo/Kernels.h"
#include "mireo/RateTab.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mireo
{
// N samples stored twice, so the last N always lie contiguously for a FIR.
struct DoubledHistory
{
    std::vector<double> buf; // 2N
    int n = 0;
    int pos = 0;

    void setSize(int size);
    void fill(double v) noexcept;

    void push(double v) noexcept
    {
        buf[static_cast<size_t>(pos)] = v;
        buf[static_cast<size_t>(pos + n)] = v;
        pos = pos + 1 == n ? 0 : pos + 1;
    }

    // push() of count values in order; a run of n or more leaves only its last n, so it
    // is written once instead of value by value.
    void append(const double* v, int count) noexcept
    {
        if (count < n)
        {
            for (int k = 0; k < count; ++k)
                push(v[k]);
            return;
        }
        const double* last = v + (count - n);
        std::copy(last, last + n, buf.begin());
        std::copy(last, last + n, buf.begin() + n);
        pos = 0;
    }

    // Newest sample; newest()[-k] is the sample k steps back.
    const double* newest() const noexcept { return buf.data() + pos + n - 1; }
};

// Fixed delay of d samples; d = 0 passes through.
struct DelayLine
{
    std::vector<double> buf; // d + 1
    int d = 0;
    int i = 0;

    void setSize(int delay);
    void fill(double v) noexcept;

    double process(double v) noexcept
    {
        if (d == 0)
            return v;
        buf[static_cast<size_t>(i)] = v;
        int r = i - d;
        if (r < 0)
            r += d + 1;
        const double out = buf[static_cast<size_t>(r)];
        i = i + 1 == d + 1 ? 0 : i + 1;
        return out;
    }

    // process() for n samples at once (in and out may be the same array); scratch
    // holds at least d + n values.
    void processBlock(const double* in, double* out, int n, double* scratch) noexcept;
};

// One channel of model U: side-chain front end at the base rate, and the back end
// that applies the interpolated gain and residual to the tone-filtered input.
// A plain value type; the processor reads and writes its open members.
class Channel
{
public:
    void prepare(const RateTab& set);
    void reset() noexcept;

    // Returns true when this sample produced a new base-rate side-chain sample.
    bool front(double x, const double* emphasis, bool emphasisOn) noexcept;
    double back(double mix, double power, bool bypass) noexcept;

    // Block form, used by the processor; front/back per sample stay available and the
    // two keep the same state. A chunk of n <= kChunk host samples goes:
    //   beginChunk(x, n); decimateChunk(...); sideChain(...) per base step, in order;
    //   pushBase(gain, residual) per base step; backChunk(...).
    static constexpr int kChunk = 256;
    void beginChunk(const double* x, int n) noexcept;
    // Decimated input at the chunk's host samples at[0..nb): exactly the FIR front applies.
    void decimateChunk(const int* at, int nb, double* y) noexcept;
    // Weighting, emphasis, capacitor and saturation paths of one decimated sample.
    void sideChain(double y, const double* emphasis, bool emphasisOn) noexcept;
    void pushBase(double g, double r) noexcept
    {
        // The histories themselves take the chunk's values at its end (wetChunk).
        const int at = gain.n - 1 + nb;
        gLin[static_cast<size_t>(at)] = g;
        rLin[static_cast<size_t>(at)] = r;
        ++nb;
    }
    // The chunk's outputs; gk and rk are scratch of n values, a and b of n values.
    void backChunk(int n, const double* mix, const double* power, bool bypass, double* out, double* gk, double* rk,
                   double* a, double* b) noexcept;
    // backChunk in three parts, so that the processor can run the DC blocker of two
    // channels side by side: wetChunk leaves the gained, tone-filtered signal in a, the
    // DC blocker (biquad over tab.hp and hpState) runs on it, outChunk finishes from there.
    void wetChunk(int n, double* gk, double* rk, double* a, double* b) noexcept;
    void outChunk(int n, const double* mix, const double* power, bool bypass, double* a, double* out,
                  double* b) noexcept;

    double mainSample = 0.0;
    double satSample = 0.0;
    double capSample = 0.0;

    RateTab tab{};

    DoubledHistory decimation;
    DoubledHistory gain;     // base rate, pushed by the processor
    DoubledHistory residual; // base rate, pushed by the processor
    DoubledHistory interpResidual;
    DoubledHistory input;

    std::vector<std::vector<double>> branches;

    DelayLine inputAlign;
    DelayLine outputAlign;
    DelayLine dry;
    DelayLine bypassLine;
    DelayLine gainAlign;

    double scState[16] = {};
    double satState[8] = {};
    double emphState[4] = {}; // pu, pv, qv, qw
    double hpState[2] = {};
    double capState[2] = {};

    double decimated = 0.0;
    double lastInput = 0.0;
    int32_t phase = 0;

private:
    // Linear copies of the histories for the block form: the older samples a FIR needs,
    // then the current chunk. Rebuilt from the doubled histories at every chunk.
    std::vector<double> inLin, irLin, gLin, rLin;
    kern::FirBank toneBank;      // tab.lin for the block FIR
    std::vector<double> scratch; // for the block delays
    std::vector<double> phases;  // for the decimation
    int nb = 0;                  // base samples pushed in this chunk
};
} // namespace mireo
