/*
 * Binds one card row to the RangedAudioParameter whose ID matches the spec, and repaints whenever
 * that parameter changes through its ParameterAttachment. A second, optional "watch" parameter
 * re-reads the title and help texts, which may be computed, whenever it moves. Continuous rows
 * change with drag, wheel or a typed value after a double-click. Stepped rows cycle on click, or
 * use a popup menu and the wheel once they have four or more choices. Every edit goes through
 * attachment gestures. Typed text is turned back into a normalised value by applyTyped, which
 * scans the parameter's own display texts.
 */
#include "cardui/ParamRow.h"

#include "cardui/Ink.h"

#include <cmath>

namespace cardui
{
namespace
{
// Normalised change per pixel of drag travel; with Shift the fine constant applies, so crossing
// the whole range takes 2500 pixels.
constexpr float kDragPerUnit = 0.004f; // 250 units of travel cover the range
constexpr float kFineDragPerUnit = 0.0004f;
// Normalised change per unit of wheel delta on a continuous row, with the fine step used while
// Shift is held.
constexpr float kWheelStep = 0.05f;
constexpr float kFineWheelStep = 0.01f;
constexpr float kWheelNotch = 0.1f; // wheel travel that steps one choice
// applyTyped samples the range at k / 4000 for k = 0..4000: 4001 positions, 0.00025 apart.
constexpr int kTypedSearchSteps = 4000;

// Linear scan that returns the first ranged parameter with this ID, or null. Parameters that are
// not RangedAudioParameter are skipped.
juce::RangedAudioParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

bool hasDigit(const juce::String& s)
{
    return s.containsAnyOf("0123456789");
}
} // namespace

// param may stay null. The attachments are then never created, and every input handler returns
// before touching them.
ParamRow::ParamRow(juce::AudioProcessor& processor, const RowSpec& rowSpec, const Theme& cardTheme)
    : spec(rowSpec), theme(cardTheme), param(findParameter(processor, spec.id))
{
    if (param != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment>(
            *param, [this](float) { repaint(); }, nullptr);
        // Fires the repaint callback once, so the row shows the current value immediately.
        attachment->sendInitialUpdate();
    }

    // The watch attachment exists only when the watch ID is non-empty and names a parameter. Its
    // callback re-runs titleFn/helpFn for the accessibility title and description.
    if (spec.watch.isNotEmpty())
        if (auto* watched = findParameter(processor, spec.watch))
        {
            watchAttachment = std::make_unique<juce::ParameterAttachment>(
                *watched,
                [this](float)
                {
                    refreshAccessibility();
                    repaint();
                },
                nullptr);
            watchAttachment->sendInitialUpdate();
        }

    setMouseCursor(isStepped() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::UpDownResizeCursor);
    setRepaintsOnMouseActivity(true);
    refreshAccessibility();
}

// Detaches from the editor before the members are destroyed, so the dying TextEditor cannot call
// back into this row.
ParamRow::~ParamRow()
{
    if (entry != nullptr)
        entry->removeListener(this);
}

juce::String ParamRow::title() const
{
    // A computed title (titleFn) takes precedence over the fixed one; help() below follows the
    // same rule.
    return spec.titleFn ? spec.titleFn() : spec.title;
}

juce::String ParamRow::help() const
{
    return spec.helpFn ? spec.helpFn() : spec.help;
}

void ParamRow::refreshAccessibility()
{
    setTitle(title());
    setDescription(help());
}

float ParamRow::value() const noexcept
{
    // Normalised 0..1 value, or 0 without a parameter.
    return param != nullptr ? param->getValue() : 0.0f;
}

// Stepped rows show the label of the choice nearest the value. Otherwise a custom format wins, and
// failing that the parameter's own text plus the suffix. Without a parameter the text is empty.
juce::String ParamRow::valueText() const
{
    if (param == nullptr)
        return {};

    const float v = value();
    if (isStepped())
        return spec.choices[(size_t) nearestEntry(spec.choices, v)].first;
    if (spec.format)
        return spec.format(v);
    return param->getText(v, 0) + spec.suffix;
}

// Takes a normalised value and converts it to the parameter's range, which
// setValueAsCompleteGesture expects. It needs a parameter; every caller checks param before
// reaching it.
void ParamRow::setComplete(float normalised)
{
    attachment->setValueAsCompleteGesture(param->convertFrom0to1(normalised));
}

void ParamRow::setChoice(int index)
{
    // Out-of-range indices are ignored. Each choice's second member is its normalised value.
    if (index >= 0 && index < (int) spec.choices.size())
        setComplete(spec.choices[(size_t) index].second);
}

bool ParamRow::isPopupClick(const juce::MouseEvent& e) noexcept
{
    // Right button, or Ctrl held, counts as a request for the popup rather than a plain click.
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}

void ParamRow::mouseDown(const juce::MouseEvent& e)
{
    // A drag starts only on a continuous row with a parameter, with no editor open and no popup
    // click. The gesture begun here is ended in mouseUp.
    if (param == nullptr || isStepped() || entry != nullptr || isPopupClick(e))
        return;

    // The drag is relative to the value at press, not to the pointer's position.
    dragStart = value();
    attachment->beginGesture();
    dragging = true;
}

void ParamRow::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging)
        return;

    const float k = e.mods.isShiftDown() ? kFineDragPerUnit : kDragPerUnit;
    // Y grows downward, so subtracting it makes upward motion positive. For example, 50 px right
    // plus 50 px up gives travel 100: +0.4 normally, +0.04 with Shift, clamped to 0..1.
    const auto travel = (float) (e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY());
    attachment->setValueAsPartOfGesture(param->convertFrom0to1(juce::jlimit(0.0f, 1.0f, dragStart + travel * k)));
}

