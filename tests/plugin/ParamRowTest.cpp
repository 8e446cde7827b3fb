/*
 * Drives a product card editor through a synthesized pointer and keyboard to check how its
 * parameter rows turn clicks, drags, wheel moves and typed text into parameter values. The
 * ProductCard fixture builds the processor, its editor, a desktop window and a pointer on that
 * window's peer, and listens to the processor so the tests can count host gestures and changes.
 * Positions are given in design units and scaled by the editor width, so the same offsets hold at
 * any window size. The free-standing tests build their own card specs to cover custom formatting,
 * menus of many choices and rows bound to no parameter.
 */
#include "CardTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cardtest::param;
using cardtest::Pointer;
using cardtest::setParam;
using cardtest::Window;

// Counts the host-side gestures, to see every change arrive as a proper gesture.
struct GestureLog : juce::AudioProcessorListener
{
    // Counts every value change the processor reports, whether or not it falls inside a gesture.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
    void reset() { begins = ends = changes = 0; }
    int begins = 0, ends = 0, changes = 0;
};

// The product card in a desktop window, with a synthesized pointer.
class ProductCard : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the editor exists before the window wraps it and
    // the window before the pointer takes its peer. The listener is added only after everything is
    // built.
    ProductCard() : editor(cardtest::productEditor(processor)), window(*editor), pointer(window.peer())
    {
        processor.addListener(&log);
    }

    // Removes the listener first, while the processor it is registered with still exists.
    ~ProductCard() override { processor.removeListener(&log); }

    cardui::ParamRow& row(int i) { return *editor->getSurface().rows[i]; }
    // A point on row i, dx units right of its centre, in window coordinates.
    juce::Point<float> on(int i, float dx = 0.0f)
    {
        // Only the horizontal offset is scaled, so dx = 25 in a 440-wide editor is 25 pixels, and
        // in an 880-wide one it is 50 pixels.
        return cardtest::centreOf(row(i), *editor) + juce::Point<float>(dx * scale(), 0.0f);
    }
    // Pixels per design unit, taking 440 as the design width: 1.0 at the default size and 2.0 at
    // 880.
    float scale() const { return (float) editor->getWidth() / 440.0f; }
    // Reads the normalized value in the range 0 to 1, not the displayed text.
    float value(const char* id) { return param(processor, id).getValue(); }

    MireoProcessor processor;
    std::unique_ptr<cardui::CardEditor> editor;
    Window window;
    Pointer pointer;
    GestureLog log;
};

// Indices into the surface's rows, in the order they are laid out.
enum Rows
{
    kModeRow,
    kPeakRow,
    kGainRow,
    kEmphRow,
    kMixRow
};

TEST_F(ProductCard, ClickingTheAbilityAlternatesItsChoices)
{
    EXPECT_EQ(row(kModeRow).valueText(), "Comp");
    pointer.click(on(kModeRow));
    EXPECT_EQ(value("mode"), 1.0f);
    EXPECT_EQ(row(kModeRow).valueText(), "Limit");
    pointer.click(on(kModeRow));
    EXPECT_EQ(value("mode"), 0.0f);
    // Each click is a gesture of its own, begun and ended once.
    EXPECT_EQ(log.begins, 2);
    EXPECT_EQ(log.ends, 2);

    // Popup clicks leave a row of two choices alone.
    pointer.click(on(kModeRow), juce::ModifierKeys::rightButtonModifier);
    // A Ctrl-click is treated like the right-button click: neither may change a row of two
    // choices.
    pointer.keys(juce::ModifierKeys::ctrlModifier);
    pointer.click(on(kModeRow));
    pointer.keys(0);
    EXPECT_EQ(value("mode"), 0.0f);
    EXPECT_EQ(log.begins, 2);

    // So does the wheel, and a press that turns into a drag.
    pointer.wheel(on(kModeRow), 0.0f, 0.5f);
    pointer.down(on(kModeRow));
    pointer.drag(on(kModeRow, 40.0f));
    pointer.up(on(kModeRow, 40.0f));
    EXPECT_EQ(value("mode"), 0.0f);
    // Only the two left clicks at the start changed the value. The popup clicks, the wheel and the
    // drag add nothing to the count.
    EXPECT_EQ(log.changes, 2);
}

