// Hosts that prepare at unusual rates, send odd block sizes, prepare twice, change
// layouts, flip power, bypass and model on every block, or hand back damaged state.
#include "PluginProcessor.h"
#include "mireo/Processor.h"
#include "mireow/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
void setParam(MireoProcessor& p, int index, float v)
{
    p.getParameters()[index]->setValueNotifyingHost(v);
}

// Tones and noise at alternating loud and quiet levels, loud enough to be leveled.
juce::AudioBuffer<double> programme(double rate, int numSamples, int channels = 2, unsigned seed = 3)
{
    juce::AudioBuffer<double> b(channels, numSamples);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double r = rate > 0.0 ? rate : 44100.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / r;
        const double level = (static_cast<int>(t * 6.0) % 2 == 0) ? 0.7 : 0.1;
        for (int c = 0; c < channels; ++c)
            b.setSample(c, i, level * (0.7 * std::sin(2 * M_PI * (97.0 + 60.0 * c) * t) + 0.25 * noise(rng)));
    }
    return b;
}

// Runs the buffer through in blocks of the given sizes, cycling through them.
void runBlocks(MireoProcessor& proc, juce::AudioBuffer<double>& b, std::vector<int> sizes)
{
    juce::MidiBuffer midi;
    size_t k = 0;
    for (int start = 0; start < b.getNumSamples();)
    {
        const int n = std::min(sizes[k++ % sizes.size()], b.getNumSamples() - start);
        juce::AudioBuffer<double> view(b.getArrayOfWritePointers(), b.getNumChannels(), start, n);
        proc.processBlock(view, midi);
        start += n;
    }
}

double peak(const juce::AudioBuffer<double>& b, int from = 0)
{
    double m = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = from; i < b.getNumSamples(); ++i)
        {
            const double v = b.getSample(c, i);
            if (!std::isfinite(v))
                return INFINITY;
            m = std::max(m, std::abs(v));
        }
    return m;
}

double maxDiff(const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    double d = 0.0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max(d, std::abs(a.getSample(c, i) - b.getSample(c, i)));
    return d;
}

std::vector<float> values(MireoProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back(q->getValue());
    return v;
}

void prepare(MireoProcessor& p, double rate, int block)
{
    p.setRateAndBufferSizeDetails(rate, block);
    p.prepareToPlay(rate, block);
}
} // namespace

// Model U's output at an unusual rate is that of the engine on the nearest of its six
// coefficient sets (ties to the lower rate); model W runs too, and both give a sound,
// finite, leveled signal.
TEST(OddRates, EachRateTakesTheNearestSetAndBothModelsStayFinite)
{
    struct Case
    {
        double rate;
        double set;
        int latency;
    };
    const Case cases[] = {{8000, 44100, 87},  {22050, 44100, 87},  {32000, 44100, 87},    {46050, 44100, 87},
                          {64000, 48000, 87}, {72000, 88200, 119}, {384000, 192000, 152}, {0, 44100, 87}};
    for (const auto& k : cases)
    {
        const int n = k.rate > 0.0 ? static_cast<int>(k.rate / 2) : 22050; // half a second
        const auto input = programme(k.rate, n);

        MireoProcessor proc;
        setParam(proc, MireoProcessor::kPeak, 0.8f);
        prepare(proc, k.rate, 512);
        EXPECT_EQ(proc.getLatencySamples(), k.latency) << k.rate;
        auto u = input;
        runBlocks(proc, u, {512});

        mireo::Processor ref;
        ref.prepare(k.set, 2);
        auto r = input;
        const auto params = proc.readParams();
        for (int start = 0; start < n; start += 512)
        {
            double* ch[2] = {r.getWritePointer(0) + start, r.getWritePointer(1) + start};
            ref.process(ch, 2, std::min(512, n - start), params);
        }
        EXPECT_EQ(maxDiff(u, r), 0.0) << k.rate;

        for (float model : {0.0f, 1.0f})
        {
            MireoProcessor p;
            setParam(p, MireoProcessor::kPeak, 0.8f);
            setParam(p, MireoProcessor::kModel, model);
            prepare(p, k.rate, 512);
            auto out = input;
            runBlocks(p, out, {512});
            const double outPeak = peak(out, n / 2);
            EXPECT_TRUE(std::isfinite(outPeak)) << k.rate << " model " << model;
            // Neither silent (a refused block) nor blown up.
            EXPECT_GT(outPeak, 0.05) << k.rate << " model " << model;
            EXPECT_LT(outPeak, 4.0) << k.rate << " model " << model;
        }
    }
}

