/*
 * Checks the card drawing helpers by their geometry and their rendered pixels. Path results are
 * reduced to their straight-line vertices by a local helper, and these are compared with numbers
 * worked out by hand. Painting helpers are rendered into images through vutest::render at a given
 * scale, then probed pixel by pixel or compared whole with vutest::identical, including against a
 * blank ARGB image.
 */
#include "cardui/Ink.h"
#include "VuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using cardui::Energy;

namespace
{
// Keeps only the end points of moves and lines. Curves, quadratics and closePath are skipped, so a
// closed rectangle gives its corners without a repeated start.
std::vector<juce::Point<float>> vertices(const juce::Path& path)
{
    std::vector<juce::Point<float>> out;
    juce::Path::Iterator it(path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            out.push_back({it.x1, it.y1});
    return out;
}
} // namespace

TEST(InkWobble, AmountZeroKeepsTheOutlineAndDegenerateSegmentsStayFinite)
{
    juce::Path box;
    box.addRectangle(10.0f, 20.0f, 40.0f, 16.0f);
    // With amount 0 no vertex may leave the rectangle's edges, and the bounds must match the input
    // exactly.
    const auto flat = cardui::wobble(box, 0.0f, 3.0f);
    for (const auto& p : vertices(flat))
    {
        const bool onVertical = (std::abs(p.x - 10.0f) < 1e-4f || std::abs(p.x - 50.0f) < 1e-4f);
        const bool onHorizontal = (std::abs(p.y - 20.0f) < 1e-4f || std::abs(p.y - 36.0f) < 1e-4f);
        EXPECT_TRUE(onVertical || onHorizontal) << p.x << "," << p.y;
    }
    EXPECT_EQ(flat.getBounds(), box.getBounds());

    juce::Path dot;
    // A zero-length segment has no direction to take a normal from. Every vertex must still come
    // out at exactly (5,5), which also rules out NaN, since NaN fails EXPECT_FLOAT_EQ.
    dot.startNewSubPath(5.0f, 5.0f);
    dot.lineTo(5.0f, 5.0f);
    const auto still = cardui::wobble(dot, 0.6f, 1.0f);
    for (const auto& p : vertices(still))
    {
        EXPECT_FLOAT_EQ(p.x, 5.0f);
        EXPECT_FLOAT_EQ(p.y, 5.0f);
    }
}

TEST(InkWobble, WaveRunsOnAcrossSubPathsAndStaysWithinTheAmount)
{
    // Two rightward lines of length 100: normal (0, 1), 25 steps each.
    juce::Path two;
    two.startNewSubPath(0.0f, 0.0f);
    two.lineTo(100.0f, 0.0f);
    two.startNewSubPath(0.0f, 50.0f);
    two.lineTo(100.0f, 50.0f);

    const float amount = 0.6f, seed = 1.7f;
    // Expected sideways offset at arc length u. The weights 0.6 and 0.4 sum to 1, so |d| never
    // exceeds amount, which the last loop relies on.
    auto d = [&](double u)
    { return amount * (0.6 * std::sin(0.071 * u + seed) + 0.4 * std::sin(0.19 * u + 2.3 * seed)); };

    const auto pts = vertices(cardui::wobble(two, amount, seed));
    // Each 100-unit line gives 26 vertices (the start plus 25 steps of 4), two sub-paths give 52.
    ASSERT_EQ(pts.size(), 52u);
    for (int i = 0; i < 26; ++i)
    {
        // Vertex i sits 4*i along the line; for example, i = 25 gives u = 100, the end point.
        const double u = 4.0 * i;
        EXPECT_NEAR(pts[(size_t) i].x, u, 1e-3);
        EXPECT_NEAR(pts[(size_t) i].y, d(u), 1e-4);
        // The second line continues the wave where the first ended.
        EXPECT_NEAR(pts[(size_t) (26 + i)].x, u, 1e-3);
        // The second line's arc length carries on from 100, so its vertex i uses d(100 + 4i)
        // rather than restarting at d(u).
        EXPECT_NEAR(pts[(size_t) (26 + i)].y, 50.0 + d(100.0 + u), 1e-4);
    }
    for (const auto& p : pts)
        EXPECT_LE(std::abs(p.y - (p.y > 25.0f ? 50.0f : 0.0f)), amount + 1e-5f);
}

TEST(InkCrescent, PaintsTheEdgeFacingAwayFromTheShift)
{
    juce::Path square;
    square.addRectangle(20.0f, 20.0f, 40.0f, 40.0f);
    auto draw = [&](float dx, float dy)
    {
        return vutest::render(80, 80, 1.0f,
                              [&](juce::Graphics& g) { cardui::crescent(g, square, dx, dy, juce::Colours::red); });
    };

    // With no shift the moved copy covers the whole shape and nothing is painted, so the image
    // equals a blank one.
    const auto none = draw(0.0f, 0.0f);
    const auto blank = juce::Image(juce::Image::ARGB, 80, 80, true);
    EXPECT_TRUE(vutest::identical(none, blank));

    // A shift of 50 exceeds the square's width of 40, so the copy misses it and the whole square
    // is painted. Exact red inside and transparent outside also shows the integer edges carry no
    // antialiasing.
    const auto whole = draw(50.0f, 0.0f);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const bool inside = x >= 20 && x < 60 && y >= 20 && y < 60;
            ASSERT_EQ(whole.getPixelAt(x, y), inside ? juce::Colours::red : juce::Colour()) << x << "," << y;
        }

