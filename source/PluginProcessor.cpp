#include "PluginProcessor.h"

#include <cmath>

const std::array<const char*, MireoProcessor::kNumParams> MireoProcessor::kIds = {
    "peak", "gain", "mode", "emph", "meter", "mix", "power", "bypass", "model"};

const std::array<const char*, MireoProcessor::kNumParams> MireoProcessor::kNames = {
    "Peak Reduct", "Gain", "Comp/Limit", "Emphasis", "Meter", "Mix", "Power", "Master Bypass", "Model"};

const std::array<float, MireoProcessor::kNumParams> MireoProcessor::kDefaults = {
    0.277466f, 0.321869f, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f};

namespace
{
// Nearest integer, ties to even, as text; never "-0".
juce::String roundedText(double v)
{
    return juce::String(static_cast<int>(std::nearbyint(v)));
}

// 100 x, quantised to 1/65536 as the host's 16-bit automation steps are.
double percent(float value)
{
    return 100.0 * std::floor(65536.0 * static_cast<double>(value)) / 65536.0;
}
} // namespace

juce::String MireoProcessor::knobText(float value, int)
{
    if (value < 0.0475f)
        return "Min";
    if (value > 0.9525f)
        return "Max";
    return roundedText(112.1417 * static_cast<double>(value) - 6.0708);
}

juce::String MireoProcessor::modeText(float value, int) { return value < 0.5f ? "Comp" : "Limit"; }

juce::String MireoProcessor::emphText(float value, int)
{
    return juce::String(100 - static_cast<int>(std::nearbyint(percent(value))));
}

juce::String MireoProcessor::meterText(float value, int)
{
    if (value < 0.25f)
        return "+10dB";
    return value < 0.75f ? "GR" : "+4dB";
}

juce::String MireoProcessor::mixText(float value, int) { return roundedText(percent(value)); }

juce::String MireoProcessor::onOffText(float value, int) { return value < 0.5f ? "Off" : "On"; }

juce::String MireoProcessor::modelText(float value, int) { return value < 0.5f ? "U" : "W"; }

juce::AudioProcessorValueTreeState::ParameterLayout MireoProcessor::createLayout()
{
    using TextFn = juce::String (*)(float, int);
    static constexpr TextFn textFns[kNumParams] = {knobText, knobText, modeText,  emphText, meterText,
                                                   mixText,  onOffText, onOffText, modelText};

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < kNumParams; ++i)
    {
        layout.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{kIds[(size_t) i], 1}, kNames[(size_t) i],
            juce::NormalisableRange<float>(0.0f, 1.0f, 0.0f, 1.0f), kDefaults[(size_t) i],
            juce::AudioParameterFloatAttributes().withStringFromValueFunction(textFns[i])));
    }
    return layout;
}

MireoProcessor::MireoProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      tree(*this, nullptr, "MIREO", createLayout())
{
    for (int i = 0; i < kNumParams; ++i)
        raw[(size_t) i] = tree.getRawParameterValue(kIds[(size_t) i]);
}

MireoProcessor::~MireoProcessor() = default;

juce::AudioProcessorParameter* MireoProcessor::getBypassParameter() const
{
    return tree.getParameter(kIds[kBypass]);
}

bool MireoProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

void MireoProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    juce::ignoreUnused(sampleRate);
    const int nOut = std::max(1, getTotalNumOutputChannels());
    const int m = std::max(1, maximumBlockSize);
    if (convBuffer.getNumChannels() != nOut || convBuffer.getNumSamples() != m)
        convBuffer.setSize(nOut, m);
    latency = 0;
    setLatencySamples(latency);
}

void MireoProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numIn = getTotalNumInputChannels();
    for (int c = numIn; c < getTotalNumOutputChannels(); ++c)
        buffer.clear(c, 0, buffer.getNumSamples());
    run(buffer.getArrayOfWritePointers(), std::min(buffer.getNumChannels(), numIn), buffer.getNumSamples());
}

void MireoProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numIn = getTotalNumInputChannels();
    const int n = buffer.getNumSamples();
    for (int c = numIn; c < getTotalNumOutputChannels(); ++c)
        buffer.clear(c, 0, n);
    const int c = std::min(buffer.getNumChannels(), numIn);
    if (convBuffer.getNumChannels() < c || convBuffer.getNumSamples() < n)
        convBuffer.setSize(std::max(c, 1), n, false, false, true);
    for (int ch = 0; ch < c; ++ch)
    {
        const float* src = buffer.getReadPointer(ch);
        double* dst = convBuffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
            dst[i] = static_cast<double>(src[i]);
    }
    run(convBuffer.getArrayOfWritePointers(), c, n);
    for (int ch = 0; ch < c; ++ch)
    {
        const double* src = convBuffer.getReadPointer(ch);
        float* dst = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
            dst[i] = static_cast<float>(src[i]);
    }
}

void MireoProcessor::run(double* const* channels, int numChannels, int numSamples)
{
    juce::ignoreUnused(channels, numChannels, numSamples);
}

void MireoProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = tree.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void MireoProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml != nullptr && xml->hasTagName(tree.state.getType()))
        tree.replaceState(juce::ValueTree::fromXml(*xml));
}

void MireoProcessor::onModelSwitch(float newModel)
{
    juce::ignoreUnused(newModel);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new MireoProcessor(); }
