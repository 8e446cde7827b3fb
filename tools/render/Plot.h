#pragma once

#include "Analysis.h"

#include <juce_graphics/juce_graphics.h>

namespace render
{
// Input and output level over time above, their difference (the gain change) below,
// on a shared time axis in seconds.
juce::Image drawLevelPlot(const LevelSeries& series, const juce::String& title, int width = 1200, int height = 640);
} // namespace render
