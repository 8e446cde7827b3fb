#include "mireo/Channel.h"

#include "mireo/Kernels.h"

#include <algorithm>

namespace mireo
{
namespace
{
// Transposed direct form II; c = b0, b1, b2, a1, a2.
inline double biquad(const double* c, double* s, double in) noexcept
{
    const double out = c[0] * in + s[0];
    s[0] = (c[1] * in - c[3] * out) + s[1];
    s[1] = c[2] * in - c[4] * out;
    return out;
}

inline double fir(const double* c, int taps, const DoubledHistory& h) noexcept
{
    const double* x = h.newest();
    double acc = 0.0;
    for (int k = 0; k < taps; ++k)
        acc += c[k] * x[-k];
    return acc;
}
} // namespace

void DoubledHistory::setSize(int size)
{
    n = std::max(size, 1);
    buf.assign(static_cast<size_t>(2 * n), 0.0);
    pos = 0;
}

void DoubledHistory::fill(double v) noexcept
{
    std::fill(buf.begin(), buf.end(), v);
    pos = 0;
}

void DelayLine::setSize(int delay)
{
    d = std::max(delay, 0);
    buf.assign(static_cast<size_t>(d + 1), 0.0);
    i = 0;
}

void DelayLine::fill(double v) noexcept
{
    std::fill(buf.begin(), buf.end(), v);
    i = 0;
}

void DelayLine::processBlock(const double* in, double* out, int n, double* scratch) noexcept
{
    if (d == 0)
    {
        if (out != in)
            std::copy(in, in + n, out);
        return;
    }
    // The held samples oldest first (they start just after the write position), then
    // the new ones; the output is that sequence from its start, the new state its end.
    const int size = d + 1;
    const int oldest = i + 1 == size ? 0 : i + 1;
    const int firstPart = size - oldest < d ? size - oldest : d;
    if (n >= d)
    {
        // The new state is the block's last d inputs: kept aside when the output is
        // written over them, and the rest of the input moved along in place.
        const double* tail = in + (n - d);
        if (out == in)
        {
            std::copy(tail, in + n, scratch);
            tail = scratch;
            std::copy_backward(in, in + (n - d), out + n);
        }
        else
            std::copy(in, in + (n - d), out + d);
        std::copy(buf.data() + oldest, buf.data() + oldest + firstPart, out);
        std::copy(buf.data(), buf.data() + (d - firstPart), out + firstPart);
        std::copy(tail, tail + d, buf.data() + 1);
        i = 0;
        return;
    }
    double* seq = scratch;
    std::copy(buf.data() + oldest, buf.data() + oldest + firstPart, seq);
    std::copy(buf.data(), buf.data() + (d - firstPart), seq + firstPart);
    std::copy(in, in + n, seq + d);
    std::copy(seq, seq + n, out);
    // Write position 0: the next read is element 1, the oldest of the held d.
    std::copy(seq + n, seq + n + d, buf.data() + 1);
    i = 0;
}

void Channel::prepare(const RateTab& set)
{
    tab = set;
    const int factor = std::max(tab.factor, 1);
    const int rsTaps = std::max(tab.rsTaps, 1);
    const int d = factor > 1 ? 2 * ((tab.rsTaps - 1) / 2) : 0;
    const int centre = (tab.linTaps - 1) / 2;

    decimation.setSize(rsTaps);
    const int baseTaps = (tab.rsTaps + factor - 1) / factor + 1;
    gain.setSize(baseTaps);
    residual.setSize(baseTaps);
    interpResidual.setSize(tab.linTaps);
    input.setSize(tab.linTaps);

    branches.assign(static_cast<size_t>(factor), {});
    if (factor == 1)
    {
        branches[0] = {1.0};
    }
    else
    {
        for (int p = 0; p < factor && p < tab.rsTaps; ++p)
        {
            auto& branch = branches[static_cast<size_t>(p)];
            double sum = 0.0;
            for (int k = p; k < tab.rsTaps; k += factor)
            {
                branch.push_back(tab.rs[k]);
                sum += tab.rs[k];
            }
            if (sum != 0.0)
                for (double& c : branch)
                    c /= sum;
        }
    }

    toneBank.set(tab.lin, tab.linTaps);
    inLin.assign(static_cast<size_t>(tab.linTaps - 1 + kChunk), 0.0);
    scratch.assign(static_cast<size_t>(tab.latency + kChunk), 0.0);
    phases.assign(static_cast<size_t>(rsTaps + (kChunk + 1) * factor), 0.0);
    irLin.assign(inLin.size(), 0.0);
    gLin.assign(static_cast<size_t>(baseTaps - 1 + kChunk), 0.0);
    rLin.assign(gLin.size(), 0.0);

    inputAlign.setSize(d);
    outputAlign.setSize(tab.latency - d - centre);
    dry.setSize(tab.latency);
    bypassLine.setSize(tab.latency);
    gainAlign.setSize(centre);

    // A fresh set starts a fresh phase; a phase left over from another factor
    // would never wrap.
    phase = 0;
    lastInput = 0.0;
    reset();
}

void Channel::reset() noexcept
{
    mainSample = satSample = capSample = 0.0;
    decimation.fill(0.0);
    gain.fill(1.0);
    residual.fill(0.0);
    interpResidual.fill(0.0);
    input.fill(0.0);
    inputAlign.fill(0.0);
    outputAlign.fill(0.0);
    dry.fill(0.0);
    bypassLine.fill(0.0);
    gainAlign.fill(1.0);
    std::fill(std::begin(scState), std::end(scState), 0.0);
    std::fill(std::begin(satState), std::end(satState), 0.0);
    std::fill(std::begin(emphState), std::end(emphState), 0.0);
    std::fill(std::begin(hpState), std::end(hpState), 0.0);
    std::fill(std::begin(capState), std::end(capState), 0.0);
    decimated = 0.0;
}

bool Channel::front(double x, const double* emphasis, bool emphasisOn) noexcept
{
    decimation.push(x);
    input.push(x);
    lastInput = x;
    if (phase != 0)
        return false;

    sideChain(tab.factor < 2 ? x : fir(tab.rs, tab.rsTaps, decimation), emphasis, emphasisOn);
    return true;
}

void Channel::sideChain(double y, const double* emphasis, bool emphasisOn) noexcept
{
    decimated = y;

    double u = y;
    for (int s = 0; s < std::min(tab.scSections, 8); ++s)
        u = biquad(tab.sc + 5 * s, scState + 2 * s, u);

    double w = u;
    if (emphasisOn)
    {
        const double* e = emphasis;
        double& pu = emphState[0];
        double& pv = emphState[1];
        double& qv = emphState[2];
        double& qw = emphState[3];
        const double v = (e[0] * u + e[1] * pu) - e[2] * pv;
        pu = u;
        pv = v;
        w = (e[3] * v + e[4] * qv) - e[5] * qw;
        qv = v;
        qw = w;
    }
    else
    {
        // Track the signal so switching on later starts without a step.
        for (double& s : emphState)
            s = u;
    }
    mainSample = w;

    capSample = biquad(tab.cap, capState, w);

    double sat = w;
    for (int s = 0; s < std::min(tab.satSections, 4); ++s)
        sat = biquad(tab.sat + 5 * s, satState + 2 * s, sat);
    satSample = sat;
}

double Channel::back(double mix, double power, bool bypass) noexcept
{
    const auto& branch = branches[static_cast<size_t>(phase)];
    double g = 0.0;
    double r = 0.0;
    if (!branch.empty())
    {
        const double* gh = gain.newest();
        const double* rh = residual.newest();
        const int taps = static_cast<int>(branch.size());
        for (int j = 0; j < taps; ++j)
        {
            g += branch[static_cast<size_t>(j)] * gh[-j];
            r += branch[static_cast<size_t>(j)] * rh[-j];
        }
    }
    phase = phase + 1 >= tab.factor ? 0 : phase + 1;

    interpResidual.push(r);
    const double gd = gainAlign.process(g);
    const double a = inputAlign.process(fir(tab.lin, tab.linTaps, input));
    const double b = fir(tab.lin, tab.linTaps, interpResidual);
    const double v = a * gd + b;
    const double wet = outputAlign.process(biquad(tab.hp, hpState, v));

    const double dryOut = dry.process(lastInput);
    if (bypass)
        return bypassLine.process(lastInput);

    const double m = mix * (wet - dryOut) + dryOut;
    return power * (m - dryOut) + dryOut;
}
namespace
{
// The newest `count` values of a doubled history, oldest first, into dst.
void tail(const DoubledHistory& h, int count, double* dst) noexcept
{
    const double* newest = h.newest();
    for (int i = 0; i < count; ++i)
        dst[i] = newest[i - count + 1];
}
} // namespace

void Channel::beginChunk(const double* x, int n) noexcept
{
    const int keep = tab.linTaps - 1;
    tail(input, keep, inLin.data());
    tail(interpResidual, keep, irLin.data());
    const int gKeep = gain.n - 1;
    tail(gain, gKeep, gLin.data());
    tail(residual, gKeep, rLin.data());
    nb = 0;
    for (int k = 0; k < n; ++k)
        inLin[static_cast<size_t>(keep + k)] = x[k];
    decimation.append(x, n);
    input.append(x, n);
    if (n > 0)
        lastInput = x[n - 1];
}

void Channel::decimateChunk(const int* at, int count, double* y) noexcept
{
    const double* x = inLin.data() + (tab.linTaps - 1);
    if (tab.factor < 2)
    {
        for (int i = 0; i < count; ++i)
            y[i] = x[at[i]];
        return;
    }
    // The base samples lie factor host samples apart (phase 0 of each step), each summed
    // newest first as front() does; the linear history reaches back further than the
    // resampling filter.
    if (count > 0)
        kern::decimate(tab.rs, tab.rsTaps, x + at[0], tab.factor, count, y, phases.data());
}

void Channel::backChunk(int n, const double* mix, const double* power, bool bypass, double* out, double* gk, double* rk,
                        double* a, double* b) noexcept
{
    wetChunk(n, gk, rk, a, b);
    // The pair kernel with both lanes on this channel: the arithmetic of the channels the
    // processor runs in pairs, so that a channel alone gives what it gives in a pair.
    kern::dcBlockPair(tab.hp, hpState, hpState, a, a, n);
    outChunk(n, mix, power, bypass, a, out, b);
}

void Channel::wetChunk(int n, double* gk, double* rk, double* a, double* b) noexcept
{
    // Interpolated gain and residual at every host sample, from the histories as they
    // stood at that sample.
    int ph = phase;
    if (tab.factor == 1)
    {
        // One branch of one tap of 1: each host sample takes the value pushed for it
        // (0 + 1 x, as the FIR of a general branch computes it).
        const double* gh = gLin.data() + (gain.n - 1);
        const double* rh = rLin.data() + (gain.n - 1);
        for (int k = 0; k < n; ++k)
        {
            gk[k] = 0.0 + gh[k];
            rk[k] = 0.0 + rh[k];
        }
    }
    else
    {
        // Each phase's outputs are one filter (its branch) over the base-rate histories,
        // one base step apart from one output to the next: a FIR apiece, whose outputs
        // then go to every factor-th sample. Output k reads the history up to the last
        // value pushed at or before it.
        const int factor = tab.factor;
        const int firstPush = (factor - ph) % factor; // the chunk's first sample of phase 0
        double tg[kChunk], tr[kChunk];
        for (int q = 0; q < factor; ++q)
        {
            const int first = (q - ph + factor) % factor;
            if (first >= n)
                continue;
            const int count = (n - first + factor - 1) / factor;
            const auto& branch = branches[static_cast<size_t>(q)];
            if (branch.empty())
            {
                for (int m = 0; m < count; ++m)
                    gk[first + factor * m] = rk[first + factor * m] = 0.0;
                continue;
            }
            const int newest = gain.n - 2 + (first >= firstPush ? 1 : 0);
            const int taps = static_cast<int>(branch.size());
            kern::fir(branch.data(), taps, gLin.data() + newest, count, tg);
            kern::fir(branch.data(), taps, rLin.data() + newest, count, tr);
            for (int m = 0; m < count; ++m)
            {
                gk[first + factor * m] = tg[m];
                rk[first + factor * m] = tr[m];
            }
        }
        ph = (ph + n) % factor;
    }
    phase = ph;

    const int keep = tab.linTaps - 1;
    for (int k = 0; k < n; ++k)
        irLin[static_cast<size_t>(keep + k)] = rk[k];
    interpResidual.append(rk, n);
    gain.append(gLin.data() + (gain.n - 1), nb);
    residual.append(rLin.data() + (residual.n - 1), nb);
    kern::fir(toneBank, inLin.data() + keep, n, a);
    kern::fir(toneBank, irLin.data() + keep, n, b);

    // The delays go block by block.
    double* sc = scratch.data();
    gainAlign.processBlock(gk, gk, n, sc);
    inputAlign.processBlock(a, a, n, sc);
    for (int k = 0; k < n; ++k)
        a[k] = a[k] * gk[k] + b[k];
}

void Channel::outChunk(int n, const double* mix, const double* power, bool bypass, double* a, double* out,
                       double* b) noexcept
{
    const double* x = inLin.data() + (tab.linTaps - 1);
    double* sc = scratch.data();
    outputAlign.processBlock(a, a, n, sc);
    dry.processBlock(x, b, n, sc);
    if (bypass)
    {
        bypassLine.processBlock(x, out, n, sc);
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        const double m = mix[k] * (a[k] - b[k]) + b[k];
        out[k] = power[k] * (m - b[k]) + b[k];
    }
}
} // namespace mireo
