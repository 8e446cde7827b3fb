/*
 * Paints the storm scene and the ghosts, bolts and clouds in it. paintStorm layers a dark
 * gradient, a glow round the panel, flashes, rain, blades, ghost auras and tails, bolts, clouds,
 * ghost faces, the ground, an impact and sparkles, each over the last, so a face sits on the cloud
 * drawn before it. The helpers that jitter their shapes seed a juce::Random from their seed
 * argument, so the same call draws the same shape every time the face is rebuilt.
 */
#include "cardui/Ink.h"
#include "cardui/VuHelpers.h"
#include "cardui/VuView.h"

#include <algorithm>

namespace cardui
{
using namespace vu;

namespace
{
const juce::Colour kViolet(0xff9a6bff);
const juce::Colour kPupil(0xff1b1030);
const juce::Colour kBrow(0xff0b0a10);

juce::Path ellipse(juce::Point<float> c, float rx, float ry)
{
    juce::Path p;
    p.addEllipse(c.x - rx, c.y - ry, 2.0f * rx, 2.0f * ry);
    return p;
}
} // namespace

void VuView::ghostAura(juce::Graphics& g, juce::Point<float> c, float r, float alpha) const
{
    // Only the circle of radius r is filled, so the aura ends exactly where its gradient reaches
    // clear.
    g.setGradientFill(juce::ColourGradient(kViolet.withAlpha(alpha), c, kViolet.withAlpha(0.0f), {c.x + r, c.y}, true));
    g.fillPath(circle(c, r));
}

void VuView::ghostTail(juce::Graphics& g, juce::Point<float> t, float len, float wid, float sway, float seed) const
{
    juce::Path p;
    // A tapered tail: one side curves from the top edge, wid wide at t, down to a tip len below
    // and sway to the side, and the other curves back up.
    p.startNewSubPath(t.x - 0.5f * wid, t.y);
    p.cubicTo(t.x - 0.55f * wid, t.y + 0.45f * len, t.x + 0.2f * sway - 0.2f * wid, t.y + 0.7f * len, t.x + sway,
              t.y + len);
    p.cubicTo(t.x + 0.35f * sway + 0.15f * wid, t.y + 0.62f * len, t.x + 0.6f * wid, t.y + 0.4f * len, t.x + 0.5f * wid,
              t.y);
    p.closeSubPath();

    // inkP comes before the fill, so the fill paints over whatever of it falls inside the tail.
    inkP(g, p, 4.0f, seed, 0.3f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b3752), t.x, t.y,
                                           juce::Colour(0xff6d58a8).withAlpha(0.85f), t.x, t.y + len, false));
    g.fillPath(p);
    crescent(g, p, -3.0f, 0.0f, kViolet.withAlpha(0.45f));
}

