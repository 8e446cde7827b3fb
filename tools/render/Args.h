#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace render
{
struct Options
{
    juce::String input;
    juce::String output;
    juce::String plugin; // empty: the installed bundle, else the built one
    juce::String grPlot;
    juce::String editorPng;
    juce::String bits; // empty: the input's depth; else "16", "24" or "32f"
    std::vector<std::pair<juce::String, juce::String>> sets;
    int block = 512;
    bool listParams = false;
    bool help = false;
};

struct ParsedArgs
{
    Options options;
    juce::String error; // empty when the command line is usable
};

ParsedArgs parseArgs(const juce::StringArray& args);

juce::String helpText();
} // namespace render
