/*
 * Runs model W on host buffers in chunks of at most kChunk samples. beginBlock turns a Params
 * snapshot into targets for linear 50 ms smoothers. For each chunk, detectChunk then advances the
 * control ramps and runs the side chain, level detector and gain-reduction stages into grA.
 * finishChunk turns that reduction into band and gain arrays, mixes the shaped and filtered signal
 * with the dry input, and sends both through latency delay lines back into the host channels. The
 * two chunk calls must run in that order for the same chunk, because finishChunk reads the chunk
 * position, length, mix flag and grA that detectChunk left. prepare must run before processing,
 * and the constructor calls it once so that the object works at once.
 */
#include "mireow/Processor.h"

#include "mireo/Kernels.h"
#include "mireo/Simd.h"
#include "mireo/VecMath.h"

#include <algorithm>
#include <cmath>

namespace mireow
{
// This jumps straight to v with no ramp. The first block uses it so that output does not glide
// from the previous defaults.
void Processor::Smoother::snap(double v) noexcept
{
    current = v;
    target = v;
    step = 0.0;
    remaining = 0;
}

// An unchanged target leaves a running ramp alone. A new target restarts a full-length linear ramp
// from the current value. For example, length 2400 (50 ms at 48 kHz) from 0 to 1 gives a step of
// 1/2400.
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
        // Landing exactly on target discards rounding left over from the summed steps.
        if (--remaining == 0)
            current = target;
    }
}

// The buffer holds delay + 1 slots. Each push writes at pos and then reads the slot written delay
// pushes earlier. For example, with size 4, delay 3 and pos 1, it writes buf[1] and reads buf[2].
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

// The per-instance copy of the block is what every design and stage pointer below reads.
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

    // This is a 50 ms ramp and never less than one sample. For example, 44100 Hz gives 2205
    // samples.
    const int length = std::max(1, static_cast<int>(std::lround(0.05 * sampleRate)));
    for (Smoother* s : {&gainSm, &mixSm, &emphSm, &thrSm, &limitSm, &powerSm})
        s->length = length;

    const int d = std::max(latency, 0);
    for (int c = 0; c < kMaxChannels; ++c)
        for (DelayLine* l : {&wetLine[c], &dryLine[c]})
        {
            // pushBlock relies on a size of exactly delay + 1. Its held samples sit after the
            // write position.
            l->buf.assign(static_cast<size_t>(d) + 1, 0.0);
            l->pos = 0;
            l->delay = d;
        }

    designFixed();
    // Per-sample arrays hold one chunk, so no chunk may exceed kChunk.
    for (auto* v : {&gainA, &thrA, &limA, &mixA, &powA, &levA, &overA, &grA, &gA, &bandA, &dryA, &wetA})
        v->assign(static_cast<size_t>(kChunk), 0.0);
    for (int c = 0; c < kMaxChannels; ++c)
    {
        hBuf[c].assign(static_cast<size_t>(kChunk), 0.0);
        zBuf[c].assign(static_cast<size_t>(kChunk), 0.0);
    }
    for (int j = 0; j < 3; ++j)
    {
        invTfs[0][j] = 1.0 / (comp.releaseTau[j] * fs);
        invTfs[1][j] = 1.0 / (limit.releaseTau[j] * fs);
    }
    // -1 lies outside the clamped mix range, so the first chunk always computes mix gains. The two
    // flags force the held arrays to be refilled.
    lastMix = -1.0;
    heldFilled = false;
    mixFilled = false;
    // pushBlock needs delay + n scratch slots on its short path and delay slots on its in-place
    // path.
    scratch.assign(static_cast<size_t>(d + kChunk), 0.0);
    // The stage tables point into this object's coef and the shared tables rather than holding
    // copies.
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

