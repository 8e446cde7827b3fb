#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
// The plug-in's own state blob out of a hosted instance: JUCE's VST3 host wraps the
// component's state in an XML envelope that the plug-in itself cannot read.
juce::MemoryBlock pluginState(juce::AudioPluginInstance& hosted);

// Whether a GUI can be drawn here at all.
bool haveDisplay();

// Draws the card editor as the hosted instance's settings show it. The hosted editor
// is a native window a host cannot capture, so a local processor takes over the
// hosted state, runs `tail` (the end of the input) to settle its meter, and its
// editor is painted into an image.
juce::Image snapshotEditor(juce::AudioPluginInstance& hosted, const juce::AudioBuffer<float>& tail, double sampleRate,
                           int blockSize);
} // namespace render