void ParamRow::mouseUp(const juce::MouseEvent& e)
{
    if (param == nullptr)
        return;

    if (!isStepped())
    {
        // Closes the gesture opened in mouseDown; the flag stops a second endGesture.
        if (dragging)
        {
            attachment->endGesture();
            dragging = false;
        }
        return;
    }

    // Stepped rows act only on clicks, never on drags.
    if (!e.mouseWasClicked())
        return;

    // Four or more choices always open the menu, popup click or not.
    if (spec.choices.size() >= 4)
    {
        showChoiceMenu();
        return;
    }

    // Short lists cycle on a plain click, wrapping round: with 3 choices, index 2 goes to 0. A
    // popup click on them does nothing.
    if (!isPopupClick(e))
    {
        const int next = (nearestEntry(spec.choices, value()) + 1) % (int) spec.choices.size();
        setChoice(next);
    }
}

void ParamRow::showChoiceMenu()
{
    const int current = nearestEntry(spec.choices, value());
    juce::PopupMenu menu;
    for (int i = 0; i < (int) spec.choices.size(); ++i)
        menu.addItem(i + 1, spec.choices[(size_t) i].first, true, i == current);

    // The menu result arrives asynchronously, possibly after the row is deleted; the SafePointer
    // turns that case into a no-op.
    juce::Component::SafePointer<ParamRow> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(90),
                       [self](int result)
                       {
                           if (self != nullptr && result > 0)
                               self->setChoice(result - 1);
                       });
}

void ParamRow::mouseDoubleClick(const juce::MouseEvent&)
{
    // Typed entry exists only for continuous rows; stepped rows take clicks instead.
    if (param != nullptr && !isStepped())
        openEditor();
}

