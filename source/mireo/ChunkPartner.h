#pragma once

#include "mireo/Kernels.h"

namespace mireo
{
// Another engine that processes the same host block chunk by chunk, from inside this
// engine's chunks: the first part of its chunk [k0, k0 + len) runs where this engine's
// detector would run its envelopes, which it is handed, so that both detectors share
// one loop; the rest runs after this engine's chunk.
class ChunkPartner
{
public:
    // The partner's chunk up to its detector; with `envelopes`, runs those too.
    virtual void detectChunk(int k0, int len, const kern::EnvCall* envelopes) noexcept = 0;
    // The rest of the chunk.
    virtual void finishChunk() noexcept = 0;

protected:
    ~ChunkPartner() = default;
};

// A partner's chunk: detect() runs its first part once (later calls do nothing),
// finish() the first part if not yet, then the rest.
struct PartnerChunk
{
    ChunkPartner* partner = nullptr;
    int k0 = 0, len = 0;
    bool detected = false;

    bool due() const noexcept { return partner != nullptr && !detected; }

    void detect(const kern::EnvCall* envelopes) noexcept
    {
        if (!due())
            return;
        detected = true;
        partner->detectChunk(k0, len, envelopes);
    }

    void finish() noexcept
    {
        if (partner == nullptr)
            return;
        detect(nullptr);
        partner->finishChunk();
    }
};
} // namespace mireo
