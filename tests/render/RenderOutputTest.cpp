// What mireo-render writes: the processor's output, aligned, in the right format, and
// a summary, plot and card picture that describe it.
#include "EditorShot.h"
#include "PluginProcessor.h"
#include "RenderSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using rendertest::RenderDir;

namespace
{
// Pairs a parameter index with a normalised value.
struct Setting
{
    MireoProcessor::ParamIndex index;
    float value;
};

// The same signal through a local processor, as the renderer drives the hosted one:
// parameters first, full blocks, silence after the input, the latency dropped.
juce::AudioBuffer<float> processDirectly(const juce::AudioBuffer<float>& in, double rate, int block,
                                         const std::vector<Setting>& settings, int& latency)
{
    // Parameters are set before the layout and prepareToPlay, matching the order of the renderer
    // described above.
    MireoProcessor p;
    for (const auto& s : settings)
        p.getTree().getParameter(MireoProcessor::kIds[(size_t) s.index])->setValueNotifyingHost(s.value);
    const int ch = in.getNumChannels();
    const auto set = ch == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    EXPECT_TRUE(p.setBusesLayout(layout));
    // The latency is read after preparing, since that is where the processor reports it.
    p.prepareToPlay(rate, block);
    latency = p.getLatencySamples();

    const int n = in.getNumSamples();
    juce::AudioBuffer<float> out(ch, n);
    juce::AudioBuffer<float> buf(ch, block);
    juce::MidiBuffer midi;
    int written = 0;
    // Blocks are fed until every output sample is written. Once pos passes n, whole blocks of
    // silence flush out the delayed tail.
    for (int pos = 0; written < n; pos += block)
    {
        // Clearing first zero-pads the final partial block and every block after the input ends.
        buf.clear();
        for (int c = 0; c < ch; ++c)
            if (pos < n)
                buf.copyFrom(c, 0, in, c, pos, std::min(block, n - pos));
        p.processBlock(buf, midi);
        for (int i = 0; i < block; ++i)
        {
            // Output is shifted back by the latency. For example, with latency 64 and block 256,
            // the first block fills out[0..191] from buf[64..255].
            const int at = pos + i - latency;
            if (at >= 0 && at < n)
            {
                for (int c = 0; c < ch; ++c)
                    out.setSample(c, at, buf.getSample(c, i));
                // Because output indices only rise, written ends at n exactly when the last sample
                // has been placed.
                written = at + 1;
            }
        }
    }
    return out;
}

double levelDb(const juce::AudioBuffer<float>& b, bool peak)
{
    double m = 0.0, sum = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double x = b.getSample(c, i);
            m = std::max(m, std::abs(x));
            sum += x * x;
        }
    // Peak is 20 log10 of the largest magnitude. RMS is 10 log10 of the mean square over every
    // channel and sample together.
    return peak ? 20.0 * std::log10(m) : 10.0 * std::log10(sum / (b.getNumChannels() * b.getNumSamples()));
}

// "peak -6.02 dBFS, RMS -9.03 dBFS" -> the two numbers.
std::pair<double, double> levels(const juce::String& line)
{
    // Each number is read from the text just after its label.
    return {line.fromFirstOccurrenceOf("peak", false, false).getDoubleValue(),
            line.fromFirstOccurrenceOf("RMS", false, false).getDoubleValue()};
}

struct EqualityCase
{
    int channels;
    double rate;
    int block;
    std::vector<Setting> settings;
    // The same settings in the renderer's --set syntax, as raw normalised values with the n
    // suffix.
    const char* sets;
};

class RenderOutput : public RenderDir
{
};
} // namespace

