/*
 * Exercises the card editor through its surface: layout bounds for the product card and for cards
 * built by cardWith, the aspect-locked resize that scales the surface by a transform, the header
 * figure and its glide toward the processor's feed, texts and labels bound to parameters, pointer
 * hover lighting, repeatable painting and the name-seeded sparkle field. Most tests open the
 * product editor through cardtest::productEditor on a fresh MireoProcessor, while the layout tests
 * construct CardEditor directly from a synthetic spec with a null third argument. Bounds are
 * always compared in the surface's 440 by 614 design units, whatever size the editor window has.
 */
#include "CardTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cardtest::param;
using cardtest::Pointer;
using cardtest::Window;

// Every row reuses the id "peak" and every slot the "power" parameter, because the layout tests
// depend only on how many rows and slots there are.
cardui::CardSpec cardWith(int numRows, int numSlots)
{
    cardui::CardSpec card;
    card.name = "TEST";
    for (int i = 0; i < numRows; ++i)
    {
        cardui::RowSpec r;
        r.id = "peak";
        card.rows.push_back(r);
    }
    for (int i = 0; i < numSlots; ++i)
        card.slots.push_back({"power", "power", {{"Off", 0.0f}, {"On", 1.0f}}, {}});
    return card;
}

// Collects each child's bounds in order, so a whole layout compares as one vector and a mismatch
// prints every rectangle.
std::vector<juce::Rectangle<int>> boundsOf(const juce::OwnedArray<cardui::ParamRow>& rows)
{
    std::vector<juce::Rectangle<int>> out;
    for (auto* r : rows)
        out.push_back(r->getBounds());
    return out;
}

// Same as the row overload, for the slot strip.
std::vector<juce::Rectangle<int>> boundsOf(const juce::OwnedArray<cardui::Slot>& slots)
{
    std::vector<juce::Rectangle<int>> out;
    for (auto* s : slots)
        out.push_back(s->getBounds());
    return out;
}

using R = juce::Rectangle<int>;

TEST(CardLayout, ProductCardPlacesMeterRowsAndSlots)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    ASSERT_NE(editor, nullptr);
    auto& surface = editor->getSurface();

    EXPECT_EQ(editor->getWidth(), 440);
    EXPECT_EQ(editor->getHeight(), 614);
    EXPECT_EQ(surface.getBounds(), R(0, 0, 440, 614));
    EXPECT_EQ(&surface.meterComponent(), &surface.meter);
    // The meter box is the same for every card in these tests, whatever its row and slot counts.
    EXPECT_EQ(surface.meter.getBounds(), R(26, 62, 388, 238));
    // The row band runs from 340 to 540, 200 units tall: five rows share it at 40 each, all 400
    // wide from x = 20.
    EXPECT_EQ(boundsOf(surface.rows),
              (std::vector<R>{
                  {20, 340, 400, 40}, {20, 380, 400, 40}, {20, 420, 400, 40}, {20, 460, 400, 40}, {20, 500, 400, 40}}));
    // The slot band spans 22 to 418, 396 units: four slots get 99 each, at 22, 121, 220 and 319.
    EXPECT_EQ(boundsOf(surface.slots),
              (std::vector<R>{{22, 548, 99, 26}, {121, 548, 99, 26}, {220, 548, 99, 26}, {319, 548, 99, 26}}));
    EXPECT_EQ(surface.meter.energy, cardui::Energy::steel);
}

