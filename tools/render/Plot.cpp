/*
 * Renders level series into an image of two stacked panels that share a time axis: input and
 * output level above, gain change below. drawLevelPlot sizes both panels from the data, then
 * drawAxes draws each panel's grid and tick labels using niceStep and tickText. drawTrace strokes
 * each series clipped to its panel, and legend labels the traces from the panel's right edge. A
 * Panel maps time and value to pixels and clamps values to its range, so a trace that leaves the
 * range runs along the panel edge.
 */
#include "Plot.h"

#include <algorithm>
#include <cmath>

namespace render
{
namespace
{
const juce::Colour kBackground(0xffffffff);
const juce::Colour kGrid(0xffe3e6ea);
const juce::Colour kAxis(0xff4a4f57);
const juce::Colour kInput(0xff9aa3ad);
const juce::Colour kOutput(0xff1f6fd1);
const juce::Colour kGain(0xffd1361f);

// 1, 2 or 5 times a power of ten, giving at most about `maxTicks` ticks over `span`.
double niceStep(double span, int maxTicks)
{
    // The target spacing is rounded up to the next 1, 2 or 5 step. Example: span 66 with 6 ticks
    // gives raw 11 and p 10; 10 is too small and 20 is the first to fit, so the step is 20.
    const double raw = span / std::max(1, maxTicks);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw)
            return m * p;
    return 10.0 * p;
}

juce::String tickText(double v, double step)
{
    // The decimals are just enough to show the step: 0.2 gives 1 and 0.05 gives 2. The 1e-9 keeps
    // an exact 0.1 from rounding up to 2 decimals through floating error.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    // Loop accumulation can leave a tick a hair away from zero, which would print as a tiny or
    // signed zero.
    if (std::abs(v) < step * 1e-6)
        v = 0.0;
    return juce::String(v, decimals);
}

// Maps time t0..t1 across the area and value v0..v1 up it.
struct Panel
{
    juce::Rectangle<float> area;
    double t0, t1, v0, v1; // v0 at the bottom

    float x(double t) const { return area.getX() + static_cast<float>((t - t0) / (t1 - t0)) * area.getWidth(); }
    float y(double v) const
    {
        // Out-of-range values are pinned to the top or bottom edge rather than drawn outside.
        const double c = juce::jlimit(v0, v1, v);
        return area.getBottom() - static_cast<float>((c - v0) / (v1 - v0)) * area.getHeight();
    }
};

void drawAxes(juce::Graphics& g, const Panel& p, const juce::String& yLabel, bool timeLabels)
{
    g.setFont(juce::Font(13.0f));
    const double vStep = niceStep(p.v1 - p.v0, 6);
    // The ticks start at the first multiple of the step at or above v0, and the tolerance keeps
    // the top tick despite accumulated error. Example: -60..6 with step 20 gives -60, -40, -20 and
    // 0.
    for (double v = std::ceil(p.v0 / vStep) * vStep; v <= p.v1 + vStep * 1e-6; v += vStep)
    {
        const float y = p.y(v);
        // The zero line is drawn darker than the other grid lines.
        g.setColour(std::abs(v) < vStep * 1e-6 ? kAxis.withAlpha(0.5f) : kGrid);
        g.drawHorizontalLine(juce::roundToInt(y), p.area.getX(), p.area.getRight());
        g.setColour(kAxis);
        // The labels sit in a strip that ends 6 px left of the panel, inside the left margin that
        // drawLevelPlot leaves.
        g.drawText(tickText(v, vStep), juce::Rectangle<float>(p.area.getX() - 52.0f, y - 8.0f, 46.0f, 16.0f),
                   juce::Justification::centredRight);
    }

    const double tStep = niceStep(p.t1 - p.t0, 12);
    // Time ticks start at 0, not at t0, which matches the panels drawLevelPlot builds.
    for (double t = 0.0; t <= p.t1 + tStep * 1e-6; t += tStep)
    {
        const float x = p.x(t);
        g.setColour(kGrid);
        g.drawVerticalLine(juce::roundToInt(x), p.area.getY(), p.area.getBottom());
        if (timeLabels)
        {
            g.setColour(kAxis);
            g.drawText(tickText(t, tStep), juce::Rectangle<float>(x - 30.0f, p.area.getBottom() + 4.0f, 60.0f, 16.0f),
                       juce::Justification::centredTop);
        }
    }

    g.setColour(kAxis);
    g.drawRect(p.area, 1.0f);

    // Vertical axis title, turned a quarter to the left.
    juce::Graphics::ScopedSaveState save(g);
    const float cx = p.area.getX() - 60.0f, cy = p.area.getCentreY();
    g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, cx, cy));
    g.setFont(juce::Font(14.0f));
    g.drawText(yLabel, juce::Rectangle<float>(cx - 120.0f, cy - 9.0f, 240.0f, 18.0f), juce::Justification::centred);
}

