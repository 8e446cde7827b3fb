// The card's cached layers and partial repaints against painting everything afresh:
// whatever changes, the pixels must be the ones a full, uncached paint gives.
#include "CardTestSupport.h"
#include "VuTestSupport.h"
#include "XDisplay.h"
#include "cardui/JuceCompat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using cardui::CardEditor;
using cardui::VuView;

namespace
{
// Largest channel difference between two images of one size, alpha included.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            worst = std::max({worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                              std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
        }
    return worst;
}

juce::Image shot(juce::Component& c, float scale)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale);
}

// Two product editors on one processor: one paints through its caches, the other
// draws everything on every paint.
struct Pair
{
    MireoProcessor processor;
    std::unique_ptr<CardEditor> cached, direct;

    Pair()
    {
        processor.prepareToPlay(48000.0, 512);
        cached = cardtest::productEditor(processor);
        direct = cardtest::productEditor(processor);
        direct->getSurface().cacheLayers = false;
    }

    void both(const std::function<void(CardEditor&)>& change)
    {
        change(*cached);
        change(*direct);
    }
};

TEST(CardCache, CachedPaintsMatchFreshOnesThroughEveryChange)
{
    Pair p;
    auto& feed = p.processor.getFeed();
    feed.grDb.store(-6.3f);

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"header figure",
         [&]
         {
             p.both(
                 [](CardEditor& e)
                 {
                     for (int i = 0; i < 8; ++i)
                         e.timerCallback();
                 });
         }},
        {"model, so the ribbon's text", [&] { cardtest::setParam(p.processor, "model", 1.0f); }},
        {"values of the rows and slots",
         [&]
         {
             cardtest::setParam(p.processor, "peak", 0.83f);
             cardtest::setParam(p.processor, "mode", 1.0f);
             cardtest::setParam(p.processor, "bypass", 1.0f);
             cardtest::pump(20);
         }},
        {"pointer light",
         [&]
         {
             p.both(
                 [](CardEditor& e)
                 {
                     e.getSurface().hovering = true;
                     e.getSurface().hoverPos = {300.0f, 420.0f};
                 });
         }},
        {"light moved", [&] { p.both(
                                  [](CardEditor& e) {
                                      e.getSurface().hoverPos = {40.0f, 590.0f};
                                  }); }},
        {"pointer gone", [&] { p.both([](CardEditor& e) { e.getSurface().hovering = false; }); }},
        {"card texts", [&] { p.both([](CardEditor& e) { e.getSurface().spec.flavour = "A different story."; }); }},
        {"energy", [&] { p.both([](CardEditor& e) { e.getSurface().spec.energy = cardui::Energy::fire; }); }},
    };

    for (const auto& step : steps)
    {
        // Fill the caches at both scales first, so a stale one would show.
        for (float scale : {1.0f, 2.0f})
            shot(p.cached->getSurface(), scale);
        step.change();
        for (float scale : {1.0f, 2.0f})
            EXPECT_TRUE(cardtest::samePixels(shot(p.cached->getSurface(), scale), shot(p.direct->getSurface(), scale)))
                << step.what << " at " << scale << "x";
    }
}

TEST(CardCache, ResizedEditorsMatchFreshOnes)
{
    Pair p;
    // Widths for 1, 0.75, 1.25, 1.75, 2 and about 1.14 units per pixel; at 1.5x also 1.125,
    // 1.875, 2.625 and 3, which the surface paints directly.
    for (int width : {440, 330, 550, 770, 880, 500, 440})
    {
        shot(*p.cached, 1.0f);
        p.both(
            [width](CardEditor& e) {
                e.getConstrainer()->setBoundsForComponent(&e, {0, 0, width, 614}, false, false, false, true);
            });
        ASSERT_EQ(p.cached->getWidth(), width);
        for (float scale : {1.0f, 1.5f, 2.0f})
        {
            const auto a = shot(*p.cached, scale), b = shot(*p.direct, scale);
            EXPECT_TRUE(cardtest::samePixels(a, b)) << width << " wide at " << scale << "x";
        }
    }
}