TEST_F(ProductCard, DraggingCoversTheRangeIn250Units)
{
    setParam(processor, "peak", 0.0f);
    log.reset();

    // The press starts 100 units left of centre so that later moves can be counted from there.
    pointer.down(on(kPeakRow, -100.0f));
    pointer.drag(on(kPeakRow, 25.0f)); // 125 units: halfway
    EXPECT_NEAR(value("peak"), 0.5f, 1e-6f);
    pointer.drag(on(kPeakRow, 150.0f)); // 250 units: the top
    EXPECT_EQ(value("peak"), 1.0f);
    pointer.drag(on(kPeakRow, 200.0f));
    // Going past 250 units clamps at the top instead of going further.
    EXPECT_EQ(value("peak"), 1.0f);
    pointer.up(on(kPeakRow, 200.0f));
    EXPECT_EQ(value("peak"), 1.0f);
    // The whole drag, with all its moves, is reported as a single gesture.
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1);

    // Right and down cancel: 125 right and 125 down ends where it started.
    setParam(processor, "gain", 0.4f);
    const auto start = on(kGainRow);
    pointer.down(start);
    // 62.5 units right adds 0.25 and 62.5 units down takes 0.25 away, so the value stays at 0.4.
    pointer.drag(start + juce::Point<float>(62.5f, 62.5f) * scale());
    EXPECT_NEAR(value("gain"), 0.4f, 1e-6f);
    pointer.drag(start + juce::Point<float>(125.0f, 125.0f) * scale());
    pointer.up(start + juce::Point<float>(125.0f, 125.0f) * scale());
    EXPECT_NEAR(value("gain"), 0.4f, 1e-6f);

    // Up raises as right does; Shift makes it ten times finer.
    pointer.down(start);
    pointer.drag(start - juce::Point<float>(0.0f, 50.0f) * scale());
    pointer.up(start - juce::Point<float>(0.0f, 50.0f) * scale());
    // 50 units up out of 250 adds 0.2, taking 0.4 to 0.6.
    EXPECT_NEAR(value("gain"), 0.6f, 1e-6f);

    pointer.keys(juce::ModifierKeys::shiftModifier);
    pointer.down(start);
    pointer.drag(start + juce::Point<float>(100.0f, 0.0f) * scale());
    pointer.up(start + juce::Point<float>(100.0f, 0.0f) * scale());
    pointer.keys(0);
    // With Shift held, 100 units counts as 10, adding 0.04 to 0.6.
    EXPECT_NEAR(value("gain"), 0.64f, 1e-6f);
}

TEST_F(ProductCard, DistancesAreDesignUnitsAtAnyWindowSize)
{
    // Sets the editor to twice its design width through the constrainer, so scale() becomes 2.
    editor->getConstrainer()->setBoundsForComponent(editor.get(), {40, 40, 880, 614}, false, false, false, true);
    ASSERT_EQ(editor->getWidth(), 880);
    setParam(processor, "mix", 0.0f);

    pointer.down(on(kMixRow, -100.0f));
    pointer.drag(on(kMixRow, 25.0f)); // 125 design units are 250 pixels here
    EXPECT_NEAR(value("mix"), 0.5f, 1e-6f);
    pointer.up(on(kMixRow, 25.0f));
}

// Vertical and horizontal wheel deltas both move the value, and Shift makes the step smaller. The
// expected values are traced step by step below.
TEST_F(ProductCard, WheelNudgesAContinuousRow)
{
    setParam(processor, "gain", 0.5f);
    log.reset();
    pointer.wheel(on(kGainRow), 0.0f, 0.5f);
    EXPECT_NEAR(value("gain"), 0.525f, 1e-6f);
    pointer.wheel(on(kGainRow), -0.2f, 0.0f);
    EXPECT_NEAR(value("gain"), 0.515f, 1e-6f);
    pointer.keys(juce::ModifierKeys::shiftModifier);
    pointer.wheel(on(kGainRow), 0.0f, 1.0f);
    pointer.keys(0);
    EXPECT_NEAR(value("gain"), 0.525f, 1e-6f);
    pointer.wheel(on(kGainRow), 0.0f, 50.0f);
    // A large delta clamps at 1.0.
    EXPECT_EQ(value("gain"), 1.0f);
    // Each of the four wheel events is its own gesture.
    EXPECT_EQ(log.begins, 4);
    EXPECT_EQ(log.ends, 4);
}