// One row: h is capped at 60, so y0 = 340 + (200 - 60) / 2 = 410. One slot takes the whole
// 396-unit band, and three slots take 132 each.
TEST(CardLayout, RowAndSlotCountsShareTheirBands)
{
    MireoProcessor processor;
    // Three rows: h = 60 (capped), y0 = 340 + (200 - 180) / 2 = 350.
    // Seven rows: h = 200 / 7 = 28.571, tops 340 + i h rounded: 340, 369, 397, 426, 454, 483, 511.
    const struct
    {
        // Expected counts and bounds for one card; an empty vector means no children of that kind.
        int rows, slots;
        std::vector<R> rowBounds, slotBounds;
    } cases[] = {
        {0, 0, {}, {}},
        {1, 1, {{20, 410, 400, 60}}, {{22, 548, 396, 26}}},
        {3,
         3,
         {{20, 350, 400, 60}, {20, 410, 400, 60}, {20, 470, 400, 60}},
         {{22, 548, 132, 26}, {154, 548, 132, 26}, {286, 548, 132, 26}}},
        {7,
         0,
         {{20, 340, 400, 29},
          {20, 369, 400, 29},
          {20, 397, 400, 29},
          {20, 426, 400, 29},
          {20, 454, 400, 29},
          {20, 483, 400, 29},
          {20, 511, 400, 29}},
         {}},
    };
    for (const auto& c : cases)
    {
        // A null third argument is accepted, and the card's layout still runs during construction.
        cardui::CardEditor editor(processor, cardWith(c.rows, c.slots), nullptr);
        auto& s = editor.getSurface();
        EXPECT_EQ(boundsOf(s.rows), c.rowBounds) << c.rows << " rows";
        EXPECT_EQ(boundsOf(s.slots), c.slotBounds) << c.slots << " slots";
        EXPECT_EQ(s.meter.getBounds(), R(26, 62, 388, 238));
        // The meter plus one child per row and per slot: the surface adds no other children.
        EXPECT_EQ(s.getNumChildComponents(), 1 + c.rows + c.slots);
    }
}

TEST(CardLayout, ArtTakesTheMeterPlaceUnlessItIsNull)
{
    MireoProcessor processor;
    // Counts factory calls, showing the art is built once per editor and not on every layout.
    int made = 0;

    auto card = cardWith(0, 0);
    card.art = [&made]
    {
        ++made;
        return std::make_unique<juce::Component>("art");
    };
    cardui::CardEditor withArt(processor, card, nullptr);
    auto& s = withArt.getSurface();
    // By the time construction returns, the factory has run exactly once.
    EXPECT_EQ(made, 1);
    ASSERT_NE(s.art, nullptr);
    EXPECT_EQ(&s.meterComponent(), s.art.get());
    EXPECT_EQ(s.art->getBounds(), R(26, 62, 388, 238));
    EXPECT_EQ(s.art->getParentComponent(), &s);
    // When art is present the meter is left unparented rather than hidden behind it.
    EXPECT_EQ(s.meter.getParentComponent(), nullptr);

    auto nullArt = cardWith(0, 0);
    // A factory that returns an empty pointer counts as no art, so the meter keeps its place.
    nullArt.art = [] { return std::unique_ptr<juce::Component>(); };
    cardui::CardEditor withoutArt(processor, nullArt, nullptr);
    EXPECT_EQ(withoutArt.getSurface().meter.getParentComponent(), &withoutArt.getSurface());
    EXPECT_EQ(withoutArt.getSurface().meter.getBounds(), R(26, 62, 388, 238));
}

TEST(CardEditor, ResizingKeepsTheAspectAndScalesTheCard)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    // 440 / 614 = 0.7166124, the design size's width over its height.
    EXPECT_NEAR(constrainer->getFixedAspectRatio(), 0.7166124, 1e-7);

    // As the corner resizer does: the right edge moves, the height follows.
    constrainer->setBoundsForComponent(editor.get(), {0, 0, 880, 614}, false, false, false, true);
    // Moving only the right edge to 880 makes the height follow: 880 / 0.7166124 = 1228.
    EXPECT_EQ(editor->getWidth(), 880);
    EXPECT_EQ(editor->getHeight(), 1228);
    auto& surface = editor->getSurface();
    // The surface keeps its design bounds and is scaled by a transform instead, so its children's
    // bounds stay in design units.
    EXPECT_EQ(surface.getBounds(), R(0, 0, 440, 614));
    EXPECT_FLOAT_EQ(surface.getTransform().mat00, 2.0f);
    EXPECT_FLOAT_EQ(surface.getTransform().mat11, 2.0f);
    EXPECT_FLOAT_EQ(surface.getTransform().mat01, 0.0f);
    EXPECT_EQ(surface.rows[1]->getBounds(), R(20, 380, 400, 40));

    // Nothing larger than twice the design size.
    constrainer->setBoundsForComponent(editor.get(), {0, 0, 2000, 1228}, false, false, false, true);
    // A 2000-wide request clamps to 880, twice the design width.
    EXPECT_EQ(editor->getWidth(), 880);
    constrainer->setBoundsForComponent(editor.get(), {0, 0, 100, 614}, false, false, false, true);
    // A 100-wide request rises to the minimum of 330, which is 0.75 of 440, and the transform
    // follows.
    EXPECT_EQ(editor->getWidth(), 330);
    EXPECT_FLOAT_EQ(surface.getTransform().mat00, 0.75f);
}

