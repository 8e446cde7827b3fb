#include "PluginProcessor.h"

#include "mireow/Coef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const std::array<const char*, MireoProcessor::kNumParams> MireoProcessor::kIds = {
    "peak", "gain", "mode", "emph", "meter", "mix", "power", "bypass", "model"};

const std::array<const char*, MireoProcessor::kNumParams> MireoProcessor::kNames = {
    "Peak Reduct", "Gain", "Comp/Limit", "Emphasis", "Meter", "Mix", "Power", "Master Bypass", "Model"};

const std::array<float, MireoProcessor::kNumParams> MireoProcessor::kDefaults = {0.277466f, 0.321869f, 0.0f, 1.0f, 0.5f,
                                                                                 1.0f,      1.0f,      0.0f, 0.0f};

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

juce::String MireoProcessor::modeText(float value, int)
{
    return value < 0.5f ? "Comp" : "Limit";
}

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

juce::String MireoProcessor::mixText(float value, int)
{
    return roundedText(percent(value));
}

juce::String MireoProcessor::onOffText(float value, int)
{
    return value < 0.5f ? "Off" : "On";
}

juce::String MireoProcessor::modelText(float value, int)
{
    return value < 0.5f ? "U" : "W";
}

juce::AudioProcessorValueTreeState::ParameterLayout MireoProcessor::createLayout()
{
    using TextFn = juce::String (*)(float, int);
    static constexpr TextFn textFns[kNumParams] = {knobText, knobText,  modeText,  emphText, meterText,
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
    const int nOut = std::max(1, getTotalNumOutputChannels());
    const int m = std::max(1, maximumBlockSize);

    engineU.prepare(sampleRate, nOut);
    if (convBuffer.getNumChannels() != nOut || convBuffer.getNumSamples() != m)
        convBuffer.setSize(nOut, m);
    latency = engineU.getLatency();

    // A host that gives no usable rate gets the rate of model U's coefficient set for
    // model W and the fade too: model W's filters have no design at 0 Hz.
    const double rate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : engineU.rateSet().rate;

    // Model W runs on a copy and is delayed to line up with model U.
    engineW.prepare(rate, nOut, latency);
    if (wBuffer.getNumChannels() != nOut || wBuffer.getNumSamples() != m)
        wBuffer.setSize(nOut, m);
    modelPos = value(kModel) >= 0.5f ? 1.0 : 0.0;
    modelStep = 1.0 / std::max(0.02 * rate, 1.0);

    feed.prepare(sampleRate);
    setLatencySamples(latency);
}

namespace
{
// Clears the outputs that have no input behind them; returns how many channels to process.
template <typename T> int clearSpareOutputs(juce::AudioBuffer<T>& buffer, int numIn, int numOut)
{
    for (int c = numIn; c < std::min(numOut, buffer.getNumChannels()); ++c)
        buffer.clear(c, 0, buffer.getNumSamples());
    return std::min(buffer.getNumChannels(), numIn);
}
} // namespace

void MireoProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int c = clearSpareOutputs(buffer, getTotalNumInputChannels(), getTotalNumOutputChannels());
    run(buffer.getArrayOfWritePointers(), c, buffer.getNumSamples());
}

void MireoProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const int c = clearSpareOutputs(buffer, getTotalNumInputChannels(), getTotalNumOutputChannels());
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

mireo::Params MireoProcessor::readParams() const noexcept
{
    mireo::Params p;
    p.peak = static_cast<double>(value(kPeak));
    p.gain = static_cast<double>(value(kGain));
    p.emph = static_cast<double>(value(kEmph));
    p.mix = static_cast<double>(value(kMix));
    p.mode = value(kMode) >= 0.5f ? 1 : 0;
    p.power = value(kPower) >= 0.5f;
    p.bypass = value(kBypass) >= 0.5f;
    return p;
}

namespace
{
// Model W position whose calibrated dial shows the same reading as model U's dial.
double dialToW(double x, const double* disp)
{
    const double k = juce::jlimit(0.0, 100.0, 112.1417 * x - 6.0708);
    int c = 99;
    for (int j = 0; j <= 98; ++j)
    {
        if (k <= disp[j + 1])
        {
            c = j;
            break;
        }
    }
    const double span = disp[c + 1] - disp[c];
    const double f = span > 0.0 ? (k - disp[c]) / span : 0.0;
    return (c + f) / 100.0;
}
} // namespace

mireow::Params MireoProcessor::wParams(const mireo::Params& p) noexcept
{
    mireow::Params w;
    w.peak = dialToW(p.peak, mireow::kPeakDisp);
    w.gain = dialToW(p.gain, mireow::kGainDisp);
    // Model W counts emphasis the way the display shows it.
    w.emph = p.emph < 0.0 ? 1.0 : 1.0 - std::min(p.emph, 1.0);
    w.mix = p.mix;
    w.mode = p.mode;
    w.power = p.power;
    w.bypass = p.bypass;
    return w;
}

