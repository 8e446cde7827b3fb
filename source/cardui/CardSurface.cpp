/*
 * Paints the plug-in's card face and places its children: the meter or custom art in the picture
 * window, one ParamRow per row spec and one Slot per slot spec. The card is painted in layers:
 * base (edge, body, panel with grain, foil and sparkles, header), trim (frame, ribbon, rules,
 * footer texts), the header figure, and a glare laid over the children. When `cacheLayers` is set
 * and the device scale is a quarter step, base plus trim and the glare are each rendered once into
 * an image and blitted. They are rebuilt only when the state a BackgroundKey records changes. The
 * header figure is always painted fresh over the cached layer, and `statAsked` and `statPainted`
 * record where it was asked for and drawn, so the editor can repaint just that area. The light
 * point follows the pointer while hovering, so moving the pointer changes the foil, the sparkles
 * and the glare, and invalidates both layers.
 */
#include "cardui/CardSurface.h"

#include "cardui/Ink.h"
#include "cardui/JuceCompat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace cardui
{
namespace
{
// Sparkles are scattered once, in the constructor, from a generator seeded by the card name.
constexpr int kNumSparkles = 70;
constexpr int kGrainLines = 420;
// The inner panel. The body sits 1.5 px inside the card on every side, leaving that rim for the
// edge colour.
const juce::Rectangle<float> kPanel(11.0f, 11.0f, 418.0f, 592.0f);
const juce::Rectangle<float> kBody(1.5f, 1.5f, 437.0f, 611.0f);
// Where the light rests while the pointer is away: (0.28, 0.18) of the card.
const juce::Point<float> kRestingLight(123.2f, 110.52f);
// Holds the header figure and unit, painted over the cached background.
const juce::Rectangle<int> kStatBand(0, 0, 440, 62);

// Quarter steps (0.75, 1, 1.5, 2 ...) render the same into a layer as directly; at
// other scales some fills land differently, so the card is painted directly there.
bool cacheableScale(float scale)
{
    // For example, a scale of 1.25 gives 5 quarters and is cacheable; 1.3 gives 5.2 and is painted
    // directly. The upper limit of 16 bounds the size of the layer image.
    const float quarters = scale * 4.0f;
    return std::isfinite(scale) && scale > 0.0f && scale <= 16.0f && quarters == std::round(quarters);
}

// A card-sized layer drawn at the device scale from the origin, so that blitting it back
// lands every pixel where painting directly would have put it.
template <typename Paint> juce::Image renderLayer(float scale, Paint&& paint)
{
    // Rounding up covers a partial last pixel, and jmax keeps the image at least 1x1. The image is
    // created cleared, so whatever paint() leaves untouched stays transparent.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, (int) std::ceil(CardSurface::kWidth * scale)),
                      juce::jmax(1, (int) std::ceil(CardSurface::kHeight * scale)), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // Scaling here lets the paint code keep working in card units.
    g.addTransform(juce::AffineTransform::scale(scale));
    paint(g);
    return image;
}

void blitLayer(juce::Graphics& g, const juce::Image& layer, float scale)
{
    // Only the part under the clip: blitting the whole layer would build and clip an edge
    // table the card's full height for every small repaint. Between whole scales keep a
    // pixel to spare; at whole ones the part is exact, as every pixel of it beyond the clip
    // costs a pass over each of its rows to cut it away again.
    const auto clip = g.getClipBounds().toFloat() * scale;
    // For example, a clip of x 10..20 at scale 1.5 becomes 15..30 in layer pixels; with one pixel
    // spare the part taken is 14..31.
    const int spare = scale == std::floor(scale) ? 0 : 1;
    const auto part = juce::Rectangle<int>::leftTopRightBottom(
                          (int) std::floor(clip.getX()) - spare, (int) std::floor(clip.getY()) - spare,
                          (int) std::ceil(clip.getRight()) + spare, (int) std::ceil(clip.getBottom()) + spare)
                          .getIntersection(layer.getBounds());
    if (part.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved(g);
    // Low quality rounds a near-integer offset to the pixel instead of resampling.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.setOpacity(1.0f);
    // The part is positioned at its own origin in layer pixels and scaled back by 1/scale, so each
    // of its pixels lands on the device pixel it came from.
    g.drawImageTransformed(
        layer.getClippedImage(part),
        juce::AffineTransform::translation((float) part.getX(), (float) part.getY()).scaled(1.0f / scale));
}

struct FoilStop
{
    double at;
    juce::uint32 colour;
};

// Positions run from 0 to 1 along the foil gradient, and the colour sequence repeats from the
// sixth stop on.
constexpr FoilStop kFoilStops[] = {{0.06, 0xffff6fa8}, {0.185, 0xffffd36b}, {0.31, 0xff7cffb2}, {0.435, 0xff6fd3ff},
                                   {0.56, 0xffb58cff}, {0.685, 0xffff6fa8}, {0.81, 0xffffd36b}, {0.935, 0xff7cffb2}};
// Clear stops just after each coloured one, so striped foils fade between bands.
constexpr double kStripeGap = 0.06;
} // namespace

// The meter's getters keep a reference to the feed, so the feed must outlive this surface.
CardSurface::CardSurface(juce::AudioProcessor& processor, CardSpec cardSpec, VuFeed& feed)
{
    meter.getNeedle = [&feed] { return feed.needle.load(); };
    meter.getMode = [&feed] { return feed.mode.load(); };
    meter.getOn = [&feed] { return feed.on.load(); };

    // The spec is moved in before any child is built, because the rows and slots are built from
    // `spec.rows` and `spec.slots`.
    spec = std::move(cardSpec);
    meter.energy = spec.energy;

    if (spec.art)
        art = spec.art();
    // Only one of the two is added: the art when the spec supplies it, otherwise the built-in
    // meter.
    addAndMakeVisible(meterComponent());

    for (const auto& r : spec.rows)
        addAndMakeVisible(rows.add(new ParamRow(processor, r, spec.theme)));

    for (const auto& s : spec.slots)
        addAndMakeVisible(slots.add(new Slot(processor, s, spec.theme)));

    // Seeding with the name's hash gives the same card name the same sparkle field every time it
    // opens.
    juce::Random rng((juce::int64) spec.name.hashCode());
    sparkles.reserve(kNumSparkles);
    for (int i = 0; i < kNumSparkles; ++i)
    {
        Sparkle s;
        // The ranges keep each sparkle centre inside the panel: x from 12 to 428, y from 12 to
        // 602.
        s.x = 12.0f + rng.nextFloat() * 416.0f;
        s.y = 12.0f + rng.nextFloat() * 590.0f;
        s.size = 1.2f + rng.nextFloat() * 2.2f;
        sparkles.push_back(s);
    }

    // A click anywhere else on the card then takes the focus from an open typed entry,
    // which commits it; without a focusable ancestor the entry would keep the focus.
    setWantsKeyboardFocus(true);
    setSize((int) kWidth, (int) kHeight);
}

juce::Component& CardSurface::meterComponent() noexcept
{
    if (art != nullptr)
        return *art;
    return meter;
}

void CardSurface::resized()
{
    // These bounds match the inner line that paintTrim draws around the picture window.
    meterComponent().setBounds(26, 62, 388, 238);

    const int nRows = rows.size();
    if (nRows > 0)
    {
        // Rows share a 200 px band starting at y 340, each at most 60 px high, and are centred in
        // it. With 3 rows, h is 60 (200/3 is capped) and y0 is 350, so the tops are 350, 410 and
        // 470. With 5 rows, h is 40 and y0 is 340.
        const float h = juce::jmin(200.0f / (float) juce::jmax(nRows, 1), 60.0f);
        const float y0 = 340.0f + (200.0f - (float) nRows * h) / 2.0f;
        for (int i = 0; i < nRows; ++i)
            rows[i]->setBounds(20, juce::roundToInt(y0 + (float) i * h), 400, juce::roundToInt(h));
    }

    const int nSlots = slots.size();
    // Slots share 396 px starting at x 22. With 3 slots, w is 132 and the lefts are 22, 154 and
    // 286. jmax avoids a division by zero when there are no slots.
    const float w = 396.0f / (float) juce::jmax(nSlots, 1);
    for (int i = 0; i < nSlots; ++i)
        slots[i]->setBounds(juce::roundToInt(22.0f + (float) i * w), 548, juce::roundToInt(w), 26);
}

juce::Point<float> CardSurface::lightPoint() const noexcept
{
    return hovering ? hoverPos : kRestingLight;
}

std::pair<juce::String, juce::String> CardSurface::headerStat() const
{
    if (spec.stat)
        return spec.stat();

    // A spec's own `stat` function takes precedence. Otherwise the reading comes from
    // `statSource`, which the editor points at its smoothed gain-reduction value.
    const float v = statSource ? statSource() : 0.0f;
    // The editor asks every few frames and paints ask again; write each reading once.
    if (v == statReading)
        return statWritten;

    // Small readings show as a plain zero, never "-0.0".
    const float shown = (!std::isfinite(v) || std::abs(v) < 0.05f) ? 0.0f : -v;
    statReading = v;
    statWritten = {juce::String(shown, 1), "GR"};
    return statWritten;
}

// describes() compares themes with memcmp, which needs Theme to be plain bytes made only of whole
// Colours.
static_assert(std::is_trivially_copyable_v<Theme> && sizeof(Theme) % sizeof(juce::Colour) == 0,
              "themes compare byte for byte");

// Every value that base or trim painting reads is compared here; any difference forces the
// background layer to be rendered again.
bool CardSurface::BackgroundKey::describes(const CardSurface& c, float paintScale) const
{
    // Compared in place: building a key on every paint would copy the whole card.
    const auto& sp = c.spec;
    auto sameTops = [](const juce::OwnedArray<ParamRow>& rs, const std::vector<int>& tops)
    {
        // The four-iterator form of std::equal also treats a different count of rows as a
        // mismatch.
        return std::equal(rs.begin(), rs.end(), tops.begin(), tops.end(),
                          [](const ParamRow* r, int top) { return r->getY() == top; });
    };
    auto sameLefts = [](const juce::OwnedArray<Slot>& ss, const std::vector<int>& lefts)
    {
        return std::equal(ss.begin(), ss.end(), lefts.begin(), lefts.end(),
                          [](const Slot* s, int left) { return s->getX() == left; });
    };
    auto sameSparkles = [](const std::vector<Sparkle>& a, const std::vector<Sparkle>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Sparkle& x, const Sparkle& y)
                          { return x.x == y.x && x.y == y.y && x.size == y.size; });
    };
    // The row tops feed the rules between rows, the slot lefts feed the dividers between slots,
    // and the subtitle is drawn on the ribbon.
    return scale == paintScale && light == c.lightPoint() && hovering == c.hovering &&
           std::memcmp(&theme, &sp.theme, sizeof(Theme)) == 0 && energy == sp.energy && grain == sp.grain &&
           stage == sp.stage && name == sp.name && number == sp.number && flavour == sp.flavour &&
           illustrator == sp.illustrator && setNumber == sp.setNumber && sameTops(c.rows, rowTops) &&
           sameLefts(c.slots, slotLefts) && sameSparkles(c.sparkles, sparkles) &&
           subtitle == (sp.subtitle ? sp.subtitle() : juce::String());
}

