/*
 * Checks the card spec's value types and free helpers on their own, with no editor: what a default
 * CardSpec holds, that copying RowSpec and SlotSpec duplicates their vectors and function objects,
 * how nearestEntry breaks ties and handles empty lists, which energies get a striped foil and what
 * disc colour an energy gets, and that gill finds an installed, glyph-bearing face for every style
 * the card uses.
 */
#include "cardui/CardSpec.h"

#include <gtest/gtest.h>

namespace
{
using cardui::Choices;

TEST(CardSpec, DefaultCardIsBlankWithTheDeclaredColours)
{
    const cardui::CardSpec card;
    EXPECT_EQ(card.energy, cardui::Energy::neutral);
    EXPECT_FALSE(card.grain);
    // Pointers to each text member let one loop check all six of them.
    for (const auto* text : {&card.stage, &card.name, &card.number, &card.flavour, &card.illustrator, &card.setNumber})
        EXPECT_TRUE(text->isEmpty());
    // The subtitle, art and stat callbacks are all unset on a default card.
    EXPECT_FALSE(card.subtitle);
    EXPECT_FALSE(card.art);
    EXPECT_FALSE(card.stat);
    EXPECT_TRUE(card.rows.empty());
    EXPECT_TRUE(card.slots.empty());

    const auto& t = card.theme;
    // Only card, edge, both frame colours and both accent colours have values. Every other theme
    // colour is ARGB 0, which is transparent black.
    const std::pair<juce::Colour, juce::uint32> colours[] = {{t.card, 0xffd4d7db},
                                                             {t.edge, 0xff8d9299},
                                                             {t.panelTop, 0},
                                                             {t.panelBottom, 0},
                                                             {t.ink, 0},
                                                             {t.inkSoft, 0},
                                                             {t.rule, 0},
                                                             {t.hover, 0},
                                                             {t.frameLight, 0xffe9d38a},
                                                             {t.frameDark, 0xff9c7a2c},
                                                             {t.plateLight, 0},
                                                             {t.plateDark, 0},
                                                             {t.plateInk, 0},
                                                             {t.fieldFill, 0},
                                                             {t.fieldInk, 0},
                                                             {t.litFill, 0},
                                                             {t.litInk, 0},
                                                             {t.accent, 0xffc8102e},
                                                             {t.accentInk, 0xffb3242e}};
    for (size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(colours[i].first.getARGB(), colours[i].second) << "theme colour " << i;
}

TEST(CardSpec, RowAndSlotCopiesAreIndependent)
{
    int calls = 0;
    cardui::RowSpec row;
    row.id = "peak";
    row.energies = {cardui::Energy::steel};
    row.choices = {{"A", 0.0f}, {"B", 1.0f}};
    // A function object with state of its own: the copy must get its own target.
    row.format = [n = 0, &calls](float) mutable
    {
        // calls is captured by reference and shared by every copy, while n lives inside each copy
        // of the function object.
        ++calls;
        return juce::String(++n);
    };

    auto copy = row;
    copy.id = "gain";
    copy.energies.push_back(cardui::Energy::fire);
    copy.choices[0].first = "Z";
    EXPECT_EQ(copy.format(0.0f), "1");
    // The copy's own counter goes 1, then 2.
    EXPECT_EQ(copy.format(0.0f), "2");

    EXPECT_EQ(row.id, "peak");
    EXPECT_EQ(row.energies.size(), 1u);
    EXPECT_EQ(row.choices[0].first, "A");
    // The original's counter is still at its first call, so copying duplicated the captured state,
    // while the shared calls count reaches 3 across both objects.
    EXPECT_EQ(row.format(0.0f), "1");
    EXPECT_EQ(calls, 3);

    // The aggregate order is id, parameter id, options and change callback.
    cardui::SlotSpec slot{"model", "model", {{"U", 0.0f}, {"W", 1.0f}}, [](float) {}};
    auto slotCopy = slot;
    slotCopy.options.clear();
    slotCopy.onChange = nullptr;
    EXPECT_EQ(slot.options.size(), 2u);
    // Clearing the copy's options and callback leaves the original with both of them.
    EXPECT_TRUE(static_cast<bool>(slot.onChange));
}

TEST(CardSpec, NearestEntryKeepsTheEarlierOfEqualDistances)
{
    // Ties go to the lower index: 0.5 between Comp and Limit gives 0, 0.25 between +10 and GR
    // gives 0, and 0.75 between GR and +4 gives 1. Values outside the range take the nearest end.
    const Choices compLimit = {{"Comp", 0.0f}, {"Limit", 1.0f}};
    const Choices meter = {{"+10", 0.0f}, {"GR", 0.5f}, {"+4", 1.0f}};
    const struct
    {
        const Choices* list;
        float v;
        int expected;
    } cases[] = {
        {&compLimit, 0.5f, 0}, {&compLimit, 0.51f, 1}, {&compLimit, -3.0f, 0}, {&compLimit, 7.0f, 1},
        {&meter, 0.74f, 1},    {&meter, 0.76f, 2},     {&meter, 0.25f, 0},     {&meter, 0.75f, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardui::nearestEntry(*c.list, c.v), c.expected) << "v = " << c.v;

    // An empty list has no nearest entry, so the result is -1.
    EXPECT_EQ(cardui::nearestEntry({}, 0.5f), -1);
    // With duplicate values the first match wins.
    EXPECT_EQ(cardui::nearestEntry({{"x", 0.2f}, {"y", 0.2f}}, 0.2f), 0);
}

TEST(CardSpec, UnknownEnergiesDrawLikeSteelWithASmoothFoil)
{
    EXPECT_TRUE(cardui::hasStripedFoil(cardui::Energy::night));
    EXPECT_TRUE(cardui::hasStripedFoil(cardui::Energy::storm));
    // Every other integer tested, including -1 and 1000 cast to Energy, draws a smooth foil.
    for (int e : {0, 1, 3, 4, 6, 7, -1, 1000})
        EXPECT_FALSE(cardui::hasStripedFoil(static_cast<cardui::Energy>(e))) << e;

    EXPECT_EQ(cardui::energyDisc(cardui::Energy::storm).getARGB(), 0xfff5c518u);
    // An energy outside the named values still gets a disc colour rather than failing.
    EXPECT_EQ(cardui::energyDisc(static_cast<cardui::Energy>(9)).getARGB(), 0xfff4f2ecu);
}

// Only the set-up script's fonts may exist: every style the card uses must still find
// an installed face that draws glyphs.
TEST(CardFont, EveryCardStyleFindsAnInstalledFace)
{
    const auto families = juce::Font::findAllTypefaceNames();
    for (const char* style : {"Regular", "Italic", "SemiBold", "SemiBold Italic", "Bold", "Bold Italic"})
    {
        // gill builds a font at the given height in the requested style.
        const auto font = cardui::gill(20.0f, style);
        EXPECT_FLOAT_EQ(font.getHeight(), 20.0f);
        EXPECT_TRUE(families.contains(font.getTypefaceName())) << style << ": " << font.getTypefaceName();
        // The chosen style must be one that the resolved family actually offers.
        EXPECT_TRUE(juce::Font::findAllTypefaceStyles(font.getTypefaceName()).contains(font.getTypefaceStyle()))
            << style << ": " << font.getTypefaceStyle();
        // Eight characters at height 20 must measure over 40 units, which a face that drew no
        // glyphs would not.
        EXPECT_GT(font.getStringWidthFloat("MIREO ex"), 40.0f) << style;
    }

    // Where Gill Sans is absent but Gillius ADF is installed, gill must fall back to the latter.
    if (!families.contains("Gill Sans") && families.contains("Gillius ADF"))
    {
        EXPECT_EQ(cardui::gill(12.0f, "Bold").getTypefaceName(), "Gillius ADF");
    }

    EXPECT_NE(cardui::gill(20.0f, "Bold").getTypefaceStyle(), cardui::gill(20.0f, "Regular").getTypefaceStyle());
    // The italic style may be named either Italic or Oblique, depending on the face.
    EXPECT_TRUE(cardui::gill(20.0f, "Bold Italic").getTypefaceStyle().containsIgnoreCase("Italic") ||
                cardui::gill(20.0f, "Bold Italic").getTypefaceStyle().containsIgnoreCase("Oblique"));
}
} // namespace