namespace
{
bool allFinite(const double* const* channels, int numChannels, int numSamples) noexcept
{
    // A sample is not finite when its exponent bits are all set: then, and only then,
    // adding one to the exponent field carries into the sign bit. Integer adds OR-ed
    // together vectorise (a 64-bit compare would not, at the baseline instruction set);
    // a floating-point sum would be one long chain of adds.
    uint64_t bad = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const double* x = channels[c];
        for (int s = 0; s < numSamples; ++s)
        {
            uint64_t b;
            std::memcpy(&b, x + s, sizeof b);
            bad |= (b & 0x7FF0000000000000ull) + 0x0010000000000000ull;
        }
    }
    return (bad >> 63) == 0;
}
} // namespace

bool MireoProcessor::refuseNonFinite(double* const* channels, int numChannels, int numSamples) noexcept
{
    if (allFinite(channels, numChannels, numSamples))
        return false;
    // A NaN or infinity would stay in the filters and the cell for good: the block goes
    // out silent and both models start again from silence on the next block.
    for (int c = 0; c < numChannels; ++c)
        std::fill(channels[c], channels[c] + numSamples, 0.0);
    engineU.resetSignal();
    engineW.reset();
    modelPos = value(kModel) >= 0.5f ? 1.0 : 0.0;
    return true;
}

int MireoProcessor::meterMode() const noexcept
{
    const float v = value(kMeter);
    return v < 0.25f ? 3 : (v < 0.75f ? 1 : 2); // "+10dB", gain reduction, "+4dB"
}

void MireoProcessor::run(double* const* channels, int numChannels, int numSamples)
{
    if (refuseNonFinite(channels, numChannels, numSamples))
    {
        feed.block(meterMode(), value(kPower) >= 0.5f, 0.0, 0.0, numSamples);
        return;
    }

    const mireo::Params p = readParams();

    // Model W works on a copy of the input; model U then overwrites the host's channels.
    if (wBuffer.getNumChannels() < numChannels || wBuffer.getNumSamples() < numSamples)
        wBuffer.setSize(std::max(numChannels, 1), numSamples, false, false, true);
    for (int c = 0; c < numChannels; ++c)
        std::copy(channels[c], channels[c] + numSamples, wBuffer.getWritePointer(c));

    // Model W's chunks run from inside model U's, so that the two detectors share a loop.
    static_assert(mireo::Channel::kChunk <= mireow::Processor::kChunk, "model U hands model W its chunks");
    engineW.beginBlock(wBuffer.getArrayOfWritePointers(), numChannels, wParams(p));
    engineU.process(channels, numChannels, numSamples, p, &engineW);

    const bool toW = value(kModel) >= 0.5f;
    const double target = toW ? 1.0 : 0.0;
    if (toW && modelPos == 1.0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy(wBuffer.getReadPointer(c), wBuffer.getReadPointer(c) + numSamples, channels[c]);
    }
    else if (modelPos != target)
    {
        for (int s = 0; s < numSamples; ++s)
        {
            if (target > modelPos)
                modelPos = std::min(modelPos + modelStep, target);
            else
                modelPos = std::max(modelPos - modelStep, target);
            const double w = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::pi * modelPos);
            for (int c = 0; c < numChannels; ++c)
            {
                const double a = channels[c][s];
                const double b = wBuffer.getReadPointer(c)[s];
                channels[c][s] = a + (b - a) * w;
            }
        }
    }

    // Finite input can still overflow inside (samples near the largest double).
    if (refuseNonFinite(channels, numChannels, numSamples))
    {
        feed.block(meterMode(), value(kPower) >= 0.5f, 0.0, 0.0, numSamples);
        return;
    }

    const double grDb = modelPos >= 0.5 ? -engineW.getGrDb() : engineU.getGrDb();

    const float v = value(kMeter);
    double level = 0.0;
    const int count = numChannels * numSamples;
    if ((v < 0.25f || v >= 0.75f) && count > 0)
    {
        // Four partial sums, so that the adds do not wait on each other.
        double part[4] = {};
        for (int c = 0; c < numChannels; ++c)
        {
            const double* x = channels[c];
            int s = 0;
            for (; s + 4 <= numSamples; s += 4)
                for (int k = 0; k < 4; ++k)
                    part[k] += std::abs(x[s + k]);
            for (; s < numSamples; ++s)
                part[0] += std::abs(x[s]);
        }
        level = ((part[0] + part[1]) + (part[2] + part[3])) / count;
    }
    const double g = (grDb < 0.0 && value(kBypass) < 0.5f) ? grDb : 0.0;
    feed.block(meterMode(), value(kPower) >= 0.5f, g, level, numSamples);
}

void MireoProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    {
        const juce::ScopedLock lock(stateLock);
        state = tree.copyState();
    }
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

