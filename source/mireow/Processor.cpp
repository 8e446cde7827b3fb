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
    for (auto* v :
         {&gainA, &thrA, &limA, &mixA, &powA, &levA, &overA, &grA, &gA, &bandA, &dryA, &wetA, &hA, &zA, &hB, &zB})
        v->assign(static_cast<size_t>(kChunk), 0.0);
    for (int j = 0; j < 3; ++j)
    {
        invTfs[0][j] = 1.0 / (comp.releaseTau[j] * fs);
        invTfs[1][j] = 1.0 / (limit.releaseTau[j] * fs);
    }
    lastMix = -1.0;
    scratch.assign(static_cast<size_t>(d + kChunk), 0.0);
    scLevelAt.assign(static_cast<size_t>(kChunk), 0.0);
    stages.knees = kOK;
    stages.compCurve = coef + slot::kCompCurve;
    stages.limitCurve = coef + slot::kLimitCurve;
    stages.kneeCount = kCurveN;
    for (int set = 0; set < 2; ++set)
    {
        const Ballistics& bl = set == 0 ? comp : limit;
        for (int j = 0; j < 3; ++j)
        {
            stages.attack[set][j] = bl.attack[j];
            stages.releaseTau[set][j] = bl.releaseTau[j];
            stages.invTauFs[set][j] = invTfs[set][j];
            stages.weight[set][j] = bl.weight[j];
        }
        stages.exponent[set] = bl.exponent;
    }
    stages.bandKnees = kGK;
    stages.bandAmount = coef + slot::kBandAmount;
    stages.bandCount = kBandN;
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
    stageState = {};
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

namespace
{
typedef double V2 __attribute__((vector_size(16)));

// One filter section on two channels at once, each lane exactly as run() evaluates.
inline V2 run2(const Biquad& f, V2& z1, V2& z2, V2 x) noexcept
{
    const V2 y = f.b0 * x + z1;
    z1 = f.b1 * x - f.a1 * y + z2;
    z2 = f.b2 * x - f.a2 * y;
    return y;
}

struct Pair
{
    V2 z1, z2;
};

inline Pair load2(BiquadState& a, BiquadState& b) noexcept
{
    return {V2{a.z1, b.z1}, V2{a.z2, b.z2}};
}

inline void store2(const Pair& p, BiquadState& a, BiquadState& b) noexcept
{
    a.z1 = p.z1[0];
    b.z1 = p.z1[1];
    a.z2 = p.z2[0];
    b.z2 = p.z2[1];
}
} // namespace

void Processor::DelayLine::pushBlock(const double* in, double* out, int n, double* scratch) noexcept
{
    if (delay == 0)
    {
        if (out != in)
            std::copy(in, in + n, out);
        return;
    }
    // Held samples oldest first (just after the write position), then the new ones: the
    // output is that sequence from its start, the new state its end.
    const int size = delay + 1;
    const int oldest = pos + 1 == size ? 0 : pos + 1;
    const int first = std::min(size - oldest, delay);
    std::copy(buf.data() + oldest, buf.data() + oldest + first, scratch);
    std::copy(buf.data(), buf.data() + (delay - first), scratch + first);
    std::copy(in, in + n, scratch + delay);
    std::copy(scratch, scratch + n, out);
    std::copy(scratch + n, scratch + n + delay, buf.data() + 1);
    pos = 0;
}

void Processor::controls(int len) noexcept
{
    const bool still = gainSm.remaining == 0 && thrSm.remaining == 0 && limitSm.remaining == 0 &&
                       mixSm.remaining == 0 && powerSm.remaining == 0;
    if (still)
    {
        std::fill_n(gainA.begin(), len, gainSm.current);
        std::fill_n(thrA.begin(), len, thrSm.current);
        std::fill_n(limA.begin(), len, limitSm.current);
        std::fill_n(mixA.begin(), len, mixSm.current);
        std::fill_n(powA.begin(), len, powerSm.current);
        return;
    }
    for (int i = 0; i < len; ++i)
    {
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
    }
}

void Processor::sideChain(double* const* channels, int nc, int i0, int from, int to) noexcept
{
    // The largest absolute section-5 output of the channels, sample by sample, into levA.
    std::fill(levA.begin() + from, levA.begin() + to, 0.0);
    int c = 0;
    for (; c + 2 <= nc; c += 2)
    {
        const double* x0 = channels[c] + i0;
        const double* x1 = channels[c + 1] + i0;
        Pair st[kScSections];
        for (int k = 0; k < kScSections; ++k)
            st[k] = load2(scState[c][k], scState[c + 1][k]);
        for (int i = from; i < to; ++i)
        {
            V2 s = V2{x0[i], x1[i]};
            for (int k = 0; k < kScSections; ++k)
                s = run2(sc[k], st[k].z1, st[k].z2, s);
            const double m = std::max(std::fabs(s[0]), std::fabs(s[1]));
            levA[static_cast<size_t>(i)] = std::max(levA[static_cast<size_t>(i)], m);
        }
        for (int k = 0; k < kScSections; ++k)
            store2(st[k], scState[c][k], scState[c + 1][k]);
    }
    for (; c < nc; ++c)
    {
        const double* x = channels[c] + i0;
        for (int i = from; i < to; ++i)
        {
            double s = x[i];
            for (int k = 0; k < kScSections; ++k)
                s = run(sc[k], scState[c][k], s);
            levA[static_cast<size_t>(i)] = std::max(levA[static_cast<size_t>(i)], std::fabs(s));
        }
    }
}

