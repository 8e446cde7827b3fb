/*
 * Paints the night face back to front, each layer over the last: a dark gradient sky, a violet
 * glow around the panel centre, and a star field. Then come five rainbow blades, a crescent moon
 * with a halo and glint, a dark hill with a rainbow rim along its top, and finally the sparkles.
 * All positions are fractions of the meter bounds, so the scene scales with the component.
 */
#include "cardui/Ink.h"
#include "cardui/VuHelpers.h"
#include "cardui/VuView.h"

#include <algorithm>
#include <cmath>

namespace cardui
{
using namespace vu;

namespace
{
constexpr double kDegToRad = juce::MathConstants<double>::pi / 180.0;
constexpr int kBladeSteps = 48;
} // namespace

// Builds a band between an outer arc and an inner edge that tapers from zero at both ends to the
// full thickness at mid-arc. It draws three layers: a faint wide stroke as a halo, then the opaque
// fill, then a white highlight along the middle 64% of the arc, just inside its outer edge.
void VuView::blade(juce::Graphics& g, const Geo&, juce::Point<float> c, float radius, float fromDeg, float toDeg,
                   float thickness, float phase) const
{
    const double a0 = fromDeg * kDegToRad;
    const double span = (toDeg - fromDeg) * kDegToRad;

    juce::Path band;
    band.startNewSubPath(polar(c, radius, a0));
    for (int i = 1; i <= kBladeSteps; ++i)
        band.lineTo(polar(c, radius, a0 + span * i / kBladeSteps));
    // The inner edge is walked from the end back to the start, so the closed outline never crosses
    // itself.
    for (int i = kBladeSteps; i >= 0; --i)
    {
        const double t = (double) i / kBladeSteps;
        // sin(pi) comes out a hair off zero; keep the power's base non-negative.
        const double taper = std::pow(std::max(std::sin(juce::MathConstants<double>::pi * t), 0.0), 0.8);
        band.lineTo(polar(c, (float) (radius - thickness * taper), a0 + t * span));
    }
    band.closeSubPath();

    const auto box = band.getBounds();
    // The rainbow runs diagonally across the band's own bounds; phase shifts the hues so each
    // blade differs.
    juce::FillType fill(holo(box.getTopLeft(), box.getBottomRight(), 1.0f, false, phase));

    fill.setOpacity(0.16f);
    g.setFillType(fill);
    g.strokePath(band, softStroke(2.2f * thickness));

    fill.setOpacity(0.9f);
    g.setFillType(fill);
    g.fillPath(band);

    juce::Path light;
    const float lr = radius - 0.22f * thickness;
    const double l0 = a0 + 0.18 * span, lspan = 0.64 * span;
    light.startNewSubPath(polar(c, lr, l0));
    for (int i = 1; i <= kBladeSteps; ++i)
        light.lineTo(polar(c, lr, l0 + lspan * i / kBladeSteps));
    g.setColour(juce::Colours::white.withAlpha(0.75f));
    g.strokePath(light, softStroke(1.3f));
}

void VuView::darkGround(juce::Graphics& g, const Geo& geo) const
{
    const auto& b = geo.bounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float floorY = geo.floorY;

    // The hill runs 10 px past both sides and the bottom, so no edge of it shows.
    juce::Path ground;
    ground.startNewSubPath(x - 10.0f, floorY - 4.0f);
    ground.cubicTo(x + 0.2f * w, floorY - 24.0f, x + 0.36f * w, floorY - 6.0f, x + 0.5f * w, floorY - 5.0f);
    ground.cubicTo(x + 0.66f * w, floorY - 4.0f, x + 0.82f * w, floorY - 18.0f, x + w + 10.0f, floorY + 2.0f);
    ground.lineTo(x + w + 10.0f, y + h + 10.0f);
    ground.lineTo(x - 10.0f, y + h + 10.0f);
    ground.closeSubPath();

    g.setColour(juce::Colour(0xff08070c));
    g.fillPath(ground);
    // Shifting the hill 2.5 px down leaves a 2.5 px band along its top edge, filled as the rainbow
    // rim.
    crescent(g, ground, 0.0f, 2.5f, holo({x, floorY}, {x + w, floorY}, 0.95f, false, 0.3f));
}

void VuView::paintNight(juce::Graphics& g, const Geo& geo) const
{
    const auto& b = geo.bounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float floorY = geo.floorY;
    auto at = [&](float fx, float fy) { return juce::Point<float>(x + fx * w, y + fy * h); };

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0c0a14), x, y, juce::Colour(0xff050409), x, y + h, false));
    g.fillRect(b);

    const auto centre = geo.panel.getCentre();
    const juce::Colour glow(0xff2a1a4a);
    g.setGradientFill(juce::ColourGradient(glow.withAlpha(0.7f), centre, glow.withAlpha(0.0f),
                                           {centre.x + 0.6f * w, centre.y}, true));
    g.fillRect(b);

    // A fixed seed gives the same stars on every repaint. Radii run from 0.4 to 1.3 and alpha from
    // 0.25 to 0.75, all placed above floorY.
    juce::Random random(11);
    for (int i = 0; i < 40; ++i)
    {
        const float u1 = random.nextFloat(), u2 = random.nextFloat();
        const float u3 = random.nextFloat(), u4 = random.nextFloat();
        const float r = 0.9f * u1 + 0.4f;
        g.setColour(juce::Colour(0xffe9e4ff).withAlpha(0.5f * u2 + 0.25f));
        g.fillEllipse(x + u3 * w - r, y + u4 * (floorY - y) - r, 2.0f * r, 2.0f * r);
    }

    // The blade centres lie far below or above the meter (fy 1.45 to 2.1, or -0.55 and -0.6), so
    // only sweeping arcs cross the face.
    blade(g, geo, at(0.7f, 1.45f), 1.3f * h, -58.0f, -8.0f, 13.0f, 0.0f);
    blade(g, geo, at(0.66f, 1.5f), 1.16f * h, -60.0f, -30.0f, 6.0f, 0.35f);
    blade(g, geo, at(0.25f, -0.55f), 1.3f * h, 95.0f, 150.0f, 12.0f, 0.55f);
    blade(g, geo, at(0.3f, -0.6f), 1.18f * h, 108.0f, 140.0f, 5.0f, 0.8f);
    blade(g, geo, at(0.5f, 2.1f), 1.36f * h, -22.0f, 24.0f, 7.0f, 0.2f);

    const auto moon = at(0.095f, 0.22f);
    const float r = 0.12f * h;
    const juce::Colour halo(0xffffe27a);
    g.setGradientFill(
        juce::ColourGradient(halo.withAlpha(0.28f), moon, halo.withAlpha(0.0f), {moon.x + 2.1f * r, moon.y}, true));
    g.fillPath(circle(moon, 2.1f * r));

    // The shadow disc is slightly smaller and offset up and to the right, leaving the lit crescent
    // on the lower left.
    const auto lit = moonPath(moon, r, moon + juce::Point<float>(0.43f * r, -0.23f * r), 0.95f * r);
    g.setColour(juce::Colour(0xfffff1a8));
    g.fillPath(lit);
    // The shift of (-0.2r, -0.2r) shades the crescent's lower-right edges in a deeper gold.
    crescent(g, lit, -0.2f * r, -0.2f * r, juce::Colour(0xffe9bf4c));
    inkP(g, lit, 2.5f, 2.0f, 0.4f);

    juce::Path glint;
    // A short white arc inside the left side of the moon.
    glint.addCentredArc(moon.x, moon.y, 0.72f * r, 0.72f * r, 0.0f, -2.6179938f, -1.7453293f, true);
    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.strokePath(glint, softStroke(2.2f));

    // The hill comes after the blades and the moon, so it covers whatever reaches below the floor.
    darkGround(g, geo);

    sparkle(g, at(0.93f, 0.1f), 10.0f, juce::Colour(0xffffe27a), 0.0f);
    sparkle(g, at(0.8f, 0.3f), 6.0f, juce::Colour(0xff9ff0ff), 2.7f);
    sparkle(g, at(0.965f, 0.5f), 7.0f, juce::Colour(0xffffa6e6), 5.4f);
    sparkle(g, at(0.05f, 0.6f), 6.0f, juce::Colour(0xffc9adff), 8.1f);
    sparkle(g, at(0.28f, 0.04f), 6.0f, juce::Colour(0xffffe27a), 10.8f);
    sparkle(g, at(0.13f, 0.44f), 5.0f, juce::Colour(0xff9ff0ff), 13.5f);
}
} // namespace cardui