// The nine-slot layout is three attack taus, turned into coefficients here, and three release taus
// kept raw because the release time scales with the held reduction. Two weights follow, with the
// third as the remainder so that all three sum to 1, and then the exponent. For example, compress
// weights 0.7360976 and 0.1490446 leave 0.1148578.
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
    // Only side-chain section 0 is fixed here. Sections 1 and up depend on emphasis and come from
    // setSc.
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

    // This copies rows in the b0, b1, b2, a1, a2 order that the kernel structs receive.
    const auto put = [](const Biquad& f, double* to)
    {
        to[0] = f.b0;
        to[1] = f.b1;
        to[2] = f.b2;
        to[3] = f.a1;
        to[4] = f.a2;
    };
    for (int k = 0; k < kScSections; ++k)
        put(sc[k], scK.sc[k]);
    put(band, scK.band);
    put(outEq, outK.eq);
    put(outHp, outK.hp);
    scK.attack = detAttack;
    scK.release = detRelease;
    scK.slowRelease = detSlowRelease;
    scK.slowBlend = coef[slot::kDetSlowBlend];
}

// Setting first to true makes the next beginBlock snap every smoother and design the side chain
// again. The ramp lengths and delays from prepare stay.
void Processor::reset()
{
    for (int c = 0; c < kMaxChannels; ++c)
    {
        wetLine[c].clear();
        dryLine[c].clear();
    }
    scSt = {};
    outSt = {};
    std::fill(grStage, grStage + 3, 0.0);
    grDb = 0.0;
    first = true;
    scCountdown = 0;
    stageState = {};
}

// Every side-chain gain is interpolated over kEK at emphasis e. For example, e = 0.5 gives a peak
// 1 gain of 4.433933 dB and a level of 10^(-8.287759/20), about 0.385.
void Processor::setSc(double e) noexcept
{
    const auto gainAt = [this, e](int firstSlot) { return lookup(kEK, coef + firstSlot, kEmphN, e); };

    sc[1] = peaking(coef[slot::kScPeak1], coef[slot::kScPeak1 + 1], gainAt(slot::kScPeak1Gain), fs);
    sc[2] = peaking(coef[slot::kScPeak2], coef[slot::kScPeak2 + 1], gainAt(slot::kScPeak2Gain), fs);
    sc[3] = peaking(coef[slot::kScPeak3], coef[slot::kScPeak3 + 1], gainAt(slot::kScPeak3Gain), fs);
    sc[4] = highShelf1(coef[slot::kScShelf], gainAt(slot::kScShelfGain), fs);
    scLevel = std::pow(10.0, gainAt(slot::kScLevel) / 20.0);
    for (int k = 1; k < kScSections; ++k)
    {
        scK.sc[k][0] = sc[k].b0;
        scK.sc[k][1] = sc[k].b1;
        scK.sc[k][2] = sc[k].b2;
        scK.sc[k][3] = sc[k].a1;
        scK.sc[k][4] = sc[k].a2;
    }
    scK.level = scLevel;

    const double* dry = coef + slot::kDryMix;
    const double* wet = coef + slot::kWetMix;
    // The mix endpoints are fixed at all dry for 0 and all wet for 1. Only the three interior
    // points come from the block.
    const double dryAt[kEmphN] = {1.0, dry[0], dry[1], dry[2], 0.0};
    const double wetAt[kEmphN] = {0.0, wet[0], wet[1], wet[2], 1.0};
    std::copy(dryAt, dryAt + kEmphN, dryLaw);
    std::copy(wetAt, wetAt + kEmphN, wetLaw);

    ++scDesigns;
}

// For example, mix 0.6 lies between 0.5 and 0.75, so dry = 0.4972703 + 0.4 · (0.2434267 -
// 0.4972703), about 0.396.
void Processor::mixGains(double mix, double& dry, double& wet) const noexcept
{
    dry = lookup(kEK, dryLaw, kEmphN, mix);
    wet = lookup(kEK, wetLaw, kEmphN, mix);
}

// This is a one-sample scalar version of the stage update. The compress curve is blended toward
// the limit curve by lambda. The limit ballistics take over at lambda 0.5. Each stage attacks
// while the target exceeds it and releases otherwise.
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

    // The parentheses fix the order of the additions.
    grDb = ((0.0 + b.weight[0] * grStage[0]) + b.weight[1] * grStage[1]) + b.weight[2] * grStage[2];
    return grDb;
}

void Processor::process(double* const* channels, int numChannels, int numSamples, const Params& p) noexcept
{
    // Denormal flushing holds only for the lifetime of this guard, which is this call.
    const mireo::simd::FlushDenormals flush;
    beginBlock(channels, numChannels, p);
    for (int i0 = 0; i0 < numSamples; i0 += kChunk)
    {
        // The last chunk takes the remainder of the block.
        detectChunk(i0, std::min(kChunk, numSamples - i0), nullptr);
        finishChunk();
    }
}

