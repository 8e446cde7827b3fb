#pragma once

#include "cardui/VuFeed.h"
#include "mireo/Params.h"
#include "mireo/Processor.h"
#include "mireow/Params.h"
#include "mireow/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class MireoProcessor : public juce::AudioProcessor
{
public:
    static constexpr int kNumParams = 9;
    static const std::array<const char*, kNumParams> kIds;
    static const std::array<const char*, kNumParams> kNames;
    static const std::array<float, kNumParams> kDefaults;

    enum ParamIndex
    {
        kPeak,
        kGain,
        kMode,
        kEmph,
        kMeter,
        kMix,
        kPower,
        kBypass,
        kModel
    };

    MireoProcessor();
    ~MireoProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    static juce::String knobText(float value, int maximumStringLength);
    static juce::String modeText(float value, int maximumStringLength);
    static juce::String emphText(float value, int maximumStringLength);
    static juce::String meterText(float value, int maximumStringLength);
    static juce::String mixText(float value, int maximumStringLength);
    static juce::String onOffText(float value, int maximumStringLength);
    static juce::String modelText(float value, int maximumStringLength);

    const juce::String getName() const override { return "MIREO ex"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool supportsDoublePrecisionProcessing() const override { return true; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    juce::AudioProcessorParameter* getBypassParameter() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed(juce::AudioBuffer<float>& b, juce::MidiBuffer& m) override { processBlock(b, m); }
    void processBlockBypassed(juce::AudioBuffer<double>& b, juce::MidiBuffer& m) override { processBlock(b, m); }

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Model U's snapshot of the parameters, and model W's translation of it.
    mireo::Params readParams() const noexcept;
    static mireow::Params wParams(const mireo::Params& p) noexcept;

    juce::AudioProcessorValueTreeState& getTree() noexcept { return tree; }
    cardui::VuFeed& getFeed() noexcept { return feed; }
    double getModelPos() const noexcept { return modelPos; }

    // Called by the card's model slot after it has set "model": swaps the five
    // per-model settings (the ones of the model left are remembered).
    void onModelSwitch(float newModel);

private:
    void run(double* const* channels, int numChannels, int numSamples);
    int meterMode() const noexcept;
    bool refuseNonFinite(double* const* channels, int numChannels, int numSamples) noexcept;

    float value(ParamIndex i) const noexcept { return raw[(size_t) i]->load(); }

    juce::AudioProcessorValueTreeState tree;
    mireo::Processor engineU;
    mireow::Processor engineW;
    cardui::VuFeed feed;
    juce::AudioBuffer<double> convBuffer;
    juce::AudioBuffer<double> wBuffer;
    int latency = -1;
    double modelPos = 0.0;  // 0 = all U, 1 = all W
    double modelStep = 0.0; // per sample
    std::array<std::atomic<float>*, kNumParams> raw{};
    // The value tree is touched by the host's state calls, which may come on a thread of
    // the host's own, and by the card's model switch on the message thread; never by the
    // audio thread, which reads only the raw values above.
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MireoProcessor)
};
