/*
 * Renders the meter's three background scenes and checks where their shapes land, at 4x so one
 * meter unit spans four pixels. Several tests replay the view's seeded random sequence with
 * juce::Random to recompute star positions, bolt corners and cloud puffs, then compare them with
 * pixels or path vertices. Those checks hold only while the view draws its numbers in the same
 * order. The floor line sits at y 197.54 in these 388 by 238 bounds.
 */
#include "VuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using cardui::Energy;
using cardui::VuView;

namespace
{
// The meter's full area in meter units; the scene renders use the same 388 by 238 size.
const juce::Rectangle<float> kBounds(0.0f, 0.0f, 388.0f, 238.0f);

// Collects only move and line points, so a path built from straight segments yields its corners in
// order; curves and closes add nothing.
std::vector<juce::Point<float>> vertices(const juce::Path& path)
{
    std::vector<juce::Point<float>> out;
    juce::Path::Iterator it(path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            out.push_back({it.x1, it.y1});
    return out;
}

// Pixel of a 4x render at a point given in meter units.
juce::Colour at4x(const juce::Image& image, float x, float y)
{
    // Truncates instead of rounding, so a point at y 227.54 samples pixel row 910.
    return image.getPixelAt((int) (4.0f * x), (int) (4.0f * y));
}

// Sets up a view for the energy, lays out geometry for kBounds and paints one scene; any energy
// other than night or storm paints steel.
juce::Image scene(Energy energy, float scale)
{
    VuView view;
    vutest::setUp(view, energy);
    const auto geo = VuView::makeGeo(kBounds);
    return vutest::render(388, 238, scale,
                          [&](juce::Graphics& g)
                          {
                              if (energy == Energy::night)
                                  view.paintNight(g, geo);
                              else if (energy == Energy::storm)
                                  view.paintStorm(g, geo);
                              else
                                  view.paintSteel(g, geo);
                          });
}
} // namespace

TEST(VuSteelScene, RidgeAndLowestFlowersSitWhereTheFloorLinePutsThem)
{
    // A 4x render lets at4x sample at quarter-unit precision.
    const auto image = scene(Energy::steel, 4.0f);

    // The ridge passes through (194, floorY - 5), drawn in ink.
    EXPECT_LT(at4x(image, 194.0f, 192.54f).getPerceivedBrightness(), 0.35f);
    // The two lowest flowers are centred at floorY + 30 = 227.54, hearts in their middle.
    EXPECT_EQ(at4x(image, 0.27f * 388.0f, 227.54f), juce::Colour(0xffffd35c));
    EXPECT_EQ(at4x(image, 0.74f * 388.0f, 227.54f), juce::Colour(0xffffd35c));
}

TEST(VuNightScene, StarsFromSeedElevenLieAboveTheFloorAndShowOnTheSky)
{
    const float floorY = 197.54f;
    const auto image = scene(Energy::night, 4.0f);

    // Replays seed 11. Each of the 40 stars takes four draws: the radius comes from the first and
    // the position from the third and fourth. The second is drawn only to keep the sequence in
    // step.
    juce::Random random(11);
    int shown = 0;
    for (int i = 0; i < 40; ++i)
    {
        const float u1 = random.nextFloat(), u2 = random.nextFloat();
        const float u3 = random.nextFloat(), u4 = random.nextFloat();
        juce::ignoreUnused(u2);
        // Radius spans 0.4 to 1.3; for example, u1 of 0.5 gives 0.85.
        const float r = 0.9f * u1 + 0.4f;
        // Scales the draws to the sky above the floor: x from 0 to 388, y from 0 to floorY.
        const juce::Point<float> c(u3 * 388.0f, u4 * floorY);
        EXPECT_GE(c.x, 0.0f);
        EXPECT_LE(c.x, 388.0f);
        EXPECT_GE(c.y, 0.0f);
        EXPECT_LE(c.y, floorY);

        // A star stands out from the sky around it unless a later shape covers it.
        float around = 0.0f;
        // Eight samples at 45-degree steps on a circle three units outside the star, clamped to
        // the image, give the brightness of the surrounding sky.
        for (int k = 0; k < 8; ++k)
        {
            const auto p = c.getPointOnCircumference(r + 3.0f, (float) k * 0.785398f);
            around +=
                at4x(image, juce::jlimit(0.0f, 387.0f, p.x), juce::jlimit(0.0f, 237.0f, p.y)).getPerceivedBrightness();
        }
        // A star counts as shown when its centre is brighter than that average by more than 0.1.
        if (at4x(image, c.x, c.y).getPerceivedBrightness() > around / 8.0f + 0.1f)
            ++shown;
    }
    // Up to ten stars may be hidden by shapes drawn later.
    EXPECT_GE(shown, 30);
}

TEST(VuStormScene, BoltCornersFollowTheirSeeds)
{
    // Corner offsets: a base, less 0.09, plus a lean of 0.35 t; the ends and the tip are not jittered.
    const float t[11] = {0.0f, 0.4f, 0.4f, 0.72f, 0.7f, 1.0f, 0.58f, 0.6f, 0.3f, 0.3f, 0.0f};
    const float base[11] = {0.0f, -0.42f, -0.08f, -0.38f, -0.1f, 0.0f, 0.18f, -0.14f, 0.2f, -0.1f, 0.0f};
    auto expected = [&](juce::Point<float> a, juce::Point<float> b, float width, bool mirrored, int seed)
    {
        juce::Random random(seed);
        std::vector<juce::Point<float>> out;
        const float e = mirrored ? -1.0f : 1.0f;
        for (int i = 0; i < 11; ++i)
        {
            // For corner 1, k is -0.42 - 0.09 + 0.35 × 0.4 = -0.37 of the width.
            float k = base[i] - 0.09f + 0.35f * t[i];
            if (i == 0)
                k = -0.19f;
            else if (i == 10)
                k = 0.19f;
            // Only the eight jittered corners draw from the generator, each within ±0.015 of the
            // width, so the ends and the tip don't advance the sequence.
            const bool jittered = i != 0 && i != 5 && i != 10;
            const float j = jittered ? 0.03f * (random.nextFloat() - 0.5f) : 0.0f;
            out.push_back(
                i == 5 ? b
                       : juce::Point<float>(a.x + t[i] * (b.x - a.x) + (k + j) * e * width, a.y + t[i] * (b.y - a.y)));
        }
        return out;
    };

    struct Case
    {
        juce::Point<float> from, to;
        float width;
        bool mirrored;
        float seed;
        int randomSeed;
    };
    const float floorY = 197.54f;
    // Bolt seed 2 pairs with generator seed 2011 and bolt seed 3 with 3011; the widths are 0.095
    // and 0.15 of the meter width.
    const Case cases[] = {
        {{0.08f * 388.0f, 0.18f * 238.0f}, {0.05f * 388.0f, 0.56f * 238.0f}, 0.095f * 388.0f, true, 2.0f, 2011},
        {{0.905f * 388.0f, 0.24f * 238.0f}, {0.885f * 388.0f, floorY - 2.0f}, 0.15f * 388.0f, false, 3.0f, 3011},
    };
    for (const auto& c : cases)
    {
        const auto pts = vertices(VuView::cartoonBolt(c.from, c.to, c.width, c.mirrored, c.seed));
        const auto want = expected(c.from, c.to, c.width, c.mirrored, c.randomSeed);
        ASSERT_EQ(pts.size(), want.size());
        for (size_t i = 0; i < pts.size(); ++i)
        {
            EXPECT_NEAR(pts[i].x, want[i].x, 1e-3f) << c.seed << " corner " << i;
            EXPECT_NEAR(pts[i].y, want[i].y, 1e-3f) << c.seed << " corner " << i;
        }
        // The tip must equal the end point exactly, not just within the tolerance.
        EXPECT_EQ(pts[5], c.to);
    }

    // The right bolt's tip touches down two units above the floor line.
    const auto right = vertices(VuView::cartoonBolt(cases[1].from, cases[1].to, cases[1].width, false, 3.0f));
    EXPECT_NEAR(right[5].y, floorY - 2.0f, 1e-4f);
    EXPECT_NEAR(right[5].x, 0.885f * 388.0f, 1e-4f);

    // Mirroring flips the horizontal offsets only.
    const auto plain = vertices(VuView::cartoonBolt({0.0f, 0.0f}, {0.0f, 100.0f}, 40.0f, false, 5.0f));
    const auto flipped = vertices(VuView::cartoonBolt({0.0f, 0.0f}, {0.0f, 100.0f}, 40.0f, true, 5.0f));
    for (size_t i = 0; i < plain.size(); ++i)
    {
        EXPECT_FLOAT_EQ(flipped[i].x, -plain[i].x);
        EXPECT_FLOAT_EQ(flipped[i].y, plain[i].y);
    }
}

TEST(VuStormScene, FlashMarksTheStrikeEightUnitsAboveTheFloor)
{
    const auto image = scene(Energy::storm, 4.0f);
    // The flash colour must appear exactly at the right bolt's x, 8 units above the floor.
    EXPECT_EQ(at4x(image, 0.885f * 388.0f, 197.54f - 8.0f), juce::Colour(0xfffff3b0));
}

TEST(VuStormScene, CreasesTouchOnlyTheUpperPuffs)
{
    VuView view;
    vutest::setUp(view, Energy::storm);
    const juce::Point<float> c(100.0f, 110.0f);
    const float s = 100.0f;
    auto draw = [&](bool creased) {
        return vutest::render(200, 200, 1.0f,
                              [&](juce::Graphics& g) { view.stormCloud(g, c, s, false, 8.0f, creased); });
    };

    // Upper puffs 4 to 7 from the seed 8 * 100 + 3, after the four lower puffs' draws.
    juce::Random random(803);
    // Skips twelve draws, three for each of the four lower puffs.
    for (int i = 0; i < 12; ++i)
        random.nextFloat();
    struct Puff
    {
        juce::Point<float> centre;
        float radius;
    };
    std::vector<Puff> upper;
    // Three upper puffs sit at -0.26, 0 and 0.26 of the size across, each with a small jitter,
    // raised 0.12 to 0.16 of the size, with radius 17 to 21 at size 100.
    const float upperX[3] = {-0.26f, 0.0f, 0.26f};
    for (float ox : upperX)
    {
        const float u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat();
        upper.push_back(
            {{c.x + (ox + 0.05f * (u1 - 0.5f)) * s, c.y + (-0.12f - 0.04f * u2) * s}, (0.17f + 0.04f * u3) * s});
    }
    // The top puff takes two draws and sits 27 units above the centre at size 100.
    const float u1 = random.nextFloat(), u2 = random.nextFloat();
    upper.push_back({{c.x + (-0.06f + 0.12f * u1) * s, c.y - 0.27f * s}, (0.19f + 0.03f * u2) * s});

    // The pixels that change when creases are turned on.
    const auto diff = vutest::differences(draw(false), draw(true));
    // More than 50 changed pixels shows that creases were drawn at all.
    EXPECT_GT(diff.size(), 50u);
    for (const auto& p : diff)
    {
        // Uses the pixel's centre, half a pixel in from its corner.
        const auto centre = p.toFloat() + juce::Point<float>(0.5f, 0.5f);
        bool near = false;
        for (const auto& puff : upper)
        {
            // A changed pixel passes if it lies within 2.5 units outside a puff's own edge, or
            // within 1 unit outside the same puff moved 3 right and 7 down at size 100.
            const auto shifted = puff.centre + juce::Point<float>(0.03f * s, 0.07f * s);
            near = near || centre.getDistanceFrom(puff.centre) <= puff.radius + 2.5f ||
                   centre.getDistanceFrom(shifted) <= puff.radius + 1.0f;
        }
        ASSERT_TRUE(near) << p.x << "," << p.y;
    }
}

TEST(VuStormScene, LidsSlopeDownTowardTheMiddleAndAnOpenEyeHasNone)
{
    VuView view;
    vutest::setUp(view, Energy::storm);
    // Draws the same eye centred at 50, 50, with only the slant changing.
    auto eye = [&](float slant)
    {
        return vutest::render(100, 100, 1.0f,
                              [&](juce::Graphics& g) {
                                  view.ghostEye(g, {50.0f, 50.0f}, 20.0f, 20.0f, 0.0f, slant, 1.0f);
                              });
    };

    // Sample the upper left and upper right of the white: the lid covers one side only.
    const juce::Point<int> left(40, 46), right(59, 46);
    const auto open = eye(0.0f);
    EXPECT_EQ(open.getPixelAt(left.x, left.y), juce::Colours::white);
    EXPECT_EQ(open.getPixelAt(right.x, right.y), juce::Colours::white);
    // A point higher up the white shows that an unslanted eye has no lid at all.
    EXPECT_EQ(open.getPixelAt(40, 38), juce::Colours::white);

    const auto leftEye = eye(-0.4f); // lid slopes down to the right
    EXPECT_EQ(leftEye.getPixelAt(left.x, left.y), juce::Colours::white);
    // Alpha 0 means nothing was painted there: for a negative slant the lid removes the white on
    // the right.
    EXPECT_EQ(leftEye.getPixelAt(right.x, right.y).getAlpha(), 0);

    const auto rightEye = eye(0.4f); // lid slopes down to the left
    // A positive slant moves the lid to the left side.
    EXPECT_EQ(rightEye.getPixelAt(left.x, left.y).getAlpha(), 0);
    EXPECT_EQ(rightEye.getPixelAt(right.x, right.y), juce::Colours::white);
}