// One trace; NaN values break it. Where points outnumber pixels each column draws the
// range of its values.
void drawTrace(juce::Graphics& g, const Panel& p, const std::vector<double>& v, double hop, juce::Colour colour)
{
    juce::Path path;
    bool open = false;
    int column = -1;
    double lo = 0.0, hi = 0.0;

    // Starts a new subpath after a break, otherwise joins from the previous point. When a column's
    // low and high differ, it adds a vertical stroke between them.
    const auto emit = [&](float x, double a, double b)
    {
        if (!open)
            path.startNewSubPath(x, p.y(a));
        else
            path.lineTo(x, p.y(a));
        if (b != a)
            path.lineTo(x, p.y(b));
        open = true;
    };

    // More than two points per pixel switches to per-column min/max, so the path has about one
    // vertex pair per pixel.
    const bool dense = static_cast<double>(v.size()) > 2.0 * p.area.getWidth();
    for (size_t i = 0; i < v.size(); ++i)
    {
        // Each value is placed at the middle of its hop window.
        const double t = (static_cast<double>(i) + 0.5) * hop;
        if (std::isnan(v[i]))
        {
            // A gap first flushes the column being gathered, then clears open so the next point
            // starts a new subpath.
            if (dense && column >= 0)
                emit(static_cast<float>(column), lo, hi);
            column = -1;
            open = false;
            continue;
        }
        if (!dense)
        {
            emit(p.x(t), v[i], v[i]);
            continue;
        }
        // Points whose x falls in the same pixel column widen that column's low..high span. A new
        // column emits the finished one.
        const int c = static_cast<int>(std::floor(p.x(t)));
        if (c != column)
        {
            if (column >= 0)
                emit(static_cast<float>(column), lo, hi);
            column = c;
            lo = hi = v[i];
        }
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    if (dense && column >= 0)
        emit(static_cast<float>(column), lo, hi);

    juce::Graphics::ScopedSaveState save(g);
    // The path is clipped to the panel area.
    g.reduceClipRegion(p.area.toNearestInt());
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void legend(juce::Graphics& g, juce::Rectangle<float> area,
            std::initializer_list<std::pair<juce::String, juce::Colour>> items)
{
    g.setFont(juce::Font(13.0f));
    // Items are laid out right to left from 10 px inside the right edge, each taking its text
    // width plus 30 px for an 18 px swatch and a gap. Walking the list in reverse keeps the listed
    // order left to right.
    float x = area.getRight() - 10.0f;
    for (auto it = std::rbegin(items); it != std::rend(items); ++it)
    {
        const float w = juce::Font(13.0f).getStringWidthFloat(it->first) + 30.0f;
        x -= w;
        g.setColour(it->second);
        g.fillRect(x, area.getY() + 12.0f, 18.0f, 3.0f);
        g.setColour(kAxis);
        g.drawText(it->first, juce::Rectangle<float>(x + 22.0f, area.getY() + 5.0f, w, 16.0f),
                   juce::Justification::centredLeft);
    }
}
} // namespace

juce::Image drawLevelPlot(const LevelSeries& s, const juce::String& title, int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    juce::Graphics g(image);
    g.fillAll(kBackground);

    // The 0.01 s floor keeps the time span nonzero for an empty series, since Panel::x divides by
    // it.
    const double duration = std::max(s.hopSeconds * static_cast<double>(s.inDb.size()), 0.01);

    // The level scale tops out at 0 dBFS unless the output goes higher, rounding up in 6 dB steps:
    // a 4.2 dB peak gives 6.
    double levelTop = 0.0;
    for (double v : s.outDb)
        levelTop = std::max(levelTop, std::ceil(v / 6.0) * 6.0);
    // The gain scale covers at least -6..+3 dB, widened to multiples of 3 to hold every non-NaN
    // value: a minimum of -7.4 gives -9.
    double gainLo = -6.0, gainHi = 3.0;
    for (double v : s.gainDb)
        if (!std::isnan(v))
        {
            gainLo = std::min(gainLo, std::floor(v / 3.0) * 3.0);
            gainHi = std::max(gainHi, std::ceil(v / 3.0) * 3.0);
        }

    const float left = 90.0f, right = 24.0f, top = 44.0f, bottom = 46.0f, gap = 26.0f;
    // After the margins and the gap, the height is split 60/40 between the level and gain panels.
    const float plotH = static_cast<float>(height) - top - bottom - gap;
    const juce::Rectangle<float> levelArea(left, top, static_cast<float>(width) - left - right, plotH * 0.6f);
    const juce::Rectangle<float> gainArea(left, levelArea.getBottom() + gap, levelArea.getWidth(), plotH * 0.4f);
    const Panel levels{levelArea, 0.0, duration, -60.0, levelTop};
    // The gain range is capped at -60..+30 dB, so extreme values pin to the edges rather than
    // squash the scale.
    const Panel gains{gainArea, 0.0, duration, std::max(gainLo, -60.0), std::min(gainHi, 30.0)};

    g.setColour(kAxis);
    g.setFont(juce::Font(16.0f, juce::Font::bold));
    g.drawText(title, juce::Rectangle<float>(left, 8.0f, levelArea.getWidth(), 24.0f),
               juce::Justification::centredLeft);

    drawAxes(g, levels, "level (dBFS, 50 ms RMS)", false);
    drawAxes(g, gains, "gain change (dB)", true);
    drawTrace(g, levels, s.inDb, s.hopSeconds, kInput);
    drawTrace(g, levels, s.outDb, s.hopSeconds, kOutput);
    drawTrace(g, gains, s.gainDb, s.hopSeconds, kGain);
    legend(g, levelArea, {{"input", kInput}, {"output", kOutput}});
    legend(g, gainArea, {{"output - input", kGain}});

    g.setColour(kAxis);
    g.setFont(juce::Font(14.0f));
    g.drawText("time (s)",
               juce::Rectangle<float>(left, static_cast<float>(height) - 22.0f, levelArea.getWidth(), 18.0f),
               juce::Justification::centred);
    return image;
}
} // namespace render