TEST(CardCache, EditorLooksLikeItsBackgroundFilledWholeUnderAFreshCard)
{
    Pair p;
    for (int width : {440, 330, 880})
    {
        p.both(
            [width](CardEditor& e) {
                e.getConstrainer()->setBoundsForComponent(&e, {0, 0, width, 614}, false, false, false, true);
            });
        for (float scale : {1.0f, 2.0f})
        {
            const auto got = shot(*p.cached, scale);
            juce::Image expected(juce::Image::ARGB, got.getWidth(), got.getHeight(), true);
            {
                juce::Graphics g(expected);
                g.addTransform(juce::AffineTransform::scale(scale));
                g.fillAll(juce::Colour(0xff1c1c1e));
                // The card, then the host's resize corner over it.
                for (auto* child : p.direct->getChildren())
                {
                    juce::Graphics::ScopedSaveState saved(g);
                    g.setOrigin(child->getPosition());
                    g.addTransform(child->getTransform());
                    child->paintEntireComponent(g, false);
                }
            }
            EXPECT_TRUE(cardtest::samePixels(got, expected)) << width << " wide at " << scale << "x";
        }
    }
}

TEST(CardCache, BackgroundAndGlareAreReusedUntilWhatTheyShowChanges)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto& s = editor->getSurface();

    shot(s, 1.0f);
    const auto background = s.backgroundImage();
    const auto glare = s.glareImage();
    ASSERT_TRUE(background.isValid());
    ASSERT_TRUE(glare.isValid());
    EXPECT_EQ(background.getWidth(), 440);
    EXPECT_EQ(background.getHeight(), 614);

    // The header figure is drawn over the background, not into it.
    s.spec.stat = [] { return std::pair<juce::String, juce::String>("-9.9", "GR"); };
    shot(s, 1.0f);
    EXPECT_EQ(s.backgroundImage().getPixelData(), background.getPixelData());
    EXPECT_EQ(s.glareImage().getPixelData(), glare.getPixelData());

    cardtest::setParam(processor, "model", 1.0f); // the ribbon's text
    shot(s, 1.0f);
    EXPECT_NE(s.backgroundImage().getPixelData(), background.getPixelData());
    EXPECT_EQ(s.glareImage().getPixelData(), glare.getPixelData());

    const auto withW = s.backgroundImage();
    s.hovering = true;
    s.hoverPos = {200.0f, 200.0f};
    shot(s, 1.0f);
    EXPECT_NE(s.backgroundImage().getPixelData(), withW.getPixelData());
    EXPECT_NE(s.glareImage().getPixelData(), glare.getPixelData());

    shot(s, 2.0f);
    EXPECT_EQ(s.backgroundImage().getWidth(), 880);
    EXPECT_EQ(s.glareImage().getHeight(), 1228);
}

TEST(CardHeader, FigureAndUnitAreDrawnAsDrawTextDrawsThem)
{
    // The card's own paint with the texts laid out once, against its paint without them
    // and the texts drawn over it with drawText(): the figure right-aligned in
    // (276, 24, 110, 36), the unit bottom-right in a box u wide ending 3 left of it.
    MireoProcessor processor;
    auto withTexts = cardtest::productEditor(processor);
    auto without = cardtest::productEditor(processor);
    without->getSurface().spec.stat = [] { return std::pair<juce::String, juce::String>(); };

    const std::pair<const char*, const char*> cases[] = {
        {"3.2", "GR"}, {"12.5", "GR"}, {"7", "HP"}, {"", "dB"}, {"1234.5", "WIDE UNIT"}};
    for (float scale : {1.0f, 2.0f})
        for (const auto& [figure, unit] : cases)
        {
            withTexts->getSurface().spec.stat = [figure = juce::String(figure), unit = juce::String(unit)]
            { return std::make_pair(figure, unit); };
            auto paint = [scale](cardui::CardSurface& s, const std::function<void(juce::Graphics&)>& over)
            {
                return vutest::render(440, 614, scale,
                                      [&](juce::Graphics& g)
                                      {
                                          s.paint(g);
                                          over(g);
                                      });
            };
            const auto got = paint(withTexts->getSurface(), [](juce::Graphics&) {});
            const auto expected =
                paint(without->getSurface(),
                      [&](juce::Graphics& g)
                      {
                          const auto figureFont = cardui::gill(32.0f, "Bold");
                          const auto unitFont = cardui::gill(12.5f, "Bold");
                          const float f = cardui::compat::stringWidth(figureFont, figure);
                          const float u = std::max(cardui::compat::stringWidth(unitFont, unit) + 2.0f, 27.0f);
                          g.setColour(without->getSurface().spec.theme.ink);
                          g.setFont(figureFont);
                          g.drawText(figure, juce::Rectangle<float>(276.0f, 24.0f, 110.0f, 36.0f),
                                     juce::Justification::centredRight, false);
                          g.setFont(unitFont);
                          g.drawText(unit, juce::Rectangle<float>(386.0f - f - 3.0f - u, 37.0f, u, 16.0f),
                                     juce::Justification::bottomRight, false);
                      });
            EXPECT_TRUE(cardtest::samePixels(got, expected)) << figure << " " << unit << " at " << scale << "x";
        }
}

