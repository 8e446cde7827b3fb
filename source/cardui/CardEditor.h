#pragma once

#include "cardui/CardSpec.h"
#include "cardui/CardSurface.h"
#include "cardui/VuFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace cardui
{
// The plug-in's editor window: keeps the card at its aspect ratio, scales it to the
// window, follows the pointer for the foil and polls the feed and the card's texts.
class CardEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // A null feed makes the editor use a quiet feed of its own.
    CardEditor(juce::AudioProcessor& processor, CardSpec spec, VuFeed* feed);
    ~CardEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void timerCallback() override;

    CardSurface& getSurface() noexcept { return surface; }
    float getShownGr() const noexcept { return shownGr; }

private:
    void track(const juce::MouseEvent& e);

    VuFeed ownFeed;
    VuFeed* feed;
    CardSurface surface;
    float shownGr = 0.0f;
    float paintedGr = 1e9f;
    int ticks = 0;
    juce::String lastStat;
    juce::String lastSubtitle;
    std::pair<juce::String, juce::String> askedStat; // header figure and unit at the last repaint asked for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CardEditor)
};
} // namespace cardui