TEST_F(RenderOutput, EqualsTheProcessorRunDirectly)
{
    using P = MireoProcessor;
    const EqualityCase cases[] = {
        {2,
         48000.0,
         256,
         {{P::kPeak, 0.6f}, {P::kGain, 0.45f}, {P::kMode, 1.0f}, {P::kEmph, 0.3f}, {P::kMix, 0.8f}},
         "peak=0.6n gain=0.45n mode=1n emph=0.3n mix=0.8n"},
        {1, 44100.0, 100, {{P::kPeak, 0.7f}, {P::kModel, 1.0f}}, "peak=0.7n model=1n"},
        {2, 96000.0, 512, {{P::kPeak, 0.5f}, {P::kMeter, 0.0f}}, "peak=0.5n meter=0n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sets);
        const auto in = rendertest::programme(c.channels, c.rate, 1.3);
        const auto inFile = dir.getChildFile("in.wav"), outFile = dir.getChildFile("out.wav");
        // A 32-bit input keeps the input exact, so both paths start from identical samples.
        ASSERT_TRUE(rendertest::writeWav(inFile, in, c.rate, 32));

        juce::StringArray args;
        for (const auto& s : juce::StringArray::fromTokens(c.sets, false))
            args.addArray({"--set", s});
        args.addArray(
            {"--block", juce::String(c.block), "--bits", "32f", inFile.getFullPathName(), outFile.getFullPathName()});
        const auto r = rendertest::run(dir, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;

        int latency = 0;
        const auto expected = processDirectly(in, c.rate, c.block, c.settings, latency);
        const auto got = rendertest::readWav(outFile);
        ASSERT_EQ(got.audio.getNumChannels(), c.channels);
        ASSERT_EQ(got.audio.getNumSamples(), in.getNumSamples());
        EXPECT_TRUE(got.isFloat);
        EXPECT_EQ(got.rate, c.rate);

        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                worst = std::max(worst, std::abs(got.audio.getSample(ch, i) - expected.getSample(ch, i)));
        // The comparison covers every sample of every channel against the local run.
        EXPECT_LE(worst, 1e-6f);

        // The processing must have done something, or the comparison proves little.
        float change = 0.0f;
        for (int i = 0; i < in.getNumSamples(); ++i)
            change = std::max(change, std::abs(got.audio.getSample(0, i) - in.getSample(0, i)));
        EXPECT_GT(change, 0.01f);

        // The first word of the latency line must be the sample count of the local run.
        EXPECT_EQ(rendertest::summaryLine(r.out, "latency:").upToFirstOccurrenceOf(" ", false, false),
                  juce::String(latency));
        const auto [inPeak, inRms] = levels(rendertest::summaryLine(r.out, "input level:"));
        const auto [outPeak, outRms] = levels(rendertest::summaryLine(r.out, "output level:"));
        // The summary prints two decimals, so 0.006 allows for rounding plus a little slack.
        EXPECT_NEAR(inPeak, levelDb(in, true), 0.006);
        EXPECT_NEAR(inRms, levelDb(in, false), 0.006);
        EXPECT_NEAR(outPeak, levelDb(got.audio, true), 0.006);
        EXPECT_NEAR(outRms, levelDb(got.audio, false), 0.006);
    }
}

// With power off the output is the input itself: an impulse stays on its sample, the
// last one included, whatever the block size and the sample format.
TEST_F(RenderOutput, KeepsLengthAlignmentAndFormat)
{
    struct Format
    {
        int inBits;
        const char* flag;
        int outBits;
        bool outFloat;
    };
    // Without --bits the output keeps the input's depth, and a 32-bit input comes back as float.
    // The last two formats convert explicitly.
    const Format formats[] = {{24, nullptr, 24, false},
                              {16, nullptr, 16, false},
                              {32, nullptr, 32, true},
                              {16, "32f", 32, true},
                              {24, "16", 16, false}};

    // 48077 samples is not a multiple of the 500-sample block used below, so the last block is
    // partial.
    const int n = 48000 + 77;
    juce::AudioBuffer<float> in(1, n);
    in.clear();
    in.setSample(0, 12000, 0.5f);
    in.setSample(0, 30001, -0.25f);
    // This impulse sits three samples from the end and would be lost if the tail were cut short.
    in.setSample(0, n - 3, 0.5f);

    for (const auto& f : formats)
    {
        SCOPED_TRACE(juce::String(f.inBits) + " bits in, --bits " + (f.flag ? f.flag : "-"));
        const auto inFile = dir.getChildFile("impulse.wav"), outFile = dir.getChildFile("impulse-out.wav");
        ASSERT_TRUE(rendertest::writeWav(inFile, in, 48000.0, f.inBits));
        // Power Off makes the output equal the input, so any misalignment or lost sample fails
        // exact equality.
        juce::StringArray args{"--set", "power=Off", "--block", "500"};
        if (f.flag != nullptr)
            args.addArray({"--bits", f.flag});
        args.addArray({inFile.getFullPathName(), outFile.getFullPathName()});
        const auto r = rendertest::run(dir, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;

        const auto got = rendertest::readWav(outFile);
        EXPECT_EQ(got.bits, f.outBits);
        EXPECT_EQ(got.isFloat, f.outFloat);
        ASSERT_EQ(got.audio.getNumChannels(), 1);
        ASSERT_EQ(got.audio.getNumSamples(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(got.audio.getSample(0, i), in.getSample(0, i)) << "sample " << i;

        // Nothing to reduce: no gain change, and the levels of a 0.5 peak.
        EXPECT_EQ(rendertest::summaryLine(r.out, "model:"), "U");
        EXPECT_TRUE(rendertest::summaryLine(r.out, "gain change:")
                        .startsWith("mean 0.00 dB, 5th percentile 0.00 dB, min 0.00 dB"))
            << r.out;
        // 20 log10 0.5 = -6.02.
        EXPECT_TRUE(rendertest::summaryLine(r.out, "output level:").startsWith("peak -6.02 dBFS")) << r.out;
    }
}

// AIFF and FLAC inputs give the same WAV as the samples would in a WAV.
TEST_F(RenderOutput, ReadsAiffAndFlac)
{
    juce::AudioBuffer<float> in(2, 20000);
    in.clear();
    in.setSample(0, 9000, 0.5f);
    in.setSample(1, 15000, -0.25f);
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const std::pair<juce::AudioFormat*, const char*> formats[] = {{&aiff, "in.aiff"}, {&flac, "in.flac"}};

    for (const auto& [format, name] : formats)
    {
        SCOPED_TRACE(name);
        const auto inFile = dir.getChildFile(name), outFile = dir.getChildFile("out.wav");
        // The AIFF and FLAC inputs are written at 24 bits and 44.1 kHz, and the WAV must keep
        // both.
        ASSERT_TRUE(rendertest::writeWith(*format, inFile, in, 44100.0, 24));
        const auto r =
            rendertest::run(dir, {"--set", "power=Off", inFile.getFullPathName(), outFile.getFullPathName()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto got = rendertest::readWav(outFile);
        EXPECT_EQ(got.rate, 44100.0);
        EXPECT_EQ(got.bits, 24);
        ASSERT_EQ(got.audio.getNumChannels(), 2);
        ASSERT_EQ(got.audio.getNumSamples(), in.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < in.getNumSamples(); ++i)
                ASSERT_EQ(got.audio.getSample(c, i), in.getSample(c, i)) << "channel " << c << " sample " << i;
    }
}

// A full-scale-relative sine of amplitude 0.5: peak 20 log10 0.5 = -6.02 dBFS and RMS
// 20 log10(0.5 / sqrt 2) = -9.03 dBFS, unchanged with power off.
TEST_F(RenderOutput, SummaryGivesLevelsModelAndLatency)
{
    const double rate = 48000.0;
    juce::AudioBuffer<float> in(2, 96000);
    for (int i = 0; i < in.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            in.setSample(c, i, (float) (0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate)));
    const auto inFile = dir.getChildFile("sine.wav"), outFile = dir.getChildFile("sine-out.wav");
    ASSERT_TRUE(rendertest::writeWav(inFile, in, rate, 32));

    const auto r = rendertest::run(
        dir, {"--set", "power=Off", "--set", "model=W", inFile.getFullPathName(), outFile.getFullPathName()});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The expected latency comes from a local processor prepared at the same rate.
    MireoProcessor local;
    local.prepareToPlay(rate, 512);
    EXPECT_EQ(rendertest::summaryLine(r.out, "input level:"), "peak -6.02 dBFS, RMS -9.03 dBFS");
    EXPECT_EQ(rendertest::summaryLine(r.out, "output level:"), "peak -6.02 dBFS, RMS -9.03 dBFS");
    EXPECT_EQ(rendertest::summaryLine(r.out, "model:"), "W");
    // The expected text has the form "N samples (X ms), compensated", with milliseconds to two
    // decimals.
    EXPECT_EQ(rendertest::summaryLine(r.out, "latency:"),
              juce::String(local.getLatencySamples()) + " samples (" +
                  juce::String(1000.0 * local.getLatencySamples() / rate, 2) + " ms), compensated");
    EXPECT_TRUE(rendertest::summaryLine(r.out, "gain change:").startsWith("mean 0.00 dB")) << r.out;
    EXPECT_TRUE(rendertest::summaryLine(r.out, "settings:").contains("power=Off")) << r.out;
}

// A progress bar goes to stderr only when it is a terminal and the input is long.
TEST_F(RenderOutput, ProgressOnlyOnATerminalForLongInputs)
{
    const auto longIn = dir.getChildFile("long.wav"), shortIn = dir.getChildFile("short.wav");
    const auto out = dir.getChildFile("out.wav");
    ASSERT_TRUE(rendertest::writeWav(longIn, rendertest::programme(1, 48000.0, 6.0), 48000.0, 16));
    ASSERT_TRUE(rendertest::writeWav(shortIn, rendertest::programme(1, 48000.0, 1.0), 48000.0, 16));

    int code = -1;
    // runWithTerminal gives the run a terminal as stderr and returns what it showed. The long
    // input is 6 seconds.
    const auto shownLong = rendertest::runWithTerminal({longIn.getFullPathName(), out.getFullPathName()}, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(shownLong.contains("[####")) << shownLong;
    EXPECT_TRUE(shownLong.contains("100%")) << shownLong;

    const auto shownShort = rendertest::runWithTerminal({shortIn.getFullPathName(), out.getFullPathName()}, code);
    EXPECT_EQ(code, 0);
    // The 1-second input shows no percentage at all.
    EXPECT_FALSE(shownShort.contains("%")) << shownShort;

    const auto piped = rendertest::run(dir, {longIn.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ(piped.exitCode, 0);
    // With stderr piped rather than a terminal, a long input prints no progress.
    EXPECT_TRUE(piped.err.isEmpty()) << piped.err;
}

// Strong limiting shows as a negative gain change in the plot and the summary.
TEST_F(RenderOutput, WritesThePlotAndTheCard)
{
    const auto in = rendertest::programme(2, 48000.0, 2.0);
    const auto inFile = dir.getChildFile("in.wav"), outFile = dir.getChildFile("out.wav");
    const auto plot = dir.getChildFile("gr.png"), card = dir.getChildFile("card.png");
    ASSERT_TRUE(rendertest::writeWav(inFile, in, 48000.0, 24));

    // peak=90 sets strong limiting, so the plot and the summary have a gain change to show.
    const auto r = rendertest::run(dir, {"--set", "peak=90", "--gr-plot", plot.getFullPathName(), "--editor-png",
                                         card.getFullPathName(), inFile.getFullPathName(), outFile.getFullPathName()});

    if (juce::Desktop::getInstance().isHeadless())
    {
        // Without a display the card cannot be drawn: that option fails and nothing is written.
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains("--editor-png needs an X display")) << r.err;
        // The failure leaves only the input behind: neither output, plot nor card is kept.
        EXPECT_EQ(names(), juce::StringArray({"in.wav"}));
        GTEST_SKIP() << "no X display for the card picture";
    }

    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(names(), juce::StringArray({"card.png", "gr.png", "in.wav", "out.wav"}));

    const auto gc = rendertest::summaryLine(r.out, "gain change:");
    // The mean gain change must be below -1 dB.
    EXPECT_LT(gc.fromFirstOccurrenceOf("mean", false, false).getDoubleValue(), -1.0) << r.out;

    const auto image = juce::ImageFileFormat::loadFrom(plot);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 1200);
    // The plot is always 1200 by 640.
    EXPECT_EQ(image.getHeight(), 640);
    // The three traces are drawn: grey input, blue output, red gain change.
    int grey = 0, blue = 0, red = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto px = image.getPixelAt(x, y);
            // Each trace is counted by colour band, and each must cover more than 200 pixels.
            grey += px.getRed() > 140 && px.getRed() < 170 && px.getBlue() > 160 && px.getBlue() < 185;
            blue += px.getBlue() > 180 && px.getRed() < 60;
            red += px.getRed() > 180 && px.getGreen() < 80 && px.getBlue() < 60;
        }
    EXPECT_GT(grey, 200);
    EXPECT_GT(blue, 200);
    EXPECT_GT(red, 200);

    MireoProcessor local;
    std::unique_ptr<juce::AudioProcessorEditor> editor(local.createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    const auto shot = juce::ImageFileFormat::loadFrom(card);
    ASSERT_TRUE(shot.isValid());
    // The card picture must have the dimensions of a local editor.
    EXPECT_EQ(shot.getWidth(), editor->getWidth());
    EXPECT_EQ(shot.getHeight(), editor->getHeight());
}

// The card is drawn from a local processor that takes over the hosted instance's state.
TEST(RenderEditorState, HostedStateRestoresIntoALocalProcessor)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, rendertest::bundle());
    ASSERT_FALSE(found.isEmpty());
    juce::String error;
    // The bundle is loaded as a real VST3 instance at 48 kHz, 512 samples.
    auto hosted = format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(hosted, nullptr) << error;

    // One value per parameter, in index order.
    const float values[MireoProcessor::kNumParams] = {0.7f, 0.2f, 1.0f, 0.35f, 0.9f, 0.6f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < MireoProcessor::kNumParams; ++i)
        for (auto* p : hosted->getParameters())
            if (p->getName(64) == MireoProcessor::kNames[(size_t) i])
                p->setValueNotifyingHost(values[i]);

    MireoProcessor local;
    const auto state = render::pluginState(*hosted);
    local.setStateInformation(state.getData(), (int) state.getSize());
    // Each value must come back exactly, not just approximately, after the state passes through
    // the hosted instance.
    for (int i = 0; i < MireoProcessor::kNumParams; ++i)
        EXPECT_EQ(local.getTree().getParameter(MireoProcessor::kIds[(size_t) i])->getValue(), values[i])
            << MireoProcessor::kIds[(size_t) i];
}
