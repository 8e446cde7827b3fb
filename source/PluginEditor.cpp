#include "PluginProcessor.h"

juce::AudioProcessorEditor* MireoProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}
