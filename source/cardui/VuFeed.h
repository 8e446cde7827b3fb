#pragma once

#include <atomic>

namespace cardui
{
// The one hand-off from the audio thread to the editor: a simulated moving-coil
// needle, integrated on the audio thread, published as four independent atomics.
class VuFeed
{
public:
    // Audio thread, once per processed block.
    void block(int mode, bool power, double grDb, double level, int numSamples) noexcept;

    // Preparation thread, never concurrently with block().
    void prepare(double sampleRate) noexcept;

    double needlePos = 0.0; // 0 = rest, 1 = +3 VU
    double needleVel = 0.0; // full-scale units per second
    std::atomic<float> needle{0.0f};
    std::atomic<float> grDb{0.0f};
    std::atomic<int> mode{1};
    std::atomic<bool> on{true};
    double sampleRate = 48000.0;
};
} // namespace cardui
