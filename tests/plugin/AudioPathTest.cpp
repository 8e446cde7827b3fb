// The processor's audio path: latency, precisions, channel handling, model switch and meter hand-off.
#include "PluginProcessor.h"
#include "mireo/Processor.h"
#include "mireow/Coef.h"
#include "mireow/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Moves a parameter, chosen by its index in the processor's list, to a normalized value through
// the same call a host uses.
void setParam(MireoProcessor& p, int index, float v)
{
    p.getParameters()[index]->setValueNotifyingHost(v);
}

// Programme-like stereo test signal: tones and noise bursts at changing levels.
juce::AudioBuffer<double> programme(double rate, int numSamples, int channels = 2, unsigned seed = 7)
{
    // The output is deterministic for a given seed. The level changes every eighth of a second in
    // a cycle of three. Eighths where floor(8t) is a multiple of 3 are loud at 0.6, and the other
    // two are quiet at 0.08. For example, t = 0.4 gives floor 3, which is loud. Channel c carries
    // a tone of 220 + 110c Hz under the noise.
    juce::AudioBuffer<double> b(channels, numSamples);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        const double level = (static_cast<int>(t * 8.0) % 3 == 0) ? 0.6 : 0.08;
        for (int c = 0; c < channels; ++c)
            b.setSample(c, i, level * (0.7 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) + 0.2 * noise(rng)));
    }
    return b;
}

// Runs a buffer through the processor in blocks (double precision).
void runBlocks(MireoProcessor& proc, juce::AudioBuffer<double>& b, int block)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < b.getNumSamples(); start += block)
    {
        const int n = std::min(block, b.getNumSamples() - start);
        // The view aliases b's samples from start onward, so the processor writes its output back
        // in place. The last block can be shorter than block.
        juce::AudioBuffer<double> view(b.getArrayOfWritePointers(), b.getNumChannels(), start, n);
        proc.processBlock(view, midi);
    }
}
} // namespace

TEST(AudioPath, ReportedLatencyByRate)
{
    // Besides the standard rates, the list pins off-standard ones such as 46050, 72000 and 384000
    // to the latency of the family they fall into.
    const std::pair<double, int> cases[] = {{44100, 87},   {48000, 87},   {88200, 119},  {96000, 119},
                                            {176400, 152}, {192000, 152}, {46050, 87},   {32000, 87},
                                            {64000, 87},   {72000, 119},  {384000, 152}, {22050, 87}};
    for (auto [rate, latency] : cases)
    {
        MireoProcessor proc;
        // The rate is set before prepareToPlay, as a host does, so the processor's own rate
        // matches the one it is prepared with.
        proc.setRateAndBufferSizeDetails(rate, 256);
        proc.prepareToPlay(rate, 256);
        EXPECT_EQ(proc.getLatencySamples(), latency) << rate;
    }
}

TEST(AudioPath, FloatAndDoubleHostsAgreeUpToTheFinalConversion)
{
    MireoProcessor pf, pd;
    for (auto* p : {&pf, &pd})
    {
        setParam(*p, MireoProcessor::kPeak, 0.8f);
        p->prepareToPlay(48000.0, 512);
    }
    // 94 whole blocks of 512 samples, so every 512-sample view below is full.
    auto src = programme(48000.0, 512 * 94);
    juce::AudioBuffer<float> f(2, src.getNumSamples());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < src.getNumSamples(); ++i)
        {
            // Each sample is rounded to float and written back to the double source, so both
            // processors start from identical input.
            f.setSample(c, i, static_cast<float>(src.getSample(c, i)));
            src.setSample(c, i, static_cast<double>(f.getSample(c, i)));
        }
    juce::MidiBuffer midi;
    for (int start = 0; start < src.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> fv(f.getArrayOfWritePointers(), 2, start, 512);
        juce::AudioBuffer<double> dv(src.getArrayOfWritePointers(), 2, start, 512);
        pf.processBlock(fv, midi);
        pd.processBlock(dv, midi);
    }
    // The double output must equal the float output exactly once it is converted to float, so the
    // float path may differ only in that final conversion.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < src.getNumSamples(); ++i)
            ASSERT_EQ(f.getSample(c, i), static_cast<float>(src.getSample(c, i))) << c << " " << i;
}