// Taken right after a render, as the record against which describes() checks later paints.
CardSurface::BackgroundKey CardSurface::backgroundKey(float scale) const
{
    BackgroundKey k;
    k.scale = scale;
    k.light = lightPoint();
    k.hovering = hovering;
    k.subtitle = spec.subtitle ? spec.subtitle() : juce::String();
    k.theme = spec.theme;
    k.energy = spec.energy;
    k.grain = spec.grain;
    k.stage = spec.stage;
    k.name = spec.name;
    k.number = spec.number;
    k.flavour = spec.flavour;
    k.illustrator = spec.illustrator;
    k.setNumber = spec.setNumber;
    for (auto* r : rows)
        k.rowTops.push_back(r->getY());
    for (auto* s : slots)
        k.slotLefts.push_back(s->getX());
    k.sparkles = sparkles;
    return k;
}

void CardSurface::repaintStat(juce::Rectangle<int> area)
{
    // Areas accumulate until the next paint, which clears them.
    statAsked = statAsked.isEmpty() ? area : statAsked.getUnion(area);
    repaint(area);
}

void CardSurface::paint(juce::Graphics& g)
{
    // Any figure repaint asked for so far is served by this paint.
    statAsked = {};
    // This is the factor from card units to device pixels, including the editor's scaling
    // transform on this surface.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!cacheLayers || !cacheableScale(scale))
    {
        paintUncached(g);
        return;
    }

    // The meter covers much of its area with opaque paint; nothing under it shows.
    std::array<juce::Rectangle<int>, 2> hidden{};
    // The two rectangles are in the meter's own coordinates and are moved onto this surface below.
    if (art == nullptr && meter.isVisible() && !meter.getBounds().isEmpty())
        hidden = meter.opaqueArea(scale);
    const auto clip = g.getClipBounds();
    for (auto& r : hidden)
    {
        r += meter.getPosition();
        // A repaint of the needle alone.
        if (r.contains(clip))
            return;
    }

    // A missing layer, or any change that describes() detects, triggers a render; otherwise the
    // previous image is reused.
    if (!background.isValid() || !painted.describes(*this, scale))
    {
        background = renderLayer(scale,
                                 [this](juce::Graphics& ig)
                                 {
                                     paintBase(ig);
                                     paintTrim(ig);
                                 });
        painted = backgroundKey(scale);
    }
    {
        juce::Graphics::ScopedSaveState saved(g);
        // The layer is not blitted under the meter's opaque parts, which the meter paints over
        // anyway.
        for (const auto& r : hidden)
            g.excludeClipRegion(r);
        blitLayer(g, background, scale);
    }

    // Nothing the background draws reaches the figure, so it may come last.
    if (g.clipRegionIntersects(kStatBand))
        paintStat(g);
}