namespace
{
// A saved state has about fifteen tags. JUCE's XML reader recurses once per nesting
// level (some 300 bytes of stack each), so a blob with thousands of nested tags would
// overflow the calling thread's stack; declared entities can expand to themselves,
// exponentially or into elements; a processing instruction followed by text inside an
// element sends the reader round in an endless loop; and text that is not UTF-8 lets it
// step past the end of its string. None of these is ever written by getStateInformation
// (its only processing instruction is the XML declaration at the start), so such text is
// refused before it reaches the reader. Every level of nesting needs a '<' of its own,
// which makes the count of '<' a bound on the depth.
constexpr int kMaxTags = 512;
// What we save again writes each element with at most two tags, and may add the nine
// parameters and the two memories; refusing documents of more elements than this keeps
// every state we save within what we read.
constexpr int kMaxElements = (kMaxTags - 1) / 2 - 11;

int countElements(const juce::XmlElement& e)
{
    int n = 1;
    for (auto* child : e.getChildIterator())
        n += countElements(*child);
    return n;
}

bool safeToRead(const void* data, int sizeInBytes)
{
    // The text exactly as getXmlFromBinary will read it: up to the length in the header
    // or the first zero byte.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magicXmlNumber)
        return true; // getXmlFromBinary refuses it by itself
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return true;
    const char* text = static_cast<const char*>(data) + 8;
    const int n = std::min(sizeInBytes - 8, length);
    if (!juce::CharPointer_UTF8::isValidString(text, n))
        return false;
    const char* end = std::find(text, text + n, '\0');
    const auto contains = [end](const char* from, const char* what)
    { return std::search(from, end, what, what + std::strlen(what)) != end; };
    if (contains(text, "<!DOCTYPE"))
        return false;
    const char* start = std::find_if(text, end, [](char c) { return std::strchr(" \t\r\n", c) == nullptr; });
    if (end - start >= 2 && start[0] == '<' && start[1] == '?')
        start += 2;
    if (contains(start, "<?"))
        return false;
    return std::count(text, end, '<') <= kMaxTags;
}

// A property given twice is read as its first copy but saved as its last, which would
// let a project change when saved again; only the first is kept.
void keepFirst(juce::ValueTree& node, const juce::Identifier& name)
{
    int copies = 0;
    for (int i = 0; i < node.getNumProperties(); ++i)
        copies += node.getPropertyName(i) == name ? 1 : 0;
    if (copies < 2)
        return;
    const auto first = node[name];
    while (node.hasProperty(name))
        node.removeProperty(name, nullptr);
    node.setProperty(name, first, nullptr);
}

// Values are normalised: NaN counts as absent (the parameter's default, or the model's
// default for a remembered value) and anything else is held to 0..1, so no parameter
// can become NaN or leave its range whatever the blob says.
void sanitise(juce::ValueTree& node, const juce::Identifier& name)
{
    keepFirst(node, name);
    if (!node.hasProperty(name))
        return;
    const double v = node[name];
    if (std::isnan(v))
        node.removeProperty(name, nullptr);
    else if (v < 0.0 || v > 1.0)
        node.setProperty(name, juce::jlimit(0.0, 1.0, v), nullptr);
}
} // namespace

void MireoProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (!safeToRead(data, sizeInBytes))
        return;
    auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml != nullptr && xml->hasTagName(tree.state.getType()) && countElements(*xml) <= kMaxElements)
    {
        auto state = juce::ValueTree::fromXml(*xml);
        for (auto child : state)
        {
            // JUCE takes a parameter's value from any child whose "id" names it, of
            // whatever type, not only from "PARAM" children.
            keepFirst(child, "id");
            if (tree.getParameter(child["id"].toString()) != nullptr)
                sanitise(child, "value");
            if (child.hasType("memU") || child.hasType("memW"))
                for (const char* id : {"peak", "gain", "emph", "mix", "mode"})
                    sanitise(child, id);
        }
        const juce::ScopedLock lock(stateLock);
        tree.replaceState(state);
    }
}

void MireoProcessor::onModelSwitch(float newModel)
{
    const bool toW = newModel >= 0.5f;
    struct Remembered
    {
        const char* id;
        float defaultU, defaultW;
    };
    static constexpr Remembered kRemembered[] = {{"peak", 0.277466f, 0.46434f},
                                                 {"gain", 0.321869f, 0.41084f},
                                                 {"emph", 1.0f, 0.5f},
                                                 {"mix", 1.0f, 1.0f},
                                                 {"mode", 0.0f, 0.0f}};

    // The tree is read and written under the lock; the host hears of the new values after.
    float restored[std::size(kRemembered)];
    {
        const juce::ScopedLock lock(stateLock);
        auto left = tree.state.getOrCreateChildWithName(toW ? "memU" : "memW", nullptr);
        for (const auto& r : kRemembered)
            if (auto* param = tree.getParameter(r.id))
                left.setProperty(r.id, static_cast<double>(param->getValue()), nullptr);

        const auto entered = tree.state.getChildWithName(toW ? "memW" : "memU");
        for (size_t i = 0; i < std::size(kRemembered); ++i)
        {
            const auto& r = kRemembered[i];
            restored[i] =
                entered.hasProperty(r.id) ? static_cast<float>(entered[r.id]) : (toW ? r.defaultW : r.defaultU);
        }
    }
    for (size_t i = 0; i < std::size(kRemembered); ++i)
    {
        if (auto* param = tree.getParameter(kRemembered[i].id))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost(restored[i]);
            param->endChangeGesture();
        }
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new MireoProcessor();
}
