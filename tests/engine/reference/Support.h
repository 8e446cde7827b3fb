#pragma once

// The plain engines these tests hold the fast paths to. The constant tables are
// shared with the product; the small lookups and designs are copied so that a
// change to the product's versions cannot move the reference with it.
#include "mireo/Params.h"
#include "mireo/RateTab.h"
#include "mireow/Coef.h"
#include "mireow/Params.h"

namespace mireo_ref
{
using mireo::Params;
using mireo::RateTab;
using mireo::rateTab;

double breakpoint(const double* X, const double* Y, int n, double v) noexcept;
double curve(const double* C, double x) noexcept;
} // namespace mireo_ref

namespace mireow_ref
{
using mireow::Biquad;
using mireow::BiquadState;
using mireow::kBandN;
using mireow::kCoef;
using mireow::kCoefN;
using mireow::kCurveN;
using mireow::kEK;
using mireow::kEmphN;
using mireow::kGainDb;
using mireow::kGainN;
using mireow::kGK;
using mireow::kOK;
using mireow::kPeakN;
using mireow::kPK;
using mireow::Params;
using mireow::run;
namespace slot = mireow::slot;

double lookup(const double* b, const double* v, int n, double x) noexcept;
double thresholdDb(const double* coef, double peak) noexcept;
double makeupGain(double gain) noexcept;
Biquad highPass2(double f, double fs) noexcept;
Biquad peaking(double f, double q, double gainDb, double fs) noexcept;
Biquad highPass1(double f, double fs) noexcept;
Biquad highShelf1(double f, double gainDb, double fs) noexcept;
double attackCoef(double tau, double fs) noexcept;
double releaseMul(double tau, double fs) noexcept;
} // namespace mireow_ref