TEST_F(ProductCard, DoubleClickOpensTheTypedEntry)
{
    auto& mix = row(kMixRow);
    pointer.doubleClick(on(kMixRow));
    auto* entry = mix.getEntry();
    ASSERT_NE(entry, nullptr);
    // The box sits at fixed bounds inside the row.
    EXPECT_EQ(entry->getBounds(), juce::Rectangle<int>(292, 5, 96, 30));
    EXPECT_EQ(entry->getText(), "100"); // the parameter's text, without the suffix
    EXPECT_EQ(entry->getHighlightedText(), "100");
    // A double-click opens the entry without first toggling or nudging the value.
    EXPECT_EQ(value("mix"), 1.0f); // the clicks themselves changed nothing

    // A stepped row has no entry.
    pointer.doubleClick(on(kModeRow));
    // A row of choices ignores the double-click and opens no box.
    EXPECT_EQ(row(kModeRow).getEntry(), nullptr);
}

TEST_F(ProductCard, TypedEntryCommitsOnReturnAndDiscardsOnEscape)
{
    auto& mix = row(kMixRow);
    pointer.doubleClick(on(kMixRow));
    ASSERT_NE(mix.getEntry(), nullptr);
    mix.getEntry()->setText("max");
    mix.getEntry()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // The box closes asynchronously, so the test pumps messages until it is gone.
    EXPECT_TRUE(cardtest::pumpUntil([&] { return mix.getEntry() == nullptr; }));
    // "max" is accepted as a typed value and sets the top of the range.
    EXPECT_EQ(value("mix"), 1.0f);

    setParam(processor, "mix", 0.3f);
    pointer.doubleClick(on(kMixRow));
    ASSERT_NE(mix.getEntry(), nullptr);
    mix.getEntry()->setText("abc");
    mix.getEntry()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(cardtest::pumpUntil([&] { return mix.getEntry() == nullptr; }));
    // Text that cannot be parsed is rejected, and the value stays as it was.
    EXPECT_NEAR(value("mix"), 0.3f, 1e-7f);

    pointer.doubleClick(on(kMixRow));
    ASSERT_NE(mix.getEntry(), nullptr);
    mix.getEntry()->setText("70");
    mix.getEntry()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(cardtest::pumpUntil([&] { return mix.getEntry() == nullptr; }));
    // Escape closes the box without applying the 70 that was typed.
    EXPECT_NEAR(value("mix"), 0.3f, 1e-7f);
}

TEST_F(ProductCard, TypedEntryCommitsWhenItLosesFocus)
{
    auto& gain = row(kGainRow);
    pointer.doubleClick(on(kGainRow));
    ASSERT_NE(gain.getEntry(), nullptr);
    // The box takes focus only after messages have run, and the test depends on that focus being
    // lost later.
    ASSERT_TRUE(cardtest::pumpUntil([&] { return gain.getEntry()->hasKeyboardFocus(false); }));
    gain.getEntry()->setText("max");

    // Clicking another row takes the focus away; the box closes afterwards, not inside
    // its own focus callback, and commits what was typed.
    pointer.click(on(kPeakRow));
    EXPECT_FALSE(gain.getEntry()->hasKeyboardFocus(false));
    setParam(processor, "gain", 0.2f);
    // setParam runs after focus is lost but before the close. The close must still apply the typed
    // text, so it wins and gives 1.0.
    EXPECT_NE(gain.getEntry(), nullptr);
    EXPECT_TRUE(cardtest::pumpUntil([&] { return gain.getEntry() == nullptr; }));
    EXPECT_EQ(value("gain"), 1.0f);

    // The same through the meter, which has no focus of its own.
    auto& mix = row(kMixRow);
    pointer.doubleClick(on(kMixRow));
    ASSERT_NE(mix.getEntry(), nullptr);
    ASSERT_TRUE(cardtest::pumpUntil([&] { return mix.getEntry()->hasKeyboardFocus(false); }));
    mix.getEntry()->setText("50");
    pointer.click(cardtest::centreOf(editor->getSurface().meter, *editor));
    EXPECT_TRUE(cardtest::pumpUntil([&] { return mix.getEntry() == nullptr; }));
    // Typed 50 lands in the middle of its plateau, as the plateau test below shows.
    EXPECT_NEAR(value("mix"), 0.500125f, 1e-6f);
}