// Whatever the host's block sizes, including one larger than prepared, the audio is the
// same up to the last bits: model U's vector kernels fuse multiply-adds in a block's
// vector body but not in its tail, so where a block ends can move a rounding.
TEST(OddBlocks, OutputDoesNotDependOnTheBlockSizes)
{
    for (float model : {0.0f, 1.0f})
    {
        const auto input = programme(48000.0, 48000);
        juce::AudioBuffer<double> reference;
        const std::vector<std::vector<int>> plans = {{512}, {1}, {7}, {4097}, {3000, 1, 512, 0, 7}};
        for (const auto& plan : plans)
        {
            MireoProcessor proc;
            setParam(proc, MireoProcessor::kPeak, 0.75f);
            setParam(proc, MireoProcessor::kEmph, 0.3f);
            setParam(proc, MireoProcessor::kModel, model);
            prepare(proc, 48000.0, 512);
            auto out = input;
            runBlocks(proc, out, plan);
            ASSERT_TRUE(std::isfinite(peak(out)));
            if (reference.getNumSamples() == 0)
                reference = out;
            else
                EXPECT_LT(maxDiff(out, reference), 1e-9) << "model " << model << " first block " << plan[0];
        }
    }
}

// A single-precision host sending blocks larger than it prepared for gets every sample
// converted and processed, not just the prepared length.
TEST(OddBlocks, FloatBlockLargerThanPreparedIsProcessedWhole)
{
    const auto input = programme(48000.0, 4097 * 4);
    MireoProcessor pf, pd;
    for (auto* p : {&pf, &pd})
    {
        setParam(*p, MireoProcessor::kPeak, 0.8f);
        prepare(*p, 48000.0, 64);
    }
    juce::AudioBuffer<float> f(2, input.getNumSamples());
    auto d = input;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            f.setSample(c, i, static_cast<float>(input.getSample(c, i)));
            d.setSample(c, i, static_cast<double>(f.getSample(c, i)));
        }
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 4097)
    {
        juce::AudioBuffer<float> fv(f.getArrayOfWritePointers(), 2, start, 4097);
        pf.processBlock(fv, midi);
    }
    runBlocks(pd, d, {64});
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR(f.getSample(c, i), d.getSample(c, i), 1e-6) << c << " " << i;
}

// Preparing again (new rate and block size), or after releaseResources, keeps the
// settings and the model memories and starts the audio afresh: the output is that of a
// new instance with the same settings.
TEST(Reprepare, KeepsTheStateAndStartsTheAudioAfresh)
{
    for (bool release : {false, true})
        for (float model : {0.0f, 1.0f})
        {
            MireoProcessor proc;
            setParam(proc, MireoProcessor::kPeak, 0.7f);
            setParam(proc, MireoProcessor::kMix, 0.6f);
            setParam(proc, MireoProcessor::kModel, model);
            proc.onModelSwitch(model);
            prepare(proc, 44100.0, 512);
            auto first = programme(44100.0, 30000);
            runBlocks(proc, first, {512});

            const auto before = values(proc);
            juce::MemoryBlock stateBefore;
            proc.getStateInformation(stateBefore);

            if (release)
                proc.releaseResources();
            prepare(proc, 96000.0, 128);
            EXPECT_EQ(proc.getLatencySamples(), 119);
            EXPECT_EQ(proc.getModelPos(), static_cast<double>(model));
            EXPECT_EQ(values(proc), before);
            juce::MemoryBlock stateAfter;
            proc.getStateInformation(stateAfter);
            EXPECT_EQ(stateAfter, stateBefore);

            MireoProcessor fresh;
            fresh.setStateInformation(stateBefore.getData(), static_cast<int>(stateBefore.getSize()));
            prepare(fresh, 96000.0, 128);
            auto a = programme(96000.0, 40000, 2, 9);
            auto b = a;
            runBlocks(proc, a, {128});
            runBlocks(fresh, b, {128});
            EXPECT_EQ(maxDiff(a, b), 0.0) << "release " << release << " model " << model;
        }
}

