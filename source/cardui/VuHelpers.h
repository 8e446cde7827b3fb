/*
 * Converts between points and angles around a centre, using the 0-up clockwise convention that
 * JUCE arcs share. It also builds the small circle, segment and rounded-stroke shapes the painters
 * reuse.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// Small geometry shared by the meter's painters. Angles: 0 up, positive clockwise.
namespace cardui::vu
{
inline juce::Point<float> polar(juce::Point<float> c, float r, double angle)
{
    return {c.x + r * (float) std::sin(angle), c.y - r * (float) std::cos(angle)};
}

inline double angleOf(juce::Point<float> c, juce::Point<float> p)
{
    // Inverse of polar: atan2(dx, -dy) is 0 for a point straight above c and π/2 for a point to
    // its right.
    return std::atan2((double) (p.x - c.x), -(double) (p.y - c.y));
}

inline juce::Path circle(juce::Point<float> c, float r)
{
    juce::Path p;
    p.addEllipse(c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    return p;
}

inline juce::Path segment(juce::Point<float> a, juce::Point<float> b)
{
    juce::Path p;
    p.startNewSubPath(a);
    p.lineTo(b);
    return p;
}

inline juce::PathStrokeType softStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace cardui::vu
