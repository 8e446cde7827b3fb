#pragma once

// Constant tables of model U. Given values are typed in Tables.cpp; the designed
// filters and curves come from tools/gen_mireo_tables.py (TablesDesigned.cpp).
namespace mireo_tab
{
constexpr int kGainN = 97;
constexpr int kPeakN = 34;
constexpr int kColN = 10;
constexpr int kRipN = 13;
constexpr int kEmphRows = 14;
constexpr int kCurveN = 3200;

// Output DC blockers: b0, b1, b2, a1, a2.
extern const double kHp44100[5], kHp48000[5], kHp88200[5], kHp96000[5], kHp176400[5], kHp192000[5];

// Side-chain weighting (3 sections), saturation low boost, capacitor high-pass.
extern const double kSc44100[15], kSc48000[15];
extern const double kSat44100[5], kSat48000[5];
extern const double kCap44100[5], kCap48000[5];

// Resampling low-pass: identity at 1x, 71 taps at 2x, 91 taps at 4x.
extern const double kRs44100[1], kRs48000[1];
extern const double kRs88200[71], kRs96000[71], kRs176400[91], kRs192000[91];

// Tone filters.
extern const double kLin44100[175], kLin48000[175];
extern const double kLin88200[99], kLin96000[99];
extern const double kLin176400[123], kLin192000[123];

// Knob, colour, ripple and emphasis laws.
extern const double kGainV[kGainN], kGainDb[kGainN];
extern const double kPeakV[kPeakN], kPeakT[kPeakN];
extern const double kColT[kColN], kColLE[kColN];
extern const double kRipG[kRipN], kRipS[kRipN];
extern const double kEmph[kEmphRows][4]; // control, corner 1 Hz, shelf dB, corner 2 Hz

// Static gain-reduction curves, entry i at -120 + 0.05 i dB: "Comp" and "Limit".
extern const double kCurve0[kCurveN], kCurve1[kCurveN];
} // namespace mireo_tab