TEST_F(ProductCard, PendingFocusLossOutlivesItsRow)
{
    auto& gain = row(kGainRow);
    pointer.doubleClick(on(kGainRow));
    ASSERT_NE(gain.getEntry(), nullptr);
    // Calls the focus callback directly, which posts a close that will run after the row is gone.
    gain.textEditorFocusLost(*gain.getEntry());
    editor.reset();
    // Passes if the posted close does not touch the destroyed editor or its row.
    cardtest::pump(); // the posted close finds no row and does nothing
    SUCCEED();
}

// Typed numbers are matched against the parameter's own display. Plateaus worked out
// from the value texts on the search grid k / 4000:
// - mix shows 42 for k = 1661..1700 (100 floor(65536 x) / 65536 in [41.5, 42.5)),
//   middle 1680.5 / 4000;
// - mix shows 50 for k = 1981..2020, middle 2000.5 / 4000;
// - emph shows 42 (100 - 58) for k = 2301..2340, middle 2320.5 / 4000;
// - mix shows 100, the nearest to 250, for k = 3981..4000, middle 3990.5 / 4000;
// - peak shows -1 (the nearest to -3) for k = 190..198 (112.1417 x - 6.0708 rounds to
//   -1 from 0.0475, where "Min" ends, to just below 0.04968), middle 194 / 4000.
TEST_F(ProductCard, TypedNumbersLandInTheMiddleOfTheirPlateau)
{
    // Each case gives the row to type into, the parameter it drives, the text, and the normalized
    // value expected.
    const struct
    {
        int row;
        const char* id;
        const char* text;
        float expected;
    } cases[] = {
        {kMixRow, "mix", "42", 0.420125f},   {kMixRow, "mix", "50 %", 0.500125f},  {kMixRow, "mix", " 50%", 0.500125f},
        {kEmphRow, "emph", "42", 0.580125f}, {kPeakRow, "peak", "-3 dB", 0.0485f}, {kPeakRow, "peak", "MAX", 1.0f},
        {kPeakRow, "peak", "Min dB", 0.0f},  {kMixRow, "mix", "250", 0.997625f},
    };
    for (const auto& c : cases)
    {
        // Resetting to 0.77 before each case places the value off every plateau under test, so a
        // case cannot pass by leaving the value where it was.
        setParam(processor, c.id, 0.77f);
        row(c.row).applyTyped(c.text);
        EXPECT_NEAR(value(c.id), c.expected, 1e-6f) << c.id << " <- \"" << c.text << "\"";
    }

    // These inputs are empty, blank, units alone, or a word that is not a keyword. Each must leave
    // the value untouched.
    for (const char* rejected : {"abc", "", "  ", "db", "%", "maximum"})
    {
        setParam(processor, "mix", 0.77f);
        row(kMixRow).applyTyped(rejected);
        EXPECT_NEAR(value("mix"), 0.77f, 1e-7f) << "\"" << rejected << "\"";
    }
}

TEST(ParamRow, ParseAndFormatReplaceTheParameterText)
{
    MireoProcessor processor;
    cardui::Theme theme;
    cardui::RowSpec spec;
    spec.id = "mix";
    spec.suffix = " never";
    // A custom format replaces the parameter's own text, and the suffix " never" is not appended
    // to it.
    spec.format = [](float v) { return juce::String(v * 10.0f, 2) + " dB"; };
    spec.parse = [](const juce::String& t) { return t == "nan" ? std::nanf("") : (float) t.getDoubleValue(); };
    cardui::ParamRow row(processor, spec, theme);
    row.setBounds(0, 0, 400, 40);

    setParam(processor, "mix", 0.25f);
    EXPECT_EQ(row.valueText(), "2.50 dB");

    const struct
    {
        const char* text;
        float expected;
    } cases[] = {{"1.7", 1.0f}, {"0.3", 0.3f}, {"-0.1", 0.3f}, {"nan", 0.3f}, {"0", 0.0f}};
    for (const auto& c : cases)
    {
        row.applyTyped(c.text);
        EXPECT_NEAR(param(processor, "mix").getValue(), c.expected, 1e-7f) << c.text;
    }
}