TEST(CardHeader, StatAreaHoldsEveryPixelTheFigureChanges)
{
    MireoProcessor processor;
    auto editor = cardtest::productEditor(processor);
    auto& s = editor->getSurface();
    s.cacheLayers = false;

    const std::pair<const char*, const char*> cases[][2] = {
        {{"0.0", "GR"}, {"12.5", "GR"}},
        {{"3.1", "GR"}, {"3.2", "GR"}},
        {{"7", "HP"}, {"1234.5", "dB"}},
        {{"888.8", "WIDE UNIT"}, {"", ""}},
    };
    for (const auto& c : cases)
    {
        juce::Rectangle<int> areas;
        std::vector<juce::Image> shots;
        for (const auto& [figure, unit] : c)
        {
            s.spec.stat = [figure = juce::String(figure), unit = juce::String(unit)]
            { return std::make_pair(figure, unit); };
            const auto area = s.statArea();
            areas = areas.isEmpty() ? area : areas.getUnion(area);
            s.takeStatPainted();
            shots.push_back(shot(s, 1.0f));
            // What the paint reports having covered is where the texts are.
            EXPECT_EQ(s.takeStatPainted(), area) << figure;
            EXPECT_TRUE(s.takeStatPainted().isEmpty());
        }
        const auto diff = vutest::differences(shots[0], shots[1]);
        EXPECT_FALSE(diff.empty()) << c[0].first;
        for (const auto& px : diff)
            ASSERT_TRUE(areas.contains(px)) << c[0].first << " to " << c[1].first << " at " << px.x << "," << px.y;
    }
}

TEST(CardHeader, GlidesThatStillReadTheSameTenthRepaintNothing)
{
    MireoProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto& feed = processor.getFeed();
    feed.grDb.store(-3.02f);
    auto editor = cardtest::productEditor(processor);
    auto& surface = editor->getSurface();
    cardtest::Window window(*editor);
    cardtest::pump(600);
    surface.takeStatPainted();

    // -3.02 to -2.96 moves the figure by more than 0.04 dB, yet both read "3.0".
    feed.grDb.store(-2.96f);
    cardtest::pumpUntil([&] { return std::abs(editor->getShownGr() + 2.96f) < 0.001f; });
    cardtest::pump(200);
    EXPECT_TRUE(surface.takeStatPainted().isEmpty());
    EXPECT_EQ(surface.paintedStat().first, "3.0");

    feed.grDb.store(-3.3f);
    EXPECT_TRUE(cardtest::pumpUntil([&] { return surface.paintedStat().first == "3.3"; }));
    EXPECT_FALSE(surface.takeStatPainted().isEmpty());
}

// The meter's needle-only repaint: painting just the area refresh() marks, over the
// previous frame, gives the pixels of a full paint at the new position.
struct MeterFrames
{
    VuView view;
    float needle = 0.0f;

    explicit MeterFrames(cardui::Energy energy)
    {
        vutest::setUp(view, energy);
        view.getNeedle = [this] { return needle; };
    }

