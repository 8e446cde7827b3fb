#pragma once

#include "cardui/CardSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace cardui
{
// A small switch of the slot strip: a label and a pill showing the current option.
// A click moves the parameter to the next option, then tells the card's onChange.
class Slot : public juce::Component
{
public:
    Slot(juce::AudioProcessor& processor, const SlotSpec& spec, const Theme& theme);

    // Index of the option shown: the nearest to the parameter, the first without one,
    // -1 without options.
    int currentIndex() const noexcept;
    bool isLit() const noexcept;
    juce::String currentLabel() const;

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    SlotSpec spec;
    const Theme& theme;
    juce::RangedAudioParameter* param = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Slot)
};
} // namespace cardui
