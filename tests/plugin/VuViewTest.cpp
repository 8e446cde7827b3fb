/*
 * Checks the VU meter view: the geometry makeGeo derives from the bounds, the linear needle
 * mapping, the caption for each mode, and the cached face image that paint keeps for the current
 * power, mode, size and pixel scale. paintView runs the full paint, which also draws the needle,
 * while paintStatic draws only the face for an explicit power and mode. Both go through
 * vutest::render. Most tests compare such images pixel by pixel with vutest::differences, so that
 * a change can be confined to the window or the caption. vutest::setUp installs fixed-value
 * lambdas for needle, mode and power and sizes the view to 388 by 238, so the geometry literals
 * below recur throughout.
 */
#include "VuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using cardui::Energy;
using cardui::VuView;

namespace
{
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// The scale reaches the view only through the Graphics transform, and the face cache sizes its
// image from that, as ImageFollowsThePhysicalPixelScale checks.
juce::Image paintView(VuView& view, float scale)
{
    return vutest::render(view.getWidth(), view.getHeight(), scale, [&](juce::Graphics& g) { view.paint(g); });
}

// Always at scale 1, and with power and mode passed in, so the view's getOn and getMode lambdas
// play no part, as VuScene shows with views set up differently.
juce::Image paintStatic(const VuView& view, bool on, int mode)
{
    return vutest::render(view.getWidth(), view.getHeight(), 1.0f,
                          [&](juce::Graphics& g) { view.paintStatic(g, on, mode); });
}
} // namespace

// The expected values are consistent with a panel centred horizontally (388 - 2 x 65.96 = 256.08)
// and a window inset 14 units left and right, 13 at the top and 23 at the bottom, with the pivot
// at mid-width and floorY 27 units below it.
TEST(VuGeo, ProductMeterLayout)
{
    const auto geo = VuView::makeGeo({0.0f, 0.0f, 388.0f, 238.0f});
    EXPECT_NEAR(geo.panel.getX(), 65.96f, 1e-3f);
    EXPECT_NEAR(geo.panel.getY(), 14.28f, 1e-3f);
    EXPECT_NEAR(geo.panel.getWidth(), 256.08f, 1e-3f);
    EXPECT_NEAR(geo.panel.getHeight(), 178.26f, 1e-3f);
    EXPECT_NEAR(geo.window.getX(), 79.96f, 1e-3f);
    EXPECT_NEAR(geo.window.getY(), 27.28f, 1e-3f);
    EXPECT_NEAR(geo.window.getWidth(), 228.08f, 1e-3f);
    EXPECT_NEAR(geo.window.getHeight(), 142.26f, 1e-3f);
    EXPECT_NEAR(geo.pivot.x, 194.0f, 1e-3f);
    EXPECT_NEAR(geo.pivot.y, 170.54f, 1e-3f);
    EXPECT_NEAR(geo.radius, 105.27f, 1e-2f);
    EXPECT_NEAR(geo.floorY, 197.54f, 1e-3f);

    // Offset bounds move everything with them.
    const auto moved = VuView::makeGeo({10.0f, 20.0f, 388.0f, 238.0f});
    // Both pivot.x and floorY shift by exactly the bounds' offset: 194 + 10 and 197.54 + 20.
    EXPECT_NEAR(moved.pivot.x, 204.0f, 1e-3f);
    EXPECT_NEAR(moved.floorY, 217.54f, 1e-3f);

    // The insets exceed the empty bounds, yet window size and radius come out as zero rather than
    // negative.
    const auto empty = VuView::makeGeo({});
    EXPECT_EQ(empty.window.getWidth(), 0.0f);
    EXPECT_EQ(empty.window.getHeight(), 0.0f);
    EXPECT_EQ(empty.radius, 0.0f);
}

TEST(VuNeedle, PositionMapsLinearlyOntoPlusMinus47Degrees)
{
    struct Case
    {
        double position, degrees, tolerance;
    };
    // The expected angles are -47 + 94 x position degrees. For example, 0.70796 gives 66.55 - 47 =
    // 19.55 and -0.035 gives -50.29, so the stops beyond 0 and 1 still follow the same line.
    // Dividing an amplitude by 1.4125 puts 10^(-3/20) at 0.5012, which is 0.11 degrees.
    const Case cases[] = {
        {0.70796, 19.55, 0.01},                             // 0 VU
        {1.0, 47.0, 1e-4},                                  // +3 VU, right end
        {0.0, -47.0, 1e-4},                                 // rest
        {-0.035, -50.3, 0.02},                              // rest stop
        {1.07, 53.6, 0.02},                                 // peg stop
        {std::pow(10.0, -3.0 / 20.0) / 1.4125, 0.11, 0.01}, // -3 VU, nearly upright
        {std::pow(10.0, -20.0 / 20.0) / 1.4125, -40.35, 0.01},
    };
    // Streaming the position makes a failing case identifiable.
    for (const auto& c : cases)
        EXPECT_NEAR(VuView::needleAngle(c.position) * kRadToDeg, c.degrees, c.tolerance) << c.position;
}

