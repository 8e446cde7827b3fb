#pragma once

#include <cstdint>
#include <vector>

// The engines' inner loops, compiled for three instruction sets and dispatched at run
// time (mireo/Simd.h). Each kernel computes what the plain per-sample code computes;
// where a kernel departs from the literal evaluation it says so.
namespace mireo::kern
{
constexpr int kMaxLanes = 24; // three side-chain signals of up to eight channels

// y[i] = sum over k < taps of c[k] * x[i - k], for i in [0, n): x[-(taps - 1)] .. x[n - 1]
// must be readable. Each output is summed newest first, as a plain FIR does.
void fir(const double* c, int taps, const double* x, int n, double* y) noexcept;

// Decimation: y[i] = sum over k < taps of c[k] * x[i * factor - k] for i in [0, n),
// summed newest first without multiply-adds (as a per-sample resampler sums);
// x[-(taps - 1)] .. x[(n - 1) factor] must be readable. `phases` is scratch of at least
// taps + n factor values.
void decimate(const double* c, int taps, const double* x, int factor, int n, double* y, double* phases) noexcept;

// A FIR's coefficients laid out for the form of fir() below: row r (0 <= r < taps + 7)
// holds c[r - 7 + j] in element j and zero outside the taps, so that one aligned load
// gives the lanes of consecutive outputs their own taps. Built once per coefficient set
// (it allocates); c, which instruction sets without the form read, must outlive it.
struct FirBank
{
    struct alignas(64) Row
    {
        double v[8];
    };
    std::vector<Row> rows;
    const double* c = nullptr;
    int taps = 0;