void VuView::ghostEye(juce::Graphics& g, juce::Point<float> c, float rx, float ry, float look, float slant,
                      float seed) const
{
    const auto eye = ellipse(c, rx, ry);

    // With a slant a lid cuts the top of the eye; its lower edge tilts by slant, so with slant
    // -0.4 it meets the right side 0.2 ry below the centre and the left side 0.6 ry above it.
    if (slant != 0.0f)
    {
        juce::Path lid;
        lid.startNewSubPath(c.x - 1.5f * rx, c.y - 1.5f * ry);
        lid.lineTo(c.x + 1.5f * rx, c.y - 1.5f * ry);
        lid.lineTo(c.x + 1.5f * rx, c.y - (0.2f + slant) * ry);
        lid.lineTo(c.x - 1.5f * rx, c.y - (0.2f - slant) * ry);
        lid.closeSubPath();

        juce::Graphics::ScopedSaveState state(g);
        juce::Path open;
        open.addRectangle(eye.getBounds().expanded(4.0f));
        open.addPath(lid);
        // Even-odd filling drops the part of the lid inside the rectangle out of the clip, so the
        // white, pupil, glint and brow are all cut off under the lid; the saved state restores the
        // clip on return.
        open.setUsingNonZeroWinding(false);
        g.reduceClipRegion(open);

        g.setColour(juce::Colours::white);
        g.fillPath(eye);
        // At look -0.8 the pupil's centre sits 0.36 rx left of c.
        const float px = c.x + look * 0.45f * rx;
        g.setColour(kPupil);
        g.fillEllipse(px - 0.55f * rx, c.y - 0.25f * ry, 1.1f * rx, 1.2f * ry);
        g.setColour(juce::Colours::white);
        g.fillEllipse(px - 0.3f * rx, c.y - 0.05f * ry, 0.35f * rx, 0.35f * rx);
        inkP(g, eye, 2.2f, seed, 0.15f);

        g.setColour(kBrow);
        g.strokePath(segment({c.x - 1.15f * rx, c.y - (0.2f - 1.15f * slant) * ry},
                             {c.x + 1.15f * rx, c.y - (0.2f + 1.15f * slant) * ry}),
                     softStroke(3.0f));
        return;
    }

    g.setColour(juce::Colours::white);
    g.fillPath(eye);
    const float px = c.x + look * 0.4f * rx;
    g.setColour(kPupil);
    g.fillEllipse(px - 0.5f * rx, c.y - 0.35f * ry, rx, 1.1f * ry);
    g.setColour(juce::Colours::white);
    g.fillEllipse(px - 0.28f * rx, c.y - 0.2f * ry, 0.36f * rx, 0.36f * rx);
    inkP(g, eye, 2.0f, seed, 0.15f);
}

void VuView::ghostGrin(juce::Graphics& g, juce::Point<float> c, float s, float seed) const
{
    juce::Path mouth;
    // A shallow upper lip and a lower curve pulled 0.48 s below c, both ending at the same left
    // corner.
    mouth.startNewSubPath(c.x - 0.5f * s, c.y - 0.08f * s);
    mouth.quadraticTo(c.x, c.y + 0.1f * s, c.x + 0.5f * s, c.y - 0.14f * s);
    mouth.quadraticTo(c.x + 0.05f * s, c.y + 0.48f * s, c.x - 0.5f * s, c.y - 0.08f * s);
    mouth.closeSubPath();
    g.setColour(juce::Colour(0xff2a1440));
    g.fillPath(mouth);

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(mouth);
        g.setColour(juce::Colour(0xffe0588e));
        g.fillEllipse(c.x - 0.08f * s, c.y + 0.12f * s, 0.3f * s, 0.2f * s);
    }

    juce::Path fang;
    fang.addTriangle(c.x - 0.28f * s, c.y - 0.02f * s, c.x - 0.14f * s, c.y + 0.03f * s, c.x - 0.22f * s,
                     c.y + 0.15f * s);
    g.setColour(juce::Colours::white);
    g.fillPath(fang);

    inkP(g, mouth, 2.4f, seed, 0.15f);
}

juce::Path VuView::cartoonBolt(juce::Point<float> a, juce::Point<float> b, float width, bool mirrored, float seed)
{
    // Each corner lies a fraction t of the way from a to b, shifted by k widths along x only, not
    // across the line from a to b.
    struct Corner
    {
        float t, k;
        bool jittered;
    };
    // Each k: a base offset, less 0.09, plus a lean of 0.35 t.
    static const Corner kCorners[11] = {{0.0f, -0.19f, false},  {0.4f, -0.37f, true}, {0.4f, -0.03f, true},
                                        {0.72f, -0.218f, true}, {0.7f, 0.055f, true}, {1.0f, 0.0f, false},
                                        {0.58f, 0.293f, true},  {0.6f, -0.02f, true}, {0.3f, 0.215f, true},
                                        {0.3f, -0.085f, true},  {0.0f, 0.19f, false}};

    // Seed 2 gives 2011; only the eight jittered corners draw from it, in order, so a seed always
    // gives the same bolt.
    juce::Random random((juce::int64)(seed * 1000.0f) + 11);
    const float e = mirrored ? -1.0f : 1.0f;
    const auto d = b - a;

    juce::Path p;
    for (int i = 0; i < 11; ++i)
    {
        const auto& k = kCorners[i];
        const float j = k.jittered ? 0.03f * (random.nextFloat() - 0.5f) : 0.0f;
        // Corner 5 is b itself, the tip. Mirroring flips every offset: mirrored with width 0.095
        // w, corner 1 lands 0.4 of the way down and about 0.035 w right of the line, before jitter
        // of at most 0.015 widths.
        const juce::Point<float> corner =
            i == 5 ? b : juce::Point<float>(a.x + k.t * d.x + (k.k + j) * e * width, a.y + k.t * d.y);
        if (i == 0)
            p.startNewSubPath(corner);
        else
            p.lineTo(corner);
    }
    p.closeSubPath();
    return p;
}