void CardSurface::paintUncached(juce::Graphics& g)
{
    paintBase(g);
    paintStat(g);
    paintTrim(g);
}

void CardSurface::paintBase(juce::Graphics& g)
{
    const auto& t = spec.theme;

    g.setColour(t.edge);
    // The body painted next covers all but a 1.5 px rim of this fill, which shows as the card's
    // edge.
    g.fillRoundedRectangle(0.0f, 0.0f, kWidth, kHeight, 18.0f);

    g.setGradientFill(
        juce::ColourGradient(t.card.brighter(0.25f), 0.0f, 0.0f, t.card.darker(0.15f), kWidth, kHeight, false));
    g.fillRoundedRectangle(kBody, 17.0f);

    juce::Path panel;
    panel.addRoundedRectangle(kPanel, 9.0f);
    g.setGradientFill(
        juce::ColourGradient(t.panelTop, 0.0f, kPanel.getY(), t.panelBottom, 0.0f, kPanel.getBottom(), false));
    g.fillPath(panel);

    {
        juce::Graphics::ScopedSaveState saved(g);
        // Clipping to the rounded panel keeps the grain lines and the foil inside it.
        g.reduceClipRegion(panel);

        if (spec.grain)
        {
            // A fixed seed, so the brushed texture is the same on every paint.
            juce::Random rng(3);
            for (int i = 0; i < kGrainLines; ++i)
            {
                const float f = rng.nextFloat();
                const auto colour = rng.nextBool() ? juce::Colours::white : juce::Colours::black;
                const float alpha = 0.035f + rng.nextFloat() * 0.03f;
                g.setColour(colour.withAlpha(alpha));
                // Each line spans the panel's full width at a random height within it, in white or
                // black at an alpha of 3.5 to 6.5 percent.
                g.drawHorizontalLine((int) (kPanel.getY() + f * kPanel.getHeight()), kPanel.getX(), kPanel.getRight());
            }
        }

        paintFoil(g, kPanel);
    }

    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.strokePath(panel, juce::PathStrokeType(1.0f));

    paintHeader(g);
}

