#pragma once

// Model W's fitted constants, its breakpoint and calibration tables, and the
// lookups and filter designs built on them.
namespace mireow
{
constexpr int kCoefN = 127;
constexpr int kPeakN = 15;
constexpr int kCurveN = 15;
constexpr int kBandN = 11;
constexpr int kEmphN = 5;
constexpr int kGainN = 41;
constexpr int kDispN = 101;

// Coefficient block; slot meanings are listed beside the values in Coef.cpp.
extern const double kCoef[kCoefN];

extern const double kPK[kPeakN];     // "peak" position -> threshold (slots 37-51)
extern const double kOK[kCurveN];    // level over threshold -> reduction (slots 52-66, 67-81)
extern const double kGK[kBandN];     // reduction -> high-band amount (slots 101-111)
extern const double kEK[kEmphN];     // emphasis -> side-chain gains; mix -> dry/wet gains
extern const double kGainDb[kGainN]; // makeup gain at "gain" positions 0, 1/40, ..., 1

// Dial readings (0 to 100) that model W's controls show at positions i/100.
extern const double kPeakDisp[kDispN];
extern const double kGainDisp[kDispN];

// Slot indices into the coefficient block.
namespace slot
{
constexpr int kScHp = 0;
constexpr int kScPeak1 = 1; // frequency; Q follows
constexpr int kScPeak2 = 3;
constexpr int kScPeak3 = 5;
constexpr int kScShelf = 7;
constexpr int kScPeak1Gain = 8;
constexpr int kScPeak2Gain = 13;
constexpr int kScPeak3Gain = 18;
constexpr int kScShelfGain = 23;
constexpr int kScLevel = 28;
constexpr int kDetAttack = 33;
constexpr int kDetRelease = 34;
constexpr int kDetSlowRelease = 35;
constexpr int kDetSlowBlend = 36;
constexpr int kThreshold = 37;
constexpr int kCompCurve = 52;
constexpr int kLimitCurve = 67;
constexpr int kCompBallistics = 82;
constexpr int kLimitBallistics = 91;
constexpr int kBandHp = 100;
constexpr int kBandAmount = 101;
constexpr int kOutHp = 112;
constexpr int kOutEq = 113; // frequency, Q, gain
constexpr int kEvenWeight = 116;
constexpr int kOddWeight = 117;
constexpr int kBias = 118;
constexpr int kEvenExp = 119;
constexpr int kOddExp = 120;
constexpr int kDryMix = 121;
constexpr int kWetMix = 124;
} // namespace slot

// Filter section b0, b1, b2, a1, a2 (a0 = 1); the default passes the input unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct BiquadState
{
    double z1 = 0.0, z2 = 0.0;
};

// Transposed direct form II.
inline double run(const Biquad& f, BiquadState& s, double x) noexcept
{
    const double y = f.b0 * x + s.z1;
    s.z1 = f.b1 * x - f.a1 * y + s.z2;
    s.z2 = f.b2 * x - f.a2 * y;
    return y;
}

// Piecewise-linear over ascending breakpoints b with values v, clamped at both ends.
double lookup(const double* b, const double* v, int n, double x) noexcept;

// Threshold in dB for a "peak" position; below 0.2 the first segment is extended.
double thresholdDb(const double* coef, double peak) noexcept;

// Linear makeup gain for a "gain" position; 0 (silent) at or below 0.
double makeupGain(double gain) noexcept;

// Designs; every frequency is first limited to 0.45 fs.
Biquad highPass2(double f, double fs) noexcept;
Biquad peaking(double f, double q, double gainDb, double fs) noexcept;
Biquad highPass1(double f, double fs) noexcept;
Biquad highShelf1(double f, double gainDb, double fs) noexcept;

// One-pole coefficient for time constant tau (1 when tau <= 0).
double attackCoef(double tau, double fs) noexcept;
// Per-sample decay multiplier for time constant tau (at least 10 us).
double releaseMul(double tau, double fs) noexcept;
} // namespace mireow