void VuView::bolt(juce::Graphics& g, const juce::Path& outline, float glow, float seed) const
{
    const auto b = outline.getBounds();
    // The glow box is 0.9 outline widths wider on each side and 0.15 heights taller at each end: a
    // 20 by 100 outline gives 56 by 130.
    const auto box = b.expanded(0.9f * b.getWidth(), 0.15f * b.getHeight());

    // An outline of no width would make the scale divide by zero, so it gets no glow.
    if (box.getWidth() > 0.0f)
    {
        juce::Graphics::ScopedSaveState state(g);
        const auto gc = box.getCentre();
        const float half = box.getWidth() / 2.0f;
        const juce::Colour yellow(0xffffe45c);
        // Scaling y by height over width about the centre turns the circle of radius half the box
        // width, and its gradient, into an ellipse filling the box: 130 / 56 stretches 28 to 65.
        g.addTransform(juce::AffineTransform::scale(1.0f, box.getHeight() / box.getWidth(), gc.x, gc.y));
        g.setGradientFill(juce::ColourGradient(yellow.withAlpha(0.32f * glow), gc, yellow.withAlpha(0.0f),
                                               {gc.x + half, gc.y}, true));
        g.fillPath(circle(gc, half));
    }

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfffffbe0), b.getCentreX(), b.getY(), juce::Colour(0xffffc21a),
                                           b.getCentreX(), b.getBottom(), false));
    g.fillPath(outline);
    crescent(g, outline, 4.0f, -2.0f, juce::Colour(0xffe89a10));
    crescent(g, outline, -3.0f, 2.0f, juce::Colours::white.withAlpha(0.85f));
    inkP(g, outline, 3.0f, seed, 0.3f);
}

