#include "cardui/VuView.h"

#include "cardui/Ink.h"
#include "cardui/VuHelpers.h"

#include <algorithm>
#include <cmath>

namespace cardui
{
using namespace vu;

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kScaleEnd = 0.820304811f;  // +3 VU, 47 degrees right of vertical
constexpr float kZeroVu = 0.3411887288f;   // the 0 VU mark
constexpr float kSignAngle = 0.960304811f; // the signs sit 0.14 rad beyond the scale ends
const juce::Colour kRed(0xffe2352b);
// How far from the pivot the hub may paint: its radius, ink line, wobble and a margin.
constexpr float kHubReach = 20.0f;
// Below this many device pixels of travel at its tip a needle's move shows no change.
constexpr float kUnseenTravel = 0.125f;
// Half the needle's stroke and a pixel of antialiasing.
constexpr float kNeedleMargin = 2.4f + 1.0f;
const juce::Point<float> kShadowOffset(3.5f, 2.5f);
constexpr float kLiveCorner = 11.0f;

bool darkFace(Energy e)
{
    return e == Energy::night || e == Energy::storm;
}

// Scales at which the component's bounds and the face's pixels land on whole device pixels.
bool wholePixels(float scale)
{
    return scale == 1.0f || scale == 2.0f;
}

bool everyPixelOpaque(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour(x, y).getAlpha() != 255)
                return false;
    return true;
}

// The rounded rectangle the needle and glints are clipped to, inside the scale window.
juce::Rectangle<float> liveClip(const VuView::Geo& geo)
{
    const auto& w = geo.window;
    return {w.getX() + 1.5f, w.getY() + 1.5f, std::max(w.getWidth() - 3.0f, 0.0f),
            std::max(w.getHeight() - 3.0f, 0.0f)};
}

// Whole units lying wholly inside a rounded rectangle, away from its corners: the
// taller of the two bars of the cross it is made of.
juce::Rectangle<int> insideRoundedRectangle(juce::Rectangle<float> r, float corner)
{
    // As Path::addRoundedRectangle limits the corner.
    const auto bar = r.reduced(std::min({corner, r.getWidth() / 2.0f, r.getHeight() / 2.0f}), 0.0f);
    return juce::Rectangle<int>::leftTopRightBottom((int) std::ceil(bar.getX()), (int) std::ceil(bar.getY()),
                                                    (int) std::floor(bar.getRight()),
                                                    (int) std::floor(bar.getBottom()));
}

float dbAngle(double db)
{
    return VuView::needleAngle(std::pow(10.0, db / 20.0) / 1.4125);
}
} // namespace

VuView::~VuView() = default;

VuView::Geo VuView::makeGeo(juce::Rectangle<float> b)
{
    Geo geo;
    geo.bounds = b;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    geo.panel = {x + 0.17f * w, y + 0.06f * h, 0.66f * w, 0.77f * h - 5.0f};
    const auto& p = geo.panel;
    geo.window = {p.getX() + 14.0f, p.getY() + 13.0f, std::max(p.getWidth() - 28.0f, 0.0f),
                  std::max(std::max(p.getHeight() - 26.0f, 0.0f) - 10.0f, 0.0f)};
    const auto& wnd = geo.window;
    geo.pivot = {wnd.getX() + wnd.getWidth() / 2.0f, wnd.getY() + wnd.getHeight() + 1.0f};
    geo.radius = 0.74f * wnd.getHeight();
    geo.floorY = y + 0.83f * h;
    return geo;
}

float VuView::needleAngle(double position)
{
    return (float) (position * 1.640609622001648 - 0.820304811000824);
}

juce::String VuView::caption(int mode)
{
    switch (mode)
    {
    case 1:
        return "GAIN REDUCTION";
    case 2:
        return "OUTPUT  +4";
    case 3:
        return "OUTPUT  +10";
    case 4:
        return "OUTPUT";
    case 5:
        return "OUTPUT  +8";
    default:
        return "METER OFF";
    }
}

void VuView::resized()
{
    face = juce::Image();
}