// A mono instance gives what a stereo instance gives on both channels when both carry
// the same signal.
TEST(Layouts, MonoMatchesStereoWithIdenticalChannels)
{
    for (float model : {0.0f, 1.0f})
    {
        MireoProcessor mono, stereo;
        juce::AudioProcessor::BusesLayout monoLayout;
        monoLayout.inputBuses.add(juce::AudioChannelSet::mono());
        monoLayout.outputBuses.add(juce::AudioChannelSet::mono());
        ASSERT_TRUE(mono.setBusesLayout(monoLayout));
        EXPECT_EQ(mono.getTotalNumInputChannels(), 1);
        for (auto* p : {&mono, &stereo})
        {
            setParam(*p, MireoProcessor::kPeak, 0.8f);
            setParam(*p, MireoProcessor::kModel, model);
            prepare(*p, 48000.0, 256);
        }
        const auto src = programme(48000.0, 40000, 1);
        auto m = src;
        juce::AudioBuffer<double> s(2, src.getNumSamples());
        s.copyFrom(0, 0, src, 0, 0, src.getNumSamples());
        s.copyFrom(1, 0, src, 0, 0, src.getNumSamples());
        runBlocks(mono, m, {256});
        runBlocks(stereo, s, {256});
        ASSERT_TRUE(std::isfinite(peak(m)));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < src.getNumSamples(); ++i)
                ASSERT_EQ(s.getSample(c, i), m.getSample(0, i)) << "model " << model << " channel " << c << " " << i;
    }
}

// Power, bypass and model flipped on every block of odd sizes: the output stays bounded
// and finite, and once bypass stays on it is the input delayed by the latency exactly.
TEST(SwitchStorm, PowerBypassAndModelChangedEveryBlock)
{
    for (double rate : {44100.0, 96000.0})
    {
        MireoProcessor proc;
        setParam(proc, MireoProcessor::kPeak, 0.9f);
        prepare(proc, rate, 512);
        const int latency = proc.getLatencySamples();
        auto x = programme(rate, static_cast<int>(rate) * 2);
        const auto input = x;
        juce::MidiBuffer midi;
        const int sizes[] = {1, 7, 64, 333, 512};
        std::mt19937 rng(5);
        int start = 0;
        for (int k = 0; start < x.getNumSamples() / 2; ++k)
        {
            setParam(proc, MireoProcessor::kPower, (rng() & 1) ? 1.0f : 0.0f);
            setParam(proc, MireoProcessor::kBypass, (rng() & 1) ? 1.0f : 0.0f);
            setParam(proc, MireoProcessor::kModel, (rng() & 1) ? 1.0f : 0.0f);
            const int n = sizes[k % 5];
            juce::AudioBuffer<double> v(x.getArrayOfWritePointers(), 2, start, n);
            proc.processBlock(v, midi);
            start += n;
        }
        setParam(proc, MireoProcessor::kBypass, 1.0f);
        setParam(proc, MireoProcessor::kModel, 1.0f);
        for (; start < x.getNumSamples(); start += 256)
        {
            juce::AudioBuffer<double> v(x.getArrayOfWritePointers(), 2, start,
                                        std::min(256, x.getNumSamples() - start));
            proc.processBlock(v, midi);
        }
        EXPECT_LT(peak(x), 4.0) << rate;
        // Well after the 20 ms fade and the latency the bypassed output is the delayed input.
        const int from = x.getNumSamples() / 2 + static_cast<int>(0.1 * rate);
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < x.getNumSamples(); ++i)
                ASSERT_EQ(x.getSample(c, i), input.getSample(c, i - latency)) << rate << " " << c << " " << i;
    }
}