void Processor::beginBlock(double* const* channels, int numChannels, const Params& p) noexcept
{
    // The channel count is limited to the prepared count and never drops below zero. Channels
    // beyond it are left untouched.
    const int nc = std::max(0, std::min(activeChannels, numChannels));
    blockChannels = channels;
    blockNc = nc;

    const double gainV = makeupGain(p.gain);
    const double thrV = thresholdDb(coef, p.peak);
    const double mixV = std::clamp(p.mix, 0.0, 1.0);
    const double emphV = std::clamp(p.emph, 0.0, 1.0);
    // Any nonzero mode counts as full limiting, and the smoother then ramps the blend between the
    // curves.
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
        // The emphasis ramp is advanced in detectChunk, which redesigns the side chain along the
        // way. controls() does not tick it.
        emphSm.retarget(emphV);
    }

    // Engaging bypass restarts the dry lines: silence for the latency, then the input.
    if (p.bypass && !bypassPrev)
        for (DelayLine& l : dryLine)
            l.clear();
    bypassPrev = p.bypass;
}

// This needs buf.size() == delay + 1 and pos at the write position. It leaves pos 0 with
// buf[1..delay] holding the newest samples oldest first. For example, with delay 3 and n 5, out is
// h0 h1 h2 in0 in1 and buf[1..3] is in2 in3 in4.
void Processor::DelayLine::pushBlock(const double* in, double* out, int n, double* scratch) noexcept
{
    if (delay == 0)
    {
        if (out != nullptr && out != in)
            std::copy(in, in + n, out);
        return;
    }
    // Held samples oldest first (just after the write position), then the new ones: the
    // output is that sequence from its start, the new state its end.
    const int size = delay + 1;
    const int oldest = pos + 1 == size ? 0 : pos + 1;
    // After a block call, oldest is 1 and the held run does not wrap. Only a write position left
    // elsewhere by push() splits the run into two parts.
    const int first = std::min(size - oldest, delay);
    const double* held0 = buf.data() + oldest;
    const double* held1 = buf.data();
    if (n >= delay)
    {
        const int rest = n - delay;
        // (A null output, state only, never takes the in-place road.)
        if (out == in && out != nullptr)
        {
            // The tail is saved before the shift overwrites it. copy_backward is needed because
            // the shifted range overlaps its source to the right.
            std::copy(in + rest, in + n, scratch);
            std::copy_backward(in, in + rest, out + n);
            std::copy(held0, held0 + first, out);
            std::copy(held1, held1 + (delay - first), out + first);
            std::copy(scratch, scratch + delay, buf.data() + 1);
        }
        else
        {
            if (out != nullptr)
            {
                std::copy(held0, held0 + first, out);
                std::copy(held1, held1 + (delay - first), out + first);
                std::copy(in, in + rest, out + delay);
            }
            std::copy(in + rest, in + n, buf.data() + 1);
        }
        pos = 0;
        return;
    }
    // Here n < delay. For example, with delay 3 and n 2, scratch is h0 h1 h2 in0 in1, out takes h0
    // h1, and h2 in0 in1 become the new state.
    std::copy(held0, held0 + first, scratch);
    std::copy(held1, held1 + (delay - first), scratch + first);
    std::copy(in, in + n, scratch + delay);
    if (out != nullptr)
        std::copy(scratch, scratch + n, out);
    std::copy(scratch + n, scratch + n + delay, buf.data() + 1);
    pos = 0;
}