TEST(CardHeader, FigureShowsTheReductionWithoutNegativeZero)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto& surface = editor->getSurface();

    const struct
    {
        float gr;
        const char* figure;
    } cases[] = {{0.0f, "0.0"},   {-0.04f, "0.0"},  {0.04f, "0.0"}, {-0.0f, "0.0"},        {-3.24f, "3.2"},
                 {-3.26f, "3.3"}, {-20.0f, "20.0"}, {1.5f, "-1.5"}, {std::nanf(""), "0.0"}};
    for (const auto& c : cases)
    {
        // Each case installs its own source that captures the value, so headerStat reads it
        // afresh.
        surface.statSource = [v = c.gr] { return v; };
        const auto [figure, unit] = surface.headerStat();
        EXPECT_EQ(figure, c.figure) << c.gr;
        EXPECT_EQ(unit, "GR");
    }

    surface.statSource = nullptr;
    // With no source at all the figure falls back to "0.0".
    EXPECT_EQ(surface.headerStat().first, "0.0");

    // A spec-supplied stat is returned as it stands, unit included, in place of the GR figure.
    surface.spec.stat = [] { return std::pair<juce::String, juce::String>("7", "HP"); };
    EXPECT_EQ(surface.headerStat(), (std::pair<juce::String, juce::String>("7", "HP")));
}

TEST(CardHeader, FigureGlidesTowardTheFeedAndSettlesAtZero)
{
    MireoProcessor processor;
    // The feed is set before the editor exists, so the first shown value is taken from it.
    processor.getFeed().grDb.store(-6.0f);
    auto editor = cardtest::productEditor(processor);
    auto& surface = editor->getSurface();

    // Opens on the feed's value rather than gliding up from 0.
    EXPECT_FLOAT_EQ(editor->getShownGr(), -6.0f);
    EXPECT_EQ(surface.headerStat().first, "6.0");

    processor.getFeed().grDb.store(-10.0f);
    editor->timerCallback();
    // Each tick moves the shown value 0.12 of the way to the feed: -6 + (-10 + 6) * 0.12 = -6.48,
    // then -6.48 + (-10 + 6.48) * 0.12 = -6.9024.
    EXPECT_NEAR(editor->getShownGr(), -6.48f, 1e-5f); // -6 + (-10 + 6) * 0.12
    editor->timerCallback();
    EXPECT_NEAR(editor->getShownGr(), -6.9024f, 1e-5f);

    // Power off: the feed reads 0 and the figure comes to rest at "0.0".
    processor.getFeed().grDb.store(0.0f);
    // After 200 ticks the remaining gap is 0.88^200 of what it was, far below 0.001, so the figure
    // prints as "0.0" without a sign.
    for (int i = 0; i < 200; ++i)
        editor->timerCallback();
    EXPECT_EQ(surface.headerStat(), (std::pair<juce::String, juce::String>("0.0", "GR")));
    EXPECT_LT(std::abs(editor->getShownGr()), 0.001f);
}