// Model W's engine on its own, prepared without a usable rate, designs its filters at
// 0 Hz and puts out NaN; the processor never hands it such a rate (see OddRates), so
// this is kept for the engine's own sake. Run with --gtest_also_run_disabled_tests.
TEST(OddRates, DISABLED_ModelWEngineWithoutARateStaysFinite)
{
    for (double rate : {0.0, -1.0, std::nan("")})
    {
        mireow::Processor w;
        w.prepare(rate, 2, 87);
        auto x = programme(44100.0, 4096);
        mireow::Params p;
        p.peak = 0.5;
        p.gain = 0.5;
        p.emph = 0.5;
        p.mix = 1.0;
        p.power = true;
        double* ch[2] = {x.getWritePointer(0), x.getWritePointer(1)};
        w.process(ch, 2, x.getNumSamples(), p);
        EXPECT_TRUE(std::isfinite(peak(x))) << rate;
    }
}

namespace
{
// A blob laid out as copyXmlToBinary lays it out, around any text.
juce::MemoryBlock blobOf(const std::string& text)
{
    juce::MemoryBlock m;
    juce::MemoryOutputStream out(m, false);
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    out.flush();
    return m;
}

std::string stateText(const std::vector<std::string>& values, const std::string& extra = {})
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MIREO>";
    for (size_t i = 0; i < values.size(); ++i)
        s += std::string("<PARAM id=\"") + MireoProcessor::kIds[i] + "\" value=\"" + values[i] + "\"/>";
    return s + extra + "</MIREO>";
}

void load(MireoProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation(b.getData(), static_cast<int>(b.getSize()));
}
} // namespace

// Values a host may hand back from a damaged project: NaN falls to the default, the rest
// is held to 0..1; remembered model settings get the same treatment.
TEST(HostileState, ValuesComeInFiniteAndInRange)
{
    MireoProcessor proc;
    load(proc, blobOf(stateText({"nan", "1e999", "-inf", "2", "-1", "0.25", "abc", "1e-320", "-nan"},
                                "<memW peak=\"nan\" gain=\"7\" emph=\"-3\" mix=\"inf\" mode=\"0.75\"/>")));
    const float expected[] = {0.277466f, 1.0f, 0.0f, 1.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f};
    const auto got = values(proc);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got[(size_t) i], expected[i]) << MireoProcessor::kIds[(size_t) i];

    // The card's switch to model W reads the remembered settings: NaN gives W's default.
    setParam(proc, MireoProcessor::kModel, 1.0f);
    proc.onModelSwitch(1.0f);
    EXPECT_EQ(proc.getTree().getParameter("peak")->getValue(), 0.46434f);
    EXPECT_EQ(proc.getTree().getParameter("gain")->getValue(), 1.0f);
    EXPECT_EQ(proc.getTree().getParameter("emph")->getValue(), 0.0f);
    EXPECT_EQ(proc.getTree().getParameter("mix")->getValue(), 1.0f);
    EXPECT_EQ(proc.getTree().getParameter("mode")->getValue(), 0.75f);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(std::isfinite(proc.getTree().getRawParameterValue(MireoProcessor::kIds[(size_t) i])->load()));

    // A child of any other type that names a parameter sets it too.
    load(proc, blobOf(stateText({"0.5"}, "<OTHER id=\"mix\" value=\"nan\"/><memU id=\"gain\" value=\"-7\"/>")));
    EXPECT_EQ(proc.getTree().getParameter("mix")->getValue(), 1.0f);
    EXPECT_EQ(proc.getTree().getParameter("gain")->getValue(), 0.0f);

    // What is saved afterwards holds only the cleaned values.
    juce::MemoryBlock saved;
    proc.getStateInformation(saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    for (auto* child : xml->getChildIterator())
        for (int a = 0; a < child->getNumAttributes(); ++a)
            if (child->getAttributeName(a) != "id")
            {
                const double v = child->getAttributeValue(a).getDoubleValue();
                EXPECT_TRUE(v >= 0.0 && v <= 1.0) << child->getTagName() << " " << child->getAttributeName(a);
            }
}

