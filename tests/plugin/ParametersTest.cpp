/*
 * Checks the processor's parameters from outside it: the text each value maps to, the ids, names,
 * defaults and ranges of the nine parameters, what the processor reports to a host, and which bus
 * layouts it accepts. The text functions are called directly as static members. The layout checks
 * build a processor and read its parameters back through the generic host-facing interface.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using TextFn = juce::String (*)(float, int);

// One row of the text table: the function name printed on failure, the function itself, the
// normalised value passed to it and the exact text expected.
struct TextCase
{
    const char* fn;
    TextFn f;
    float value;
    const char* text;
};

// Rows test each boundary from both sides, so moving a threshold fails a row. The knob reads Min
// at 0.0474 and -1 at 0.0475, 101 at 0.9525 and Max at 0.9526. The meter switches at 0.25 and
// 0.75, and the two-way texts switch at exactly 0.5. Emph reads inverted, so 0.125 gives 100 ×
// 0.875 = 87.5, which shows as 88.
const TextCase kTextCases[] = {
    {"knob", MireoProcessor::knobText, 0.0f, "Min"},
    {"knob", MireoProcessor::knobText, 0.0474f, "Min"},
    {"knob", MireoProcessor::knobText, 0.0475f, "-1"}, // just inside the threshold the reading rounds to -1
    {"knob", MireoProcessor::knobText, 0.0496f, "-1"},
    {"knob", MireoProcessor::knobText, 0.0498f, "0"},
    {"knob", MireoProcessor::knobText, 0.054135f, "0"},
    {"knob", MireoProcessor::knobText, 0.5f, "50"},
    {"knob", MireoProcessor::knobText, 0.277466f, "25"},
    {"knob", MireoProcessor::knobText, 0.321869f, "30"},
    {"knob", MireoProcessor::knobText, 0.945864f, "100"},
    {"knob", MireoProcessor::knobText, 0.9504f, "101"},
    {"knob", MireoProcessor::knobText, 0.9525f, "101"},
    {"knob", MireoProcessor::knobText, 0.9526f, "Max"},
    {"knob", MireoProcessor::knobText, 1.0f, "Max"},
    {"mix", MireoProcessor::mixText, 0.125f, "12"}, // ties to even
    {"mix", MireoProcessor::mixText, 0.375f, "38"},
    {"mix", MireoProcessor::mixText, 1.0f, "100"},
    {"mix", MireoProcessor::mixText, 0.0f, "0"},
    {"emph", MireoProcessor::emphText, 0.125f, "88"},
    {"emph", MireoProcessor::emphText, 1.0f, "0"},
    {"emph", MireoProcessor::emphText, 0.0f, "100"},
    {"meter", MireoProcessor::meterText, 0.0f, "+10dB"},
    {"meter", MireoProcessor::meterText, 0.2499f, "+10dB"},
    {"meter", MireoProcessor::meterText, 0.25f, "GR"},
    {"meter", MireoProcessor::meterText, 0.7499f, "GR"},
    {"meter", MireoProcessor::meterText, 0.75f, "+4dB"},
    {"mode", MireoProcessor::modeText, 0.4999f, "Comp"},
    {"mode", MireoProcessor::modeText, 0.5f, "Limit"},
    {"model", MireoProcessor::modelText, 0.4999f, "U"},
    {"model", MireoProcessor::modelText, 0.5f, "W"},
    {"onOff", MireoProcessor::onOffText, 0.4999f, "Off"},
    {"onOff", MireoProcessor::onOffText, 0.5f, "On"},
};
} // namespace

TEST(ParameterText, TableOfCases)
{
    // The message names the function and the value, so a failing row can be found without an
    // index.
    for (const auto& c : kTextCases)
        EXPECT_EQ(c.f(c.value, 0), juce::String(c.text)) << c.fn << "Text(" << c.value << ")";
}

TEST(ParameterText, KnobNeverShowsMinusZero)
{
    // Walks the knob's whole numeric span, from the first -1 row to the last 101 row, in about
    // nine thousand steps, because a reading that rounds up from just below zero could print a
    // signed zero.
    for (float v = 0.0475f; v <= 0.9525f; v += 0.0001f)
        EXPECT_NE(MireoProcessor::knobText(v, 0), "-0") << v;
}

TEST(ParameterLayout, NineParametersWithIdsNamesDefaultsAndTexts)
{
    MireoProcessor proc;
    // Expected texts follow the parameter order peak, gain, mode, emph, meter, mix, power, bypass,
    // model, as the state tests show. 25 and 30 are the knob rows for the first two defaults.
    const char* defaultTexts[] = {"25", "30", "Comp", "0", "GR", "100", "On", "Off", "U"};
    auto& params = proc.getParameters();
    ASSERT_EQ(params.size(), MireoProcessor::kNumParams);
    for (int i = 0; i < MireoProcessor::kNumParams; ++i)
    {
        // Every parameter must be a float parameter; ASSERT stops the test here instead of going
        // on to dereference null.
        auto* p = dynamic_cast<juce::AudioParameterFloat*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), MireoProcessor::kIds[(size_t) i]);
        EXPECT_EQ(p->getName(100), MireoProcessor::kNames[(size_t) i]);
        // Exact float equality: the default must be stored and reported with no conversion through
        // another range.
        EXPECT_EQ(params[i]->getDefaultValue(), MireoProcessor::kDefaults[(size_t) i]);
        EXPECT_EQ(params[i]->getValue(), MireoProcessor::kDefaults[(size_t) i]);
        EXPECT_EQ(p->getCurrentValueAsText(), defaultTexts[i]) << p->getParameterID();
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ(p->getVersionHint(), 1);
        // Every parameter spans 0 to 1 with no step and no skew, so normalised and real values are
        // the same number and the text functions see the host value unchanged.
        EXPECT_EQ(p->range.start, 0.0f);
        EXPECT_EQ(p->range.end, 1.0f);
        EXPECT_EQ(p->range.interval, 0.0f);
        EXPECT_EQ(p->range.skew, 1.0f);
    }
    EXPECT_EQ(MireoProcessor::kDefaults[0], 0.277466f);
    EXPECT_EQ(MireoProcessor::kDefaults[1], 0.321869f);
    // The host's bypass must be the same object as the entry at kBypass, not a separate parameter.
    EXPECT_EQ(proc.getBypassParameter(), params[MireoProcessor::kBypass]);
}

TEST(ParameterLayout, FixedAnswers)
{
    MireoProcessor proc;
    EXPECT_EQ(proc.getName(), "MIREO ex");
    EXPECT_FALSE(proc.acceptsMidi());
    EXPECT_FALSE(proc.producesMidi());
    EXPECT_FALSE(proc.isMidiEffect());
    EXPECT_EQ(proc.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(proc.supportsDoublePrecisionProcessing());
    EXPECT_TRUE(proc.hasEditor());
    EXPECT_EQ(proc.getNumPrograms(), 1);
    EXPECT_EQ(proc.getCurrentProgram(), 0);
    EXPECT_EQ(proc.getProgramName(0), "");
    EXPECT_EQ(proc.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(proc.getBus(false, 0)->getName(), "Output");
    // Two channels each way shows that the default layout is stereo in and stereo out.
    EXPECT_EQ(proc.getTotalNumInputChannels(), 2);
    EXPECT_EQ(proc.getTotalNumOutputChannels(), 2);
}

// Only matched mono or matched stereo is accepted; missing, disabled, surround or mismatched buses
// are all refused.
TEST(BusLayouts, OnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        juce::Array<Set> in, out;
        bool ok;
    };
    const Case cases[] = {
        {{Set::stereo()}, {Set::stereo()}, true},
        {{Set::mono()}, {Set::mono()}, true},
        {{Set::mono()}, {Set::stereo()}, false},
        {{Set::stereo()}, {Set::mono()}, false},
        {{}, {Set::stereo()}, false},
        {{}, {Set::mono()}, false},
        {{Set::stereo()}, {}, false},
        {{Set::create5point1()}, {Set::create5point1()}, false},
        {{Set::disabled()}, {Set::disabled()}, false},
        {{Set::createLCR()}, {Set::stereo()}, false},
    };
    MireoProcessor proc;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.in;
        layout.outputBuses = c.out;
        // The message prints none for an empty bus list, so it never reads an element that isn't
        // there.
        EXPECT_EQ(proc.checkBusesLayoutSupported(layout), c.ok)
            << "in " << (c.in.isEmpty() ? "none" : c.in[0].getDescription()) << " out "
            << (c.out.isEmpty() ? "none" : c.out[0].getDescription());
    }
}
