#include "cardui/CardEditor.h"

#include <cmath>

namespace cardui
{
namespace
{
constexpr float kGlide = 0.12f; // per 60 Hz tick: a time constant of about 0.13 s
constexpr int kTextPollTicks = 4;
constexpr float kHeaderTolerance = 0.04f; // dB the figure may drift before a repaint
const juce::Rectangle<int> kRibbonArea(50, 307, 340, 21);
} // namespace

CardEditor::CardEditor(juce::AudioProcessor& proc, CardSpec spec, VuFeed* givenFeed)
    : juce::AudioProcessorEditor(proc), feed(givenFeed != nullptr ? givenFeed : &ownFeed),
      surface(proc, std::move(spec), *feed)
{
    surface.statSource = [this] { return shownGr; };

    addAndMakeVisible(surface);
    surface.addMouseListener(this, true);

    setResizable(true, true);
    getConstrainer()->setFixedAspectRatio((double) (CardSurface::kWidth / CardSurface::kHeight));
    setResizeLimits(330, 461, 880, 1228);
    setSize((int) CardSurface::kWidth, (int) CardSurface::kHeight);

    shownGr = feed->grDb.load();
    startTimerHz(60);
}

CardEditor::~CardEditor()
{
    stopTimer();
    surface.removeMouseListener(this);
}

void CardEditor::paint(juce::Graphics& g)
{
    // An opaque card edge covers all but the rounded corners; fill only around it.
    if (surface.spec.theme.edge.isOpaque() && surface.isVisible())
    {
        const auto card =
            juce::Rectangle<float>(CardSurface::kWidth, CardSurface::kHeight).transformedBy(surface.getTransform());
        const float corner = 19.0f * card.getWidth() / CardSurface::kWidth;
        const auto clip = g.getClipBounds();
        for (const auto& r : {card.reduced(corner, 1.0f), card.reduced(1.0f, corner)})
        {
            const auto covered = juce::Rectangle<int>::leftTopRightBottom(
                (int) std::ceil(r.getX()), (int) std::ceil(r.getY()), (int) std::floor(r.getRight()),
                (int) std::floor(r.getBottom()));
            // A repaint within the card, such as the meter's, leaves nothing to fill.
            if (covered.contains(clip))
                return;
            g.excludeClipRegion(covered);
        }
    }
    g.fillAll(juce::Colour(0xff1c1c1e));
}

void CardEditor::resized()
{
    surface.setTransform(juce::AffineTransform::scale((float) getWidth() / CardSurface::kWidth));
}

void CardEditor::track(const juce::MouseEvent& e)
{
    surface.hoverPos = e.getEventRelativeTo(&surface).position;
    surface.hovering = true;
    surface.repaint();
}

void CardEditor::mouseMove(const juce::MouseEvent& e)
{
    track(e);
}

void CardEditor::mouseDrag(const juce::MouseEvent& e)
{
    track(e);
}

void CardEditor::mouseExit(const juce::MouseEvent& e)
{
    // Moving onto a child of the card is not leaving it.
    const auto pos = e.getEventRelativeTo(&surface).position;
    if (surface.getLocalBounds().contains((int) pos.x, (int) pos.y))
        return;

    surface.hoverPos = {};
    surface.hovering = false;
    surface.repaint();
}

void CardEditor::timerCallback()
{
    if (surface.art != nullptr)
        surface.art->repaint();
    else
        surface.meter.refresh();

    const float target = feed->grDb.load();
    if (std::isfinite(target))
        shownGr += (target - shownGr) * kGlide;

    if (++ticks % kTextPollTicks != 0)
        return;

    const auto stat = surface.spec.stat ? surface.spec.stat().first : juce::String();
    if (std::abs(shownGr - paintedGr) > kHeaderTolerance || stat != lastStat)
    {
        paintedGr = shownGr;
        lastStat = stat;
        // A figure that still reads as the one asked for, and as the one last painted
        // (a paint may come a tick after it was asked for), needs no repaint: it would
        // redraw the same pixels. Most small glides round to the same tenth.
        const auto shown = surface.headerStat();
        if (shown != askedStat || shown != surface.paintedStat())
        {
            askedStat = shown;
            // Only the figure and unit: where they are now and wherever they were painted.
            surface.repaintStat(surface.statArea().getUnion(surface.takeStatPainted()));
        }
    }

    const auto subtitle = surface.spec.subtitle ? surface.spec.subtitle() : juce::String();
    if (subtitle != lastSubtitle)
    {
        lastSubtitle = subtitle;
        surface.repaint(kRibbonArea);
    }
}
} // namespace cardui