void CardSurface::paintTrim(juce::Graphics& g)
{
    const auto& t = spec.theme;

    // Picture window: shadow, gilt frame, then the dark line the meter sits in.
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRect(21.0f, 59.0f, 398.0f, 248.0f);
    juce::ColourGradient frame(t.frameLight, 26.0f, 57.0f, t.frameDark, 414.0f, 305.0f, false);
    frame.addColour(0.5, t.frameLight.brighter(0.3f));
    g.setGradientFill(frame);
    g.fillRect(21.5f, 57.5f, 397.0f, 247.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRect(juce::Rectangle<float>(25.5f, 61.5f, 389.0f, 239.0f), 1.0f);

    juce::Path ribbon;
    ribbon.startNewSubPath(59.0f, 309.0f);
    ribbon.lineTo(388.0f, 309.0f);
    ribbon.lineTo(381.0f, 326.0f);
    ribbon.lineTo(52.0f, 326.0f);
    ribbon.closeSubPath();
    juce::ColourGradient plate(t.plateLight, 52.0f, 0.0f, t.plateDark, 388.0f, 0.0f, false);
    plate.addColour(0.5, t.plateLight.brighter(0.25f));
    g.setGradientFill(plate);
    g.fillPath(ribbon);
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    g.strokePath(ribbon, juce::PathStrokeType(0.7f));
    g.setColour(t.plateInk);
    g.setFont(gill(11.0f, "SemiBold Italic"));
    // This text lies inside the area the editor repaints whenever the subtitle changes.
    g.drawText(spec.number + "   " + (spec.subtitle ? spec.subtitle() : juce::String()),
               juce::Rectangle<float>(52.0f, 309.0f, 336.0f, 17.0f), juce::Justification::centred, false);

    g.setColour(t.rule);
    // Rules are drawn at the top of each row except the first, so they fall between rows.
    for (int i = 1; i < rows.size(); ++i)
        g.drawHorizontalLine(rows[i]->getY(), 36.0f, 404.0f);

    g.setColour(t.rule.withMultipliedAlpha(1.6f));
    g.drawHorizontalLine(544, 24.0f, 416.0f);
    g.drawHorizontalLine(578, 24.0f, 416.0f);
    // Dividers are drawn at each slot's left edge except the first.
    for (int i = 1; i < slots.size(); ++i)
        g.drawVerticalLine(slots[i]->getX(), 551.0f, 571.0f);

    g.setColour(t.inkSoft);
    g.setFont(gill(9.5f, "SemiBold"));
    g.drawText(spec.illustrator, juce::Rectangle<float>(26.0f, 582.0f, 150.0f, 11.0f), juce::Justification::centredLeft,
               false);
    compat::drawText(g, spec.setNumber + juce::String(juce::CharPointer_UTF8("  \xe2\x97\x86")),
                     juce::Rectangle<float>(26.0f, 593.0f, 150.0f, 11.0f), juce::Justification::centredLeft,
                     gill(9.5f, "Regular"), t.inkSoft);

    g.setColour(t.rule);
    g.drawRoundedRectangle(173.0f, 581.0f, 244.0f, 24.0f, 3.0f, 0.8f);
    g.setColour(t.ink.withAlpha(0.85f));
    g.setFont(gill(9.4f, "Italic"));
    // The flavour text may wrap to at most two lines within its box.
    g.drawFittedText(spec.flavour, {176, 582, 238, 22}, juce::Justification::centredLeft, 2, 1.0f);
}

void CardSurface::paintHeader(juce::Graphics& g)
{
    const auto& t = spec.theme;

    juce::Path badge;
    badge.startNewSubPath(22.0f, 16.0f);
    badge.lineTo(74.0f, 16.0f);
    badge.lineTo(68.0f, 30.0f);
    badge.lineTo(22.0f, 30.0f);
    badge.closeSubPath();
    g.setGradientFill(juce::ColourGradient(t.plateLight.brighter(0.2f), 22.0f, 0.0f, t.plateDark, 74.0f, 0.0f, false));
    g.fillPath(badge);
    g.setColour(t.plateInk);
    g.setFont(gill(10.5f, "Bold Italic"));
    g.drawText(spec.stage, juce::Rectangle<float>(22.0f, 16.0f, 46.0f, 14.0f), juce::Justification::centred, false);

    g.setColour(t.ink);
    g.setFont(gill(31.0f, "Bold"));
    g.drawText(spec.name, juce::Rectangle<float>(24.0f, 26.0f, 250.0f, 34.0f), juce::Justification::centredLeft, false);

    drawEnergy(g, {406.0f, 42.0f}, 14.0f, spec.energy);
}

const CardSurface::StatLayout& CardSurface::statLayout() const
{
    // The layout is cached against the figure and unit text and is rebuilt only when they change.
    auto stat = headerStat();
    auto& l = statLaidOut;
    if (l.valid && stat == l.text)
        return l;

    // Measured and laid out as drawText() lays out each text, once per text.
    const auto figureFont = gill(32.0f, "Bold");
    const auto unitFont = gill(12.5f, "Bold");
    const float f = compat::stringWidth(figureFont, stat.first);
    // The unit box is at least 27 px wide.
    const float u = juce::jmax(compat::stringWidth(unitFont, stat.second) + 2.0f, 27.0f);
    auto layOut = [](juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                     juce::Rectangle<float> area, juce::Justification justification)
    {
        glyphs.clear();
        glyphs.addCurtailedLineOfText(font, text, 0.0f, 0.0f, area.getWidth(), false);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                             justification);
    };
    l.figureArea = {276.0f, 24.0f, 110.0f, 36.0f};
    // The figure is right-justified to end at x 386, and the unit ends 3 px before the figure's
    // left edge. For example, with f = 60 and u = 27, the unit box starts at 386 - 60 - 3 - 27 =
    // 296.
    l.unitArea = {386.0f - f - 3.0f - u, 37.0f, u, 16.0f};
    layOut(l.figure, figureFont, stat.first, l.figureArea, juce::Justification::centredRight);
    layOut(l.unit, unitFont, stat.second, l.unitArea, juce::Justification::bottomRight);
    l.box = statBox(f, u);
    l.text = std::move(stat);
    l.valid = true;
    return l;
}