    juce::RectangleList<int> sweep(float from, float to) const
    {
        return juce::RectangleList<int>(view.needleArea(from).getUnion(view.needleArea(to)));
    }

    // The window's card behind the meter is opaque; any opaque colour stands in for it.
    void paintOver(juce::Image& image, float scale, const juce::RectangleList<int>* clip)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        if (clip != nullptr)
            g.reduceClipRegion(*clip);
        g.fillAll(juce::Colour(0xff6a5d3b));
        view.paint(g);
    }

    juce::Image full(float scale)
    {
        juce::Image image(juce::Image::ARGB, juce::roundToInt((float) view.getWidth() * scale),
                          juce::roundToInt((float) view.getHeight() * scale), true);
        paintOver(image, scale, nullptr);
        return image;
    }
};

TEST(MeterRepaint, NeedleSweepRepaintsExactlyWhatAFullPaintChanges)
{
    // Below the window's clip (169.54 - 1.5 = 168.04 on the product's meter) nothing of
    // the needle shows, so its box stops there rather than round the pivot at 170.54.
    {
        MeterFrames m(cardui::Energy::steel);
        for (float v : {0.0f, 0.5f, 1.07f})
            EXPECT_EQ(m.view.needleArea(v).getBottom(), 169) << v;
    }

    const std::pair<float, float> moves[] = {{0.70796f, 0.71f}, {0.0f, 1.0f}, {1.0f, 0.02f},
                                             {0.3f, 0.31f},     {0.5f, 0.5f}, {0.95f, 0.6f}};
    for (auto energy : {cardui::Energy::steel, cardui::Energy::storm})
        for (float scale : {1.0f, 2.0f})
            for (const auto& [from, to] : moves)
            {
                MeterFrames m(energy);
                m.needle = from;
                m.view.refresh();
                auto frame = m.full(scale);

                m.needle = to;
                m.view.refresh();
                const auto expected = m.full(scale);
                const auto sweep = m.sweep(from, to);
                for (const auto& px : vutest::differences(frame, expected))
                    ASSERT_TRUE(sweep.containsPoint(
                        {(int) std::floor((float) px.x / scale), (int) std::floor((float) px.y / scale)}))
                        << from << " to " << to << " at " << scale << "x: " << px.x << "," << px.y;

                m.paintOver(frame, scale, &sweep);
                // The hub is blitted pixel for pixel, so a repaint's edge through it changes nothing.
                EXPECT_EQ(largestDifference(frame, expected), 0) << from << " to " << to << " at " << scale << "x";
            }

    // The box holds every pixel the needle touches anywhere on the scale, stop to stop:
    // each step's changes lie within its box.
    for (float scale : {1.0f, 2.0f})
    {
        MeterFrames m(cardui::Energy::steel);
        m.needle = -0.035f;
        auto frame = m.full(scale);
        for (int i = 1; i <= 32; ++i)
        {
            const float from = m.needle, to = -0.035f + 1.105f * (float) i / 32.0f;
            m.needle = to;
            const auto next = m.full(scale);
            const auto sweep = m.sweep(from, to);
            for (const auto& px : vutest::differences(frame, next))
                ASSERT_TRUE(sweep.containsPoint(
                    {(int) std::floor((float) px.x / scale), (int) std::floor((float) px.y / scale)}))
                    << from << " to " << to << " at " << scale << "x: " << px.x << "," << px.y;
            frame = next;
        }
    }
}