TEST(AudioPath, ModelUAloneMatchesTheEngine)
{
    MireoProcessor proc;
    setParam(proc, MireoProcessor::kPeak, 0.7f);
    proc.prepareToPlay(96000.0, 300);
    // The bare engine, prepared for two channels and fed the same audio in the same 300-sample
    // blocks.
    mireo::Processor ref;
    ref.prepare(96000.0, 2);

    auto a = programme(96000.0, 20000);
    auto b = a;
    runBlocks(proc, a, 300);
    // The parameters are read from the processor after its run, so the reference engine gets
    // exactly the values the processor used.
    const auto params = proc.readParams();
    for (int start = 0; start < b.getNumSamples(); start += 300)
    {
        double* ch[2] = {b.getWritePointer(0) + start, b.getWritePointer(1) + start};
        ref.process(ch, 2, std::min(300, b.getNumSamples() - start), params);
    }
    // Bit-for-bit equality shows that, with model U settled, the processor adds nothing around the
    // engine.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(c, i), b.getSample(c, i));
}

TEST(AudioPath, ModelWAloneMatchesItsEngineWithTheSameLatency)
{
    MireoProcessor proc;
    setParam(proc, MireoProcessor::kModel, 1.0f);
    proc.prepareToPlay(48000.0, 256);
    // Model W reports the same 87 samples as U at 48 kHz, and the reference engine is prepared
    // with that same latency.
    EXPECT_EQ(proc.getLatencySamples(), 87);
    // The model was set before prepareToPlay, so the position starts at 1 with no fade.
    EXPECT_EQ(proc.getModelPos(), 1.0);

    mireow::Processor ref;
    ref.prepare(48000.0, 2, 87);
    auto a = programme(48000.0, 12000);
    auto b = a;
    runBlocks(proc, a, 256);
    // wParams is the conversion from the processor's parameters to W's parameters that the
    // reference engine is given.
    const auto wp = MireoProcessor::wParams(proc.readParams());
    for (int start = 0; start < b.getNumSamples(); start += 256)
    {
        double* ch[2] = {b.getWritePointer(0) + start, b.getWritePointer(1) + start};
        ref.process(ch, 2, std::min(256, b.getNumSamples() - start), wp);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(c, i), b.getSample(c, i));
}

TEST(AudioPath, ModelFadeTakes20msAndTurnsBackWithoutAJump)
{
    MireoProcessor proc;
    // At 48 kHz the 20 ms fade is 960 samples, so each sample moves the position by 1/960.
    proc.prepareToPlay(48000.0, 2048);
    juce::AudioBuffer<double> silence(2, 1);
    juce::MidiBuffer midi;

    setParam(proc, MireoProcessor::kModel, 1.0f);
    // 959 one-sample blocks leave the position at 959/960, and the 960th sample brings it to
    // exactly 1.
    for (int i = 0; i < 959; ++i)
    {
        silence.clear();
        proc.processBlock(silence, midi);
    }
    EXPECT_NEAR(proc.getModelPos(), 959.0 / 960.0, 1e-12);
    proc.processBlock(silence, midi);
    EXPECT_EQ(proc.getModelPos(), 1.0);

    // Reversed after 300 samples: it walks back from where it was.
    setParam(proc, MireoProcessor::kModel, 0.0f);
    for (int i = 0; i < 300; ++i)
        proc.processBlock(silence, midi);
    setParam(proc, MireoProcessor::kModel, 1.0f);
    // After 300 samples back toward 0 the position is 1 − 300/960. Turning back to 1 and running
    // one sample steps it up to 1 − 299/960, with no jump.
    proc.processBlock(silence, midi);
    EXPECT_NEAR(proc.getModelPos(), 1.0 - 299.0 / 960.0, 1e-12);

    // The position advances with samples even when no channel is processed.
    juce::AudioBuffer<double> none(0, 100);
    // A block with no channels but 100 samples still advances the position by 100/960, to 1 −
    // 199/960.
    proc.processBlock(none, midi);
    EXPECT_NEAR(proc.getModelPos(), 1.0 - 199.0 / 960.0, 1e-12);
}

