#include "mireow/Processor.h"

#include "mireo/Kernels.h"
#include "mireo/Simd.h"
#include "mireo/VecMath.h"

#include <algorithm>
#include <cmath>

namespace mireow
{
void Processor::Smoother::snap(double v) noexcept
{
    current = v;
    target = v;
    step = 0.0;
    remaining = 0;
}

void Processor::Smoother::retarget(double v) noexcept
{
    if (v == target)
        return;
    target = v;
    remaining = length;
    step = (v - current) / length;
}

void Processor::Smoother::tick() noexcept
{
    if (remaining > 0)
    {
        current += step;
        if (--remaining == 0)
            current = target;
    }
}

double Processor::DelayLine::push(double x) noexcept
{
    if (delay == 0)
        return x;
    const int size = static_cast<int>(buf.size());
    buf[static_cast<size_t>(pos)] = x;
    int r = pos - delay;
    if (r < 0)
        r += size;
    const double y = buf[static_cast<size_t>(r)];
    if (++pos == size)
        pos = 0;
    return y;
}

void Processor::DelayLine::clear() noexcept
{
    std::fill(buf.begin(), buf.end(), 0.0);
    pos = 0;
}

Processor::Processor()
{
    std::copy(kCoef, kCoef + kCoefN, coef);
    // Usable even before the host prepares it.
    prepare(fs, activeChannels, 0);
}

void Processor::prepare(double sampleRate, int numChannels, int latency)
{
    fs = sampleRate;
    activeChannels = std::clamp(numChannels, 1, kMaxChannels);

    const int length = std::max(1, static_cast<int>(std::lround(0.05 * sampleRate)));
    for (Smoother* s : {&gainSm, &mixSm, &emphSm, &thrSm, &limitSm, &powerSm})
        s->length = length;

    const int d = std::max(latency, 0);
    for (int c = 0; c < kMaxChannels; ++c)
        for (DelayLine* l : {&wetLine[c], &dryLine[c]})
        {
            l->buf.assign(static_cast<size_t>(d) + 1, 0.0);
            l->pos = 0;
            l->delay = d;
        }

    designFixed();
    for (auto* v : {&gainA, &thrA, &limA, &mixA, &powA, &levA, &overA, &grA, &gA, &bandA, &dryA, &wetA, &hA, &zA})
        v->assign(static_cast<size_t>(kChunk), 0.0);
    for (int j = 0; j < 3; ++j)
    {
        invTfs[0][j] = 1.0 / (comp.releaseTau[j] * fs);
        invTfs[1][j] = 1.0 / (limit.releaseTau[j] * fs);
    }
    lastMix = -1.0;
    reset();
}

Processor::Ballistics Processor::designBallistics(int firstSlot) const
{
    const double* s = coef + firstSlot;
    Ballistics b;
    for (int j = 0; j < 3; ++j)
    {
        b.attack[j] = attackCoef(s[j], fs);
        b.releaseTau[j] = s[3 + j];
    }
    b.weight[0] = s[6];
    b.weight[1] = s[7];
    b.weight[2] = 1.0 - s[6] - s[7];
    b.exponent = s[8];
    return b;
}

void Processor::designFixed()
{
    sc[0] = highPass2(coef[slot::kScHp], fs);
    band = highPass1(coef[slot::kBandHp], fs);
    outEq = peaking(coef[slot::kOutEq], coef[slot::kOutEq + 1], coef[slot::kOutEq + 2], fs);
    outHp = highPass1(coef[slot::kOutHp], fs);

    detAttack = attackCoef(coef[slot::kDetAttack], fs);
    detRelease = releaseMul(coef[slot::kDetRelease], fs);
    detSlowRelease = releaseMul(coef[slot::kDetSlowRelease], fs);

    comp = designBallistics(slot::kCompBallistics);
    limit = designBallistics(slot::kLimitBallistics);

    biasP1 = std::pow(coef[slot::kBias], coef[slot::kEvenExp]);
    biasP2 = std::pow(coef[slot::kBias], coef[slot::kOddExp]);
}

void Processor::reset()
{
    for (int c = 0; c < kMaxChannels; ++c)
    {
        for (BiquadState& s : scState[c])
            s = {};
        bandState[c] = {};
        outEqState[c] = {};
        outHpState[c] = {};
        wetLine[c].clear();
        dryLine[c].clear();
    }
    env = 0.0;
    envSlow = 0.0;
    std::fill(grStage, grStage + 3, 0.0);
    grDb = 0.0;
    first = true;
    scCountdown = 0;
}

void Processor::setSc(double e) noexcept
{
    const auto gainAt = [this, e](int firstSlot) { return lookup(kEK, coef + firstSlot, kEmphN, e); };

    sc[1] = peaking(coef[slot::kScPeak1], coef[slot::kScPeak1 + 1], gainAt(slot::kScPeak1Gain), fs);
    sc[2] = peaking(coef[slot::kScPeak2], coef[slot::kScPeak2 + 1], gainAt(slot::kScPeak2Gain), fs);
    sc[3] = peaking(coef[slot::kScPeak3], coef[slot::kScPeak3 + 1], gainAt(slot::kScPeak3Gain), fs);
    sc[4] = highShelf1(coef[slot::kScShelf], gainAt(slot::kScShelfGain), fs);
    scLevel = std::pow(10.0, gainAt(slot::kScLevel) / 20.0);

    const double* dry = coef + slot::kDryMix;
    const double* wet = coef + slot::kWetMix;
    const double dryAt[kEmphN] = {1.0, dry[0], dry[1], dry[2], 0.0};
    const double wetAt[kEmphN] = {0.0, wet[0], wet[1], wet[2], 1.0};
    std::copy(dryAt, dryAt + kEmphN, dryLaw);
    std::copy(wetAt, wetAt + kEmphN, wetLaw);

    ++scDesigns;
}

void Processor::mixGains(double mix, double& dry, double& wet) const noexcept
{
    dry = lookup(kEK, dryLaw, kEmphN, mix);
    wet = lookup(kEK, wetLaw, kEmphN, mix);
}

double Processor::stepGain(double over, double lambda) noexcept
{
    double m = lookup(kOK, coef + slot::kCompCurve, kCurveN, over);
    if (lambda > 0.0)
        m += (lookup(kOK, coef + slot::kLimitCurve, kCurveN, over) - m) * lambda;

    const Ballistics& b = lambda >= 0.5 ? limit : comp;
    for (int j = 0; j < 3; ++j)
    {
        double k;
        if (m > grStage[j])
        {
            k = b.attack[j];
        }
        else
        {
            // Releases faster the more reduction the stage holds.
            const double tau = std::exp(b.exponent * grStage[j] / 20.0) * b.releaseTau[j];
            k = tau <= 0.0 ? 1.0 : 1.0 - std::exp(-1.0 / (tau * fs));
        }
        grStage[j] += (m - grStage[j]) * k;
    }

    grDb = ((0.0 + b.weight[0] * grStage[0]) + b.weight[1] * grStage[1]) + b.weight[2] * grStage[2];
    return grDb;
}

void Processor::process(double* const* channels, int numChannels, int numSamples, const Params& p) noexcept
{
    const mireo::simd::FlushDenormals flush;
    const int nc = std::max(0, std::min(activeChannels, numChannels));

    const double gainV = makeupGain(p.gain);
    const double thrV = thresholdDb(coef, p.peak);
    const double mixV = std::clamp(p.mix, 0.0, 1.0);
    const double emphV = std::clamp(p.emph, 0.0, 1.0);
    const double limitV = p.mode != 0 ? 1.0 : 0.0;
    const double powerV = p.power ? 1.0 : 0.0;

    if (first)
    {
        gainSm.snap(gainV);
        thrSm.snap(thrV);
        limitSm.snap(limitV);
        mixSm.snap(mixV);
        powerSm.snap(powerV);
        emphSm.snap(emphV);
        bypassPrev = p.bypass;
        first = false;
        setSc(emphV);
    }
    else
    {
        gainSm.retarget(gainV);
        thrSm.retarget(thrV);
        limitSm.retarget(limitV);
        mixSm.retarget(mixV);
        powerSm.retarget(powerV);
        emphSm.retarget(emphV);
    }

    // Engaging bypass restarts the dry lines: silence for the latency, then the input.
    if (p.bypass && !bypassPrev)
        for (DelayLine& l : dryLine)
            l.clear();
    bypassPrev = p.bypass;

    for (int i0 = 0; i0 < numSamples; i0 += kChunk)
        processChunk(channels, nc, i0, std::min(kChunk, numSamples - i0));
}

double Processor::stepFast(double over, double lambda) noexcept
{
    double m = lookup(kOK, coef + slot::kCompCurve, kCurveN, over);
    if (lambda > 0.0)
        m += (lookup(kOK, coef + slot::kLimitCurve, kCurveN, over) - m) * lambda;

    const bool lim = lambda >= 0.5;
    const Ballistics& b = lim ? limit : comp;
    const double* inv = invTfs[lim ? 1 : 0];
    for (int j = 0; j < 3; ++j)
    {
        double k;
        if (m > grStage[j])
        {
            k = b.attack[j];
        }
        else if (!(b.releaseTau[j] > 0.0))
        {
            k = 1.0;
        }
        else
        {
            // 1 - exp(-1 / (tau fs)) with tau = exp(U g / 20) T: z = exp(-U g / 20) / (T fs),
            // and for the small z of practice 1 - e^-z by its series (no cancellation).
            const double z = mireo::vm::sexp(-b.exponent * grStage[j] / 20.0) * inv[j];
            k = z < 0.02 ? z * (1.0 - z * (0.5 - z * (1.0 / 6.0 - z * (1.0 / 24.0 - z * (1.0 / 120.0 - z / 720.0)))))
                         : 1.0 - mireo::vm::sexp(-z);
        }
        grStage[j] += (m - grStage[j]) * k;
    }

    grDb = ((0.0 + b.weight[0] * grStage[0]) + b.weight[1] * grStage[1]) + b.weight[2] * grStage[2];
    return grDb;
}

void Processor::processChunk(double* const* channels, int nc, int i0, int len) noexcept
{
    const double slowBlend = coef[slot::kDetSlowBlend];

    // Controls, side chain and detector, sample by sample.
    for (int i = 0; i < len; ++i)
    {
        if (emphSm.remaining > 0)
        {
            emphSm.current += emphSm.step;
            if (--emphSm.remaining == 0)
            {
                emphSm.current = emphSm.target;
                scCountdown = 16;
                setSc(emphSm.current);
            }
            else if (scCountdown-- < 2)
            {
                scCountdown = 16;
                setSc(emphSm.current);
            }
        }

        gainSm.tick();
        thrSm.tick();
        limitSm.tick();
        mixSm.tick();
        powerSm.tick();
        const auto u = static_cast<size_t>(i);
        gainA[u] = gainSm.current;
        thrA[u] = thrSm.current;
        limA[u] = limitSm.current;
        mixA[u] = mixSm.current;
        powA[u] = powerSm.current;

        // Linked detection: the loudest channel's side chain drives one gain.
        double D = 0.0;
        for (int c = 0; c < nc; ++c)
        {
            double s = channels[c][i0 + i];
            for (int k = 0; k < kScSections; ++k)
                s = run(sc[k], scState[c][k], s);
            D = std::max(D, std::fabs(s));
        }
        D = D * scLevel;

        if (D > env)
            env += (D - env) * detAttack;
        else
            env = env * detRelease;

        double level = env;
        if (slowBlend != 0.0)
        {
            if (D > envSlow)
                envSlow += (D - envSlow) * detAttack;
            else
                envSlow = envSlow * detSlowRelease;
            level = env + slowBlend * (envSlow - env);
        }
        levA[u] = level;
    }

    mireo::kern::wOver(levA.data(), thrA.data(), len, overA.data());
    for (int i = 0; i < len; ++i)
        grA[static_cast<size_t>(i)] = stepFast(overA[static_cast<size_t>(i)], limA[static_cast<size_t>(i)]);
    mireo::kern::wGain(grA.data(), len, gA.data());

    for (int i = 0; i < len; ++i)
    {
        const auto u = static_cast<size_t>(i);
        bandA[u] = lookup(kGK, coef + slot::kBandAmount, kBandN, grA[u]);
        gA[u] = gainA[u] * gA[u];
        if (mixA[u] != lastMix)
        {
            lastMix = mixA[u];
            mixGains(lastMix, lastDry, lastWet);
        }
        dryA[u] = lastDry;
        wetA[u] = lastWet;
    }

    const mireo::kern::WShape shape{coef[slot::kBias], coef[slot::kEvenExp], coef[slot::kOddExp],
                                    coef[slot::kEvenWeight], coef[slot::kOddWeight]};
    for (int c = 0; c < nc; ++c)
    {
        double* x = channels[c] + i0;
        for (int i = 0; i < len; ++i)
            hA[static_cast<size_t>(i)] = run(band, bandState[c], x[i]);
        mireo::kern::wShape(shape, x, hA.data(), bandA.data(), gA.data(), len, zA.data());
        for (int i = 0; i < len; ++i)
        {
            const auto u = static_cast<size_t>(i);
            const double xi = x[i];
            const double v = run(outHp, outHpState[c], run(outEq, outEqState[c], zA[u]));
            const double o = xi + powA[u] * (dryA[u] * xi + wetA[u] * v - xi);
            if (bypassPrev)
            {
                x[i] = dryLine[c].push(xi);
                wetLine[c].push(o);
            }
            else
            {
                x[i] = wetLine[c].push(o);
                dryLine[c].push(xi);
            }
        }
    }
}
} // namespace mireow
