#pragma once

#include "cardui/CardSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace cardui
{
// One ability line of the card: symbols or an "Ability" badge, title, help and value.
// It edits its parameter only through attachment gestures: drag or wheel on a
// continuous row, click (or a menu for many choices) on a stepped one, and a typed
// value after a double-click.
class ParamRow : public juce::Component, public juce::TextEditor::Listener
{
public:
    ParamRow(juce::AudioProcessor& processor, const RowSpec& spec, const Theme& theme);
    ~ParamRow() override;

    bool isStepped() const noexcept { return !spec.choices.empty(); }
    juce::String title() const;
    juce::String help() const;
    juce::String valueText() const;
    // Sets the parameter from typed text; unreadable text changes nothing.
    void applyTyped(const juce::String& text);
    void closeEditor(bool commit);
    juce::TextEditor* getEntry() const noexcept { return entry.get(); }
    juce::RangedAudioParameter* getParameter() const noexcept { return param; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

private:
    static bool isPopupClick(const juce::MouseEvent& e) noexcept;
    float value() const noexcept;
    void setComplete(float normalised);
    void setChoice(int index);
    void showChoiceMenu();
    void openEditor();
    void refreshAccessibility();

    RowSpec spec;
    const Theme& theme;
    // Null when the id names no parameter: the row then only paints its texts.
    juce::RangedAudioParameter* param = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    std::unique_ptr<juce::ParameterAttachment> watchAttachment;
    std::unique_ptr<juce::TextEditor> entry;
    float dragStart = 0.0f;
    float wheelAcc = 0.0f;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ParamRow)
};
} // namespace cardui