void ParamRow::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (param == nullptr)
        return;

    // Both wheel axes count, so horizontal scrolling works too.
    const float delta = wheel.deltaX + wheel.deltaY;
    if (isStepped())
    {
        // Stepped rows with fewer than four choices ignore the wheel.
        if (spec.choices.size() < 4)
            return;

        // Small trackpad deltas add up until one notch is reached. Each event then moves at most
        // one choice, clamped at the ends rather than wrapping, and the accumulator restarts from
        // zero.
        wheelAcc += delta;
        if (std::abs(wheelAcc) >= kWheelNotch)
        {
            // Wheel up selects the choice above in the list.
            const int step = wheelAcc > 0.0f ? -1 : 1;
            wheelAcc = 0.0f;
            const int last = (int) spec.choices.size() - 1;
            setChoice(juce::jlimit(0, last, nearestEntry(spec.choices, value()) + step));
        }
        return;
    }

    // Each wheel event is a gesture of its own. A delta of 1 moves the value by 0.05 (0.01 with
    // Shift), clamped to 0..1.
    const float k = e.mods.isShiftDown() ? kFineWheelStep : kWheelStep;
    attachment->beginGesture();
    attachment->setValueAsPartOfGesture(param->convertFrom0to1(juce::jlimit(0.0f, 1.0f, value() + delta * k)));
    attachment->endGesture();
}

void ParamRow::openEditor()
{
    // Reopening detaches the old editor; the assignment below then destroys it.
    if (entry != nullptr)
        entry->removeListener(this);

    entry = std::make_unique<juce::TextEditor>(juce::String(), (juce::juce_wchar) 0);
    entry->setFont(gill(22.0f, "SemiBold"));
    entry->setJustification(juce::Justification::centredRight);
    entry->setColour(juce::TextEditor::backgroundColourId, theme.fieldFill);
    entry->setColour(juce::TextEditor::textColourId, theme.fieldInk);
    entry->setColour(juce::TextEditor::outlineColourId, theme.ink.withAlpha(0.4f));
    entry->setColour(juce::TextEditor::focusedOutlineColourId, theme.accent);

    const float v = value();
    // Prefilled with the custom format or the bare parameter text, without the suffix, and fully
    // selected so typing replaces it.
    entry->setText(spec.format ? spec.format(v) : param->getText(v, 0), juce::dontSendNotification);
    entry->selectAll();
    entry->addListener(this);
    addAndMakeVisible(*entry);

    // The box covers the right-hand value column, at most 112 px wide. For example, a 300 px wide
    // row gives x = 192 and width 96, inset 5 px top and bottom.
    const int m = juce::jmin(getWidth(), 112);
    entry->setBounds(getWidth() - m + 4, 5, juce::jmax(0, m - 16), juce::jmax(0, getHeight() - 10));
    entry->grabKeyboardFocus();
    repaint();
}

void ParamRow::closeEditor(bool commit)
{
    if (entry == nullptr)
        return;

    // The text is read before the editor is destroyed. The value is applied only after the box is
    // gone, so the repaint shows the new value text.
    const auto text = entry->getText();
    entry->removeListener(this);
    entry.reset();
    if (commit)
        applyTyped(text);
    repaint();
}

void ParamRow::textEditorReturnKeyPressed(juce::TextEditor&)
{
    closeEditor(true);
}

void ParamRow::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    closeEditor(false);
}

// Runs after the current callback returns. If Return or Escape has already closed the box, entry
// is null and closeEditor does nothing.
void ParamRow::textEditorFocusLost(juce::TextEditor&)
{
    // Never destroy the box inside its own focus callback.
    juce::Component::SafePointer<ParamRow> self(this);
    juce::MessageManager::callAsync(
        [self]
        {
            if (self != nullptr)
                self->closeEditor(true);
        });
}