void VuView::refresh()
{
    const double needle = getNeedle ? getNeedle() : 0.0;
    const bool on = getOn ? getOn() : true;
    const int mode = getMode ? getMode() : 1;

    if (!held || on != heldOn || mode != heldMode || !std::isfinite(needle) || !std::isfinite(heldNeedle))
    {
        held = true;
        heldNeedle = needle;
        heldOn = on;
        heldMode = mode;
        unpainted = getLocalBounds();
        repaint();
        return;
    }

    if (needle == heldNeedle)
        return;
    const float reach = makeGeo(getLocalBounds().toFloat()).radius + 11.0f;
    const float travel = std::abs(needleAngle(needle) - needleAngle(heldNeedle)) * reach * deviceScale;
    if (travel < kUnseenTravel)
        return;

    // One box round both needles: JUCE's X11 peer blits each rectangle of a region to
    // the window separately, and image blits clip against every gap between them, so a
    // few boxes along the shaft cost more than the pixels they save. For the same reason
    // a box still waiting to be painted goes into the new one, which then replaces it.
    unpainted = needleArea(heldNeedle).getUnion(needleArea(needle)).getUnion(unpainted);
    heldNeedle = needle;
    repaint(unpainted);
}

juce::Rectangle<int> VuView::needleArea(double position) const
{
    const auto geo = makeGeo(getLocalBounds().toFloat());
    const auto tip = polar(geo.pivot, geo.radius + 11.0f, needleAngle(position));
    // Half the stroke, the shadow's offset, and a pixel of antialiasing.
    const auto needle = juce::Rectangle<float>(geo.pivot, tip).expanded(kNeedleMargin);
    // Nothing of it shows outside the window's clip: below that, round the pivot, the
    // rows under the hub stay as they are.
    return needle.getUnion(needle + kShadowOffset)
        .getSmallestIntegerContainer()
        .getIntersection(liveClip(geo).getSmallestIntegerContainer())
        .getIntersection(getLocalBounds());
}

std::array<juce::Rectangle<int>, 2> VuView::opaqueArea(float scale) const
{
    // Every scene fills the whole face, which then lands on whole pixels.
    if (wholePixels(scale))
        return {getLocalBounds(), {}};

    // The box is a rounded rectangle of radius 24: a cross of two rectangles lies wholly
    // inside it; two units in from its edge stay clear of its antialiasing and of any
    // resampling of the face.
    const auto box = makeGeo(getLocalBounds().toFloat()).panel.reduced(2.0f);
    auto inside = [](juce::Rectangle<float> r)
    {
        return juce::Rectangle<int>::leftTopRightBottom((int) std::ceil(r.getX()), (int) std::ceil(r.getY()),
                                                        (int) std::floor(r.getRight()),
                                                        (int) std::floor(r.getBottom()));
    };
    return {inside(box.reduced(24.0f, 0.0f)), inside(box.reduced(0.0f, 24.0f))};
}

void VuView::paint(juce::Graphics& g)
{
    ++paints;
    unpainted = {};
    const bool on = held ? heldOn : (getOn ? getOn() : true);
    const int mode = held ? heldMode : (getMode ? getMode() : 1);

    const float w = (float) getWidth(), h = (float) getHeight();
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float s = std::max(physical, 1.0f);
    deviceScale = s;
    const int iw = std::max(juce::roundToInt(w * s), 1);
    const int ih = std::max(juce::roundToInt(h * s), 1);

    if (!face.isValid() || on != faceOn || mode != faceMode || face.getWidth() != iw || face.getHeight() != ih)
    {
        juce::Image image(juce::Image::ARGB, iw, ih, true);
        {
            juce::Graphics ig(image);
            // An empty component keeps its 1 by 1 image blank rather than dividing by zero.
            if (w > 0.0f && h > 0.0f)
            {
                ig.addTransform(juce::AffineTransform::scale((float) iw / w, (float) ih / h));
                paintStatic(ig, on, mode);
            }
        }
        face = image;
        faceOn = on;
        faceMode = mode;
        // Drawing an opaque face over anything only copies it; kept without alpha, it is
        // copied, not blended.
        opaqueFace =
            wholePixels(s) && everyPixelOpaque(image) ? image.convertedToFormat(juce::Image::RGB) : juce::Image();
    }

    {
        juce::Graphics::ScopedSaveState state(g);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        // At one or two pixels per unit the face lands pixel for pixel, so only the part
        // under the clip needs blitting; elsewhere it is resampled whole.
        if (wholePixels(s))
        {
            const auto& source = opaqueFace.isValid() && physical == s ? opaqueFace : face;
            const auto part = (g.getClipBounds() * (int) s).getIntersection(source.getBounds());
            if (!part.isEmpty())
                g.drawImageTransformed(source.getClippedImage(part),
                                       juce::AffineTransform::translation((float) part.getX(), (float) part.getY())
                                           .scaled(w / (float) iw, h / (float) ih));
        }
        else
            g.drawImageTransformed(face, juce::AffineTransform::scale(w / (float) iw, h / (float) ih));
    }

    paintLive(g, held ? heldNeedle : (getNeedle ? getNeedle() : 0.0));
}