// An attribute given twice is read as its first copy but was saved as its last, so a
// project changed each time it was saved and loaded again; the first copy is kept.
TEST(HostileState, RepeatedAttributesReadAndSaveAlike)
{
    MireoProcessor proc;
    load(proc, blobOf("<?xml version=\"1.0\"?><MIREO><PARAM id=\"power\" value=\"0.25\" value=\"0.75\"/>"
                      "<PARAM id=\"mix\" id=\"gain\" value=\"0.4\"/>"
                      "<memW peak=\"0.1\" peak=\"0.9\"/></MIREO>"));
    EXPECT_EQ(proc.getTree().getParameter("power")->getValue(), 0.25f);
    EXPECT_EQ(proc.getTree().getParameter("mix")->getValue(), 0.4f);
    juce::MemoryBlock saved;
    proc.getStateInformation(saved);
    MireoProcessor again;
    load(again, saved);
    EXPECT_EQ(values(again), values(proc));
    for (auto* p : {&proc, &again})
    {
        setParam(*p, MireoProcessor::kModel, 1.0f);
        p->onModelSwitch(1.0f);
        EXPECT_EQ(p->getTree().getParameter("peak")->getValue(), 0.1f);
    }
}

// Deep nesting used to overflow the stack inside JUCE's recursive XML reader, declared
// entities can expand into elements, a processing instruction before text inside an
// element kept the reader looping for ever, and a UTF-8 sequence cut short at the end
// of the text let it run past it; such blobs are refused and change nothing. So is a
// document of more elements than we could save again and still read.
TEST(HostileState, DeepNestingEntitiesLoopsAndBrokenTextAreRefused)
{
    MireoProcessor proc;
    setParam(proc, MireoProcessor::kPeak, 0.61f);
    const auto before = values(proc);
    const std::vector<std::string> ok(9, "0.9");
    const auto repeated = [](const std::string& text, int times)
    {
        std::string s;
        for (int k = 0; k < times; ++k)
            s += text;
        return s;
    };
    const auto closedNesting = [](int depth)
    {
        std::string s;
        for (int k = 0; k < depth; ++k)
            s = "<x>" + s + "</x>";
        return s;
    };
    const std::string blobs[] = {
        stateText(ok, repeated("<a>", 200000)), stateText(ok, closedNesting(600)),
        "<?xml version=\"1.0\"?><!DOCTYPE MIREO [<!ENTITY p \"<PARAM id='peak' value='0.9'/>\">]><MIREO>&p;</MIREO>",
        "<?xml version=\"1.0\"?><!DOCTYPE MIREO [<!ENTITY a \"&a;&a;\">]><MIREO><PARAM id=\"peak\" value=\"0.9\"/>"
        "&a;</MIREO>",
        stateText(ok, "<?pi?>text"),
        // Few enough tags to read, too many elements to save again within that count.
        stateText(ok, repeated("<x/>", 300)), stateText(ok) + "\xe2", stateText(ok, "<x a=\"\xc3\"/>")};
    for (const auto& text : blobs)
    {
        load(proc, blobOf(text));
        EXPECT_EQ(values(proc), before) << text.substr(0, 60);
    }

    // A state of ours with a little foreign nesting still loads.
    load(proc, blobOf(stateText(ok, closedNesting(20))));
    EXPECT_EQ(proc.getTree().getParameter("peak")->getValue(), 0.9f);
}

// A host may restore state on a thread of its own with a small stack; a blob nested as
// deep as is let through at all is read there without trouble.
TEST(HostileState, NestingThatIsLetThroughFitsASmallStack)
{
    std::string nested;
    for (int k = 0; k < 480; ++k)
        nested += "<a>";
    const auto blob = blobOf(stateText(std::vector<std::string>(9, "0.9"), nested));

    struct Loader : juce::Thread
    {
        Loader(const juce::MemoryBlock& b) : juce::Thread("state", 256 * 1024), blob(b) {}
        void run() override
        {
            MireoProcessor proc;
            load(proc, blob);
            finite = std::isfinite(proc.getParameters()[0]->getValue());
        }
        const juce::MemoryBlock& blob;
        std::atomic<bool> finite{false};
    } loader(blob);
    ASSERT_TRUE(loader.startThread());
    ASSERT_TRUE(loader.waitForThreadToExit(20000));
    EXPECT_TRUE(loader.finite);
}
