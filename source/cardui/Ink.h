#pragma once

#include "CardSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cardui
{
// The path flattened and pushed sideways by a smooth wave of at most `amount`: a
// hand-inked line. The wave runs on across sub-paths, so a whole outline wavers as one.
juce::Path wobble(const juce::Path& path, float amount, float seed);

// Fills the part of `shape` not covered by `shape` shifted by (dx, dy): a band along
// the edges facing away from the shift, as wide as the shift.
void crescent(juce::Graphics& g, const juce::Path& shape, float dx, float dy, const juce::FillType& fill);

// A linear rainbow over the five foil hues; `striped` alternates coloured and clear
// bands, `phase` slides them along the axis.
juce::ColourGradient holo(juce::Point<float> from, juce::Point<float> to, float alpha, bool striped, float phase);

// An energy symbol on a shaded disc of radius `size`.
void drawEnergy(juce::Graphics& g, juce::Point<float> centre, float size, Energy energy);

// The meter's rounded face, or the closest installed substitute.
juce::Font rounded(float height);

// Disc 1 minus disc 2 as a closed 128-segment outline: the lit crescent of a moon
// whose shadow is disc 2.
juce::Path moonPath(juce::Point<float> c1, float r1, juce::Point<float> c2, float r2);

// Colour of the meter's ink: near-black on the dark faces of night and storm.
juce::Colour meterInk(Energy energy);
} // namespace cardui
