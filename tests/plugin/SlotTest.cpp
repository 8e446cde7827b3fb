/*
 * Drives the card's slots, the pill-shaped option switches, through both the product editor and a
 * hand-built card. A slot shows the option nearest its parameter's value and lights when that
 * option's value is above 0.5. A click sets the next option, then calls the slot's callback; a
 * host change only updates what is shown. The fixture builds the processor first, then the editor,
 * window and pointer, so those are destroyed before the processor they read.
 */
#include "CardTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using cardtest::param;
using cardtest::Pointer;
using cardtest::setParam;
using cardtest::Window;

// Indices into the product surface's slots vector, in the order the product card declares them.
enum Slots
{
    kModelSlot,
    kPowerSlot,
    kBypassSlot,
    kMeterSlot
};

// Colour of the pill's fill, away from its text and outline.
juce::Colour pillFill(cardui::Slot& slot)
{
    // Renders the slot on its own at scale 1, so image pixels match the slot's local coordinates.
    const auto image = slot.createComponentSnapshot(slot.getLocalBounds(), true, 1.0f);
    return image.getPixelAt(54, 13); // the pill of a 99 by 26 slot spans x 48.22..95, y 3.5..22.5
}

TEST(Slot, ProductSlotsShowTheirOptionsAndLight)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto& slots = editor->getSurface().slots;
    const auto& theme = editor->getSurface().spec.theme;

    // Model defaults to 0, option U, whose value is not above 0.5, so it is unlit and uses the
    // plain field fill.
    EXPECT_EQ(slots[kModelSlot]->currentLabel(), "U");
    EXPECT_FALSE(slots[kModelSlot]->isLit());
    EXPECT_EQ(pillFill(*slots[kModelSlot]), theme.fieldFill);
    // At 1.0 the W option shows, lights, and the pill changes to the lit fill.
    setParam(processor, "model", 1.0f);
    EXPECT_EQ(slots[kModelSlot]->currentLabel(), "W");
    EXPECT_TRUE(slots[kModelSlot]->isLit());
    EXPECT_EQ(pillFill(*slots[kModelSlot]), theme.litFill);

    // Power defaults on and bypass off, matching their default texts On and Off.
    EXPECT_TRUE(slots[kPowerSlot]->isLit());
    EXPECT_FALSE(slots[kBypassSlot]->isLit());
    setParam(processor, "bypass", 1.0f);
    EXPECT_TRUE(slots[kBypassSlot]->isLit());
    EXPECT_EQ(slots[kBypassSlot]->currentLabel(), "On");

    // The meter slot reads its scale and is never lit.
    for (float v : {0.0f, 0.5f, 1.0f})
    {
        // Even at 1.0, where the shown option +4 sits above 0.5, the meter stays unlit.
        setParam(processor, "meter", v);
        EXPECT_FALSE(slots[kMeterSlot]->isLit()) << v;
        EXPECT_EQ(pillFill(*slots[kMeterSlot]), theme.fieldFill) << v;
    }
    setParam(processor, "meter", 0.5f);
    EXPECT_EQ(slots[kMeterSlot]->currentLabel(), "GR");
    EXPECT_EQ(slots[kMeterSlot]->getTitle(), "meter");
}

// Ties go to the earlier option. Model 0.5 is midway between 0 and 1 and shows U; meter 0.25 is
// midway between 0 and 0.5 and shows +10; 0.26 is nearer 0.5 and shows GR.
TEST(Slot, ValuesBetweenOptionsShowTheNearer)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto& model = *editor->getSurface().slots[kModelSlot];
    auto& meter = *editor->getSurface().slots[kMeterSlot];
    const struct
    {
        cardui::Slot* slot;
        const char* id;
        float v;
        const char* label;
    } cases[] = {{&model, "model", 0.3f, "U"},    {&model, "model", 0.5f, "U"},   {&model, "model", 0.7f, "W"},
                 {&meter, "meter", 0.25f, "+10"}, {&meter, "meter", 0.26f, "GR"}, {&meter, "meter", 0.8f, "+4"}};
    for (const auto& c : cases)
    {
        setParam(processor, c.id, c.v);
        EXPECT_EQ(c.slot->currentLabel(), c.label) << c.id << " " << c.v;
    }
    // Exactly between U and W it shows U, and lights only above 0.5 of the option.
    setParam(processor, "model", 0.5f);
    EXPECT_FALSE(model.isLit());
}