TEST(AudioPath, HalfwayThroughTheFadeBothModelsContributeEqually)
{
    MireoProcessor proc, onlyU, onlyW;
    setParam(onlyW, MireoProcessor::kModel, 1.0f);
    for (auto* p : {&proc, &onlyU, &onlyW})
        p->prepareToPlay(48000.0, 512);
    auto x = programme(48000.0, 4800);
    auto u = x, w = x, m = x;
    juce::MidiBuffer midi;
    // 4 blocks settled on U, then the switch; 480 samples into the fade.
    for (int start = 0; start < 4800; start += 480)
    {
        // The switch comes at sample 2400, the sixth of ten 480-sample blocks. onlyU and onlyW run
        // the same input, each on a single model.
        if (start == 2400)
            setParam(proc, MireoProcessor::kModel, 1.0f);
        juce::AudioBuffer<double> mv(m.getArrayOfWritePointers(), 2, start, 480);
        juce::AudioBuffer<double> uv(u.getArrayOfWritePointers(), 2, start, 480);
        juce::AudioBuffer<double> wv(w.getArrayOfWritePointers(), 2, start, 480);
        proc.processBlock(mv, midi);
        onlyU.processBlock(uv, midi);
        onlyW.processBlock(wv, midi);
    }
    // This is the last sample of the first fade block, 480 samples in, where the position has
    // reached 480/960 = 0.5.
    const int half = 2400 + 479;
    for (int c = 0; c < 2; ++c)
    {
        const double mid = 0.5 * (u.getSample(c, half) + w.getSample(c, half));
        EXPECT_NEAR(m.getSample(c, half), mid, 1e-12);
        // The sample just before the switch is still pure U.
        EXPECT_EQ(m.getSample(c, 2399), u.getSample(c, 2399));
    }
}

TEST(AudioPath, DialCalibrationBetweenModels)
{
    // Converts a dial reading to U's normalized peak using the linear constants below, then
    // returns the peak position that wParams gives for W.
    auto peakAtReading = [](double reading)
    {
        mireo::Params p;
        p.peak = (reading + 6.0708) / 112.1417;
        return MireoProcessor::wParams(p).peak;
    };
    // W's position here is the table index over 100, so reading 25, which sits at index 14, gives
    // 0.14.
    EXPECT_NEAR(peakAtReading(25.0), 0.14, 1e-9); // kPeakDisp[14] is 25
    // Readings at or below 0 clamp to 0, and readings at or above 100 clamp to 1.
    EXPECT_EQ(peakAtReading(0.0), 0.0);
    EXPECT_EQ(peakAtReading(-5.0), 0.0);
    EXPECT_EQ(peakAtReading(100.0), 1.0);
    EXPECT_EQ(peakAtReading(120.0), 1.0);
    // Between table entries the position interpolates linearly.
    EXPECT_NEAR(peakAtReading(0.5 * (30.72 + 31.52)), 0.205, 1e-9);

    mireo::Params p;
    p.gain = (40.0 + 6.0708) / 112.1417;
    // A gain reading of 40 lies halfway between table entries 53 and 54, so the position is 0.535.
    EXPECT_NEAR(MireoProcessor::wParams(p).gain, 0.535, 1e-9); // halfway between kGainDisp[53] and [54]

    // Emphasis maps to 1 − u, clamped to [0, 1]. For example, 0.25 gives 0.75, 1.5 gives 0 and
    // −0.1 gives 1.
    const std::pair<double, double> emph[] = {{1.0, 0.0}, {0.0, 1.0}, {0.25, 0.75}, {1.5, 0.0}, {-0.1, 1.0}};
    for (auto [u, w] : emph)
    {
        p.emph = u;
        EXPECT_DOUBLE_EQ(MireoProcessor::wParams(p).emph, w) << u;
    }
    p.mix = 0.3;
    p.mode = 1;
    p.power = false;
    p.bypass = true;
    // Mix, mode, power and bypass pass through wParams unchanged.
    const auto w = MireoProcessor::wParams(p);
    EXPECT_EQ(w.mix, 0.3);
    EXPECT_EQ(w.mode, 1);
    EXPECT_FALSE(w.power);
    EXPECT_TRUE(w.bypass);
}