void VuView::stormCloud(juce::Graphics& g, juce::Point<float> c, float s, bool bright, float seed, bool creased) const
{
    // One seeded sequence of 23 draws lays out all eight puffs, so a seed always gives the same
    // cloud.
    juce::Random random((juce::int64)(seed * 100.0f) + 3);
    struct Puff
    {
        juce::Point<float> centre;
        float radius;
    };
    static const float kLowerX[4] = {-0.36f, -0.12f, 0.12f, 0.36f};
    static const float kUpperX[3] = {-0.26f, 0.0f, 0.26f};
    Puff puffs[8];
    // Lower puffs sit 0.05 to 0.11 s below c with radii 0.13 to 0.17 s, jittered up to 0.02 s
    // across; upper ones 0.12 to 0.16 s above with radii 0.17 to 0.21 s; the crowning one 0.27 s
    // above.
    for (int i = 0; i < 4; ++i)
    {
        const float u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat();
        const float ox = kLowerX[i] + 0.04f * (u1 - 0.5f);
        puffs[i] = {{c.x + ox * s, c.y + (0.05f + 0.06f * u2) * s}, (0.13f + 0.04f * u3) * s};
    }
    for (int i = 0; i < 3; ++i)
    {
        const float u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat();
        const float ox = kUpperX[i] + 0.05f * (u1 - 0.5f);
        puffs[4 + i] = {{c.x + ox * s, c.y + (-0.12f - 0.04f * u2) * s}, (0.17f + 0.04f * u3) * s};
    }
    {
        const float u1 = random.nextFloat(), u2 = random.nextFloat();
        puffs[7] = {{c.x + (-0.06f + 0.12f * u1) * s, c.y - 0.27f * s}, (0.19f + 0.03f * u2) * s};
    }

    juce::Path cloud;
    for (const auto& puff : puffs)
        cloud.addPath(circle(puff.centre, puff.radius));

    // These inkP calls come before the fill and before any clip, so the fill paints over whatever
    // of them falls inside the cloud.
    for (int i = 0; i < 8; ++i)
        inkP(g, circle(puffs[i].centre, puffs[i].radius), bright ? 5.0f : 4.0f, (float) i + seed, 0.35f);

    const juce::Colour body(bright ? 0xff38354d : 0xff24222f);
    const juce::Colour top(bright ? 0xff58527a : 0xff353249);
    const juce::Colour shade(bright ? 0xff26243a : 0xff191823);

    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(cloud);
    // Everything from here is clipped to the cloud until return; this yellow base, under 30% of
    // the body colour, is what remains along the bottom edges.
    g.setColour(juce::Colour(0xffffd23f).withAlpha(bright ? 0.8f : 0.45f).overlaidWith(body.withAlpha(0.3f)));
    g.fillPath(cloud);

    {
        juce::Graphics::ScopedSaveState rims(g);
        // The cloud moved up 6 keeps only points with cloud 6 below them, so the top colour spares
        // a 6-unit band along the bottom edges; the cloud moved down 6 then keeps body off a band
        // along the top edges, which stays in the top colour.
        g.reduceClipRegion(cloud, juce::AffineTransform::translation(0.0f, -6.0f));
        g.setColour(top);
        g.fillPath(cloud);
        g.reduceClipRegion(cloud, juce::AffineTransform::translation(0.0f, 6.0f));
        g.setColour(body);
        g.fillPath(cloud);
    }

    if (creased)
    {
        for (int i = 4; i < 8; ++i)
        {
            const auto& puff = puffs[i];
            const auto shifted = circle(puff.centre + juce::Point<float>(0.03f * s, 0.07f * s), puff.radius);
            crescent(g, shifted, -0.03f * s, -0.07f * s, shade.withAlpha(0.75f));

            juce::Path crease;
            // The crease is the puff's lower rim, from about 112 to 234 degrees clockwise from the
            // top.
            crease.addCentredArc(puff.centre.x, puff.centre.y, puff.radius, puff.radius, 0.0f, 1.9477875f, 4.084070f,
                                 true);
            g.setColour(kBrow);
            g.strokePath(crease, softStroke(2.2f));
        }
    }
}