    void set(const double* coefficients, int count);
};

// fir(bank.c, bank.taps, x, n, y), the same outputs bit for bit; y must not overlap x.
void fir(const FirBank& bank, const double* x, int n, double* y) noexcept;

// Inter-sample peak estimators and peak envelopes of the detector, one lane per
// side-chain signal and channel. The envelope F is kept as r = 1/F.
struct EnvLanes
{
    double s[8][kMaxLanes]; // estimator shift registers, oldest first
    double r[kMaxLanes];
};

// For nb base samples: in[b * lanes + l] are the side-chain samples, f[b * lanes + l]
// receives the envelopes after the four estimator outputs of base sample b. `table`
// and `fast` are the fine and coarse tabulated envelope steps of the base rate
// (mireo/EnvTable.h).
void envelopes(EnvLanes& st, const double* in, int lanes, int nb, const double* table, const double* fast,
               double* f) noexcept;

// Detector level to target reduction and depth factor, for nb base samples.
struct TargetIn
{
    const double* p1;     // held main level
    const double* p2;     // held saturation-path level
    const double* p3;     // held capacitor-path level
    const double* fast;   // 3 ms smoothing of the main level
    const double* held;   // 3 ms smoothing of the held level
    const double* spread; // stereo spread, or the ratio r with spread 3.5 log10 r
    const double* drive;  // dB
    const double* blend;  // mode blend
    bool spreadIsRatio;
};
void targets(const TargetIn& in, int nb, double* gr, double* depth) noexcept;

// The output DC blocker (one biquad, coefficients c) of two channels side by side, in
// place over a and b, states sa and sb (two each). With fused multiply-adds where the
// instruction set has them: from one output to the next is then two of them instead of
// four operations (within rounding of the transposed direct form II as written). A
// channel alone passes itself, and its states, as both.
void dcBlockPair(const double* c, double* sa, double* sb, double* a, double* b, int n) noexcept;

// The kernels' natural logarithm (the one the level laws and model W use) of n values:
// within 2.5e-16 of log x absolutely, or relatively where |log x| > 1, for positive
// normal x; 0 gives -inf.
void logs(const double* x, int n, double* y) noexcept;
// Its exponential: within 5e-16 relatively; arguments below -708 give 0, above 709
// are clamped.
void exps(const double* x, int n, double* y) noexcept;

// Release coefficients of cell states 3..6 for nb base samples: out[b * 4 + j] for the
// time base[j] * (1 / depth[b]) * scale at base rate fs.
void cellReleases(const double* depth, int nb, const double* base, double scale, double fs, double* out) noexcept;

// The cell's six states over a stretch of base samples whose attack coefficients and
// first two release coefficients hold still; release36 gives the other four per base
// sample (cellReleases). out[b] receives the weighted sum of the states, summed in
// state order from 0, and the memory follows it.
struct CellStates
{
    double z[6];
    double attack[6];
    double release12[2];
    double weight[6];
    double memory, rise, fall;
    double output;
};
void cells(CellStates& st, const double* gr, const double* release36, int count, double* out) noexcept;

// The ripple's depth for the cell output y (dB) of nb base samples: 0 without reduction,
// 0.837 beyond 40 dB (and for a NaN), else the breakpoint table (xs, ys; n <= 16 points,
// xs rising) at -y, interpolated as breakpoint() interpolates.
void rippleDepths(const double* y, int nb, const double* xs, const double* ys, int n, double* q) noexcept;

// Cell gain of nb base samples from the cell output y (dB), the ripple and its depth:
// g[b] = 10^((y - q r) / 20) and gp[b] = g^0.9013149712189921.
void cellGains(const double* y, const double* q, const double* ripple, int nb, double* g, double* gp) noexcept;

// Per channel: the gain pushed to the back end and the output-stage residual, for nb
// base samples of decimated input dec, cell gains g and gp, make-up m and colour
// (all per base sample).
void stageGains(const double* dec, const double* g, const double* gp, const double* m, const double* colour, int nb,
                double* gain, double* residual) noexcept;
// Model U's side chains of channels a and b over nb base samples: three weighting
// sections, the emphasis (or its tracking when off), the coupling high-pass and one
// saturation section, as Channel::sideChain computes them. Outputs go to out[k * stride]
// (a) and out[k * stride + 1] (b). Returns false, touching nothing, where the instruction
// set has no such kernel.
struct ScPair
{
    const double* sc; // 3 sections of 5
    const double* cap;
    const double* sat;
    const double* emph; // 6
    bool emphOn;
    double scState[2][6];
    double capState[2][2];
    double satState[2][2];
    double emphState[2][4];
};
bool sideChainPair(ScPair& st, const double* inA, const double* inB, int nb, double* main, double* sat, double* cap,
                   int stride) noexcept;
// Model W: level over threshold, over[i] = 20 log10(level[i] + 1e-12) - thr[i].
void wOver(const double* level, const double* thr, int n, double* over) noexcept;

// Model W's output-stage shaping for one channel: y = (a h + x) G, then
// z = y + even (r^p1 - b^p1) + odd y (r^p2 - b^p2) with r = sqrt(y^2 + b^2).
struct WShape
{
    double bias, p1, p2, even, odd;
};
void wShape(const WShape& s, const double* x, const double* h, const double* a, const double* g, int n,
            double* z) noexcept;

// 10^(-db / 20) for n values.
void wGain(const double* db, int n, double* g) noexcept;

// Model W's static curves, three-stage ballistics and high-band amount.
struct WStages
{
    const double* knees;      // level over threshold breakpoints
    const double* compCurve;  // reduction at the breakpoints, compress
    const double* limitCurve; // and limit
    int kneeCount;
    double attack[2][3]; // compress, limit
    double releaseTau[2][3];
    double invTauFs[2][3]; // 1 / (release time constant * fs)
    double weight[2][3];
    double exponent[2];
    const double* bandKnees;  // reduction breakpoints of the high-band amount
    const double* bandAmount; // and its values
    int bandCount;
};
// The stages' state: reductions g (dB), z = exp(-U g / 20) / (T fs) for the set in use,
// r = 1 - e^-z, and the samples since the reset (a count of 0 computes z and r afresh).
struct WStageState
{
    double g[3];
    double z[3];
    double r[3];
    int set;
    uint64_t count;
};
// The static curve for n samples: m[i] from over[i] (dB above threshold) and the limit
// share lambda[i].
void wCurve(const WStages& w, const double* over, const double* lambda, int n, double* m) noexcept;
// The three stages driven by the curve values m: the gain reduction after them into gr.
void wStages(const WStages& w, WStageState& st, const double* m, const double* lambda, int n, double* gr) noexcept;
// The high-band amount at each reduction and the gain gain[i] 10^(-gr / 20).
void wBand(const WStages& w, const double* gr, const double* gain, int n, double* band, double* g) noexcept;

// Model W's side chain: five sections per channel, the loudest channel's section-5
// output scaled by the side-chain level into the detector; also the high-band filter
// (first order) of each channel. Filters are b0, b1, b2, a1, a2.
struct WSideChain
{
    double sc[5][5];
    double band[5];
    double level, attack, release, slowRelease, slowBlend;
};
// Filter states z1, z2 per channel (the ninth row is scratch) and the detector envelopes.
struct WScState
{
    double z[9][5][2];
    double band[9];
    double env, envSlow;
};
// For nc channels x[c][0..n): the detector's level source into level, the high band of
// each channel into h[c].
void wSideChain(const WSideChain& f, WScState& st, const double* const* x, int nc, int n, double* level,
                double* const* h) noexcept;

// For one or two channels, wSideChain, wOver, wCurve and wStages in one pass: the
// high band of each channel into h[c], the curve values into level, the gain reduction
// into gr.
void wDetect(const WSideChain& f, WScState& st, const WStages& w, WStageState& ss, const double* const* x, int nc,
             int n, const double* thr, const double* lambda, double* const* h, double* level, double* gr) noexcept;

// The arguments of wDetect, and of envelopes, as one call takes them.
struct WDetectCall
{
    const WSideChain* f;
    WScState* st;
    const WStages* w;
    WStageState* ss;
    const double* const* x;
    int nc, n;
    const double* thr;
    const double* lambda;
    double* const* h;
    double* level;
    double* gr;
};
struct EnvCall
{
    EnvLanes* st;
    const double* in;
    int lanes, nb;
    const double* table;
    const double* fast;
    double* f;
};

// envelopes(e) and wDetect(w), with exactly their results. The two are independent
// recurrences, each bound by its chain's latency; where the instruction set allows,
// they run in one loop (a base sample of e every w.n / e.nb of w's steps), so that
// each fills the other's idle time.
void envelopesAndDetect(const EnvCall& e, const WDetectCall& w) noexcept;

// Model W's output EQ (b0, b1, b2, a1, a2), output high-pass (first order) and mix.
struct WOutput
{
    double eq[5];
    double hp[5];
};
struct WOutState
{
    double eq[9][2];
    double hp[9];
};
// z[c] (the shaped signal) becomes x + power (dry x + wet v - x), v the filtered z.
void wOutput(const WOutput& f, WOutState& st, const double* const* x, double* const* z, int nc, const double* power,
             const double* dry, const double* wet, int n) noexcept;
// For one or two channels, wShape of each channel and then wOutput in one pass.
void wShapeOut(const WShape& s, const WOutput& f, WOutState& st, const double* const* x, const double* const* h,
               const double* a, const double* g, double* const* z, int nc, const double* power, const double* dry,
               const double* wet, int n) noexcept;
} // namespace mireo::kern