void VuView::paintStatic(juce::Graphics& g, bool on, int mode) const
{
    const auto geo = makeGeo(getLocalBounds().toFloat());
    const auto& panel = geo.panel;
    const auto& wnd = geo.window;
    const bool dark = darkFace(energy);
    const auto ink = meterInk(energy);

    if (energy == Energy::night)
        paintNight(g, geo);
    else if (energy == Energy::storm)
        paintStorm(g, geo);
    else
        paintSteel(g, geo);

    const juce::Colour body(dark ? 0xff2c2936 : 0xffd7dcea);
    const juce::Colour rim(dark ? 0xff17151d : 0xffa4aac4);
    const auto highlight = dark ? juce::Colour(0xffc9adff).withAlpha(0.55f) : juce::Colours::white.withAlpha(0.9f);

    // Cast shadow.
    g.setColour(dark ? juce::Colour(0xff7a5cff).withAlpha(0.16f) : juce::Colours::black.withAlpha(0.14f));
    const float shadowW = 1.04f * panel.getWidth();
    g.fillEllipse(panel.getCentreX() + 6.0f - shadowW / 2.0f, geo.floorY + 3.0f - 7.0f, shadowW, 14.0f);

    // Feet.
    const float feetLeft[2] = {panel.getX() + 0.22f * panel.getWidth() - 17.0f,
                               panel.getX() + 0.78f * panel.getWidth() - 17.0f};
    const float feetSeed[2] = {2.86f, 10.14f};
    for (int i = 0; i < 2; ++i)
    {
        juce::Path foot;
        foot.addRoundedRectangle(feetLeft[i], panel.getBottom() - 8.0f, 34.0f, 14.0f, 7.0f);
        g.setColour(rim);
        g.fillPath(foot);
        crescent(g, foot, -3.0f, -3.0f, rim.darker(0.35f));
        inkP(g, foot, 2.4f, feetSeed[i], 0.3f);
    }

    // Body.
    juce::Path box;
    box.addRoundedRectangle(panel, 24.0f);
    g.setColour(body);
    g.fillPath(box);
    crescent(g, box, -7.0f, -7.0f, rim);
    if (dark)
        crescent(g, box, 3.0f, 3.0f, holo(panel.getTopLeft(), panel.getBottomRight(), 0.85f, false, 0.1f));

    // Corner highlight.
    {
        juce::Path hl;
        hl.startNewSubPath(panel.getX() + 6.5f, panel.getY() + 54.0f);
        hl.lineTo(panel.getX() + 6.5f, panel.getY() + 24.0f);
        hl.addCentredArc(panel.getX() + 24.0f, panel.getY() + 24.0f, 17.5f, 17.5f, 0.0f, -kPi / 2.0f, 0.0f, false);
        hl.lineTo(panel.getX() + 78.0f, panel.getY() + 6.5f);
        g.setColour(highlight);
        g.strokePath(hl, softStroke(3.2f));
    }

    // Ornaments on the screw line.
    const float screwY = (wnd.getBottom() + panel.getBottom()) / 2.0f;
    if (energy == Energy::storm)
    {
        drawEnergy(g, {wnd.getX() + 17.0f, screwY}, 8.0f, Energy::storm);
        drawEnergy(g, {wnd.getRight() - 17.0f, screwY}, 8.0f, Energy::storm);
    }
    else if (energy == Energy::night)
    {
        for (float cx : {wnd.getX() + 17.0f, wnd.getRight() - 17.0f})
        {
            juce::Path ring = circle({cx, screwY}, 6.5f);
            ring.addPath(circle({cx, screwY}, 3.2f));
            ring.setUsingNonZeroWinding(false);
            g.setColour(juce::Colour(0xffffd23f));
            g.fillPath(ring);
            crescent(g, ring, -1.5f, -1.5f, juce::Colour(0xffd9a514));
            inkP(g, ring, 1.4f, cx, 0.1f);
        }
    }
    else
    {
        for (float cx : {wnd.getX() + 14.0f, wnd.getRight() - 14.0f})
        {
            const auto screw = circle({cx, screwY}, 4.5f);
            g.setColour(body.brighter(0.25f));
            g.fillPath(screw);
            crescent(g, screw, -1.5f, -1.5f, rim);
            inkP(g, screw, 1.6f, cx, 0.15f);
            g.setColour(ink);
            g.drawLine(cx - 2.6f, screwY + 1.2f, cx + 2.6f, screwY - 1.2f, 1.5f);
        }
        for (float mx : {wnd.getCentreX() - 0.27f * wnd.getWidth(), wnd.getCentreX() + 0.27f * wnd.getWidth()})
        {
            g.setColour(juce::Colour(0xffff9fb8).withAlpha(0.9f));
            g.fillEllipse(mx - 15.0f, screwY - 5.0f, 30.0f, 10.0f);
            g.setColour(juce::Colour(0xffe56f8f));
            for (float k : {-7.0f, 0.0f, 7.0f})
                g.drawLine(mx + k - 1.5f, screwY + 2.5f, mx + k + 1.5f, screwY - 2.5f, 1.4f);
        }
    }

    inkP(g, box, 3.2f, 1.0f, 0.6f);

    // Scale window.
    juce::Path windowPath;
    windowPath.addRoundedRectangle(wnd, 12.0f);
    g.setColour(juce::Colour(on ? 0xfff6e8c2 : 0xffb7ae99));
    g.fillPath(windowPath);
    crescent(g, windowPath, 0.0f, 8.0f, juce::Colour(on ? 0xffe2cb93 : 0xff9f9682));

    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(windowPath);
        const auto pivot = geo.pivot;
        const float radius = geo.radius;

        if (on)
        {
            const float lw = 0.78f * wnd.getWidth(), lh = 0.5f * wnd.getHeight();
            g.setColour(juce::Colour(0xfffff7df));
            g.fillEllipse(wnd.getCentreX() - lw / 2.0f, wnd.getBottom() - lh / 2.0f, lw, lh);
        }

        juce::Path redArc, redZone;
        redArc.addCentredArc(pivot.x, pivot.y, radius + 6.0f, radius + 6.0f, 0.0f, kZeroVu, kScaleEnd, true);
        softStroke(7.0f).createStrokedPath(redZone, redArc);
        g.setColour(kRed);
        g.fillPath(redZone);
        inkP(g, redZone, 1.5f, 8.0f, 0.2f);

        juce::Path scale;
        scale.addCentredArc(pivot.x, pivot.y, radius, radius, 0.0f, -kScaleEnd, kScaleEnd, true);
        inkP(g, scale, 2.6f, 6.0f, 0.35f);

        g.setColour(ink);
        for (double db : {-20.0, -10.0, -7.0, -5.0, -3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0})
        {
            const float a = dbAngle(db);
            g.drawLine(juce::Line<float>(polar(pivot, radius - 1.0f, a), polar(pivot, radius + 10.0f, a)), 2.6f);
        }
        for (double db : {-15.0, -8.5, -6.0, -4.0, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5})
        {
            const float a = dbAngle(db);
            g.drawLine(juce::Line<float>(polar(pivot, radius - 1.0f, a), polar(pivot, radius + 5.5f, a)), 1.8f);
        }

        g.setFont(rounded(13.0f));
        for (int db : {-20, -10, -7, -5, -3, -1, 0, 1, 2, 3})
        {
            const auto at = polar(pivot, radius + 19.0f, dbAngle(db));
            g.setColour(db > 0 ? kRed.darker(0.15f) : ink);
            g.drawText(juce::String(std::abs(db)), juce::Rectangle<float>(34.0f, 16.0f).withCentre(at),
                       juce::Justification::centred, false);
        }

        g.setFont(rounded(20.0f));
        g.setColour(ink);
        g.drawText(juce::String(juce::CharPointer_UTF8("\xe2\x80\x93")),
                   juce::Rectangle<float>(30.0f, 24.0f).withCentre(polar(pivot, radius + 4.0f, -kSignAngle)),
                   juce::Justification::centred, false);
        g.setColour(kRed);
        g.drawText("+", juce::Rectangle<float>(30.0f, 24.0f).withCentre(polar(pivot, radius + 4.0f, kSignAngle)),
                   juce::Justification::centred, false);

        g.setFont(rounded(10.5f));
        g.setColour(ink.withAlpha(0.7f));
        g.drawText(caption(mode),
                   juce::Rectangle<float>(wnd.getX(), pivot.y - 0.4f * radius - 7.0f, wnd.getWidth(), 14.0f),
                   juce::Justification::centred, false);
    }

    inkP(g, windowPath, 3.0f, 3.0f, 0.6f);
}

