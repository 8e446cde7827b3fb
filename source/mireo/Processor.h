#pragma once

#include "mireo/Channel.h"
#include "mireo/Detector.h"
#include "mireo/Params.h"
#include "mireo/RateTab.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mireo
{
// Linear parameter ramp: a new target is reached in `length` ticks.
struct LinearRamp
{
    double current = 0.0;
    double target = 0.0;
    double step = 0.0;
    int32_t remaining = 0;
    int32_t length = 1;

    void set(double v) noexcept;
    void jump(double v) noexcept;
    void tick() noexcept
    {
        if (remaining > 0)
        {
            current += step;
            if (--remaining == 0)
                current = target;
        }
    }
};

// Emphasis setting: the dip between two corners and its depth.
struct EmphTriple
{
    double f1 = 0.0; // Hz
    double db = 0.0; // shelf gain
    double f2 = 0.0; // Hz
};

// The model U engine: channels, detector, knob laws, ramps and the cell's gain.
class Processor
{
public:
    Processor();

    void prepare(double sampleRate, int numChannels);
    // With a partner, the partner's chunks run from inside this engine's (see
    // ChunkPartner): every chunk of the block once, whatever the channel count.
    void process(double* const* channels, int numChannels, int numSamples, const Params& p,
                 ChunkPartner* partner = nullptr) noexcept;

    // Clears the audio held in histories, filters, detector and ripple without
    // allocating; parameter ramps and control caches keep their values.
    void resetSignal() noexcept;

    int getLatency() const noexcept { return set.latency; }
    double getGrDb() const noexcept { return detector.output; }

    // Control laws.
    static double makeupGain(double v) noexcept; // linear; 0 silences the wet road
    static double driveDb(double v) noexcept;
    static EmphTriple emphasisTriple(double h) noexcept;
    static void emphasisCoefficients(const EmphTriple& e, double fs, double* out) noexcept;

    // Read-only views for inspection.
    const RateTab& rateSet() const noexcept { return set; }
    const LinearRamp& gainRamp() const noexcept { return gainR; }
    const LinearRamp& mixRamp() const noexcept { return mixR; }
    const LinearRamp& emphasisRamp() const noexcept { return emphR; }
    const LinearRamp& peakRamp() const noexcept { return peakR; }
    const LinearRamp& modeRamp() const noexcept { return modeR; }
    const LinearRamp& powerRamp() const noexcept { return powerR; }
    double drive() const noexcept { return driveDbNow; }
    const double* emphasis() const noexcept { return emph; }
    bool emphasisActive() const noexcept { return emphOn; }
    const EmphTriple& emphasisNow() const noexcept { return emphCur; }
    const Channel& channel(int c) const noexcept { return chans[static_cast<size_t>(c)]; }
    const Detector& sideChain() const noexcept { return detector; }

private:
    void setEmphasis(const EmphTriple& e) noexcept;
    // Ramps and emphasis morph of one base-rate step.
    void controlStep() noexcept;
    void processChunk(double* const* channels, int n, int k0, int len, PartnerChunk& partner) noexcept;
    void sideChainPair(Channel& a, Channel& b, int c, int nb) noexcept;

    // Ripple of the cell's light: level, fast level, hold, previous ratio, output.
    double s6 = 0.0, s8 = 0.0, hold = 0.0, prevRatio = 1.0, ripple = 0.0;
    double c30 = 0.0, c8k = 0.0, holdDecay = 0.0, hpFactor = 0.0, hpPole = 0.0;

    RateTab set;
    std::vector<Channel> chans;
    Detector detector;

    LinearRamp gainR;  // make-up gain, base rate
    LinearRamp mixR;   // host rate
    LinearRamp emphR;  // morph position, base rate
    LinearRamp peakR;  // linear drive, base rate
    LinearRamp modeR;  // mode blend, base rate
    LinearRamp powerR; // host rate

    double colourDrive = 1e9;
    double colour = 0.0;
    double driveDbNow = 0.0;
    double lastPeak = -1.0;
    double lastEmph = -1.0;
    EmphTriple emphFrom, emphTo, emphCur;
    double emph[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    bool emphOn = false;
    bool firstBlock = true;
    bool lastBypass = false;
    int32_t emphCountdown = 0;

    // Chunk scratch, sized by prepare: per host sample, per base step, per channel.
    static constexpr int kChunk = Channel::kChunk;
    std::vector<double> mixK, powK, gK, rK, firA, firA2, firB;
    std::vector<int> baseAt;
    std::vector<double> makeB, blendB, driveB, yB, colourB, rippleB, qB, gB, gpB, gainB, resB;
    std::vector<double> mainB, satB, capB; // [b * 8 + c]
    std::vector<double> decB;              // [c * kChunk + b]
};
} // namespace mireo
