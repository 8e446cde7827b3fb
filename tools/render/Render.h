#pragma once

#include "Analysis.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace render
{
// Streams the whole of `reader` through the prepared `plugin` in blocks of
// `blockSize`, followed by silence to flush its latency, and writes the output
// shifted back by the latency: the result has the input's length and alignment.
// `progress` is told the samples written so far.
struct RenderStats
{
    LevelTrack input;
    LevelTrack output;
};

bool renderStream(juce::AudioFormatReader& reader, juce::AudioPluginInstance& plugin, int blockSize, int latency,
                  juce::AudioFormatWriter& writer, RenderStats& stats, const std::function<void(juce::int64)>& progress,
                  juce::String& error);

// Text progress bar on stderr, drawn only when that is a terminal.
class ProgressBar
{
public:
    ProgressBar(juce::int64 total, double sampleRate);
    void update(juce::int64 done);
    void finish();

private:
    juce::int64 total;
    double rate;
    bool shown;
    int lastDrawn = -1;
};
} // namespace render