void VuView::paintLive(juce::Graphics& g) const
{
    paintLive(g, getNeedle ? getNeedle() : 0.0);
}

void VuView::paintLive(juce::Graphics& g, double v) const
{
    const auto geo = makeGeo(getLocalBounds().toFloat());
    const auto& wnd = geo.window;
    const auto pivot = geo.pivot;
    const auto ink = meterInk(energy);

    {
        auto& p = live;
        if (!p.valid || p.window != wnd)
        {
            p.valid = true;
            p.window = wnd;
            const auto area = liveClip(geo);
            p.clip.clear();
            p.clip.addRoundedRectangle(area, kLiveCorner);
            p.inside = insideRoundedRectangle(area, kLiveCorner);
        }

        // As Graphics::strokePath does it, into paths kept from frame to frame.
        const float accuracy = g.getInternalContext().getPhysicalPixelScaleFactor();
        p.needle.clear();
        p.needle.startNewSubPath(pivot);
        p.needle.lineTo(polar(pivot, geo.radius + 11.0f, needleAngle(v)));
        softStroke(4.8f).createStrokedPath(p.shadow, p.needle, juce::AffineTransform::translation(kShadowOffset),
                                           accuracy);
        softStroke(4.8f).createStrokedPath(p.body, p.needle, {}, accuracy);
        softStroke(2.1f).createStrokedPath(p.core, p.needle, {}, accuracy);

        auto draw = [&]
        {
            g.setColour(juce::Colours::black.withAlpha(0.16f));
            g.fillPath(p.shadow);
            g.setColour(ink);
            g.fillPath(p.body);
            g.setColour(juce::Colour(0xffe8352b));
            g.fillPath(p.core);

            g.setColour(juce::Colours::white.withAlpha(0.85f));
            g.drawLine(wnd.getX() + 10.0f, wnd.getY() + 32.0f, wnd.getX() + 27.0f, wnd.getY() + 12.0f, 4.5f);
            g.drawLine(wnd.getX() + 18.0f, wnd.getY() + 38.0f, wnd.getX() + 30.0f, wnd.getY() + 24.0f, 2.5f);
        };

        // Where the rounded clip covers whole pixels it changes nothing, and clipping to
        // a path costs an edge table over the repaint plus a pass through it for every
        // fill; so within the window's straight sides only the rows along its top and
        // bottom pay for it. Fills are cut there only between rows, which renders each
        // row as it would be uncut; cut between columns, a row would not.
        const auto bounds = g.getClipBounds();
        if (splitLiveClip && wholePixels(accuracy) && !p.inside.isEmpty() && bounds.getX() >= p.inside.getX() &&
            bounds.getRight() <= p.inside.getRight())
        {
            {
                juce::Graphics::ScopedSaveState state(g);
                if (g.reduceClipRegion(p.inside))
                    draw();
            }
            for (const auto& [top, bottom] :
                 {std::pair(bounds.getY(), std::min(bounds.getBottom(), p.inside.getY())),
                  std::pair(std::max(bounds.getY(), p.inside.getBottom()), bounds.getBottom())})
            {
                if (bottom <= top)
                    continue;
                juce::Graphics::ScopedSaveState state(g);
                if (g.reduceClipRegion(bounds.withTop(top).withBottom(bottom)) && g.reduceClipRegion(p.clip))
                    draw();
            }
        }
        else
        {
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(p.clip);
            draw();
        }
    }

    // The hub draws nothing beyond its ink line, within this square of whole units.
    const auto square =
        juce::Rectangle<float>(2.0f * kHubReach, 2.0f * kHubReach).withCentre(pivot).getSmallestIntegerContainer();
    if (!g.clipRegionIntersects(square))
        return;

    // At one and two pixels per unit the square lands on whole pixels and the hub is
    // blitted from an image drawn there once. Blending its antialiased rim onto a clear
    // image and then over the meter rounds up to two colour levels apart from drawing
    // it over the meter directly; inside the rim the pixels are the same.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!cacheHub || (s != 1.0f && s != 2.0f))
    {
        juce::Graphics::ScopedSaveState state(g);
        // Keeping every edge table the hub builds to its own square costs much less than
        // spanning the whole repainted area.
        g.reduceClipRegion(square);
        paintHub(g, pivot, s);
        return;
    }

    if (!hubImage.isValid() || hubImagePivot != pivot || hubImageScale != s || hubImageInk != ink)
    {
        const int n = (int) s;
        juce::Image image(juce::Image::ARGB, square.getWidth() * n, square.getHeight() * n, true,
                          juce::SoftwareImageType());
        {
            juce::Graphics ig(image);
            ig.addTransform(
                juce::AffineTransform::translation((float) -square.getX(), (float) -square.getY()).scaled(s));
            paintHub(ig, pivot, s);
        }
        hubImage = image;
        hubImagePivot = pivot;
        hubImageScale = s;
        hubImageInk = ink;
    }
    juce::Graphics::ScopedSaveState state(g);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.setOpacity(1.0f);
    g.drawImageTransformed(
        hubImage,
        juce::AffineTransform::translation((float) square.getX() * s, (float) square.getY() * s).scaled(1.0f / s));
}

