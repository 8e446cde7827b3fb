#pragma once

#include "mireo/ChunkPartner.h"
#include "mireo/Kernels.h"
#include "mireow/Coef.h"
#include "mireow/Params.h"

#include <cstddef>
#include <vector>

namespace mireow
{
// Model W: a feed-forward leveler with a filtered peak side chain, static
// compress/limit curves, three-stage ballistics and a coloured output stage.
// Its output is delayed to line up with model U.
class Processor final : public mireo::ChunkPartner
{
public:
    static constexpr int kMaxChannels = 8;
    // Chunk length of process(), and the longest chunk a partner may hand over.
    static constexpr int kChunk = 256;

    Processor();

    // Sizes the delay lines for `latency` samples, designs the fixed filters and resets.
    void prepare(double sampleRate, int numChannels, int latency);
    // Clears all signal state; the next block takes its parameters without ramps.
    void reset();
    // In place; channels from min(prepared channels, numChannels) on are left untouched.
    void process(double* const* channels, int numChannels, int numSamples, const Params& p) noexcept;
    // process() in parts, for a partner engine that drives the chunks: beginBlock() takes
    // the block's parameters, then detectChunk() and finishChunk() run each chunk of it
    // in order, all of [0, numSamples) in chunks of at most kChunk, as process() would.
    void beginBlock(double* const* channels, int numChannels, const Params& p) noexcept;
    void detectChunk(int i0, int len, const mireo::kern::EnvCall* envelopes) noexcept override;
    void finishChunk() noexcept override;
    // Redesigns the emphasis-dependent side-chain sections, level and mix law.
    void setSc(double emphasis) noexcept;

    // One sample of the static curve (limit share lambda) and the three stages for a
    // detector level `over` dB above threshold; returns the new gain reduction.
    double stepGain(double over, double lambda) noexcept;

    // Gain reduction in dB after the stages (positive = reduction).
    double getGrDb() const noexcept { return grDb; }

    // Inspection for tests.
    const Biquad& getScSection(int index) const noexcept { return sc[index]; }
    double getScLevel() const noexcept { return scLevel; }
    long getScDesignCount() const noexcept { return scDesigns; }
    void mixGains(double mix, double& dry, double& wet) const noexcept;

private:
    struct Smoother
    {
        double current = 0.0, target = 0.0, step = 0.0;
        int remaining = 0, length = 1;

        void snap(double v) noexcept;
        void retarget(double v) noexcept;
        void tick() noexcept; // for all but the emphasis smoother
    };

    struct DelayLine
    {
        std::vector<double> buf;
        int pos = 0;
        int delay = 0;

        double push(double x) noexcept;
        // push() for n samples (in and out may be the same array; out null: the state
        // alone); scratch holds delay + n.
        void pushBlock(const double* in, double* out, int n, double* scratch) noexcept;
        void clear() noexcept;
    };

    struct Ballistics
    {
        double attack[3] = {1.0, 1.0, 1.0};
        double releaseTau[3] = {0.0, 0.0, 0.0};
        double weight[3] = {0.0, 0.0, 0.0};
        double exponent = 0.0;
    };

    static constexpr int kScSections = 5;

    void designFixed();
    Ballistics designBallistics(int firstSlot) const;
    // The chunk's inputs, side-chain high bands and outputs of each channel.
    void chunkPointers(const double** xs, double** hs, double** zs) noexcept;
    void controls(int len) noexcept;
    void lines(int c, double* x, double* o, int len) noexcept;

    double coef[kCoefN];
    double fs = 48000.0;
    int activeChannels = 2;

    Biquad sc[kScSections], band, outEq, outHp;

    double scLevel = 1.0;
    double detAttack = 1.0, detRelease = 0.0, detSlowRelease = 0.0;

    Ballistics comp, limit;
    double grStage[3] = {0.0, 0.0, 0.0};
    double grDb = 0.0;

    double dryLaw[kEmphN] = {};
    double wetLaw[kEmphN] = {};
    double biasP1 = 0.0, biasP2 = 0.0;

    DelayLine wetLine[kMaxChannels], dryLine[kMaxChannels];

    Smoother gainSm, mixSm, emphSm, thrSm, limitSm, powerSm;

    bool first = true;
    bool bypassPrev = false;
    int scCountdown = 0;
    long scDesigns = 0;

    // The block begun and the chunk under way (between detectChunk and finishChunk).
    double* const* blockChannels = nullptr;
    int blockNc = 0;
    int chunkI0 = 0, chunkLen = 0;
    bool chunkMixStill = true;

    // Chunk scratch, sized by prepare.
    std::vector<double> gainA, thrA, limA, mixA, powA, levA, overA, grA, gA, bandA, dryA, wetA;
    std::vector<double> hBuf[kMaxChannels], zBuf[kMaxChannels];
    double lastMix = -1.0, lastDry = 1.0, lastWet = 0.0;
    // The chunk arrays already hold these values throughout.
    bool heldFilled = false, mixFilled = false;
    double heldValues[5] = {};
    double filledDry = 0.0, filledWet = 0.0;
    double invTfs[2][3] = {}; // 1 / (release time constant * fs), compress and limit
    mireo::kern::WStages stages{};
    mireo::kern::WStageState stageState{};
    std::vector<double> scratch;
    // Filter coefficients and states as the kernels take them.
    mireo::kern::WSideChain scK{};
    mireo::kern::WScState scSt{};
    mireo::kern::WOutput outK{};
    mireo::kern::WOutState outSt{};
};
} // namespace mireow
