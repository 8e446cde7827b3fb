/*
 * Streams an audio reader through a hosted plug-in into a writer while gathering input and output
 * level statistics, and shows a terminal progress bar. renderStream keeps feeding silence after
 * the input ends until the latency-shifted output matches the input's length. ProgressBar redraws
 * one stderr line only when the whole percentage changes, and finish erases it.
 */
#include "Render.h"

#include <unistd.h>

#include <cstdio>

namespace render
{
bool renderStream(juce::AudioFormatReader& reader, juce::AudioPluginInstance& plugin, int blockSize, int latency,
                  juce::AudioFormatWriter& writer, RenderStats& stats, const std::function<void(juce::int64)>& progress,
                  juce::String& error)
{
    const int channels = static_cast<int>(reader.numChannels);
    const juce::int64 total = reader.lengthInSamples;
    // The buffer is as wide as the widest of the reader and the plug-in buses, so the plug-in gets
    // every channel it expects. Only the reader's channels are read and written.
    const int bufferChannels =
        juce::jmax(channels, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(bufferChannels, blockSize);
    juce::MidiBuffer midi;

    juce::int64 readPos = 0, written = 0;
    // This counts the output samples still to be dropped to undo the plug-in's latency.
    juce::int64 skip = juce::jmax(0, latency);
    while (written < total)
    {
        buffer.clear();
        // Once the input is used up, toRead is 0 and the cleared buffer goes in as silence.
        // Example: block 512, latency 100, 1000 samples keeps 412, then 512, then 76.
        const int toRead = static_cast<int>(juce::jmin<juce::int64>(blockSize, total - readPos));
        if (toRead > 0)
        {
            // The right channel is read only for stereo input.
            if (!reader.read(&buffer, 0, toRead, readPos, true, channels > 1))
            {
                error = "reading the input failed at sample " + juce::String(readPos);
                return false;
            }
            stats.input.add(buffer.getArrayOfReadPointers(), 0, toRead);
            readPos += toRead;
        }

        midi.clear();
        plugin.processBlock(buffer, midi);

        const int dropped = static_cast<int>(juce::jmin<juce::int64>(skip, blockSize));
        skip -= dropped;
        const int keep = static_cast<int>(juce::jmin<juce::int64>(blockSize - dropped, total - written));
        if (keep > 0)
        {
            // The view points into the buffer's own channel data, starting after the dropped
            // samples and covering only the reader's channels.
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, dropped, keep);
            if (!writer.writeFromAudioSampleBuffer(view, 0, keep))
            {
                error = "writing the output failed (disk full?)";
                return false;
            }
            stats.output.add(view.getArrayOfReadPointers(), 0, keep);
            written += keep;
            progress(written);
        }
    }
    return true;
}

ProgressBar::ProgressBar(juce::int64 totalSamples, double sampleRate)
    : total(totalSamples), rate(sampleRate), shown(isatty(STDERR_FILENO) == 1 && totalSamples > 5.0 * sampleRate)
{
}

void ProgressBar::update(juce::int64 done)
{
    if (!shown || total <= 0)
        return;
    // Repeated calls in the same whole percent return early, so the line is printed at most about
    // 100 times.
    const int percent = static_cast<int>(100 * done / total);
    if (percent == lastDrawn)
        return;
    lastDrawn = percent;
    constexpr int width = 40;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%  %.1f / %.1f s", std::string((size_t) filled, '#').c_str(),
                 std::string((size_t) (width - filled), '.').c_str(), percent, static_cast<double>(done) / rate,
                 static_cast<double>(total) / rate);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (shown && lastDrawn >= 0)
    {
        // Overwrites the bar with spaces and returns the cursor, only if a bar was drawn.
        std::fprintf(stderr, "\r%*s\r", 70, "");
        std::fflush(stderr);
    }
}
} // namespace render