void Processor::processChunk(double* const* channels, int nc, int i0, int len) noexcept
{
    const double slowBlend = coef[slot::kDetSlowBlend];

    // While the emphasis ramps, its redesigns fall between the samples of the side chain.
    if (emphSm.remaining > 0)
    {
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
            sideChain(channels, nc, i0, i, i + 1);
            scLevelAt[static_cast<size_t>(i)] = scLevel;
        }
    }
    else
    {
        sideChain(channels, nc, i0, 0, len);
        std::fill_n(scLevelAt.begin(), len, scLevel);
    }
    controls(len);

    // Linked detection: the loudest channel's side chain drives one gain.
    for (int i = 0; i < len; ++i)
    {
        const auto u = static_cast<size_t>(i);
        const double D = levA[u] * scLevelA(i);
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
    mireo::kern::wCurve(stages, overA.data(), limA.data(), len, overA.data());
    if (!std::equal(grStage, grStage + 3, stageState.g))
    {
        // Moved by stepGain(): the carried exponentials start again from the stages.
        const int set = stageState.set;
        std::copy(grStage, grStage + 3, stageState.g);
        for (int j = 0; j < 3; ++j)
            stageState.z[j] = std::exp(-stages.exponent[set] * grStage[j] * 0.05) * stages.invTauFs[set][j];
    }
    mireo::kern::wStages(stages, stageState, overA.data(), limA.data(), len, grA.data());
    std::copy(stageState.g, stageState.g + 3, grStage);
    grDb = grA[static_cast<size_t>(len - 1)];
    mireo::kern::wBand(stages, grA.data(), len, bandA.data(), gA.data());

    for (int i = 0; i < len; ++i)
    {
        const auto u = static_cast<size_t>(i);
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
    int c = 0;
    for (; c + 2 <= nc; c += 2)
    {
        // Two channels side by side through the filters, each lane as run() computes it.
        double* x0 = channels[c] + i0;
        double* x1 = channels[c + 1] + i0;
        Pair hs = load2(bandState[c], bandState[c + 1]);
        for (int i = 0; i < len; ++i)
        {
            const V2 h = run2(band, hs.z1, hs.z2, V2{x0[i], x1[i]});
            hA[static_cast<size_t>(i)] = h[0];
            hB[static_cast<size_t>(i)] = h[1];
        }
        store2(hs, bandState[c], bandState[c + 1]);
        mireo::kern::wShape(shape, x0, hA.data(), bandA.data(), gA.data(), len, zA.data());
        mireo::kern::wShape(shape, x1, hB.data(), bandA.data(), gA.data(), len, zB.data());
        Pair eq = load2(outEqState[c], outEqState[c + 1]);
        Pair hp = load2(outHpState[c], outHpState[c + 1]);
        for (int i = 0; i < len; ++i)
        {
            const auto u = static_cast<size_t>(i);
            const V2 x = V2{x0[i], x1[i]};
            const V2 v = run2(outHp, hp.z1, hp.z2, run2(outEq, eq.z1, eq.z2, V2{zA[u], zB[u]}));
            const V2 o = x + powA[u] * (dryA[u] * x + wetA[u] * v - x);
            zA[u] = o[0];
            zB[u] = o[1];
        }
        store2(eq, outEqState[c], outEqState[c + 1]);
        store2(hp, outHpState[c], outHpState[c + 1]);
        lines(c, x0, zA.data(), len);
        lines(c + 1, x1, zB.data(), len);
    }
    for (; c < nc; ++c)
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
            zA[u] = xi + powA[u] * (dryA[u] * xi + wetA[u] * v - xi);
        }
        lines(c, x, zA.data(), len);
    }
}

void Processor::lines(int c, double* x, double* o, int len) noexcept
{
    // The bypass state rules the block: the line not heard keeps running.
    double* sc = scratch.data();
    if (bypassPrev)
    {
        wetLine[c].pushBlock(o, o, len, sc);
        dryLine[c].pushBlock(x, x, len, sc);
    }
    else
    {
        dryLine[c].pushBlock(x, hA.data(), len, sc);
        wetLine[c].pushBlock(o, x, len, sc);
    }
}
} // namespace mireow