TEST(MeterRepaint, NeedleClippedOnlyAlongTheWindowsRimMatchesOneClippedWhole)
{
    // Whole paints and needle boxes, stop to stop, against the rounded clip taken whole.
    // On the product's meter the hub hides all the needle meets of the rim; on a narrow
    // one the needle runs out through the window's sides and corners, on a short one
    // through its top.
    for (const auto size : {juce::Point<int>(388, 238), juce::Point<int>(150, 238), juce::Point<int>(388, 90)})
        for (auto energy : {cardui::Energy::steel, cardui::Energy::night})
            for (float scale : {1.0f, 2.0f})
            {
                MeterFrames split(energy), whole(energy);
                for (auto* m : {&split, &whole})
                    m->view.setSize(size.x, size.y);
                whole.view.splitLiveClip = false;
                float from = 0.0f;
                for (int i = 0; i <= 12; ++i)
                {
                    const float to = -0.035f + 1.105f * (float) i / 12.0f;
                    split.needle = whole.needle = to;
                    auto a = split.full(scale), b = whole.full(scale);
                    EXPECT_TRUE(vutest::identical(a, b))
                        << size.x << " by " << size.y << ", " << to << " at " << scale << "x";

                    split.needle = whole.needle = from;
                    const auto box = split.sweep(from, to);
                    split.paintOver(a, scale, &box);
                    whole.paintOver(b, scale, &box);
                    EXPECT_TRUE(vutest::identical(a, b))
                        << size.x << " by " << size.y << ", " << from << " over " << to << " at " << scale << "x";
                    from = to;
                }
            }
}

TEST(MeterRepaint, TicksBetweenPaintsAskForOneBoxThatErasesTheNeedleLastPainted)
{
    for (float scale : {1.0f, 2.0f})
    {
        MeterFrames m(cardui::Energy::steel);
        m.needle = 0.2f;
        m.view.refresh();
        auto frame = m.full(scale);
        EXPECT_TRUE(m.view.pendingRepaint().isEmpty());

        // Two ticks before the next paint: the box of the second holds the first's.
        m.needle = 0.6f;
        m.view.refresh();
        const auto first = m.view.pendingRepaint();
        m.needle = 0.9f;
        m.view.refresh();
        const auto both = m.view.pendingRepaint();
        EXPECT_TRUE(both.contains(first));

        juce::RectangleList<int> clip(both);
        m.paintOver(frame, scale, &clip);
        EXPECT_EQ(largestDifference(frame, m.full(scale)), 0) << scale << "x";
        EXPECT_TRUE(m.view.pendingRepaint().isEmpty());
    }
}

TEST(MeterRepaint, OpaqueAreaIsCoveredWhateverTheSceneScaleAndPower)
{
    // The card skips its background under this area, so nothing of it may show through.
    // At one and two pixels per unit that is the whole meter, so every scene must fill it.
    for (int energy : {0, 1, 2, 5, 9})
        for (float scale : {0.75f, 1.0f, 1.5f, 2.0f})
            for (bool on : {true, false})
            {
                VuView view;
                vutest::setUp(view, static_cast<cardui::Energy>(energy), 0.5f, 1, on);
                const auto image = vutest::render(388, 238, scale, [&](juce::Graphics& g) { view.paint(g); });
                const auto area = view.opaqueArea(scale);
                ASSERT_FALSE(area[0].isEmpty());
                if (scale == 1.0f || scale == 2.0f)
                {
                    EXPECT_EQ(area[0], view.getLocalBounds());
                }
                for (const auto& r : area)
                {
                    const auto px = (r.toFloat() * scale).getSmallestIntegerContainer();
                    for (int y = px.getY(); y < px.getBottom(); ++y)
                        for (int x = px.getX(); x < px.getRight(); ++x)
                            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 255)
                                << energy << " " << scale << "x " << on << " at " << x << "," << y;
                }
            }
}

TEST(MeterRepaint, PaintsShowTheStateTheLastRefreshTook)
{
    MeterFrames m(cardui::Energy::steel);
    m.needle = 0.2f;
    const auto undriven = m.full(1.0f); // without refresh() the feed is read as it paints
    m.needle = 0.9f;
    EXPECT_FALSE(vutest::identical(undriven, m.full(1.0f)));

    m.needle = 0.2f;
    m.view.refresh();
    m.needle = 0.9f; // moved after the frame's tick: this frame still shows 0.2
    EXPECT_TRUE(vutest::identical(undriven, m.full(1.0f)));
    m.view.refresh();
    EXPECT_FALSE(vutest::identical(undriven, m.full(1.0f)));
}