class SlotClicks : public ::testing::Test
{
protected:
    // Builds a card of four slots, one for each combination: a parameter with a reporting
    // callback, a three-way parameter with no callback, options with no parameter, and a parameter
    // with no options. Each entry gives a title, a parameter id, option labels with their values
    // and an optional callback.
    SlotClicks()
    {
        cardui::CardSpec card;
        card.slots.push_back({"model",
                              "model",
                              {{"U", 0.0f}, {"W", 1.0f}},
                              [this](float v)
                              {
                                  // The lambdas capture this, which holds because the editor that
                                  // keeps them is a member destroyed before the fixture.
                                  calls.push_back(v);
                                  // The parameter already holds the new option when we are told.
                                  seen.push_back(param(processor, "model").getValue());
                              }});
        card.slots.push_back({"meter", "meter", {{"+10", 0.0f}, {"GR", 0.5f}, {"+4", 1.0f}}, {}});
        // Options here run from 1.0 down to 0.0; with no parameter the slot shows its first listed
        // option.
        card.slots.push_back({"none", "", {{"A", 1.0f}, {"B", 0.0f}}, [this](float) { calls.push_back(-1.0f); }});
        // Names the power parameter but lists no options, so the slot shows an empty label and a
        // click must leave power alone.
        card.slots.push_back({"empty", "power", {}, [this](float) { calls.push_back(-2.0f); }});
        editor = std::make_unique<cardui::CardEditor>(processor, card, nullptr);
        window = std::make_unique<Window>(*editor);
        // Pointer is built on the window's peer, so the window must exist first.
        pointer = std::make_unique<Pointer>(window->peer());
    }

    juce::Point<float> at(int i) { return cardtest::centreOf(*editor->getSurface().slots[i], *editor); }
    cardui::Slot& slot(int i) { return *editor->getSurface().slots[i]; }

    // Declared first so it is destroyed last, after the editor that reads its parameters.
    MireoProcessor processor;
    std::vector<float> calls, seen;
    std::unique_ptr<cardui::CardEditor> editor;
    std::unique_ptr<Window> window;
    std::unique_ptr<Pointer> pointer;
};

TEST_F(SlotClicks, ClickSetsTheNextOptionThenReports)
{
    // Two clicks wrap from U to W and back to U. The right button counts too, and each callback
    // sees the parameter already holding the value it is passed.
    pointer->click(at(0));
    EXPECT_EQ(param(processor, "model").getValue(), 1.0f);
    EXPECT_EQ(slot(0).currentLabel(), "W");
    pointer->click(at(0), juce::ModifierKeys::rightButtonModifier); // any button
    EXPECT_EQ(param(processor, "model").getValue(), 0.0f);
    EXPECT_EQ(calls, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f}));

    // The host moving the parameter does not report.
    setParam(processor, "model", 1.0f);
    EXPECT_EQ(calls.size(), 2u);

    // A press that turns into a drag is not a click.
    pointer->down(at(0));
    pointer->drag(at(0) + juce::Point<float>(30.0f, 0.0f));
    pointer->up(at(0) + juce::Point<float>(30.0f, 0.0f));
    EXPECT_EQ(param(processor, "model").getValue(), 1.0f);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SlotClicks, ThreeWaySlotCyclesAndMovesOnFromTheShownOption)
{
    // Meter starts at its default 0.5, shown as GR, so the first click goes to +4 and the next
    // wraps round to +10.
    const char* expected[] = {"+4", "+10", "GR", "+4"};
    for (const char* label : expected)
    {
        pointer->click(at(1));
        EXPECT_EQ(slot(1).currentLabel(), label);
    }
    // Shown "GR" for 0.6: the next option after it.
    setParam(processor, "meter", 0.6f);
    // The click moves on from the shown option GR to +4 at 1.0, not from the raw value 0.6.
    pointer->click(at(1));
    EXPECT_EQ(param(processor, "meter").getValue(), 1.0f);
}

TEST_F(SlotClicks, SlotsWithoutParameterOrOptionsOnlyPaint)
{
    const float power = param(processor, "power").getValue();
    // Neither slot has both a parameter and options, so neither click may call back or change
    // power.
    pointer->click(at(2));
    pointer->click(at(3));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(slot(2).currentLabel(), "A"); // the first option, never lit
    EXPECT_FALSE(slot(2).isLit());
    EXPECT_EQ(slot(3).currentLabel(), "");
    EXPECT_EQ(param(processor, "power").getValue(), power);
    // Only the interactive slot shows the pointing-hand cursor.
    EXPECT_TRUE(slot(2).getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_TRUE(slot(0).getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    // Painting the whole surface with these unusual slots must still produce an image of the
    // requested width.
    EXPECT_EQ(editor->getSurface().createComponentSnapshot({0, 0, 440, 614}).getWidth(), 440);
}
} // namespace
