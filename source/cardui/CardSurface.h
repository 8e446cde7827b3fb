#pragma once

#include "cardui/CardSpec.h"
#include "cardui/ParamRow.h"
#include "cardui/Slot.h"
#include "cardui/VuFeed.h"
#include "cardui/VuView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace cardui
{
// The card itself, always laid out and painted in its 440 by 614 design space; the
// editor scales it to the window.
class CardSurface : public juce::Component
{
public:
    static constexpr float kWidth = 440.0f;
    static constexpr float kHeight = 614.0f;

    struct Sparkle
    {
        float x = 0.0f, y = 0.0f, size = 0.0f;
    };

    CardSurface(juce::AudioProcessor& processor, CardSpec spec, VuFeed& feed);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // The component in the picture window: the card's own art, else the meter.
    juce::Component& meterComponent() noexcept;
    // Header figure and unit, as painted.
    std::pair<juce::String, juce::String> headerStat() const;
    // Light point of the foil and glare.
    juce::Point<float> lightPoint() const noexcept;

    std::function<float()> statSource; // the editor's smoothed gain change
    VuView meter;
    CardSpec spec;
    juce::OwnedArray<ParamRow> rows;
    juce::OwnedArray<Slot> slots;
    std::vector<Sparkle> sparkles;
    std::unique_ptr<juce::Component> art;
    juce::Point<float> hoverPos;
    bool hovering = false;

private:
    void paintHeader(juce::Graphics& g);
    void paintFoil(juce::Graphics& g, juce::Rectangle<float> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CardSurface)
};
} // namespace cardui