void VuView::paintStorm(juce::Graphics& g, const Geo& geo) const
{
    const auto& b = geo.bounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float floorY = geo.floorY;
    auto at = [&](float fx, float fy) { return juce::Point<float>(x + fx * w, y + fy * h); };

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0d0c17), x, y, juce::Colour(0xff050409), x, y + h, false));
    g.fillRect(b);

    const auto centre = geo.panel.getCentre();
    const juce::Colour glow(0xff1f2a4a);
    g.setGradientFill(juce::ColourGradient(glow.withAlpha(0.8f), centre, glow.withAlpha(0.0f),
                                           {centre.x + 0.6f * w, centre.y}, true));
    g.fillRect(b);

    for (const auto flash : {at(0.07f, 0.26f), at(0.9f, 0.34f)})
    {
        // The flash right of centre is bigger and brighter: radius 0.26 w at alpha 0.38, against
        // 0.14 w at 0.18.
        const bool right = flash.x > x + 0.5f * w;
        const float r = right ? 0.26f * w : 0.14f * w;
        const juce::Colour light(0xfffff1a0);
        g.setGradientFill(juce::ColourGradient(light.withAlpha(right ? 0.38f : 0.18f), flash, light.withAlpha(0.0f),
                                               {flash.x + r, flash.y}, true));
        g.fillPath(circle(flash, r));
    }

    // The fixed seed draws the same 70 streaks every time, each starting from 20 left to 20 right
    // of the bounds and between the top and floorY, 7 to 16 long, slanting left by 0.35 of its
    // length.
    juce::Random rain(23);
    for (int i = 0; i < 70; ++i)
    {
        const float u1 = rain.nextFloat(), u2 = rain.nextFloat(), u3 = rain.nextFloat(), u4 = rain.nextFloat();
        const juce::Point<float> start(x - 20.0f + u1 * (w + 40.0f), y + u2 * (floorY - y));
        const float len = 9.0f * u3 + 7.0f;
        g.setColour(juce::Colour(0xff9fb6ff).withAlpha(0.22f * u4 + 0.14f));
        g.drawLine(start.x, start.y, start.x - 0.35f * len, start.y + len, 1.1f);
    }

    blade(g, geo, at(0.5f, 2.1f), 1.36f * h, -22.0f, 24.0f, 6.0f, 0.2f);
    blade(g, geo, at(0.7f, 1.45f), 1.3f * h, -50.0f, -20.0f, 5.0f, 0.6f);

    ghostAura(g, at(0.06f, 0.12f), 0.16f * w, 0.22f);
    ghostAura(g, at(0.92f, 0.22f), 0.26f * w, 0.3f);

    ghostTail(g, at(0.025f, 0.16f), 0.12f * h, 0.03f * w, -0.02f * w, 11.0f);
    ghostTail(g, at(0.845f, 0.29f), 0.15f * h, 0.04f * w, -0.04f * w, 12.0f);
    ghostTail(g, at(0.97f, 0.29f), 0.22f * h, 0.05f * w, 0.02f * w, 13.0f);

    bolt(g, cartoonBolt(at(0.08f, 0.18f), at(0.05f, 0.56f), 0.095f * w, true, 2.0f), 0.6f, 2.0f);
    // This bolt ends 2 above floorY at 0.885 w, where the impact lands after the ground is drawn.
    bolt(g, cartoonBolt(at(0.905f, 0.24f), {x + 0.885f * w, floorY - 2.0f}, 0.15f * w, false, 3.0f), 1.0f, 3.0f);

    stormCloud(g, at(0.04f, 0.1f), 0.2f * w, false, 7.0f, false);
    stormCloud(g, at(0.99f, 0.1f), 0.36f * w, false, 8.0f, true);
    stormCloud(g, at(0.9f, 0.25f), 0.27f * w, true, 2.0f, false);

    // Both radii scale with w, so the eyes keep their shape at any aspect; the right ghost's eyes
    // take opposite slants and look left, with the grin between them.
    const float rx = 0.019f * w, ry = 0.024f * w;
    ghostEye(g, {x + 0.89f * w, y + 0.2f * h}, rx, ry, -0.8f, -0.4f, 21.0f);
    ghostEye(g, {x + 0.955f * w, y + 0.2f * h - 0.002f * w}, rx, ry, -0.8f, 0.4f, 22.0f);
    ghostGrin(g, {x + 0.923f * w, y + 0.2f * h + 0.047f * w}, 0.09f * w, 23.0f);

    const float srx = 0.013f * w, sry = 0.016f * w;
    ghostEye(g, {x + 0.053f * w, y + 0.085f * h}, srx, sry, 0.9f, 0.0f, 24.0f);
    ghostEye(g, {x + 0.095f * w, y + 0.085f * h}, srx, sry, 0.9f, 0.0f, 25.0f);
    juce::Path mouth;
    mouth.addEllipse(x + 0.069f * w, y + 0.085f * h + 0.026f * w, 0.012f * w, 0.015f * w);
    g.setColour(juce::Colour(0xff160f24));
    g.fillPath(mouth);
    inkP(g, mouth, 1.6f, 26.0f, 0.1f);

    darkGround(g, geo);

    impact(g, {x + 0.885f * w, floorY - 8.0f}, 14.0f, 0.9f);

    const juce::Colour gold(0xffffe27a);
    sparkle(g, at(0.18f, 0.62f), 4.0f, gold, 0.0f);
    sparkle(g, at(0.8f, 0.7f), 6.0f, gold, 2.3f);
    sparkle(g, at(0.975f, 0.52f), 7.0f, gold, 4.6f);
    sparkle(g, at(0.12f, 0.3f), 4.0f, gold, 6.9f);
    sparkle(g, at(0.96f, 0.78f), 5.0f, gold, 9.2f);
}
} // namespace cardui
