#pragma once

#include "cardui/VuView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vutest
{
// Draws `draw` into a cleared ARGB image of the given logical size at `scale` image pixels per unit.
inline juce::Image render(int width, int height, float scale, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float) width * scale),
                      juce::roundToInt((float) height * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    draw(g);
    return image;
}

// Image pixel coordinates whose colours differ.
inline std::vector<juce::Point<int>> differences(const juce::Image& a, const juce::Image& b)
{
    std::vector<juce::Point<int>> out;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                out.push_back({x, y});
    return out;
}

inline bool identical(const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && differences(a, b).empty();
}

// A 388 by 238 meter, the product's size.
inline void setUp(cardui::VuView& view, cardui::Energy energy, float needle = 0.70796f, int mode = 1, bool on = true)
{
    view.energy = energy;
    view.getNeedle = [needle] { return needle; };
    view.getMode = [mode] { return mode; };
    view.getOn = [on] { return on; };
    view.setSize(388, 238);
}
} // namespace vutest