juce::Rectangle<int> CardSurface::statArea() const
{
    return statLayout().box;
}

// The geometry must match figureArea and unitArea in statLayout, or repaints would miss part of
// the glyphs.
juce::Rectangle<int> CardSurface::statBox(float figureWidth, float unitWidth)
{
    // Both text boxes, with room for glyphs that overhang their advance.
    return juce::Rectangle<float>(276.0f, 24.0f, 110.0f, 36.0f)
        .getUnion({386.0f - figureWidth - 3.0f - unitWidth, 37.0f, unitWidth, 16.0f})
        .expanded(4.0f)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> CardSurface::takeStatPainted() noexcept
{
    // Hands the painted area to the editor and clears it. The editor joins it with the current
    // area so that the old figure is erased.
    return std::exchange(statPainted, {});
}

void CardSurface::paintStat(juce::Graphics& g)
{
    const auto& l = statLayout();
    g.setColour(spec.theme.ink);
    // What drawText() would do with the figure in its box, then the unit in its own.
    for (const auto& [text, glyphs, area] :
         {std::tie(l.text.first, l.figure, l.figureArea), std::tie(l.text.second, l.unit, l.unitArea)})
        if (text.isNotEmpty() && g.clipRegionIntersects(area.getSmallestIntegerContainer()))
            glyphs.draw(g, juce::AffineTransform());

    // Boxes accumulate across paints until takeStatPainted() collects them.
    statPainted = statPainted.isEmpty() ? l.box : statPainted.getUnion(l.box);
    statShown = l.text;
}

void CardSurface::paintFoil(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto light = lightPoint();
    // With the light at the card's centre there is no shift; at the resting light, (0.28, 0.18),
    // the shift is -0.22·260 - 0.32·120 ≈ -95.6 px.
    const float shift = (light.x / kWidth - 0.5f) * 260.0f + (light.y / kHeight - 0.5f) * 120.0f;

    const bool striped = hasStripedFoil(spec.energy);
    const float strength = striped ? 0.15f : 0.13f;
    const juce::Colour clear(0x00ffffff);
    // The gradient reaches 200 px beyond the panel on both sides, so the shifted bands still span
    // it.
    juce::ColourGradient foil(clear, area.getX() - 200.0f + shift, area.getY(), clear, area.getRight() + 200.0f + shift,
                              area.getBottom(), false);
    for (const auto& stop : kFoilStops)
    {
        foil.addColour(stop.at, juce::Colour(stop.colour).withAlpha(strength));
        if (striped)
            foil.addColour(stop.at + kStripeGap, juce::Colour(stop.colour).withAlpha(0.0f));
    }
    g.setGradientFill(foil);
    g.fillRect(area);

    const float sparkleAlpha = hovering ? 0.85f : 0.4f;
    for (const auto& s : sparkles)
    {
        const float d = light.getDistanceFrom({s.x, s.y});
        // Alpha falls linearly to zero at 190 px from the light. At 95 px while hovering, it is
        // 0.5 × 0.85 = 0.425.
        const float alpha = juce::jlimit(0.0f, 1.0f, 1.0f - d / 190.0f) * sparkleAlpha;
        if (alpha <= 0.01f)
            continue;

        juce::Path star;
        star.addStar({s.x, s.y}, 4, 0.25f * s.size, 1.6f * s.size, 0.0f);
        g.setColour(juce::Colours::white.withAlpha(alpha));
        g.fillPath(star);
    }
}

void CardSurface::paintOverChildren(juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!cacheLayers || !cacheableScale(scale))
    {
        paintGlare(g);
        return;
    }

    const auto light = lightPoint();
    // The glare depends only on the scale, the light point and hovering, so these alone decide
    // whether the layer is rebuilt.
    if (!glare.isValid() || glareScale != scale || glareLight != light || glareHovering != hovering)
    {
        glare = renderLayer(scale, [this](juce::Graphics& ig) { paintGlare(ig); });
        glareScale = scale;
        glareLight = light;
        glareHovering = hovering;
    }
    blitLayer(g, glare, scale);
}

void CardSurface::paintGlare(juce::Graphics& g)
{
    juce::Path body;
    body.addRoundedRectangle(kBody, 17.0f);
    // Clipping to the body keeps the glare off the rim and the rounded corners.
    g.reduceClipRegion(body);

    const auto light = lightPoint();
    const float alpha = hovering ? 0.13f : 0.07f;
    // The radial gradient fades to clear at 230·√2 ≈ 325 px from the light.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(alpha), light,
                                           juce::Colours::white.withAlpha(0.0f), light.translated(230.0f, 230.0f),
                                           true));
    g.fillAll();
}
} // namespace cardui