TEST(VuCaption, TextPerMode)
{
    // Only modes 1 to 5 have their own captions, and 0, 6 and -1 all read METER OFF. The double
    // spaces are part of the expected text.
    const std::pair<int, const char*> cases[] = {{0, "METER OFF"},   {1, "GAIN REDUCTION"}, {2, "OUTPUT  +4"},
                                                 {3, "OUTPUT  +10"}, {4, "OUTPUT"},         {5, "OUTPUT  +8"},
                                                 {6, "METER OFF"},   {-1, "METER OFF"}};
    for (const auto& [mode, text] : cases)
        EXPECT_EQ(VuView::caption(mode), juce::String(text)) << mode;
}

TEST(VuCache, RendersOncePerKeyAndAgainWhenTheKeyChanges)
{
    int mode = 1;
    bool on = true;
    VuView view;
    vutest::setUp(view, Energy::steel);
    // Capturing the locals by reference lets the test change mode and power between paints without
    // setting the view up again.
    view.getMode = [&] { return mode; };
    view.getOn = [&] { return on; };

    EXPECT_FALSE(view.face.isValid());
    paintView(view, 1.0f);
    ASSERT_TRUE(view.face.isValid());
    // Comparing the pixel-data pointers tells a reused image from a rebuilt one, and the copy
    // keeps the old pixels alive so that their address cannot be reused.
    const auto first = view.face; // holding a reference keeps its pixels alive
    paintView(view, 1.0f);
    EXPECT_EQ(view.face.getPixelData(), first.getPixelData());

    mode = 2;
    paintView(view, 1.0f);
    EXPECT_NE(view.face.getPixelData(), first.getPixelData());
    // A rebuild records the key it was made for, and faceOn below is the power half of that key.
    EXPECT_EQ(view.faceMode, 2);
    const auto second = view.face;
    paintView(view, 1.0f);
    EXPECT_EQ(view.face.getPixelData(), second.getPixelData());

    on = false;
    paintView(view, 1.0f);
    EXPECT_NE(view.face.getPixelData(), second.getPixelData());
    EXPECT_FALSE(view.faceOn);

    // Resizing alone drops the cache, with no paint in between.
    view.setSize(300, 200);
    EXPECT_FALSE(view.face.isValid());
}

TEST(VuCache, ImageFollowsThePhysicalPixelScale)
{
    // A scale of 0.5 still gives a 388 by 238 image, so the face is never smaller than the view's
    // logical size.
    const std::tuple<float, int, int> cases[] = {{1.0f, 388, 238}, {2.0f, 776, 476}, {0.5f, 388, 238}};
    for (const auto& [scale, w, h] : cases)
    {
        VuView view;
        vutest::setUp(view, Energy::steel);
        paintView(view, scale);
        EXPECT_EQ(view.face.getWidth(), w) << scale;
        EXPECT_EQ(view.face.getHeight(), h) << scale;
    }

    // A new scale rebuilds the cache even though on and mode are unchanged.
    VuView view;
    vutest::setUp(view, Energy::steel);
    paintView(view, 1.0f);
    paintView(view, 2.0f);
    // 388 x 2 = 776.
    EXPECT_EQ(view.face.getWidth(), 776);
}

TEST(VuCache, EmptyViewGetsAOneByOneImage)
{
    VuView view;
    vutest::setUp(view, Energy::storm);
    // With zero size the cache still holds a valid image of one pixel.
    view.setSize(0, 0);
    juce::Image canvas(juce::Image::ARGB, 4, 4, true);
    juce::Graphics g(canvas);
    view.paint(g);
    EXPECT_EQ(view.face.getWidth(), 1);
    EXPECT_EQ(view.face.getHeight(), 1);
}

TEST(VuFace, OnlyTheCaptionDiffersBetweenOutputScales)
{
    VuView view;
    vutest::setUp(view, Energy::steel);
    const auto plus4 = paintStatic(view, true, 2);
    const auto plus10 = paintStatic(view, true, 3);

    const auto geo = VuView::makeGeo(view.getLocalBounds().toFloat());
    // The band is 14 units tall, centred 0.4 radius above the pivot: 170.54 - 42.11 = 128.43. It
    // spans the window's width.
    const juce::Rectangle<float> caption(geo.window.getX(), geo.pivot.y - 0.4f * geo.radius - 7.0f,
                                         geo.window.getWidth(), 14.0f);
    const auto diff = vutest::differences(plus4, plus10);
    EXPECT_FALSE(diff.empty());
    for (const auto& p : diff)
        ASSERT_TRUE(caption.expanded(1.0f).contains(p.toFloat() + juce::Point<float>(0.5f, 0.5f))) << p.x << "," << p.y;
}