TEST(CardContent, ProductCardTextsAndRibbon)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto& s = editor->getSurface();

    EXPECT_EQ(s.spec.name, "MIREO ex");
    EXPECT_EQ(s.spec.stage, "STAGE 1");
    EXPECT_EQ(s.spec.number, "NO. 002");
    EXPECT_EQ(s.spec.setNumber, "002/008");
    EXPECT_EQ(s.spec.illustrator, "Illus. Varnow");
    EXPECT_TRUE(s.spec.grain);
    // The product theme's colours are compared as packed ARGB values.
    EXPECT_EQ(s.spec.theme.panelTop.getARGB(), 0xffeceff2u);
    EXPECT_EQ(s.spec.theme.litFill.getARGB(), 0xfff3c534u);
    EXPECT_EQ(s.spec.theme.accent.getARGB(), 0xffc8102eu);

    const char* titles[] = {"Comp / Limit", "Peak Reduction", "Gain", "Emphasis", "Mix"};
    // Each row's value text is formatted by that row from the parameter's default.
    const char* values[] = {"Comp", "25", "30", "0", "100 %"};
    ASSERT_EQ(s.rows.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(s.rows[i]->getTitle(), titles[i]);
        EXPECT_EQ(s.rows[i]->valueText(), values[i]);
    }
    EXPECT_EQ(s.rows[3]->getDescription(), "Weights the detector toward highs: bright notes pull harder.");

    const char* slotLabels[] = {"U", "On", "Off", "GR"};
    ASSERT_EQ(s.slots.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.slots[i]->currentLabel(), slotLabels[i]);

    EXPECT_EQ(s.spec.subtitle(), "Opto Leveling Amplifier   U model   Latency 0 smp");
    cardtest::setParam(processor, "model", 1.0f);
    // The subtitle is composed on each call, so it reflects the new model label and the reported
    // latency without any repaint.
    processor.setLatencySamples(119);
    EXPECT_EQ(s.spec.subtitle(), "Opto Leveling Amplifier   W model   Latency 119 smp");
    // A NaN model value still yields the U label rather than breaking the subtitle.
    param(processor, "model").setValue(std::nanf(""));
    EXPECT_TRUE(s.spec.subtitle().contains(" U model"));
}

TEST(CardContent, WatchedModelRetitlesTheEmphasisRow)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto& emph = *editor->getSurface().rows[3];

    cardtest::setParam(processor, "model", 1.0f);
    // Switching the model retitles the Emphasis row and rewrites its description.
    EXPECT_EQ(emph.getTitle(), "Hi Freq");
    EXPECT_EQ(emph.getDescription(), "Tilts the detector: higher, the treble pulls harder.");

    // Host automation arrives from another thread; the row follows on the message thread.
    std::thread([&processor] { cardtest::setParam(processor, "model", 0.0f); }).join();
    // pumpUntil runs the message loop for up to 2000 ms until the row has caught up with the
    // change made on the other thread.
    EXPECT_TRUE(cardtest::pumpUntil([&] { return emph.getTitle() == "Emphasis"; }));
    EXPECT_EQ(emph.getDescription(), "Weights the detector toward highs: bright notes pull harder.");
    // title() reports the same text as getTitle() once the change has arrived.
    EXPECT_EQ(emph.title(), "Emphasis");
}

TEST(CardHover, PointerLightsTheFoilUntilItLeavesTheCard)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    // The editor is twice the design size, so pointer positions in the peer are halved to design
    // units.
    editor->getConstrainer()->setBoundsForComponent(editor.get(), {0, 0, 880, 614}, false, false, false, true);
    Window window(*editor);
    Pointer pointer(window.peer());
    auto& s = editor->getSurface();

    EXPECT_FALSE(s.hovering);
    // At rest the light sits at a fixed design-unit point, and it comes back there once the
    // pointer leaves.
    EXPECT_EQ(s.lightPoint(), juce::Point<float>(123.2f, 110.52f));

    pointer.move({200.0f, 100.0f}); // over the card body, at twice the design size
    EXPECT_TRUE(s.hovering);
    // The peer point (200, 100) maps to (100, 50) on the surface.
    EXPECT_EQ(s.hoverPos, juce::Point<float>(100.0f, 50.0f));

    pointer.move({400.0f, 800.0f}); // onto the second row
    EXPECT_TRUE(s.hovering);
    // (400, 800) halves to (200, 400), inside the second row (380 to 420), so hovering a child
    // still counts as hovering the card.
    EXPECT_EQ(s.hoverPos, juce::Point<float>(200.0f, 400.0f));

    pointer.move({400.0f, 1110.0f}); // onto a slot
    // 1110 / 2 = 555 lies in the slot band, 548 to 574.
    EXPECT_TRUE(s.hovering);

    pointer.leave();
    EXPECT_FALSE(s.hovering);
    // Leaving the card resets hoverPos to the origin as well as clearing hovering.
    EXPECT_EQ(s.hoverPos, juce::Point<float>());
    EXPECT_EQ(s.lightPoint(), juce::Point<float>(123.2f, 110.52f));
}

