#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>
#include <vector>

namespace render
{
// The plug-in to host: --plugin, else the installed bundle, else the one in the build tree.
juce::File defaultBundle();

// Loads the first plug-in of a VST3 bundle; on failure returns null and says why.
std::unique_ptr<juce::AudioPluginInstance> loadBundle(const juce::File& bundle, double sampleRate, int blockSize,
                                                      juce::String& error);

// The latency the prepared plug-in reports now. JUCE's VST3 host learns of a change
// only through an asynchronous restart request, which a tool without a running
// message loop would miss, so this asks the plug-in's audio processor directly.
int reportedLatency(juce::AudioPluginInstance& instance);

struct NamedParam
{
    juce::String id;
    juce::AudioProcessorParameter* param;
};

// The hosted parameters under the plug-in's own ids. VST3 hands a host numeric ids
// only, so they are matched by display name.
std::vector<NamedParam> namedParams(juce::AudioPluginInstance& instance);

// Applies "--set" pairs in order; stops at the first one it cannot apply and says why.
bool applySettings(const std::vector<NamedParam>& params,
                   const std::vector<std::pair<juce::String, juce::String>>& settings, juce::String& error);

// One line per parameter: id, name, normalised value, text and accepted texts.
juce::String describeParams(const std::vector<NamedParam>& params);

// "peak=45 gain=30 ..." as the parameters show now.
juce::String settingsLine(const std::vector<NamedParam>& params);
} // namespace render
