#pragma once

// Helpers for tests that treat the built bundles as a host does.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace hosttest
{
inline juce::File vst3Bundle()
{
    return juce::File(MIREO_VST3_BUNDLE);
}
inline juce::File lv2Bundle()
{
    return juce::File(MIREO_LV2_BUNDLE);
}

// A fresh instance of the bundle through JUCE's VST3 hosting, prepared for stereo.
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3(double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, vst3Bundle().getFullPathName());
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription(*found[0], rate, block, error);
}
// Prepares as a host does. JUCE's VST3 host reads the latency before activating the
// component and learns the new value from the plug-in's restart request, which arrives
// on the message thread; let it through.
inline void prepare(juce::AudioPluginInstance& inst, double rate, int block)
{
    inst.setRateAndBufferSizeDetails(rate, block);
    inst.prepareToPlay(rate, block);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

// Every parameter's normalised value, in the plug-in's order.
inline std::vector<float> values(juce::AudioPluginInstance& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back(q->getValue());
    return v;
}
} // namespace hosttest