void ParamRow::applyTyped(const juce::String& text)
{
    if (param == nullptr)
        return;

    if (spec.parse)
    {
        // A custom parser returns a normalised value. NaN or negative results are rejected, and
        // anything above 1 is capped at 1.
        const float n = spec.parse(text);
        if (std::isnan(n) || n < 0.0f)
            return;
        setComplete(juce::jmin(n, 1.0f));
        return;
    }

    // Lowercases, then strips every '%', 'd', 'b' and space, so "-3 dB" becomes "-3" and "50 %"
    // becomes "50".
    const auto cleaned = text.trim().toLowerCase().removeCharacters("%db ");
    if (cleaned == "min")
        return setComplete(0.0f);
    if (cleaned == "max")
        return setComplete(1.0f);
    if (!hasDigit(cleaned))
        return;

    // Invert the parameter's own display: the mean of every position that shows the
    // nearest number, so a plateau of equal texts yields its middle.
    const double target = cleaned.getDoubleValue();
    // best starts above any real distance. Distances within 1e-9 of each other count as ties and
    // are averaged.
    double best = 1e30, sum = 0.0;
    int count = 0;
    for (int k = 0; k <= kTypedSearchSteps; ++k)
    {
        const float v = (float) k / (float) kTypedSearchSteps;
        const auto shown = param->getText(v, 0);
        // Positions whose display holds no digit cannot be compared with a number and are skipped.
        if (!hasDigit(shown))
            continue;

        // If positions 0.3, 0.30025 and 0.3005 all show the nearest number, the result is their
        // mean, 0.30025.
        const double d = std::abs(shown.getDoubleValue() - target);
        if (d < best - 1e-9)
        {
            best = d;
            sum = v;
            count = 1;
        }
        else if (std::abs(d - best) <= 1e-9)
        {
            sum += v;
            ++count;
        }
    }

    // count stays 0 only when no sampled position shows a digit; nothing is set then.
    if (count > 0)
        setComplete(juce::jlimit(0.0f, 1.0f, (float) (sum / count)));
}

void ParamRow::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    if (isMouseOverOrDragging())
    {
        g.setColour(theme.hover);
        g.fillRoundedRectangle(x + 2.0f, y + 1.0f, juce::jmax(0.0f, w - 4.0f), juce::jmax(0.0f, h - 2.0f), 6.0f);
    }

    // Value column takes up to 118 px on the right. For example, at width 400: rest 282, margin
    // 12, texts from x + 12 and 270 wide.
    const float valueW = juce::jmin(w, 118.0f);
    const float rest = w - valueW;
    const float margin = juce::jmin(rest, 12.0f);
    const float left = x + margin;
    const float textW = rest - margin;

    float titleX;
    if (spec.ability)
    {
        const juce::Rectangle<float> badge(left, y + h / 2.0f - 9.0f, 62.0f, 18.0f);
        g.setColour(theme.accent);
        g.fillRoundedRectangle(badge, 4.0f);
        g.setColour(juce::Colours::white);
        g.setFont(gill(15.0f, "Bold Italic"));
        g.drawText("Ability", badge, juce::Justification::centred, false);
        // The title starts 9 px past the 62 px badge.
        titleX = left + 71.0f;
    }
    else
    {
        // Energy symbols sit 20 px apart. The third one ends at left + 57.5, just before the title
        // at left + 66.
        for (size_t i = 0; i < spec.energies.size(); ++i)
            drawEnergy(g, {left + 9.0f + 20.0f * (float) i, y + h / 2.0f - 5.0f}, 8.5f, spec.energies[i]);
        titleX = left + 66.0f;
    }

    const auto strong = spec.ability ? theme.accentInk : theme.ink;
    g.setColour(strong);
    g.setFont(gill(19.0f, "SemiBold"));
    // Title fills the top 62% of the row, sitting on its bottom. Help starts at 60% and may run 40
    // px into the value column, with ellipsis when too long.
    g.drawText(title(), juce::Rectangle<float>(titleX, y, left + textW - titleX, 0.62f * h),
               juce::Justification::bottomLeft, false);

    g.setColour(theme.inkSoft);
    g.setFont(gill(11.5f, "Regular"));
    g.drawText(help(), juce::Rectangle<float>(titleX, y + 0.6f * h, left + textW - titleX + 40.0f, 0.36f * h),
               juce::Justification::topLeft, true);

    // The value text is hidden while the editor occupies its place. Stepped labels use a smaller
    // size than numbers.
    if (entry == nullptr)
    {
        g.setColour(strong);
        g.setFont(gill(isStepped() ? 22.0f : 26.0f, "SemiBold"));
        g.drawText(valueText(),
                   juce::Rectangle<float>(x + w - valueW, y + 2.0f, juce::jmax(0.0f, valueW - 14.0f),
                                          juce::jmax(0.0f, h - 4.0f)),
                   juce::Justification::centredRight, false);
    }
}
} // namespace cardui