TEST(VuFace, PowerOffGreysTheWindowDropsTheLampAndRestsTheNeedle)
{
    // The feed reads zero with the power off, so the needle rests at position 0.
    VuView off, on;
    // Both views have the needle at 0 and mode 1, so power is the only difference between them.
    vutest::setUp(off, Energy::steel, 0.0f, 1, false);
    vutest::setUp(on, Energy::steel, 0.0f, 1, true);
    const auto dark = paintView(off, 1.0f);
    const auto lit = paintView(on, 1.0f);

    // Plain window, right of the pivot and well inside the scale arc.
    EXPECT_EQ(dark.getPixelAt(268, 107), juce::Colour(0xffb7ae99));
    // The same window pixel has different colours with the power off and on.
    EXPECT_EQ(lit.getPixelAt(268, 107), juce::Colour(0xfff6e8c2));
    // Inside the lamp's ellipse.
    EXPECT_EQ(dark.getPixelAt(238, 160), juce::Colour(0xffb7ae99));
    EXPECT_EQ(lit.getPixelAt(238, 160), juce::Colour(0xfffff7df));

    // The red core of the needle, 80 units out at 47 degrees left of vertical.
    const float a = -0.820304811f;
    // The angle is measured from vertical and is negative to the left. sin(-47 degrees) x 80 is
    // -58.5 and cos x 80 is 54.6, so the sample is at about (135, 115).
    const auto core = dark.getPixelAt((int) (194.0f + 80.0f * std::sin(a)), (int) (170.54f - 80.0f * std::cos(a)));
    EXPECT_GT(core.getRed(), 180);
    EXPECT_LT(core.getGreen(), 110);
}

TEST(VuFace, NeedleIsTheOnlyLiveChange)
{
    VuView low, high;
    // The two needles are far apart, so their drawings cannot overlap.
    vutest::setUp(low, Energy::night, 0.1f);
    vutest::setUp(high, Energy::night, 0.9f);
    const auto a = paintView(low, 1.0f);
    const auto b = paintView(high, 1.0f);
    const auto geo = VuView::makeGeo({0.0f, 0.0f, 388.0f, 238.0f});
    const auto diff = vutest::differences(a, b);
    EXPECT_FALSE(diff.empty());
    for (const auto& p : diff)
        ASSERT_TRUE(geo.window.contains(p.toFloat())) << p.x << "," << p.y;
}

class VuScene : public ::testing::TestWithParam<int>
{
};

TEST_P(VuScene, RendersIdenticallyWhateverTheNeedleModeAndPower)
{
    // The parameter is cast straight to Energy. The values come from INSTANTIATE_TEST_SUITE_P
    // below.
    const auto energy = static_cast<Energy>(GetParam());
    VuView a, b, c;
    vutest::setUp(a, energy, 0.3f, 1, true);
    vutest::setUp(b, energy, 0.9f, 3, false);
    vutest::setUp(c, energy, 0.3f, 1, true);
    // Two views with identical setups painted at scale 2 must match exactly, so the cached
    // rendering is deterministic.
    EXPECT_TRUE(vutest::identical(paintView(a, 2.0f), paintView(c, 2.0f)));
    // Different needle, mode and power lambdas leave paintStatic unchanged when it is given the
    // same power and mode.
    EXPECT_TRUE(vutest::identical(paintStatic(a, true, 1), paintStatic(b, true, 1)));

    // Mode and power only change what lies inside the scale window.
    const auto geo = VuView::makeGeo({0.0f, 0.0f, 388.0f, 238.0f});
    const auto reference = paintStatic(a, true, 1);
    // Power off, another output mode, and meter off are each compared with the lit mode-1 face.
    for (const auto& [on, mode] : {std::pair<bool, int>{false, 1}, {true, 3}, {true, 0}})
        for (const auto& p : vutest::differences(reference, paintStatic(a, on, mode)))
            ASSERT_TRUE(geo.window.expanded(1.0f).contains(p.toFloat() + juce::Point<float>(0.5f, 0.5f)))
                << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Energies, VuScene, ::testing::Values(0, 1, 2, 5, 9));

// The list includes out-of-range casts (-1 and 1000). Each one must match the steel face exactly.
TEST(VuTheme, EveryOtherEnergyDrawsTheSteelScene)
{
    VuView steel;
    vutest::setUp(steel, Energy::steel);
    const auto reference = paintStatic(steel, true, 1);
    for (int e : {0, 3, 4, 6, 7, -1, 1000})
    {
        VuView other;
        vutest::setUp(other, static_cast<Energy>(e));
        EXPECT_TRUE(vutest::identical(reference, paintStatic(other, true, 1))) << e;
    }

    VuView night, storm;
    vutest::setUp(night, Energy::night);
    vutest::setUp(storm, Energy::storm);
    // Night and storm each have a face of their own, distinct from steel and from each other.
    EXPECT_FALSE(vutest::identical(reference, paintStatic(night, true, 1)));
    EXPECT_FALSE(vutest::identical(paintStatic(night, true, 1), paintStatic(storm, true, 1)));
}
