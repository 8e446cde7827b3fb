#pragma once

// What every saved-state fuzz input goes through: a fresh processor is given the blob,
// must keep every parameter finite and within 0..1, must not change at all when it
// refuses the blob, must process audio to a finite result in both models (through the
// card's model switch, which reads the remembered settings), and must save a state that
// a new instance reads back to the same settings.
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace statefuzz
{
[[noreturn]] inline void fail(const char* what, int index = -1, double value = 0.0)
{
    std::fprintf(stderr, "state fuzz: %s (parameter %d, value %.17g)\n", what, index, value);
    std::abort();
}

inline std::vector<float> values(MireoProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back(q->getValue());
    return v;
}

// Both views of each parameter: the host's and the audio thread's raw value.
inline void checkParameters(MireoProcessor& p, const char* when)
{
    for (int i = 0; i < MireoProcessor::kNumParams; ++i)
    {
        const float host = p.getParameters()[i]->getValue();
        const float raw = p.getTree().getRawParameterValue(MireoProcessor::kIds[(size_t) i])->load();
        for (float v : {host, raw})
            if (!(v >= 0.0f && v <= 1.0f))
                fail(when, i, v);
    }
}

inline void expectSame(const std::vector<float>& a, const std::vector<float>& b, const char* what)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
        {
            std::fprintf(stderr, "state fuzz: %.9g against %.9g\n", (double) a[i], (double) b[i]);
            fail(what, (int) i, a[i]);
        }
}

inline juce::MemoryBlock save(MireoProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation(m);
    return m;
}

inline void processFinite(MireoProcessor& p, int seed)
{
    constexpr int n = 64;
    juce::AudioBuffer<double> b(2, n);
    juce::Random r(seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample(c, i, 1.6 * r.nextDouble() - 0.8);
    juce::MidiBuffer midi;
    p.processBlock(b, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(b.getSample(c, i)))
                fail("non-finite output", c, b.getSample(c, i));
}

// What the card's model slot does.
inline void clickModel(MireoProcessor& p, float v)
{
    p.getTree().getParameter("model")->setValueNotifyingHost(v);
    p.onModelSwitch(v);
}

inline int run(const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    MireoProcessor proc;
    // A state that differs from the defaults, with a memory for model W.
    proc.getTree().getParameter("peak")->setValueNotifyingHost(0.61f);
    proc.getTree().getParameter("mix")->setValueNotifyingHost(0.3f);
    clickModel(proc, 1.0f);
    clickModel(proc, 0.0f);
    proc.prepareToPlay(48000.0, 64);

    const auto before = values(proc);
    const auto stateBefore = save(proc);

    proc.setStateInformation(data, (int) size);
    checkParameters(proc, "parameter out of range after restoring");

    const auto stateAfter = save(proc);
    if (stateAfter == stateBefore)
    {
        expectSame(values(proc), before, "settings changed while the saved state did not");
    }
    else
    {
        // Only a readable "MIREO" document may change anything.
        auto xml = juce::AudioProcessor::getXmlFromBinary(data, (int) size);
        if (xml == nullptr || !xml->hasTagName("MIREO"))
            fail("a refused blob changed the state");
    }

    processFinite(proc, 1);
    clickModel(proc, 1.0f);
    checkParameters(proc, "parameter out of range after switching to W");
    processFinite(proc, 2);
    clickModel(proc, 0.0f);
    checkParameters(proc, "parameter out of range after switching to U");
    processFinite(proc, 3);

    // What it saves now reads back into a new instance as the same settings, both now
    // and after each model switch (the memories travel with the state).
    const auto saved = save(proc);
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    if (xml == nullptr || !xml->hasTagName("MIREO"))
        fail("saved state does not read back");
    MireoProcessor other;
    other.setStateInformation(saved.getData(), (int) saved.getSize());
    expectSame(values(other), values(proc), "saved settings do not read back the same");
    clickModel(proc, 1.0f);
    clickModel(other, 1.0f);
    expectSame(values(other), values(proc), "remembered settings do not read back the same");
    return 0;
}
} // namespace statefuzz
