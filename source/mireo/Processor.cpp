/*
 * Runs the model U engine block by block. process maps the host parameters through the knob laws
 * into ramp targets, then cuts the block into chunks of at most kChunk host samples. processChunk
 * handles each chunk in a fixed order: host-rate ramps, decimation of every channel to the base
 * rate, the side-chain filters and per-step controls, the shared detector, the ripple and cell
 * gains, and last each channel's back end writing into the host buffer. prepare must run first,
 * because it picks the rate set, sets the ramp lengths and sizes the scratch vectors that
 * processChunk indexes. Channels go in pairs where possible, with a one-channel path for an odd
 * one.
 */
#include "mireo/Processor.h"

#include "mireo/Kernels.h"
#include "mireo/Simd.h"
#include "mireo/Tables.h"

#include <algorithm>
#include <cmath>

namespace mireo
{
namespace
{
using namespace mireo_tab;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// For example, -6.02 dB gives about 0.5 and 20 dB gives 10.
inline double fromDb(double db) noexcept
{
    return std::pow(10.0, db / 20.0);
}

// A NaN passes through unchanged, which is why callers apply orZero first.
inline double clamp01(double v) noexcept
{
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

// A NaN from a misbehaving host counts as the bottom of the control's range, so no
// lookup runs off its table and no filter state is poisoned for good.
inline double orZero(double v) noexcept
{
    return std::isnan(v) ? 0.0 : v;
}

} // namespace

void LinearRamp::set(double v) noexcept
{
    // Restarts the ramp only for a new target, so calling set with the same value every block
    // leaves a running ramp alone. The NaN tests force a restart anyway, because NaN never equals
    // itself. The step is measured from where the ramp is now, so a target changed mid-ramp is
    // still reached in exactly length ticks.
    if (v != target || std::isnan(v) || std::isnan(target))
    {
        target = v;
        remaining = length;
        step = (v - current) / length;
    }
}

void LinearRamp::jump(double v) noexcept
{
    // Puts the ramp at rest on v at once, so tick does nothing until the next set.
    current = target = v;
    step = 0.0;
    remaining = 0;
}

// Until prepare runs, the engine holds the 44100 set with an empty channel list.
Processor::Processor() : set(rateTab(44100.0)) {}

double Processor::makeupGain(double v) noexcept
{
    // The test is written as !(v > ...) so that a NaN also lands in the silent branch. Just above
    // that threshold the gain is the table's bottom value, and at 1 or above it is the top value.
    // In between, breakpoint interpolates the dB table and only then converts to linear, so the
    // law is piecewise linear in dB.
    if (!(v > 0.0935))
        return 0.0;
    if (v <= 0.094)
        return fromDb(-67.37);
    if (v >= 1.0)
        return fromDb(37.70215963956127);
    return fromDb(breakpoint(kGainV, kGainDb, kGainN, v));
}

double Processor::driveDb(double v) noexcept
{
    v = orZero(v);
    // Trace for v = 0.15: 0.025 · 1.78328 / -0.025 · 2 ≈ -3.567, giving about -47.53 dB. At v =
    // 0.175 the expression meets the table's first value.
    if (v < 0.17499900000000002)
        // Below the table, twice the slope of its first segment.
        return ((0.17500000000000002 - v) * 1.7832767903532982 / -0.024999999999999994) * 2.0 + -43.960492910077946;
    if (v <= 0.17500000000000002)
        return -43.960492910077946;
    if (v >= 1.0)
        return -0.009136555178287153;
    return breakpoint(kPeakV, kPeakT, kPeakN, v);
}

// At or below 0 the result is the first table row, and at or above 1 a fixed end setting.
// Otherwise the scan finds the last row whose control value is at most h. It stops at the
// second-to-last row, so b is always a valid row.
EmphTriple Processor::emphasisTriple(double h) noexcept
{
    if (h <= 0.0)
        return {kEmph[0][1], kEmph[0][2], kEmph[0][3]};
    if (h >= 1.0)
        return {4373.958130914224, 0.0, 203.64392732823282};
    int i = 0;
    while (i + 1 < kEmphRows - 1 && h >= kEmph[i + 1][0])
        ++i;
    const double* a = kEmph[i];
    const double* b = kEmph[i + 1];
    const double t = (h - a[0]) / (b[0] - a[0]);
    EmphTriple e;
    // Corners move geometrically and the shelf depth moves linearly in dB. Halfway between corners
    // of 100 and 400 Hz gives 200 Hz, and halfway between 0 and -6 dB gives -3 dB.
    e.f1 = std::exp((std::log(b[1]) - std::log(a[1])) * t + std::log(a[1]));
    e.db = (b[2] - a[2]) * t + a[2];
    e.f2 = std::exp((std::log(b[3]) - std::log(a[3])) * t + std::log(a[3]));
    return e;
}

void Processor::emphasisCoefficients(const EmphTriple& e, double fs, double* out) noexcept
{
    // Bilinear transform of (s + K w1)/(s + w1) then (s + w2/K)/(s + w2).
    const double K = fromDb(e.db);
    // With c = 2 fs, s maps to c(1 - z^-1)/(1 + z^-1), so the first numerator becomes (K w1 + c) +
    // (K w1 - c) z^-1. out holds b0, b1 and a1 of each first-order section, divided by its a0. Kw
    // is K·w1 written out. The first section has gain K at DC and 1 at high frequency, and the
    // second has 1/K and 1, so the pair is flat at both ends.
    const double c = fs * 2.0;
    const double w1 = kTwoPi * e.f1;
    const double w2 = kTwoPi * e.f2;
    const double Kw = ((K + K) * kPi) * e.f1;
    const double wK = w2 / K;
    out[0] = (Kw + c) / (w1 + c);
    out[1] = (Kw - c) / (w1 + c);
    out[2] = (w1 - c) / (w1 + c);
    out[3] = (wK + c) / (w2 + c);
    out[4] = (wK - c) / (w2 + c);
    out[5] = (w2 - c) / (w2 + c);
}

void Processor::setEmphasis(const EmphTriple& e) noexcept
{
    emphCur = e;
    // Coefficients always use the base rate, since the emphasis runs inside the base-rate side
    // chain. A depth within 1e-9 dB of zero marks the filter off, and the side chain then bypasses
    // it.
    emphOn = std::fabs(e.db) > 1e-9;
    emphasisCoefficients(e, static_cast<double>(set.baseRate), emph);
}

void Processor::resetSignal() noexcept
{
    for (auto& c : chans)
        c.reset();
    detector.reset();
    s6 = s8 = hold = 0.0;
    // prevRatio returns to 1, the value the ripple ratio takes in silence, so the ripple high-pass
    // starts without a jump.
    prevRatio = 1.0;
    ripple = 0.0;
}

void Processor::prepare(double sampleRate, int numChannels)
{
    // The host rate is snapped to the nearest supported set. Every base-rate quantity below uses
    // the set's baseRate, not the host rate.
    set = rateTab(sampleRate);
    const double fs = static_cast<double>(set.baseRate);

    // Every channel is replaced by a fresh one, and at least one is kept even for a zero channel
    // count.
    chans.assign(static_cast<size_t>(std::max(numChannels, 1)), Channel{});
    for (auto& c : chans)
        c.prepare(set);
    detector.prepare(fs);

    // Each ramp's length is 50 ms in the clock it ticks on: base-rate ramps count base steps,
    // while mix and power count host samples. At 96000 Hz the base rate is 48000, which gives 2400
    // base steps and 4800 host samples.
    const int32_t baseLen = static_cast<int32_t>(std::max(std::lround(0.05 * fs), 1L));
    // A NaN or absurd host rate still gives a sane length.
    const double hostLen = 0.05 * sampleRate;
    const int32_t rateLen =
        hostLen >= 1.0 && hostLen < 1e9 ? static_cast<int32_t>(std::max(std::lround(hostLen), 1L)) : 1;
    gainR.length = emphR.length = peakR.length = modeR.length = baseLen;
    mixR.length = powerR.length = rateLen;

    firstBlock = true;
    emphCountdown = 0;

    s6 = s8 = hold = 0.0;
    prevRatio = 1.0;
    ripple = 0.0;
    // These are one-pole smoothing coefficients of the ripple detector, of the form 1 - exp(-a/fs)
    // at the base rate, applied as y += (x - y)·c.
    c30 = 1.0 - std::exp(-188.49555921538757 / fs);
    c8k = 1.0 - std::exp(-50265.48245743669 / fs);
    // The hold decays with a 20 ms time constant, one factor per base step.
    holdDecay = std::exp(-1.0 / (0.02 * fs));
    hpPole = std::exp(-31.41592653589793 / fs);
    // Scaling by (1 + pole)/2 gives the one-pole high-pass y = g(x - x_prev) + p·y unity gain at
    // Nyquist, where x - x_prev is twice the input.
    hpFactor = (hpPole + 1.0) * 0.5;

    // Scratch is sized once here for a full chunk; processChunk only indexes into it.
    for (auto* v : {&mixK, &powK, &gK, &rK, &firA, &firA2, &firB, &makeB, &blendB, &driveB, &yB, &colourB, &rippleB,
                    &qB, &gB, &gpB, &gainB, &resB})
        v->assign(static_cast<size_t>(kChunk), 0.0);
    baseAt.assign(static_cast<size_t>(kChunk), 0);
    // Side-chain outputs hold kMaxChannels slots per base step, so a channel pair sits in adjacent
    // slots. decB instead keeps each channel's decimated chunk in one contiguous row.
    for (auto* v : {&mainB, &satB, &capB})
        v->assign(static_cast<size_t>(kChunk * Detector::kMaxChannels), 0.0);
    decB.assign(static_cast<size_t>(kChunk * Detector::kMaxChannels), 0.0);
}

void Processor::process(double* const* channels, int numChannels, int numSamples, const Params& p,
                        ChunkPartner* partner) noexcept
{
    // Subnormal flushing holds for the whole block, all chunks included, and the previous mode is
    // restored on return.
    const mireo::simd::FlushDenormals flush;
    // Each control is made finite first and then mapped through its law. mode and power become 0
    // or 1, so their ramps crossfade between the two states.
    const double peak = orZero(p.peak);
    const double m = makeupGain(orZero(p.gain));
    const double dDb = driveDb(peak);
    // A drive at or below -199 dB gives a linear target of exactly 0; controlStep maps a ramped
    // value at or below 1e-10 back to -200 dB.
    const double dLin = dDb <= -199.0 ? 0.0 : fromDb(dDb);
    const double mix = clamp01(orZero(p.mix));
    const double h = clamp01(orZero(p.emph));
    const double mode = p.mode != 0 ? 1.0 : 0.0;
    const double power = p.power ? 1.0 : 0.0;

    // On the first block after construction or prepare, every ramp jumps to its target instead of
    // gliding from its default. The emphasis filter is also set straight to its final
    // coefficients.
    if (firstBlock)
    {
        gainR.jump(m);
        mixR.jump(mix);
        emphR.jump(h);
        peakR.jump(dLin);
        modeR.jump(mode);
        powerR.jump(power);
        driveDbNow = dDb;
        lastPeak = peak;
        lastBypass = p.bypass;
        firstBlock = false;
        emphFrom = emphTo = emphasisTriple(h);
        lastEmph = h;
        setEmphasis(emphTo);
    }

    gainR.set(m);
    mixR.set(mix);
    modeR.set(mode);
    powerR.set(power);

    // The drive ramp is keyed to the raw control rather than to dLin, so only a change of the
    // control restarts it.
    if (peak != lastPeak)
    {
        lastPeak = peak;
        peakR.set(dLin);
    }

    // A new emphasis setting starts a morph from where the filter is now (emphCur), even in the
    // middle of a morph. The ramp is restarted by hand because set(1.0) would do nothing once an
    // earlier morph has already ended on its target of 1.
    if (h != lastEmph)
    {
        lastEmph = h;
        emphFrom = emphCur;
        emphTo = emphasisTriple(h);
        emphR.current = 0.0;
        emphR.target = 1.0;
        emphR.remaining = emphR.length;
        emphR.step = 1.0 / emphR.length;
    }

    // The channels' bypassLine buffers are zeroed only on the block where bypass turns on.
    if (p.bypass && !lastBypass)
        for (auto& c : chans)
            c.bypassLine.fill(0.0);
    lastBypass = p.bypass;

    // Only the first n channels are processed: no more than were prepared, than the host supplies,
    // or than the detector holds.
    const int n = std::min({static_cast<int>(chans.size()), numChannels, Detector::kMaxChannels});
    // The work goes in chunks: the side chain of a whole chunk first, then the channels'
    // back ends, which need only its results.
    for (int k0 = 0; k0 < numSamples; k0 += kChunk)
    {
        // The last chunk may be shorter than kChunk. Each chunk gets its own PartnerChunk, which
        // is passed down to the detector and finished before the next chunk starts.
        const int len = std::min(kChunk, numSamples - k0);
        PartnerChunk due{partner, k0, len};
        processChunk(channels, n, k0, len, due);
        due.finish();
    }
}

namespace
{
typedef double V2 __attribute__((vector_size(16)));

// Transposed direct form II on two channels, each lane exactly as the scalar section.
inline V2 biquad2(const double* c, V2& s1, V2& s2, V2 in) noexcept
{
    // c holds b0, b1, b2, a1 and a2, and the feedback terms are subtracted.
    const V2 out = c[0] * in + s1;
    s1 = (c[1] * in - c[3] * out) + s2;
    s2 = c[2] * in - c[4] * out;
    return out;
}
} // namespace

void Processor::sideChainPair(Channel& a, Channel& b, int c, int nb) noexcept
{
    // Channel::sideChain for channels c and c + 1 side by side.
    const RateTab& t = a.tab;
    // Section counts are capped at the sizes of the register arrays below, 8 and 4.
    const int scN = std::min(t.scSections, 8);
    const int satN = std::min(t.satSections, 4);
    // The kernel takes only the three-section, one-section layout, which every set in the rate
    // table uses. It works on copies of the states and may return false, and the generic loop then
    // starts from the channel states, which are still unchanged.
    if (scN == 3 && satN == 1 && nb > 0)
    {
        kern::ScPair p{t.sc, t.cap, t.sat, emph, emphOn, {}, {}, {}, {}};
        Channel* ch[2] = {&a, &b};
        for (int i = 0; i < 2; ++i)
        {
            std::copy(ch[i]->scState, ch[i]->scState + 6, p.scState[i]);
            std::copy(ch[i]->capState, ch[i]->capState + 2, p.capState[i]);
            std::copy(ch[i]->satState, ch[i]->satState + 2, p.satState[i]);
            std::copy(ch[i]->emphState, ch[i]->emphState + 4, p.emphState[i]);
        }
        // The pair reads two separate rows of decB, and its outputs go to slots c and c + 1 with a
        // stride of kMaxChannels.
        const double* inA = decB.data() + c * kChunk;
        const double* inB = decB.data() + (c + 1) * kChunk;
        if (kern::sideChainPair(p, inA, inB, nb, mainB.data() + c, satB.data() + c, capB.data() + c,
                                Detector::kMaxChannels))
        {
            // last is the slot of the final base step, and the last-sample fields are read from it
            // to match what the generic loop leaves.
            const auto last = static_cast<size_t>((nb - 1) * Detector::kMaxChannels + c);
            for (int i = 0; i < 2; ++i)
            {
                std::copy(p.scState[i], p.scState[i] + 6, ch[i]->scState);
                std::copy(p.capState[i], p.capState[i] + 2, ch[i]->capState);
                std::copy(p.satState[i], p.satState[i] + 2, ch[i]->satState);
                std::copy(p.emphState[i], p.emphState[i] + 4, ch[i]->emphState);
                ch[i]->decimated = (i == 0 ? inA : inB)[nb - 1];
                ch[i]->mainSample = mainB[last + static_cast<size_t>(i)];
                ch[i]->satSample = satB[last + static_cast<size_t>(i)];
                ch[i]->capSample = capB[last + static_cast<size_t>(i)];
            }
            return;
        }
    }
    V2 sc1[8], sc2[8], sat1[4], sat2[4];
    for (int k = 0; k < scN; ++k)
    {
        sc1[k] = V2{a.scState[2 * k], b.scState[2 * k]};
        sc2[k] = V2{a.scState[2 * k + 1], b.scState[2 * k + 1]};
    }
    for (int k = 0; k < satN; ++k)
    {
        sat1[k] = V2{a.satState[2 * k], b.satState[2 * k]};
        sat2[k] = V2{a.satState[2 * k + 1], b.satState[2 * k + 1]};
    }
    V2 cap1{a.capState[0], b.capState[0]}, cap2{a.capState[1], b.capState[1]};
    V2 pu{a.emphState[0], b.emphState[0]}, pv{a.emphState[1], b.emphState[1]};
    V2 qv{a.emphState[2], b.emphState[2]}, qw{a.emphState[3], b.emphState[3]};
    const double* e = emph;
    V2 y{}, w{}, capOut{}, satOut{};
    // At each base step the weighting cascade runs first, then the optional emphasis; the
    // capacitor high-pass and the saturation cascade both take the emphasised signal w.
    for (int k = 0; k < nb; ++k)
    {
        y = V2{decB[static_cast<size_t>(c * kChunk + k)], decB[static_cast<size_t>((c + 1) * kChunk + k)]};
        V2 u = y;
        for (int s = 0; s < scN; ++s)
            u = biquad2(t.sc + 5 * s, sc1[s], sc2[s], u);
        if (emphOn)
        {
            // These are two first-order sections in direct form I: pu and pv hold the first
            // section's last input and output, and qv and qw hold the second's.
            const V2 v = (e[0] * u + e[1] * pu) - e[2] * pv;
            pu = u;
            pv = v;
            w = (e[3] * v + e[4] * qv) - e[5] * qw;
            qv = v;
            qw = w;
        }
        else
        {
            // While the filter is off, its histories follow the signal, so turning it on does not
            // start from stale or zeroed state.
            pu = pv = qv = qw = u;
            w = u;
        }
        capOut = biquad2(t.cap, cap1, cap2, w);
        satOut = w;
        for (int s = 0; s < satN; ++s)
            satOut = biquad2(t.sat + 5 * s, sat1[s], sat2[s], satOut);
        const auto i = static_cast<size_t>(k * Detector::kMaxChannels + c);
        mainB[i] = w[0];
        mainB[i + 1] = w[1];
        satB[i] = satOut[0];
        satB[i + 1] = satOut[1];
        capB[i] = capOut[0];
        capB[i + 1] = capOut[1];
    }
    for (int k = 0; k < scN; ++k)
    {
        a.scState[2 * k] = sc1[k][0];
        b.scState[2 * k] = sc1[k][1];
        a.scState[2 * k + 1] = sc2[k][0];
        b.scState[2 * k + 1] = sc2[k][1];
    }
    for (int k = 0; k < satN; ++k)
    {
        a.satState[2 * k] = sat1[k][0];
        b.satState[2 * k] = sat1[k][1];
        a.satState[2 * k + 1] = sat2[k][0];
        b.satState[2 * k + 1] = sat2[k][1];
    }
    a.capState[0] = cap1[0];
    b.capState[0] = cap1[1];
    a.capState[1] = cap2[0];
    b.capState[1] = cap2[1];
    a.emphState[0] = pu[0];
    b.emphState[0] = pu[1];
    a.emphState[1] = pv[0];
    b.emphState[1] = pv[1];
    a.emphState[2] = qv[0];
    b.emphState[2] = qv[1];
    a.emphState[3] = qw[0];
    b.emphState[3] = qw[1];
    // With no base step in the chunk, the last-sample fields keep their earlier values and the
    // states are written back unchanged.
    if (nb > 0)
    {
        a.decimated = y[0];
        b.decimated = y[1];
        a.mainSample = w[0];
        b.mainSample = w[1];
        a.capSample = capOut[0];
        b.capSample = capOut[1];
        a.satSample = satOut[0];
        b.satSample = satOut[1];
    }
}

void Processor::controlStep() noexcept
{
    // Runs once per base step; mix and power are ticked per host sample in processChunk instead.
    gainR.tick();
    modeR.tick();

    if (peakR.remaining > 0)
    {
        peakR.tick();
        // The drive ramps in linear gain and is turned back into dB at every step.
        driveDbNow = peakR.current > 1e-10 ? 20.0 * std::log10(peakR.current) : -200.0;
    }

    if (emphR.remaining > 0)
    {
        // This is read before tick, since tick leaves remaining at 0 after the last step.
        const bool lastStep = emphR.remaining == 1;
        emphR.tick();
        const double u = emphR.current;
        EmphTriple e;
        e.f1 = std::exp((std::log(emphTo.f1) - std::log(emphFrom.f1)) * u + std::log(emphFrom.f1));
        // The depth is interpolated in amplitude, not in dB. Going from 0 to 6.02 dB, halfway is a
        // gain of about 1.5, which is 3.52 dB.
        e.db = 20.0 * std::log10((fromDb(emphTo.db) - fromDb(emphFrom.db)) * u + fromDb(emphFrom.db));
        e.f2 = std::exp((std::log(emphTo.f2) - std::log(emphFrom.f2)) * u + std::log(emphFrom.f2));
        emphCur = e;
        // Follow the morph every 16 base samples and land on the final setting.
        const int32_t before = emphCountdown--;
        if (before < 2 || lastStep)
        {
            emphCountdown = 16;
            setEmphasis(emphCur);
        }
    }
}

void Processor::processChunk(double* const* channels, int n, int k0, int len, PartnerChunk& partner) noexcept
{
    // The host-rate ramps advance even when n is 0, so mix and power keep pace with time.
    if (mixR.remaining == 0 && powerR.remaining == 0)
    {
        // Both at rest: a tick changes nothing.
        std::fill(mixK.begin(), mixK.begin() + len, mixR.current);
        std::fill(powK.begin(), powK.begin() + len, powerR.current);
    }
    else
    {
        for (int k = 0; k < len; ++k)
        {
            mixR.tick();
            powerR.tick();
            mixK[static_cast<size_t>(k)] = mixR.current;
            powK[static_cast<size_t>(k)] = powerR.current;
        }
    }
    if (n <= 0)
        return;

    // Host samples of the chunk that start a base-rate step (all channels share the phase).
    int nb = 0;
    // All channels share one phase, read from the first channel. Trace with factor 2, a starting
    // phase of 1 and len 5: base steps start at samples 1 and 3, so nb is 2.
    for (int k = 0, ph = chans[0].phase; k < len; ++k)
    {
        if (ph == 0)
            baseAt[static_cast<size_t>(nb++)] = k;
        ph = ph + 1 >= set.factor ? 0 : ph + 1;
    }

    for (int c = 0; c < n; ++c)
    {
        Channel& ch = chans[static_cast<size_t>(c)];
        // Each channel decimates its chunk into nb base-rate samples in its own row of decB.
        ch.beginChunk(channels[c] + k0, len);
        ch.decimateChunk(baseAt.data(), nb, decB.data() + c * kChunk);
    }

    if (emphR.remaining > 0)
    {
        // Front ends and controls, base step by base step: the emphasis morph changes the
        // filter the next step uses.
        for (int b = 0; b < nb; ++b)
        {
            // In this path, sideChain at step b uses the coefficients left by the previous
            // controlStep, so the channels and the controls have to alternate step by step.
            for (int c = 0; c < n; ++c)
            {
                Channel& ch = chans[static_cast<size_t>(c)];
                ch.sideChain(decB[static_cast<size_t>(c * kChunk + b)], emph, emphOn);
                const auto i = static_cast<size_t>(b * Detector::kMaxChannels + c);
                mainB[i] = ch.mainSample;
                satB[i] = ch.satSample;
                capB[i] = ch.capSample;
            }
            controlStep();
            makeB[static_cast<size_t>(b)] = gainR.current;
            blendB[static_cast<size_t>(b)] = modeR.current;
            driveB[static_cast<size_t>(b)] = driveDbNow;
        }
    }
    else
    {
        // The emphasis filter holds still: the front ends run through the chunk on their
        // own, two channels at a time.
        int c = 0;
        // Channel pairs go through sideChainPair, and an odd last channel goes through its own
        // sideChain.
        for (; c + 2 <= n; c += 2)
            sideChainPair(chans[static_cast<size_t>(c)], chans[static_cast<size_t>(c + 1)], c, nb);
        for (; c < n; ++c)
        {
            Channel& ch = chans[static_cast<size_t>(c)];
            for (int b = 0; b < nb; ++b)
            {
                ch.sideChain(decB[static_cast<size_t>(c * kChunk + b)], emph, emphOn);
                const auto i = static_cast<size_t>(b * Detector::kMaxChannels + c);
                mainB[i] = ch.mainSample;
                satB[i] = ch.satSample;
                capB[i] = ch.capSample;
            }
        }
        if (gainR.remaining == 0 && modeR.remaining == 0 && peakR.remaining == 0)
        {
            // The controls at rest (the emphasis is, on this road): the steps change nothing.
            std::fill(makeB.begin(), makeB.begin() + nb, gainR.current);
            std::fill(blendB.begin(), blendB.begin() + nb, modeR.current);
            std::fill(driveB.begin(), driveB.begin() + nb, driveDbNow);
        }
        else
        {
            for (int b = 0; b < nb; ++b)
            {
                controlStep();
                makeB[static_cast<size_t>(b)] = gainR.current;
                blendB[static_cast<size_t>(b)] = modeR.current;
                driveB[static_cast<size_t>(b)] = driveDbNow;
            }
        }
    }

    // The detector takes every channel's main, saturation and capacitor samples, together with the
    // per-step drive and blend. It fills yB, which rippleDepths and cellGains read below.
    detector.sideBlock(mainB.data(), satB.data(), capB.data(), n, nb, driveB.data(), blendB.data(), yB.data(),
                       &partner);

    // The ripple's states live in registers through the loop (stores to the block arrays
    // would otherwise make the compiler reload them on every step).
    double rS6 = s6, rS8 = s8, rHold = hold, rRipple = ripple, rPrev = prevRatio;
    for (int b = 0; b < nb; ++b)
    {
        const double drive = driveB[static_cast<size_t>(b)];
        // Colour of the cell's signal-dependent term, by drive.
        if (drive != colourDrive || std::isnan(drive))
        {
            colourDrive = drive;
            double L = -13.999979023588887;
            if (drive >= -0.009)
                L = 1.1355722805882509;
            else if (drive > -43.96)
                L = breakpoint(kColT, kColLE, kColN, drive);
            colour = std::exp(L);
        }
        colourB[static_cast<size_t>(b)] = colour;

        // Ripple: the light follows the rectified side chain's sixth power.
        double mx = 0.0;
        // mx is the largest rectified main side-chain sample over the processed channels at this
        // step.
        for (int c = 0; c < n; ++c)
            mx = std::max(mx, std::fabs(mainB[static_cast<size_t>(b * Detector::kMaxChannels + c)]));
        const double mx2 = mx * mx;
        rS6 = ((mx2 * mx2) * mx2 - rS6) * c30 + rS6; // mx^6 by products, not pow
        rS8 = (rS6 - rS8) * c8k + rS8;
        // rHold jumps to any new maximum of rS8 and otherwise decays. ratio is the smoothed level
        // relative to that hold, and is 1 once the hold falls below 1e-30.
        rHold = rS8 > rHold ? rS8 : rHold * holdDecay;
        const double ratio = rHold > 1e-30 ? rS8 / rHold : 1.0;
        // A one-pole high-pass of the ratio keeps only its movement, which becomes the ripple.
        rRipple = (ratio - rPrev) * hpFactor + hpPole * rRipple;
        rPrev = ratio;
        rippleB[static_cast<size_t>(b)] = rRipple;
    }
    // The states go back to the members so the next chunk continues from them.
    s6 = rS6;
    s8 = rS8;
    hold = rHold;
    ripple = rRipple;
    prevRatio = rPrev;
    kern::rippleDepths(yB.data(), nb, kRipG, kRipS, kRipN, qB.data());
    kern::cellGains(yB.data(), qB.data(), rippleB.data(), nb, gB.data(), gpB.data());

    // stage writes gainB and resB for one channel and pushes them step by step into it. That
    // scratch is shared, so each call must finish before the next channel's.
    const auto stage = [&](int c)
    {
        Channel& ch = chans[static_cast<size_t>(c)];
        kern::stageGains(decB.data() + c * kChunk, gB.data(), gpB.data(), makeB.data(), colourB.data(), nb,
                         gainB.data(), resB.data());
        for (int b = 0; b < nb; ++b)
            ch.pushBase(gainB[static_cast<size_t>(b)], resB[static_cast<size_t>(b)]);
    };
    int c = 0;
    for (; c + 2 <= n; c += 2)
    {
        // Two channels' DC blockers side by side: each a long recurrence on its own.
        Channel& a = chans[static_cast<size_t>(c)];
        Channel& b = chans[static_cast<size_t>(c + 1)];
        stage(c);
        // firA and firA2 keep the two wet signals apart so that dcBlockPair can run both DC
        // blockers in one pass. Each outChunk then writes its channel into the host buffer at k0.
        a.wetChunk(len, gK.data(), rK.data(), firA.data(), firB.data());
        stage(c + 1);
        b.wetChunk(len, gK.data(), rK.data(), firA2.data(), firB.data());
        kern::dcBlockPair(a.tab.hp, a.hpState, b.hpState, firA.data(), firA2.data(), len);
        a.outChunk(len, mixK.data(), powK.data(), lastBypass, firA.data(), channels[c] + k0, firB.data());
        b.outChunk(len, mixK.data(), powK.data(), lastBypass, firA2.data(), channels[c + 1] + k0, firB.data());
    }
    for (; c < n; ++c)
    {
        // The odd channel's backChunk covers the same stages on its own.
        stage(c);
        chans[static_cast<size_t>(c)].backChunk(len, mixK.data(), powK.data(), lastBypass, channels[c] + k0, gK.data(),
                                                rK.data(), firA.data(), firB.data());
    }
}
} // namespace mireo