TEST(MeterRepaint, NeedleMovesSmallerThanAnEighthOfAPixelAtTheTipAreNotRepainted)
{
    // The tip swings 116.27 units from the pivot (a radius of 0.74 of the 142.26-unit
    // window, plus 11) and the scale spans 1.6406 rad: a position step of 0.0004 moves it
    // 0.076 pixels at one pixel per unit and 0.153 at two.
    for (const auto& [scale, seen] : {std::pair<float, bool>(1.0f, false), std::pair<float, bool>(2.0f, true)})
    {
        MeterFrames m(cardui::Energy::steel);
        m.needle = 0.5f;
        m.view.refresh();
        const auto before = m.full(scale);
        m.needle = 0.5004f;
        m.view.refresh();
        EXPECT_EQ(!vutest::identical(before, m.full(scale)), seen) << scale << "x";
    }

    // Small steps add up against the needle last shown, so a slow creep still shows.
    MeterFrames m(cardui::Energy::steel);
    m.needle = 0.5f;
    m.view.refresh();
    const auto before = m.full(1.0f);
    for (int i = 1; i <= 10; ++i)
    {
        m.needle = 0.5f + 0.0004f * (float) i;
        m.view.refresh();
    }
    EXPECT_FALSE(vutest::identical(before, m.full(1.0f)));
}

TEST(MeterRepaint, HubBlitMatchesTheDrawnHubWithinTwoLevels)
{
    // One view runs through the energies so a hub image kept from the last one would show.
    VuView cached;
    for (float scale : {1.0f, 2.0f})
        for (auto energy : {cardui::Energy::steel, cardui::Energy::night, cardui::Energy::storm})
            for (float needle : {0.0f, 0.5f, 1.0f})
            {
                vutest::setUp(cached, energy, needle);
                cached.face = juce::Image();
                VuView drawn;
                vutest::setUp(drawn, energy, needle);
                drawn.cacheHub = false;
                auto paint = [&](VuView& v)
                {
                    return vutest::render(388, 238, scale,
                                          [&](juce::Graphics& g)
                                          {
                                              g.fillAll(juce::Colour(0xff6a5d3b));
                                              v.paint(g);
                                          });
                };
                const auto a = paint(cached), b = paint(drawn);
                EXPECT_LE(largestDifference(a, b), 2) << needle << " at " << scale << "x";
                const auto pivot = VuView::makeGeo({388.0f, 238.0f}).pivot;
                for (const auto& px : vutest::differences(a, b))
                    ASSERT_LE(
                        std::max(std::abs((float) px.x / scale - pivot.x), std::abs((float) px.y / scale - pivot.y)),
                        21.0f)
                        << needle << " at " << scale << "x: " << px.x << "," << px.y;
            }
}

TEST(MeterRepaint, WindowAfterAMovingNeedleShowsWhatAFullPaintShows)
{
    MireoProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto& feed = processor.getFeed();
    feed.on.store(true);
    feed.mode.store(2);
    feed.needle.store(0.1f);
    feed.grDb.store(-2.0f);
    auto editor = cardtest::productEditor(processor);
    cardtest::Window window(*editor);
    ScreenGrab screen;
    ASSERT_TRUE(screen.ok());

    // The needle sweeps across the scale, the header figure glides, frame by frame.
    for (int frame = 0; frame < 40; ++frame)
    {
        feed.needle.store(0.1f + 0.9f * std::abs(std::sin(0.17f * (float) frame)));
        feed.grDb.store(-0.4f * (float) frame);
        cardtest::pump(17);
    }
    // The figure settles on the last reading, -15.6, and the last frames reach the screen.
    cardtest::pump(1500);

    const auto onScreen = screen.grab(editor->getScreenBounds());
    // A copy of the editor painted at once, without caches, with the same header figure.
    auto direct = cardtest::productEditor(processor);
    direct->getSurface().cacheLayers = false;
    const float gr = editor->getShownGr();
    direct->getSurface().statSource = [gr] { return gr; };
    const auto fresh = direct->createComponentSnapshot(direct->getLocalBounds(), true, 1.0f);
    ASSERT_TRUE(onScreen.isValid());
    ASSERT_EQ(onScreen.getBounds(), fresh.getBounds());
    // Gradients drawn at another offset within the window may round a level apart; a
    // stale needle or figure would differ by far more.
    EXPECT_LE(largestDifference(onScreen, fresh), 2);
}
} // namespace