// The emphasis smoother is left out here because detectChunk handles it.
void Processor::controls(int len) noexcept
{
    const bool still = gainSm.remaining == 0 && thrSm.remaining == 0 && limitSm.remaining == 0 &&
                       mixSm.remaining == 0 && powerSm.remaining == 0;
    if (still)
    {
        // Whole chunks of the held values, written again only when they change.
        const double now[5] = {gainSm.current, thrSm.current, limitSm.current, mixSm.current, powerSm.current};
        if (!heldFilled || !std::equal(now, now + 5, heldValues))
        {
            std::fill(gainA.begin(), gainA.end(), now[0]);
            std::fill(thrA.begin(), thrA.end(), now[1]);
            std::fill(limA.begin(), limA.end(), now[2]);
            std::fill(mixA.begin(), mixA.end(), now[3]);
            std::fill(powA.begin(), powA.end(), now[4]);
            std::copy(now, now + 5, heldValues);
            heldFilled = true;
        }
        return;
    }
    // The arrays now hold ramp values, so the next still chunk must refill them.
    heldFilled = false;
    for (int i = 0; i < len; ++i)
    {
        // Ticking before reading means the first sample of a chunk already takes a step.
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

// Inactive channels get null pointers. Input pointers are offset to the chunk start in the host
// buffers, and the other two point at per-channel chunk buffers.
void Processor::chunkPointers(const double** xs, double** hs, double** zs) noexcept
{
    for (int c = 0; c < kMaxChannels; ++c)
    {
        const bool on = c < blockNc;
        xs[c] = on ? blockChannels[c] + chunkI0 : nullptr;
        hs[c] = on ? hBuf[c].data() : nullptr;
        zs[c] = on ? zBuf[c].data() : nullptr;
    }
}

void Processor::detectChunk(int i0, int len, const mireo::kern::EnvCall* env) noexcept
{
    const int nc = blockNc;
    chunkI0 = i0;
    chunkLen = len;
    const double* xs[kMaxChannels];
    double* hs[kMaxChannels];
    double* zs[kMaxChannels];
    chunkPointers(xs, hs, zs);

    // This is read before controls() ticks. If it were taken after a ramp's last step, mixA would
    // hold ramp values that the still path in finishChunk treats as one constant.
    chunkMixStill = mixSm.remaining == 0;
    controls(len);
    if (!std::equal(grStage, grStage + 3, stageState.g))
    {
        // Moved by stepGain(): the carried exponentials start again from the stages.
        const int set = stageState.set;
        std::copy(grStage, grStage + 3, stageState.g);
        for (int j = 0; j < 3; ++j)
        {
            // z is 1 / (tau fs) for the release tau scaled by exp(exponent · g / 20), as in
            // stepGain. r = 1 - exp(-z) comes from expm1 to keep precision when z is tiny. For
            // example, at g = 0 and 48 kHz, the compress first stage has z of about 4.48e-5.
            stageState.z[j] = std::exp(-stages.exponent[set] * grStage[j] * 0.05) * stages.invTauFs[set][j];
            stageState.r[j] = -std::expm1(-stageState.z[j]);
        }
    }

    // Linked detection: the loudest channel's side chain drives one gain.
    if (emphSm.remaining == 0 && nc >= 1 && nc <= 2)
    {
        // An envelope request is folded into the same kernel call as detection.
        if (env != nullptr)
        {
            const mireo::kern::WDetectCall call{&scK, &scSt,       &stages,     &stageState, xs,          nc,
                                                len,  thrA.data(), limA.data(), hs,          levA.data(), grA.data()};
            mireo::kern::envelopesAndDetect(*env, call);
        }
        else
            mireo::kern::wDetect(scK, scSt, stages, stageState, xs, nc, len, thrA.data(), limA.data(), hs, levA.data(),
                                 grA.data());
    }
    else
    {
        if (env != nullptr)
            mireo::kern::envelopes(*env->st, env->in, env->lanes, env->nb, env->table, env->fast, env->f);
        if (emphSm.remaining > 0)
        {
            // While the emphasis ramps, its redesigns fall between the samples of the side chain.
            for (int i = 0; i < len; ++i)
            {
                if (emphSm.remaining > 0)
                {
                    emphSm.current += emphSm.step;
                    if (--emphSm.remaining == 0)
                    {
                        emphSm.current = emphSm.target;
                        // Reaching the target redesigns at the exact final value and restarts the
                        // countdown.
                        scCountdown = 16;
                        setSc(emphSm.current);
                    }
                    else if (scCountdown-- < 2)
                    {
                        scCountdown = 16;
                        setSc(emphSm.current);
                    }
                }
                const double* xi[kMaxChannels] = {};
                double* hi[kMaxChannels] = {};
                for (int c = 0; c < nc; ++c)
                {
                    xi[c] = xs[c] + i;
                    hi[c] = hs[c] + i;
                }
                // One sample at a time, so every sample uses the latest design.
                mireo::kern::wSideChain(scK, scSt, xi, nc, 1, levA.data() + i, hi);
            }
        }
        else
        {
            mireo::kern::wSideChain(scK, scSt, xs, nc, len, levA.data(), hs);
        }
        // The unfused path runs level over threshold, then the blended curve, then the stages.
        mireo::kern::wOver(levA.data(), thrA.data(), len, overA.data());
        mireo::kern::wCurve(stages, overA.data(), limA.data(), len, overA.data());
        mireo::kern::wStages(stages, stageState, overA.data(), limA.data(), len, grA.data());
    }
    // Syncing grStage from the stages means the check above sees a change only when stepGain or
    // reset moved them.
    std::copy(stageState.g, stageState.g + 3, grStage);
    grDb = grA[static_cast<size_t>(len - 1)];
}

void Processor::finishChunk() noexcept
{
    const int nc = blockNc;
    const int i0 = chunkI0;
    const int len = chunkLen;
    double* const* channels = blockChannels;
    const double* xs[kMaxChannels];
    double* hs[kMaxChannels];
    double* zs[kMaxChannels];
    chunkPointers(xs, hs, zs);
    const bool mixStill = chunkMixStill;
    // This turns the reduction and makeup arrays into the band amount and gain arrays for this
    // chunk.
    mireo::kern::wBand(stages, grA.data(), gainA.data(), len, bandA.data(), gA.data());

    if (mixStill)
    {
        // Held mix: the lookups run only when the value changes, and the arrays are refilled only
        // when their gains differ from what they hold.
        if (mixA[0] != lastMix)
        {
            lastMix = mixA[0];
            mixGains(lastMix, lastDry, lastWet);
        }
        if (!mixFilled || filledDry != lastDry || filledWet != lastWet)
        {
            std::fill(dryA.begin(), dryA.end(), lastDry);
            std::fill(wetA.begin(), wetA.end(), lastWet);
            filledDry = lastDry;
            filledWet = lastWet;
            mixFilled = true;
        }
    }
    else
    {
        mixFilled = false;
        for (int i = 0; i < len; ++i)
        {
            const auto u = static_cast<size_t>(i);
            // The cache skips the lookup for repeated values within a ramp.
            if (mixA[u] != lastMix)
            {
                lastMix = mixA[u];
                mixGains(lastMix, lastDry, lastWet);
            }
            dryA[u] = lastDry;
            wetA[u] = lastWet;
        }
    }

    const mireo::kern::WShape shape{coef[slot::kBias], coef[slot::kEvenExp], coef[slot::kOddExp],
                                    coef[slot::kEvenWeight], coef[slot::kOddWeight]};
    // One or two channels take the fused shape-and-output kernel. Other counts shape each channel
    // and then filter and mix them together.
    if (nc >= 1 && nc <= 2)
    {
        mireo::kern::wShapeOut(shape, outK, outSt, xs, hs, bandA.data(), gA.data(), zs, nc, powA.data(), dryA.data(),
                               wetA.data(), len);
    }
    else
    {
        for (int c = 0; c < nc; ++c)
            mireo::kern::wShape(shape, xs[c], hs[c], bandA.data(), gA.data(), len, zs[c]);
        mireo::kern::wOutput(outK, outSt, xs, zs, nc, powA.data(), dryA.data(), wetA.data(), len);
    }
    // The delay lines write the result back into the host buffer at the chunk's offset.
    for (int c = 0; c < nc; ++c)
        lines(c, channels[c] + i0, zs[c], len);
}

void Processor::lines(int c, double* x, double* o, int len) noexcept
{
    // The bypass state rules the block: the line not heard keeps running.
    double* sc = scratch.data();
    if (bypassPrev)
    {
        // Bypassed, the wet line runs in place on the chunk buffer, and the dry line delays the
        // host input in place so that the host hears it after the latency.
        wetLine[c].pushBlock(o, o, len, sc);
        dryLine[c].pushBlock(x, x, len, sc);
    }
    else
    {
        dryLine[c].pushBlock(x, nullptr, len, sc); // only its state: the output is not heard
        // Active, the wet line's delayed output overwrites the host input.
        wetLine[c].pushBlock(o, x, len, sc);
    }
}
} // namespace mireow
