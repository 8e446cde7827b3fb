#pragma once

// One step of the detector's peak envelope, tabulated by tools/gen_env_table.py:
// per base rate, rows of a segment centre and the coefficients of a polynomial in
// t = d - centre, d being how far the new peak lies above the envelope (see there).
namespace mireo_tab
{
constexpr int kEnvDegree = 9;
constexpr int kEnvStride = kEnvDegree + 2;
constexpr int kEnvRows = 204;
constexpr int kEnvLand = kEnvRows - 1; // H = 1: the step lands on the peak

extern const double kEnv44100[kEnvRows * kEnvStride];
extern const double kEnv48000[kEnvRows * kEnvStride];

// The coarse table (see the generator): for each of the centre and 8 coefficients,
// its value in the 16 rows (attack rows and one release row).
constexpr int kEnvFastDegree = 7;
constexpr int kEnvFastCoefs = kEnvFastDegree + 2;
constexpr int kEnvFastSize = kEnvFastCoefs * 16;
extern const double kEnvFast44100[kEnvFastSize];
extern const double kEnvFast48000[kEnvFastSize];
} // namespace mireo_tab