TEST(AudioPath, ExtraOutputChannelsAreCleared)
{
    // The product accepts only matching layouts; a host that still hands over more outputs
    // than inputs must get the spare outputs cleared.
    struct Permissive : MireoProcessor
    {
        // Accepts any layout, so the test can force a mono input with a stereo output.
        bool isBusesLayoutSupported(const BusesLayout&) const override { return true; }
    } proc;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(proc.setBusesLayout(layout));
    proc.prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> b(2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            b.setSample(c, i, 0.5f);
    juce::MidiBuffer midi;
    // Output channel 1 has no input behind it, so it must come back as 0 instead of the 0.5
    // written into it.
    proc.processBlock(b, midi);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(b.getSample(1, i), 0.0f);
}

TEST(MeterHandOff, ModesLevelsAndGainChange)
{
    MireoProcessor proc;
    setParam(proc, MireoProcessor::kPeak, 1.0f);
    proc.prepareToPlay(48000.0, 480);
    auto x = programme(48000.0, 48000);
    juce::MidiBuffer midi;
    // A separate feed is given the same data the processor should hand over, so its needle shows
    // what the processor's needle must read.
    cardui::VuFeed mirror;
    mirror.prepare(48000.0);

    // "+4dB" scale: the feed gets the block's mean absolute output.
    setParam(proc, MireoProcessor::kMeter, 1.0f);
    for (int start = 0; start < 24000; start += 480)
    {
        juce::AudioBuffer<double> v(x.getArrayOfWritePointers(), 2, start, 480);
        proc.processBlock(v, midi);
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                sum += std::abs(v.getSample(c, i));
        // The feed gets the block's mean absolute output over both channels: the sum divided by 2
        // × 480 = 960 samples.
        mirror.block(2, true, 0.0, sum / 960.0, 480);
        // The needles must be exactly equal after every block, so the processor computes the same
        // mean and hands it over in the same way.
        ASSERT_EQ(proc.getFeed().needle.load(), mirror.needle.load()) << start;
        // Meter at 1.0 is mode 2. Below, 0.5 gives mode 1 and power off gives mode 3.
        EXPECT_EQ(proc.getFeed().mode.load(), 2);
    }
    EXPECT_LT(proc.getFeed().grDb.load(), -1.0f); // loud programme at full peak reduction

    // Gain-reduction mode: level 0 and the gain change from model U.
    setParam(proc, MireoProcessor::kMeter, 0.5f);
    {
        // These blocks continue the programme where the first run stopped, at 24000, 24480 and
        // 24960.
        juce::AudioBuffer<double> v(x.getArrayOfWritePointers(), 2, 24000, 480);
        proc.processBlock(v, midi);
        EXPECT_EQ(proc.getFeed().mode.load(), 1);
        EXPECT_TRUE(proc.getFeed().on.load());
    }

    // Bypassed: the feed is told there is no reduction.
    setParam(proc, MireoProcessor::kBypass, 1.0f);
    {
        juce::AudioBuffer<double> v(x.getArrayOfWritePointers(), 2, 24480, 480);
        proc.processBlock(v, midi);
        EXPECT_EQ(proc.getFeed().grDb.load(), 0.0f);
    }

    // Power off: the meter is off, whatever the scale.
    setParam(proc, MireoProcessor::kBypass, 0.0f);
    // With power off the meter is off even with the scale at 0, and grDb reads 0.
    setParam(proc, MireoProcessor::kPower, 0.0f);
    setParam(proc, MireoProcessor::kMeter, 0.0f);
    {
        juce::AudioBuffer<double> v(x.getArrayOfWritePointers(), 2, 24960, 480);
        proc.processBlock(v, midi);
        EXPECT_FALSE(proc.getFeed().on.load());
        EXPECT_EQ(proc.getFeed().mode.load(), 3);
        EXPECT_EQ(proc.getFeed().grDb.load(), 0.0f);
    }
}

TEST(MeterHandOff, SilenceReportsExactlyNoReduction)
{
    MireoProcessor proc;
    proc.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> b(2, 512);
    juce::MidiBuffer midi;
    // 250 blocks of 512 samples at 44.1 kHz is about 2.9 seconds of silence.
    for (int i = 0; i < 250; ++i) // long enough for the needle's overshoot to settle
    {
        b.clear();
        proc.processBlock(b, midi);
    }
    EXPECT_EQ(proc.getFeed().grDb.load(), 0.0f);
    EXPECT_NEAR(proc.getFeed().needle.load(), 0.70796f, 1e-4f); // rests on 0 VU
}

TEST(AudioPath, PrepareWithoutARateFallsBackSafely)
{
    MireoProcessor proc;
    // With rate 0 and block 0 the processor falls back to 48 kHz, giving the meter feed that rate
    // and a latency of 87 samples.
    proc.prepareToPlay(0.0, 0);
    EXPECT_EQ(proc.getFeed().sampleRate, 48000.0);
    EXPECT_EQ(proc.getLatencySamples(), 87);
    // Audio generated at 44100 Hz is fed in anyway; only finiteness is checked.
    auto x = programme(44100.0, 2048);
    runBlocks(proc, x, 512);
    for (int i = 0; i < x.getNumSamples(); ++i)
        ASSERT_TRUE(std::isfinite(x.getSample(0, i)));
}

TEST(AudioPath, NonFiniteInputSilencesTheBlockAndRecoversOnTheNext)
{
    // 1e308 * 10 overflows double to +infinity, so the cases are a NaN, both infinities, and an
    // overflowed product.
    const double bad[] = {std::nan(""), INFINITY, -INFINITY, 1e308 * 10.0};
    for (int model = 0; model < 2; ++model)
        for (double b : bad)
        {
            MireoProcessor proc, clean;
            for (auto* p : {&proc, &clean})
            {
                setParam(*p, MireoProcessor::kModel, (float) model);
                setParam(*p, MireoProcessor::kPeak, 0.8f);
                p->prepareToPlay(48000.0, 512);
            }
            auto x = programme(48000.0, 512 * 40);
            auto y = x;
            // A single bad sample on the right channel, 77 samples into block 10.
            x.setSample(1, 512 * 10 + 77, b);
            juce::MidiBuffer midi;
            for (int blk = 0; blk < 40; ++blk)
            {
                juce::AudioBuffer<double> v(x.getArrayOfWritePointers(), 2, blk * 512, 512);
                proc.processBlock(v, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_TRUE(std::isfinite(v.getSample(c, i))) << b << " block " << blk;
                if (blk == 10)
                {
                    // The left channel of block 10 is zero as well, so the whole block is
                    // silenced, not just the channel with the bad sample.
                    EXPECT_EQ(v.getMagnitude(0, 512), 0.0);
                }
            }
            // Afterwards the output is the same as that of a fresh instance fed the same
            // signal from the block after the bad one: the bad sample left nothing behind.
            setParam(clean, MireoProcessor::kModel, (float) model);
            // The clean instance, prepared with the same settings but never run, starts at block
            // 11 of the untouched copy.
            for (int blk = 11; blk < 40; ++blk)
            {
                juce::AudioBuffer<double> v(y.getArrayOfWritePointers(), 2, blk * 512, 512);
                clean.processBlock(v, midi);
            }
            double diff = 0.0;
            // Only the last ten blocks are compared, which gives the two instances time to
            // converge to within 1e-3.
            for (int c = 0; c < 2; ++c)
                for (int i = 512 * 30; i < 512 * 40; ++i)
                    diff = std::max(diff, std::abs(x.getSample(c, i) - y.getSample(c, i)));
            EXPECT_LT(diff, 1e-3) << b << " model " << model;
            // And the processed signal is back well within one block.
            EXPECT_GT(juce::AudioBuffer<double>(x.getArrayOfWritePointers(), 2, 11 * 512, 512).getMagnitude(0, 512),
                      0.0);
        }
}
