/*
 * Drawing helpers that give the card art a hand-inked look. wobble() redraws any path with a
 * small, seeded sideways drift, and VuView::inkP() strokes such a wobbled copy in meterInk()'s
 * colour. The VuView shape methods here (sparkle, bubble, flower, heart, impact) each fill a plain
 * shape, sometimes shade it with crescent(), and then ink its outline through inkP(). holo(),
 * drawEnergy(), moonPath() and rounded() are free-standing pieces for the foil, the energy badge,
 * moon shapes and header type.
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
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

// Brings an angle into [-pi, pi] by whole turns, e.g. 4.0 becomes 4.0 - 6.283 = -2.283; the loops
// run once per turn, so they are meant for angles a few turns off at most.
double wrapPi(double a)
{
    while (a > juce::MathConstants<double>::pi)
        a -= kTwoPi;
    while (a < -juce::MathConstants<double>::pi)
        a += kTwoPi;
    return a;
}

juce::Font pickRoundedFace(float height)
{
    // The rounded face is rarely installed on Linux: a geometric demi-bold reads closest,
    // and a bold sans is always there.
    struct Choice
    {
        juce::String family, style;
    };
    // The typeface search runs once, on the first call; every later call reuses the chosen family
    // and style.
    static const Choice choice = []
    {
        const auto families = juce::Font::findAllTypefaceNames();
        if (families.contains("Arial Rounded MT Bold"))
            return Choice{"Arial Rounded MT Bold", {}};
        if (families.contains("URW Gothic") && juce::Font::findAllTypefaceStyles("URW Gothic").contains("Demi"))
            return Choice{"URW Gothic", "Demi"};
        if (families.contains("DejaVu Sans"))
            return Choice{"DejaVu Sans", "Bold"};
        return Choice{juce::Font::getDefaultSansSerifFontName(), "Bold"};
    }();
    // An empty style marks the rounded face, which is opened by family with the plain flag rather
    // than by a style name.
    if (choice.style.isEmpty())
        return juce::Font(choice.family, height, juce::Font::plain);
    return juce::Font(choice.family, choice.style, height);
}
} // namespace

juce::Path wobble(const juce::Path& path, float amount, float seed)
{
    // Two sines of arc length, so the drift is at most amount in either direction and changes
    // smoothly along the outline; seed shifts both phases so equal paths with different seeds
    // wobble differently.
    auto offset = [amount, seed](float u)
    { return amount * (0.6f * std::sin(0.071f * u + seed) + 0.4f * std::sin(0.19f * u + 2.3f * seed)); };

    juce::Path out;
    // Curves are flattened to line segments within 0.4 units, so every output point lies near the
    // source outline before it is displaced.
    juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.4f);
    // Arc length carries on across sub-paths, so the drift continues from one sub-path to the next
    // rather than restarting.
    float s = 0.0f;
    while (it.next())
    {
        const juce::Point<float> p1(it.x1, it.y1), p2(it.x2, it.y2);
        const auto delta = p2 - p1;
        const float len = delta.getDistanceFromOrigin();
        // A zero-length segment gets a zero normal and is not displaced, which also avoids
        // dividing by zero.
        const juce::Point<float> n =
            len > 0.0f ? juce::Point<float>(-delta.y / len, delta.x / len) : juce::Point<float>();

        // The iterator's index counts segments within a sub-path: 0 marks the first.
        if (it.subPathIndex == 0)
            out.startNewSubPath(p1 + n * offset(s));

        // Roughly one output point every 4 units, at least one per segment: a segment 10 long
        // gives floor(2.5) = 2 steps, at t = 0.5 and t = 1.
        const int steps = std::max((int) std::floor(len / 4.0f), 1);
        for (int i = 1; i <= steps; ++i)
        {
            const float t = (float) i / (float) steps;
            // A segment's last point uses offset(s + len), the same drift value the next segment
            // begins from, so the wobble has no jumps in amount between segments.
            out.lineTo(p1 + delta * t + n * offset(s + t * len));
        }

        s += len;
        if (it.closesSubPath)
            out.closeSubPath();
    }
    return out;
}

void crescent(juce::Graphics& g, const juce::Path& shape, float dx, float dy, const juce::FillType& fill)
{
    juce::Graphics::ScopedSaveState state(g);
    // Clipping to the shape keeps the fill inside it; ScopedSaveState restores the clip on return.
    g.reduceClipRegion(shape);

    juce::Path band;
    // With even-odd filling, the oversized rectangle minus the shifted copy leaves only the
    // shape's rim opposite the shift; shifting by (2, 2), for example, leaves a sliver along the
    // top-left edge. The 40-unit margin keeps shifts up to that size inside the rectangle.
    band.addRectangle(shape.getBounds().expanded(40.0f));
    band.addPath(shape, juce::AffineTransform::translation(dx, dy));
    band.setUsingNonZeroWinding(false);
    g.setFillType(fill);
    g.fillPath(band);
}

juce::ColourGradient holo(juce::Point<float> from, juce::Point<float> to, float alpha, bool striped, float phase)
{
    static const juce::uint32 kHues[5] = {0xffb48cff, 0xff7fe9ff, 0xff8dffc8, 0xffffe07a, 0xffff8fd8};

    // Both end stops share the first hue; striped gradients make them transparent.
    const auto end = juce::Colour(kHues[0]).withAlpha(striped ? 0.0f : alpha);
    juce::ColourGradient grad(end, from, end, to, false);
    for (int i = 0; i < 10; ++i)
    {
        // The ten inner stops are spaced a tenth apart and rotated by phase, wrapping around: with
        // phase 0.35, stop 7 lands at 1.05 mod 1 = 0.05. Clamping to [0.01, 0.99] keeps them off
        // the end stops at 0 and 1.
        double p = std::fmod((double) i / 10.0 + (double) phase, 1.0);
        p = juce::jlimit(0.01, 0.99, p);
        // Striped gradients make every odd stop transparent, which gives alternating bands of
        // colour.
        const float a = (striped && (i % 2) == 1) ? 0.0f : alpha;
        grad.addColour(p, juce::Colour(kHues[(i + 1) % 5]).withAlpha(a));
    }
    return grad;
}

void drawEnergy(juce::Graphics& g, juce::Point<float> c, float r, Energy energy)
{
    // The enum's integer value picks the disc colour; values outside 1..6 use the first entry.
    const int e = (int) energy;

    g.setColour(juce::Colours::black.withAlpha(0.35f));
    // Shadow disc, one unit lower, under the coloured disc.
    g.fillEllipse(c.x - r, c.y + 1.0f - r, 2.0f * r, 2.0f * r);

    static const juce::uint32 kDiscs[7] = {0xfff4f2ec, 0xff8c97a2, 0xff2f2d38, 0xffe2432a,
                                           0xff3a9be6, 0xfff5c518, 0xffa55fd2};
    const juce::Colour disc(kDiscs[(e >= 1 && e <= 6) ? e : 0]);
    g.setGradientFill(juce::ColourGradient(disc.brighter(0.35f), c.x - 0.5f * r, c.y - 0.6f * r, disc.darker(0.25f),
                                           c.x + r, c.y + r, true));
    g.fillEllipse(c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.drawEllipse(c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.7f);

    // Maps fractions of the radius around the centre, so each glyph scales with the badge.
    auto at = [c, r](float fx, float fy) { return juce::Point<float>(c.x + fx * r, c.y + fy * r); };

    switch (energy)
    {
    case Energy::neutral:
    {
        juce::Path star;
        star.addStar(c, 6, 0.28f * r, 0.72f * r, 0.0f);
        g.setColour(juce::Colour(0xff4a4a48));
        g.fillPath(star);
        break;
    }
    case Energy::steel:
    {
        juce::Path hex, tri;
        // A rotation of pi/6 turns the hexagon's points away from the axes.
        hex.addPolygon(c, 6, 0.66f * r, 0.5235988f);
        tri.addPolygon(c, 3, 0.34f * r, 0.0f);
        g.setColour(juce::Colours::white);
        g.strokePath(hex, juce::PathStrokeType(0.16f * r));
        g.fillPath(tri);
        break;
    }
    case Energy::night:
        g.setColour(juce::Colour(0xfff0eef5));
        g.fillEllipse(c.x - 0.52f * r, c.y - 0.52f * r, 1.04f * r, 1.04f * r);
        g.setColour(juce::Colour(0xff2f2d38));
        // A second disc in the night disc's base colour, offset up and right, covers most of the
        // pale disc and leaves a crescent moon.
        g.fillEllipse(c.x - 0.3f * r, c.y - 0.62f * r, 0.98f * r, 0.98f * r);
        break;
    case Energy::fire:
    {
        juce::Path p;
        p.startNewSubPath(at(0.0f, -0.62f));
        p.cubicTo(at(0.55f, -0.1f), at(0.5f, 0.55f), at(0.0f, 0.6f));
        p.cubicTo(at(-0.5f, 0.55f), at(-0.55f, 0.0f), at(0.0f, -0.62f));
        p.closeSubPath();
        g.setColour(juce::Colours::white);
        g.fillPath(p);
        break;
    }
    case Energy::water:
    {
        juce::Path p;
        p.startNewSubPath(at(0.0f, -0.66f));
        p.cubicTo(at(0.2f, -0.3f), at(0.5f, -0.05f), at(0.5f, 0.2f));
        p.cubicTo(at(0.5f, 0.5f), at(0.26f, 0.66f), at(0.0f, 0.66f));
        p.cubicTo(at(-0.26f, 0.66f), at(-0.5f, 0.5f), at(-0.5f, 0.2f));
        p.cubicTo(at(-0.5f, -0.05f), at(-0.2f, -0.3f), at(0.0f, -0.66f));
        p.closeSubPath();
        g.setColour(juce::Colours::white);
        g.fillPath(p);
        break;
    }
    case Energy::storm:
    {
        juce::Path p;
        p.startNewSubPath(at(0.18f, -0.66f));
        p.lineTo(at(-0.38f, 0.08f));
        p.lineTo(at(-0.02f, 0.08f));
        p.lineTo(at(-0.2f, 0.66f));
        p.lineTo(at(0.4f, -0.14f));
        p.lineTo(at(0.04f, -0.14f));
        p.closeSubPath();
        g.setColour(juce::Colour(0xff1b1a20));
        g.fillPath(p);
        break;
    }
    case Energy::mystic:
    {
        juce::Path eye;
        eye.startNewSubPath(at(-0.68f, 0.0f));
        eye.quadraticTo(at(0.0f, -0.62f), at(0.68f, 0.0f));
        eye.quadraticTo(at(0.0f, 0.62f), at(-0.68f, 0.0f));
        eye.closeSubPath();
        g.setColour(juce::Colours::white);
        g.fillPath(eye);
        g.setColour(juce::Colour(0xff6a2f96));
        g.fillEllipse(c.x - 0.27f * r, c.y - 0.27f * r, 0.54f * r, 0.54f * r);
        g.setColour(juce::Colour(0xff1d1027));
        g.fillEllipse(c.x - 0.11f * r, c.y - 0.11f * r, 0.22f * r, 0.22f * r);
        break;
    }
    default:
        break;
    }
}

juce::Font rounded(float height)
{
    return pickRoundedFace(height);
}

// Outline of the part of disc 1 that lies outside disc 2.
juce::Path moonPath(juce::Point<float> c1, float r1, juce::Point<float> c2, float r2)
{
    juce::Path p;
    const double d = c1.getDistanceFrom(c2);
    if (!(d > 0.0))
    {
        // Concentric discs have no lit side: what is left is a ring, or nothing.
        if (r2 < r1)
        {
            p.addEllipse(c1.x - r1, c1.y - r1, 2.0f * r1, 2.0f * r1);
            p.addEllipse(c2.x - r2, c2.y - r2, 2.0f * r2, 2.0f * r2);
            p.setUsingNonZeroWinding(false);
        }
        return p;
    }

    const double phi = angleOf(c1, c2);
    // The law of cosines gives the angle at c1 between the direction to c2 and each point where
    // the circles cross. With r1 = r2 = 10 and d = 10 the argument is 0.5, so alpha is 60 degrees
    // and the outer arc sweeps 240. The clamp handles circles that do not cross: if they lie
    // apart, alpha is 0 and the whole first circle is traced; if disc 2 holds disc 1, alpha is pi
    // and the outline collapses to a point.
    const double alpha =
        std::acos(juce::jlimit(-1.0, 1.0, (d * d + (double) r1 * r1 - (double) r2 * r2) / (2.0 * r1 * d)));

    constexpr int kSteps = 64;
    const double outerSweep = kTwoPi - 2.0 * alpha;
    const auto start = polar(c1, r1, phi + alpha);
    p.startNewSubPath(start);
    juce::Point<float> end = start;
    for (int i = 1; i <= kSteps; ++i)
    {
        end = polar(c1, r1, phi + alpha + outerSweep * i / kSteps);
        p.lineTo(end);
    }

    const double a = angleOf(c2, end);
    const double b = angleOf(c2, start);
    double sweep = wrapPi(b - a);
    const double psi = angleOf(c2, c1);
    // Of the two ways round circle 2 between the arc ends, this keeps the one whose midpoint faces
    // c1, the inner edge that bites into disc 1.
    if (std::abs(wrapPi(a + sweep / 2.0 - psi)) > juce::MathConstants<double>::halfPi)
        sweep += sweep > 0.0 ? -kTwoPi : kTwoPi;
    for (int i = 1; i <= kSteps; ++i)
        p.lineTo(polar(c2, r2, a + sweep * i / kSteps));

    p.closeSubPath();
    return p;
}

juce::Colour meterInk(Energy energy)
{
    // Night and storm get a near-black ink; every other energy gets the dark default.
    return juce::Colour(energy == Energy::night || energy == Energy::storm ? 0xff07060b : 0xff272338);
}

void VuView::inkP(juce::Graphics& g, const juce::Path& path, float width, float seed, float amount) const
{
    g.setColour(meterInk(energy));
    g.strokePath(wobble(path, amount, seed), softStroke(width));
}

void VuView::sparkle(juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, float seed) const
{
    juce::Path star;
    // A four-pointed star with its inner radius 0.3 of the outer one, softened at the corners
    // before filling and inking.
    star.addStar(centre, 4, 0.3f * size, size, 0.0f);
    star = star.createPathWithRoundedCorners(0.12f * size);
    g.setColour(colour);
    g.fillPath(star);
    inkP(g, star, 1.5f, seed, 0.25f);
}

void VuView::bubble(juce::Graphics& g, juce::Point<float> centre, float radius, float seed) const
{
    const auto body = circle(centre, radius);
    g.setColour(juce::Colours::white.withAlpha(0.45f));
    g.fillPath(body);
    // The pale blue crescent falls along the upper-left rim, opposite the (2, 2) shift.
    crescent(g, body, 2.0f, 2.0f, juce::Colour(0xffc9f1ff).withAlpha(0.7f));
    inkP(g, body, 1.5f, seed, 0.15f);

    juce::Path glint;
    const float gr = 0.62f * radius;
    // JUCE measures these angles clockwise from twelve o'clock, so -1.25 to -0.35 radians puts the
    // glint on the upper left; the stroke is never thinner than 1.4.
    glint.addCentredArc(centre.x, centre.y, gr, gr, 0.0f, -1.25f, -0.35f, true);
    g.setColour(juce::Colours::white);
    g.strokePath(glint, softStroke(std::max(0.22f * radius, 1.4f)));
}

void VuView::flower(juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, float turn) const
{
    juce::Path petals;
    // Five petal circles are spaced a fifth of a turn apart and rotated by turn; turn also seeds
    // the ink, so each rotation wobbles differently.
    for (int k = 0; k < 5; ++k)
        petals.addPath(circle(polar(centre, 0.62f * size, turn + k * 2.0f * kPi / 5.0f), 0.5f * size));
    g.setColour(colour);
    g.fillPath(petals);
    inkP(g, petals, 1.3f, turn, 0.12f);

    const auto heartOf = circle(centre, 0.34f * size);
    g.setColour(juce::Colour(0xffffd35c));
    g.fillPath(heartOf);
    inkP(g, heartOf, 1.1f, turn + 1.0f, 0.1f);
}

void VuView::heart(juce::Graphics& g, juce::Point<float> c, float s, juce::Colour colour, float seed) const
{
    juce::Path p;
    p.startNewSubPath(c.x, c.y + 0.9f * s);
    p.cubicTo(c.x - 1.5f * s, c.y - 0.1f * s, c.x - 0.9f * s, c.y - 1.25f * s, c.x, c.y - 0.45f * s);
    p.cubicTo(c.x + 0.9f * s, c.y - 1.25f * s, c.x + 1.5f * s, c.y - 0.1f * s, c.x, c.y + 0.9f * s);
    p.closeSubPath();

    g.setColour(colour);
    g.fillPath(p);
    // Shifting the copy up and left leaves the darker crescent along the heart's lower-right edge.
    crescent(g, p, -0.2f * s, -0.2f * s, colour.darker(0.18f));
    inkP(g, p, 1.6f, seed, 0.2f);

    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.fillEllipse(c.x - 0.62f * s, c.y - 0.55f * s, 0.34f * s, 0.26f * s);
}

void VuView::impact(juce::Graphics& g, juce::Point<float> c, float s, float turn) const
{
    const juce::Colour glow(0xffffe45c);
    g.setGradientFill(
        juce::ColourGradient(glow.withAlpha(0.55f), c, glow.withAlpha(0.0f), {c.x + 2.4f * s, c.y}, true));
    g.fillEllipse(c.x - 2.4f * s, c.y - 1.2f * s, 4.8f * s, 2.4f * s);

    juce::Path star;
    // A seven-pointed star, rotated by turn; turn also seeds its ink.
    star.addStar(c, 7, 0.35f * s, s, turn);
    star = star.createPathWithRoundedCorners(0.08f * s);
    g.setColour(juce::Colour(0xfffff3b0));
    g.fillPath(star);
    inkP(g, star, 1.4f, turn, 0.15f);
}
} // namespace cardui