TEST(ParamRow, ManyChoicesUseAMenuAndTheWheel)
{
    MireoProcessor processor;
    cardui::CardSpec card;
    cardui::RowSpec spec;
    spec.id = "meter";
    // Five choices take the menu-and-wheel path instead of the two-choice toggle, and the value
    // starts at 0.5, which shows "c".
    spec.choices = {{"a", 0.0f}, {"b", 0.25f}, {"c", 0.5f}, {"d", 0.75f}, {"e", 1.0f}};
    card.rows.push_back(spec);
    cardui::CardEditor editor(processor, card, nullptr);
    Window window(editor);
    Pointer pointer(window.peer());
    auto& row = *editor.getSurface().rows[0];
    const auto at = cardtest::centreOf(row, editor);

    EXPECT_EQ(row.valueText(), "c");
    // Wheel deltas add up: 0.06 alone moves nothing, but two of them together step once.
    pointer.wheel(at, 0.0f, 0.06f); // not yet a notch
    EXPECT_EQ(row.valueText(), "c");
    pointer.wheel(at, 0.0f, 0.06f); // wheel up: the choice above
    EXPECT_EQ(row.valueText(), "b");
    pointer.wheel(at, 0.0f, -0.3f);
    EXPECT_EQ(row.valueText(), "c");
    // More steps than there are choices stop at the first choice and do not wrap.
    for (int i = 0; i < 6; ++i)
        pointer.wheel(at, 0.0f, 0.2f);
    EXPECT_EQ(row.valueText(), "a");
    EXPECT_EQ(param(processor, "meter").getValue(), 0.0f);

    // A click opens the menu and changes nothing by itself.
    pointer.click(at);
    // dismissAllActiveMenus returns true only once a menu has opened, so this waits for the menu
    // and then closes it.
    EXPECT_TRUE(cardtest::pumpUntil([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    cardtest::pump();
    EXPECT_EQ(row.valueText(), "a");
}

TEST(ParamRow, UnknownParameterLeavesTheRowInert)
{
    MireoProcessor processor;
    cardui::CardSpec card;
    cardui::RowSpec spec;
    spec.id = "nonesuch";
    spec.title = "Ghost";
    // Both the parameter id and the watch id are unknown to the processor.
    spec.watch = "nonesuch either";
    card.rows.push_back(spec);
    // The copy gets two choices, so that both the continuous path and the choice path are checked
    // without a parameter.
    card.rows.push_back(spec);
    card.rows.back().choices = {{"x", 0.0f}, {"y", 1.0f}};
    cardui::CardEditor editor(processor, card, nullptr);
    Window window(editor);
    Pointer pointer(window.peer());

    // Every kind of input is tried on each row. None may open an entry, and none may fail for want
    // of a parameter.
    for (auto* row : editor.getSurface().rows)
    {
        EXPECT_EQ(row->getParameter(), nullptr);
        EXPECT_EQ(row->valueText(), "");
        EXPECT_EQ(row->getTitle(), "Ghost");
        const auto at = cardtest::centreOf(*row, editor);
        pointer.click(at);
        pointer.doubleClick(at);
        pointer.wheel(at, 0.0f, 1.0f);
        pointer.down(at);
        pointer.drag(at + juce::Point<float>(50.0f, 0.0f));
        pointer.up(at + juce::Point<float>(50.0f, 0.0f));
        EXPECT_EQ(row->getEntry(), nullptr);
        row->applyTyped("50");
    }
    // Painting the whole surface must also work with rows that have no parameter.
    const auto image = editor.getSurface().createComponentSnapshot({0, 0, 440, 614});
    EXPECT_EQ(image.getWidth(), 440);
}
} // namespace