    // A downward shift leaves an 8-unit band along the top.
    const auto top = draw(0.0f, 8.0f);
    // An 8-unit shift paints rows 20 to 27 and leaves row 28 onward empty, down to row 59.
    for (int x = 20; x < 60; ++x)
    {
        EXPECT_EQ(top.getPixelAt(x, 20), juce::Colours::red);
        EXPECT_EQ(top.getPixelAt(x, 27), juce::Colours::red);
        EXPECT_EQ(top.getPixelAt(x, 28), juce::Colour());
        EXPECT_EQ(top.getPixelAt(x, 59), juce::Colour());
    }
}

TEST(InkHolo, StopsAlternateWhenStripedAndWrapWithThePhase)
{
    const juce::uint32 hues[5] = {0xffb48cff, 0xff7fe9ff, 0xff8dffc8, 0xffffe07a, 0xffff8fd8};

    // Phase 0: stop i sits at i/10, except i = 0 which is clamped to 0.01.
    for (bool striped : {false, true})
    {
        // 12 colours means 10 stops at tenths plus an end stop on each side. Both ends carry stop
        // 9's colour, hues[0], which is transparent when striped because 9 is odd.
        const auto grad = cardui::holo({0.0f, 0.0f}, {100.0f, 0.0f}, 0.5f, striped, 0.0f);
        ASSERT_EQ(grad.getNumColours(), 12);
        EXPECT_EQ(grad.getColour(0).getARGB(), juce::Colour(hues[0]).withAlpha(striped ? 0.0f : 0.5f).getARGB());
        EXPECT_EQ(grad.getColour(11).getARGB(), grad.getColour(0).getARGB());
        for (int i = 0; i < 10; ++i)
        {
            // Stop i is colour index i + 1, since index 0 is the leading end stop.
            const int index = i + 1;
            EXPECT_NEAR(grad.getColourPosition(index), i == 0 ? 0.01 : i / 10.0, 1e-6);
            const float alpha = (striped && i % 2 == 1) ? 0.0f : 0.5f;
            EXPECT_EQ(grad.getColour(index).getARGB(), juce::Colour(hues[(i + 1) % 5]).withAlpha(alpha).getARGB())
                << "stop " << i << (striped ? " striped" : "");
        }
    }

    // Phase 0.1: the last stop (0.9 + 0.1) wraps to just above 0 and is clamped to 0.01.
    const auto shifted = cardui::holo({0.0f, 0.0f}, {100.0f, 0.0f}, 1.0f, false, 0.1f);
    // Stop 9 moves to 0.9 + 0.1 = 1.0, wraps to 0 and is clamped to 0.01, so it sorts first with
    // hues[0]. Stop 0 moves to 0.1 with hues[1].
    EXPECT_NEAR(shifted.getColourPosition(1), 0.01, 1e-6);
    // Alpha 1 leaves the colour opaque, so it matches the raw hue value.
    EXPECT_EQ(shifted.getColour(1).getARGB(), hues[0]);
    EXPECT_NEAR(shifted.getColourPosition(2), 0.1, 1e-6);
    EXPECT_EQ(shifted.getColour(2).getARGB(), hues[1]);
}

TEST(InkEnergy, UnknownValuesDrawThePaleDiscWithoutAGlyph)
{
    auto draw = [](int energy)
    {
        // Scale 2 maps logical point (x, y) to pixel (2x, 2y).
        return vutest::render(40, 40, 2.0f,
                              [energy](juce::Graphics& g) {
                                  cardui::drawEnergy(g, {20.0f, 20.0f}, 14.0f, static_cast<Energy>(energy));
                              });
    };

    // 7, -3 and 100 are all outside the enum's values and must render alike.
    const auto unknown = draw(7);
    EXPECT_TRUE(vutest::identical(unknown, draw(-3)));
    EXPECT_TRUE(vutest::identical(unknown, draw(100)));

    // The disc is pale all over the middle: no glyph.
    for (float y = 12.0f; y <= 28.0f; y += 2.0f)
        for (float x = 12.0f; x <= 28.0f; x += 2.0f)
        {
            // The sampled square from 12 to 28 lies well inside the disc of radius 14 centred at
            // 20.
            const auto c = unknown.getPixelAt((int) (2.0f * x), (int) (2.0f * y));
            EXPECT_EQ(c.getAlpha(), 255);
            EXPECT_GT(c.getPerceivedBrightness(), 0.7f) << x << "," << y;
        }

    // The neutral star is dark at the centre; a storm disc is yellow.
    EXPECT_LT(draw(0).getPixelAt(40, 40).getPerceivedBrightness(), 0.4f);
    // Logical (20, 8) is 12 above the centre, inside the radius-14 disc but clear of its middle.
    const auto storm = draw(5).getPixelAt(2 * 20, 2 * 8);
    EXPECT_GT(storm.getRed(), 200);
    EXPECT_LT(storm.getBlue(), 100);
}

