/*
 * Paints the light scene behind the meter, which paintStatic uses whenever the energy is neither
 * night nor storm. Layers go back to front, each over the last: a sky gradient, a holo wash, a
 * white glow centred on the panel, four clouds, bubbles, a hill topped by a ridge line at floorY,
 * then flowers, hearts and sparkles. Positions are fractions of the bounds, while sizes stay in
 * fixed units.
 */
#include "cardui/Ink.h"
#include "cardui/VuHelpers.h"
#include "cardui/VuView.h"

#include <initializer_list>

namespace cardui
{
namespace
{
constexpr float kHalfPi = juce::MathConstants<float>::halfPi;

// Puffs of upper half-ellipses left to right over a sagging flat bottom.
juce::Path cloudPath(float x0, float y0, std::initializer_list<float> radii)
{
    juce::Path p;
    p.startNewSubPath(x0, y0);
    float cursor = x0;
    for (float r : radii)
    {
        // Each arc is centred one radius past the cursor, so it runs over the top from the cursor
        // to cursor + 2r, and the next puff starts where this one ends; radii {11, 15, 11} span x0
        // to x0+22, x0+22 to x0+52 and x0+52 to x0+74.
        p.addCentredArc(cursor + r, y0, r, 1.05f * r, 0.0f, -kHalfPi, kHalfPi, false);
        cursor += 2.0f * r;
    }
    // The control point 9 below the midpoint makes the bottom sag 4.5 below y0 at its middle on
    // the way back to the start.
    p.quadraticTo((x0 + cursor) / 2.0f, y0 + 9.0f, x0, y0);
    p.closeSubPath();
    return p;
}
} // namespace

void VuView::paintSteel(juce::Graphics& g, const Geo& geo) const
{
    const auto& b = geo.bounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float floorY = geo.floorY;
    auto at = [&](float fx, float fy) { return juce::Point<float>(x + fx * w, y + fy * h); };

    juce::ColourGradient sky(juce::Colour(0xffd9e2ff), x, y, juce::Colour(0xffffecf5), x, floorY, false);
    sky.addColour(0.55, juce::Colour(0xffeee6ff));
    g.setGradientFill(sky);
    g.fillRect(b);

    g.setGradientFill(holo({x, y}, {x + w, y + h}, 0.42f, true, 0.05f));
    g.fillRect(b);

    const auto centre = geo.panel.getCentre();
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.85f), centre,
                                           juce::Colours::white.withAlpha(0.0f), {centre.x + 0.52f * w, centre.y},
                                           true));
    g.fillRect(b);

    // The first cloud starts 14 left of the bounds, so part of it runs off the edge.
    for (const auto& cloud : {cloudPath(x - 14.0f, y + 0.3f * h, {11.0f, 15.0f, 11.0f}),
                              cloudPath(x + 0.785f * w, y + 0.24f * h, {9.0f, 14.0f, 11.0f, 8.0f}),
                              cloudPath(x + 0.02f * w, y + 0.7f * h, {8.0f, 12.0f, 9.0f}),
                              cloudPath(x + 0.84f * w, y + 0.66f * h, {10.0f, 14.0f, 10.0f})})
    {
        g.setColour(juce::Colours::white);
        g.fillPath(cloud);
        crescent(g, cloud, 3.0f, -4.0f, juce::Colour(0xffdcd7f2));
        // The cloud's left edge goes where other calls pass a seed, so each cloud gets its own
        // value.
        inkP(g, cloud, 2.2f, cloud.getBounds().getX(), 0.6f);
    }

    bubble(g, at(0.085f, 0.47f), 7.0f, 0.935f);
    bubble(g, at(0.135f, 0.56f), 4.0f, 1.485f);
    bubble(g, at(0.925f, 0.43f), 8.0f, 10.175f);
    bubble(g, at(0.87f, 0.1f), 5.0f, 9.57f);
    bubble(g, at(0.955f, 0.54f), 4.0f, 10.505f);

    juce::Path ridge;
    ridge.startNewSubPath(x - 10.0f, floorY + 2.0f);
    ridge.cubicTo(x + 0.18f * w, floorY - 18.0f, x + 0.34f * w, floorY - 8.0f, x + 0.5f * w, floorY - 5.0f);
    ridge.cubicTo(x + 0.68f * w, floorY - 2.0f, x + 0.84f * w, floorY - 22.0f, x + w + 10.0f, floorY - 6.0f);
    // The hill is the ridge closed 10 below the bounds and 10 past both sides, so its fill reaches
    // every edge; the ridge stays open so inkP traces only the top line.
    auto hill = ridge;
    hill.lineTo(x + w + 10.0f, y + h + 10.0f);
    hill.lineTo(x - 10.0f, y + h + 10.0f);
    hill.closeSubPath();
    g.setColour(juce::Colour(0xffc8cdea));
    g.fillPath(hill);
    crescent(g, hill, 0.0f, 7.0f, juce::Colour(0xffe9ebfa));
    inkP(g, ridge, 2.6f, 5.0f, 0.6f);

    flower(g, {x + 0.07f * w, floorY + 14.0f}, 6.5f, juce::Colour(0xffffffff), 0.63f);
    flower(g, {x + 0.15f * w, floorY + 25.0f}, 5.0f, juce::Colour(0xffffc2d6), 1.35f);
    flower(g, {x + 0.27f * w, floorY + 30.0f}, 4.5f, juce::Colour(0xffffffff), 2.43f);
    flower(g, {x + 0.74f * w, floorY + 30.0f}, 5.0f, juce::Colour(0xffffc2d6), 6.66f);
    flower(g, {x + 0.86f * w, floorY + 17.0f}, 6.5f, juce::Colour(0xffffffff), 7.74f);
    flower(g, {x + 0.95f * w, floorY + 29.0f}, 4.5f, juce::Colour(0xffd2f5e4), 8.55f);

    heart(g, at(0.945f, 0.29f), 6.0f, juce::Colour(0xffff9dbb), 1.0f);
    heart(g, at(0.05f, 0.12f), 5.0f, juce::Colour(0xffffb7cc), 2.0f);

    sparkle(g, at(0.13f, 0.08f), 8.0f, juce::Colour(0xfffff3a6), 0.0f);
    sparkle(g, at(0.25f, 0.72f), 6.0f, juce::Colours::white, 3.1f);
    sparkle(g, at(0.965f, 0.84f), 7.0f, juce::Colour(0xffc9f7ff), 6.2f);
    sparkle(g, at(0.73f, 0.04f), 6.0f, juce::Colours::white, 9.3f);
    sparkle(g, at(0.05f, 0.85f), 6.0f, juce::Colour(0xffffd3e6), 12.4f);
}
} // namespace cardui