TEST(CardPaint, RepeatedRendersAreIdentical)
{
    MireoProcessor processor;
    auto a = cardtest::productEditor(processor);
    // A second editor on the same processor must paint the very same pixels, so nothing in
    // painting depends on the instance.
    auto b = cardtest::productEditor(processor);

    const auto first = a->getSurface().createComponentSnapshot({0, 0, 440, 614}, true, 1.0f);
    const auto again = a->getSurface().createComponentSnapshot({0, 0, 440, 614}, true, 1.0f);
    const auto other = b->getSurface().createComponentSnapshot({0, 0, 440, 614}, true, 1.0f);
    EXPECT_TRUE(cardtest::samePixels(first, again));
    EXPECT_TRUE(cardtest::samePixels(first, other));

    // The light follows the pointer: a hovered card is drawn differently, and the
    // resting card again once the pointer has gone.
    a->getSurface().hovering = true;
    // The fields are set directly, without pointer events, to show that painting reads them.
    a->getSurface().hoverPos = {300.0f, 500.0f};
    EXPECT_FALSE(cardtest::samePixels(first, a->getSurface().createComponentSnapshot({0, 0, 440, 614}, true, 1.0f)));
    a->getSurface().hovering = false;
    a->getSurface().hoverPos = {};
    EXPECT_TRUE(cardtest::samePixels(first, a->getSurface().createComponentSnapshot({0, 0, 440, 614}, true, 1.0f)));

    const auto twice = a->getSurface().createComponentSnapshot({0, 0, 440, 614}, true, 2.0f);
    // A snapshot at scale 2 has twice the design size in pixels.
    EXPECT_EQ(twice.getWidth(), 880);
    EXPECT_EQ(twice.getHeight(), 1228);
}

TEST(CardPaint, SparkleFieldFollowsTheName)
{
    MireoProcessor processor;
    auto one = cardWith(0, 0);
    auto two = cardWith(0, 0);
    auto other = cardWith(0, 0);
    other.name = "OTHER";
    cardui::CardEditor a(processor, one, nullptr), b(processor, two, nullptr), c(processor, other, nullptr);

    const auto& sa = a.getSurface().sparkles;
    // Both editors have the name TEST, so their 70 sparkles must match one for one.
    ASSERT_EQ(sa.size(), 70u);
    bool differs = false;
    for (size_t i = 0; i < sa.size(); ++i)
    {
        EXPECT_EQ(sa[i].x, b.getSurface().sparkles[i].x);
        EXPECT_EQ(sa[i].size, b.getSurface().sparkles[i].size);
        // x runs from 12 to 12 + 416 = 428, y from 12 to 12 + 590 = 602, and size from 1.2 to 3.4.
        EXPECT_GE(sa[i].x, 12.0f);
        EXPECT_LE(sa[i].x, 428.0f);
        EXPECT_GE(sa[i].y, 12.0f);
        EXPECT_LE(sa[i].y, 602.0f);
        EXPECT_GE(sa[i].size, 1.2f);
        EXPECT_LE(sa[i].size, 3.4f);
        // The name OTHER only needs to shift some x position somewhere in the field.
        differs = differs || sa[i].x != c.getSurface().sparkles[i].x;
    }
    EXPECT_TRUE(differs);

    // The first sparkle is the first three draws of a generator seeded with the name's hash.
    juce::Random rng((juce::int64) juce::String("TEST").hashCode());
    // The first draw gives x and the second gives y, each scaled over its span from the 12-unit
    // margin.
    EXPECT_FLOAT_EQ(sa[0].x, 12.0f + rng.nextFloat() * 416.0f);
    EXPECT_FLOAT_EQ(sa[0].y, 12.0f + rng.nextFloat() * 590.0f);
}
} // namespace