TEST(InkMoon, PathIsTheLitCrescentOfDiscOneOutsideDiscTwo)
{
    // Disc 2 sits 4.3 right of and 2.3 above disc 1, with a slightly smaller radius.
    const juce::Point<float> c1(50.0f, 50.0f), c2(54.3f, 47.7f);
    const auto moon = cardui::moonPath(c1, 10.0f, c2, 9.5f);

    const auto pts = vertices(moon);
    // Vertices 0 to 64 trace the outer arc on disc 1; the rest may lie on either circle.
    ASSERT_EQ(pts.size(), 129u);
    for (size_t i = 0; i < pts.size(); ++i)
    {
        const float onOuter = std::abs(pts[i].getDistanceFrom(c1) - 10.0f);
        const float onInner = std::abs(pts[i].getDistanceFrom(c2) - 9.5f);
        EXPECT_LT(std::min(onOuter, onInner), 1e-3f) << i;
        if (i <= 64)
        {
            EXPECT_LT(onOuter, 1e-3f) << i;
        }
    }

    EXPECT_TRUE(moon.contains(42.0f, 53.0f));  // down-left, inside disc 1 only
    EXPECT_TRUE(moon.contains(46.0f, 58.0f));  // low, inside disc 1 only
    EXPECT_FALSE(moon.contains(51.0f, 49.0f)); // inside both discs
    EXPECT_FALSE(moon.contains(62.0f, 50.0f)); // outside disc 1
    EXPECT_FALSE(moon.contains(58.0f, 40.0f)); // inside disc 2 only
}

TEST(InkRounded, ServesAnInstalledFaceThatDrawsText)
{
    const auto font = cardui::rounded(13.0f);
    EXPECT_FLOAT_EQ(font.getHeight(), 13.0f);
    // The face must be one actually installed, not a name the system silently replaces.
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(font.getTypefaceName()));

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "0 +", 0.0f, 0.0f);
    // A width over 10 shows the glyphs have real advances rather than empty outlines.
    EXPECT_GT(glyphs.getBoundingBox(0, -1, true).getWidth(), 10.0f);

    const auto drawn = vutest::render(30, 20, 1.0f,
                                      [&](juce::Graphics& g)
                                      {
                                          g.setFont(font);
                                          g.setColour(juce::Colours::black);
                                          g.drawText("20", juce::Rectangle<float>(0.0f, 0.0f, 30.0f, 20.0f),
                                                     juce::Justification::centred, false);
                                      });
    EXPECT_FALSE(vutest::identical(drawn, juce::Image(juce::Image::ARGB, 30, 20, true)));
}

TEST(InkDecorations, RepeatDrawsArePixelIdentical)
{
    cardui::VuView view;
    auto draw = [&]
    {
        return vutest::render(120, 60, 2.0f,
                              [&](juce::Graphics& g)
                              {
                                  view.sparkle(g, {15.0f, 15.0f}, 8.0f, juce::Colours::gold, 3.1f);
                                  view.bubble(g, {40.0f, 15.0f}, 7.0f, 0.935f);
                                  view.flower(g, {65.0f, 15.0f}, 6.5f, juce::Colours::white, 0.63f);
                                  view.heart(g, {90.0f, 15.0f}, 6.0f, juce::Colour(0xffff9dbb), 1.0f);
                                  view.impact(g, {60.0f, 45.0f}, 10.0f, 0.9f);
                                  cardui::drawEnergy(g, {105.0f, 45.0f}, 10.0f, Energy::mystic);
                              });
    };
    const auto first = draw();
    // Rendering twice with the same view must give identical pixels, so no state kept between
    // calls may change what is drawn.
    EXPECT_TRUE(vutest::identical(first, draw()));
    // Scale 2 doubles the 120 by 60 canvas, hence the 240 by 120 blank image.
    EXPECT_FALSE(vutest::identical(first, juce::Image(juce::Image::ARGB, 240, 120, true)));
}