void VuView::paintHub(juce::Graphics& g, juce::Point<float> pivot, float scale) const
{
    const auto ink = meterInk(energy);
    const auto& paths = hubPaths(pivot, scale);
    g.setColour(juce::Colour(0xfff7f5ef));
    g.fillPath(paths.disc);
    g.setColour(juce::Colour(0xffe3262b));
    g.fillPath(paths.top);
    for (const auto& [band, fill] :
         {std::pair<const juce::Path&, juce::Colour>(paths.shade, juce::Colours::black.withAlpha(0.2f)),
          std::pair<const juce::Path&, juce::Colour>(paths.shine, juce::Colours::white.withAlpha(0.45f))})
    {
        // As crescent() draws it, with the band built once.
        juce::Graphics::ScopedSaveState crescentState(g);
        g.reduceClipRegion(paths.disc);
        g.setFillType(fill);
        g.fillPath(band);
    }
    g.setColour(ink);
    g.fillPath(paths.bar);
    g.setColour(juce::Colour(0xfff7f5ef));
    g.fillPath(paths.cap);
    g.setColour(ink);
    g.fillPath(paths.capRing);
    g.fillPath(paths.eye);
    g.fillPath(paths.inkLine);
}

const VuView::HubPaths& VuView::hubPaths(juce::Point<float> pivot, float scale) const
{
    auto& h = hub;
    if (h.valid && h.pivot == pivot && h.scale == scale)
        return h;

    // The very paths fillEllipse, drawLine, drawEllipse, crescent() and inkP() build.
    auto ring = [](juce::Rectangle<float> area, float thickness)
    {
        juce::Path p;
        p.addEllipse(area.expanded(thickness * 0.5f));
        p.addEllipse(area.reduced(thickness * 0.5f));
        p.setUsingNonZeroWinding(false);
        return p;
    };
    auto band = [](const juce::Path& shape, float dx, float dy)
    {
        juce::Path p;
        p.addRectangle(shape.getBounds().expanded(40.0f));
        p.addPath(shape, juce::AffineTransform::translation(dx, dy));
        p.setUsingNonZeroWinding(false);
        return p;
    };

    h = HubPaths();
    h.pivot = pivot;
    h.scale = scale;
    h.disc = circle(pivot, 14.0f);
    h.top.addPieSegment(pivot.x - 14.0f, pivot.y - 14.0f, 28.0f, 28.0f, -kPi / 2.0f, kPi / 2.0f, 0.0f);
    h.shade = band(h.disc, -3.0f, -3.0f);
    h.shine = band(h.disc, 2.5f, 2.5f);
    h.bar.addLineSegment(juce::Line<float>(pivot.x - 14.0f, pivot.y, pivot.x + 14.0f, pivot.y), 3.0f);
    h.cap.addEllipse(pivot.x - 5.0f, pivot.y - 5.0f, 10.0f, 10.0f);
    h.capRing = ring({pivot.x - 5.0f, pivot.y - 5.0f, 10.0f, 10.0f}, 2.2f);
    h.eye = ring({pivot.x - 2.3f, pivot.y - 2.3f, 4.6f, 4.6f}, 1.0f);
    softStroke(2.6f).createStrokedPath(h.inkLine, wobble(h.disc, 0.3f, 9.0f), {}, scale);
    h.valid = true;
    return h;
}
} // namespace cardui
