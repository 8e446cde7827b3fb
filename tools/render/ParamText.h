#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace render
{
// Turns the texts a parameter displays back into normalised values by inverting its
// own value-to-text function: the parameters carry no text parser of their own.
class ParamText
{
public:
    explicit ParamText(const juce::AudioProcessorParameter& parameter, int steps = 8192);

    // Value for a displayed text (case-insensitive; a leading "+" or a trailing "dB"
    // may be left out) or a raw value such as "0.4n". A text held up to an end of the
    // range gives that end; otherwise the middle of the values showing it.
    std::optional<float> valueFor(const juce::String& text) const;

    // The texts in range order, consecutive integers folded: "Min, -1..101, Max".
    juce::String accepted() const;

private:
    struct Run
    {
        juce::String text;
        int first, last; // grid indices
    };

    float edge(float outside, float inside, const juce::String& text) const;

    const juce::AudioProcessorParameter& param;
    int steps;
    std::vector<Run> runs;
};

// A raw normalised value written with an "n" suffix, within 0..1.
std::optional<float> parseRawValue(const juce::String& text);
} // namespace render
