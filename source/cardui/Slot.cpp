/*
 * Drives one switch of the slot strip. It finds its parameter by ID, repaints when that parameter
 * changes, and on each click writes the next option's normalised value before calling the spec's
 * onChange. Painting puts the label in the left 42% and the current option in a rounded pill
 * beside it. The pill uses the lit colours when isLit holds. Without a parameter the slot shows
 * its first option and ignores clicks.
 */
#include "cardui/Slot.h"

namespace cardui
{
Slot::Slot(juce::AudioProcessor& processor, const SlotSpec& slotSpec, const Theme& cardTheme)
    : spec(slotSpec), theme(cardTheme)
{
    // An empty ID skips the search; otherwise the first matching ranged parameter wins.
    if (spec.paramId.isNotEmpty())
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
                if (ranged->getParameterID() == spec.paramId)
                {
                    param = ranged;
                    break;
                }

    // Without a parameter there is no hand cursor and no hover repaint, and mouseUp returns at
    // once.
    if (param != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment>(
            *param, [this](float) { repaint(); }, nullptr);
        attachment->sendInitialUpdate();
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        setRepaintsOnMouseActivity(true);
    }

    setTitle(spec.label);
}

int Slot::currentIndex() const noexcept
{
    if (spec.options.empty())
        return -1;
    return param != nullptr ? nearestEntry(spec.options, param->getValue()) : 0;
}

bool Slot::isLit() const noexcept
{
    const int i = currentIndex();
    // Lit needs a parameter, a current option whose normalised value is above 0.5, and a label
    // other than "meter".
    return param != nullptr && i >= 0 && spec.options[(size_t) i].second > 0.5f && spec.label != "meter";
}

juce::String Slot::currentLabel() const
{
    const int i = currentIndex();
    return i >= 0 ? spec.options[(size_t) i].first : juce::String();
}

void Slot::mouseUp(const juce::MouseEvent& e)
{
    // Only clicks count, not drags. With options present currentIndex is never -1 here.
    if (param == nullptr || spec.options.empty() || !e.mouseWasClicked())
        return;

    // Wraps from the last option back to the first.
    const auto& next = spec.options[(size_t) ((currentIndex() + 1) % (int) spec.options.size())];
    const float newValue = next.second;
    attachment->setValueAsCompleteGesture(param->convertFrom0to1(newValue));
    // onChange gets the normalised value just written, after the parameter has been set.
    if (spec.onChange)
        spec.onChange(newValue);
}

void Slot::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float innerW = juce::jmax(0.0f, b.getWidth() - 8.0f);
    const float innerH = juce::jmax(0.0f, b.getHeight() - 6.0f);
    const float innerX = b.getX() + 4.0f, innerY = b.getY() + 3.0f;

    g.setColour(theme.inkSoft);
    g.setFont(gill(11.5f, "Regular"));
    g.drawText(spec.label, juce::Rectangle<float>(innerX, innerY, 0.42f * innerW, innerH),
               juce::Justification::centredRight, false);

    // The pill starts 6 px past the label column, is 19 px high and vertically centred, and at
    // most 58 px wide. A 9.5 px corner radius makes its ends fully round. For example, innerW 200
    // gives a label 84 px wide and a 58 px pill.
    const juce::Rectangle<float> pill(innerX + 0.42f * innerW + 6.0f, innerY + (innerH - 19.0f) / 2.0f,
                                      juce::jlimit(0.0f, 58.0f, 0.58f * innerW - 6.0f), 19.0f);
    const bool lit = isLit();
    auto fill = lit ? theme.litFill : theme.fieldFill;
    if (isMouseOver())
        fill = fill.brighter(0.12f);
    g.setColour(fill);
    g.fillRoundedRectangle(pill, 9.5f);
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.drawRoundedRectangle(pill, 9.5f, 0.8f);

    g.setColour(lit ? theme.litInk : theme.fieldInk);
    g.setFont(gill(14.0f, "SemiBold"));
    g.drawText(currentLabel(), pill, juce::Justification::centred, false);
}
} // namespace cardui
