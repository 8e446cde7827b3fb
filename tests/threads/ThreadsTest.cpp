// The threads of a host meeting in one instance: the audio thread processes without a
// break while a host thread saves and restores the state, another automates the
// parameters, and the message thread switches models on the card, runs the card's own
// timers and polls the meter feed. Built with MIREO_TSAN this is the data-race test;
// in any build it checks that audio and settings stay sound.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
bool inRange(MireoProcessor& p)
{
    for (auto* q : p.getParameters())
        if (!(q->getValue() >= 0.0f && q->getValue() <= 1.0f))
            return false;
    return true;
}

// Rounds of each kind of traffic; the audio thread runs until the message thread is done.
constexpr int kSwitches = 300;
} // namespace

TEST(Threads, AudioStateAutomationModelSwitchAndMeterAtOnce)
{
    MireoProcessor proc;
    proc.setRateAndBufferSizeDetails(48000.0, 256);
    proc.prepareToPlay(48000.0, 256);
    juce::MemoryBlock other;
    {
        // A second project to restore now and then: other settings and both memories.
        MireoProcessor q;
        for (auto* p : q.getParameters())
            p->setValueNotifyingHost(0.3f);
        q.getParameters()[MireoProcessor::kModel]->setValueNotifyingHost(1.0f);
        q.onModelSwitch(1.0f);
        q.getParameters()[MireoProcessor::kModel]->setValueNotifyingHost(0.0f);
        q.onModelSwitch(0.0f);
        q.getStateInformation(other);
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0}, restores{0}, automations{0};

    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> f(2, 256);
            juce::AudioBuffer<double> d(2, 256);
            juce::MidiBuffer midi;
            juce::Random rng(1);
            while (!stop)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                    {
                        f.setSample(c, i, 1.6f * rng.nextFloat() - 0.8f);
                        d.setSample(c, i, 1.6 * rng.nextDouble() - 0.8);
                    }
                proc.processBlock(f, midi);
                proc.processBlock(d, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite(f.getSample(c, i)) || !std::isfinite(d.getSample(c, i)))
                            finite = false;
                ++blocks;
            }
        });

    std::thread state(
        [&]
        {
            while (!stop)
            {
                juce::MemoryBlock saved;
                proc.getStateInformation(saved);
                const auto& blob = restores % 2 == 0 ? saved : other;
                proc.setStateInformation(blob.getData(), (int) blob.getSize());
                ++restores;
                std::this_thread::yield();
            }
        });

    std::thread automation(
        [&]
        {
            juce::Random rng(2);
            auto& params = proc.getParameters();
            while (!stop)
            {
                auto* p = params[rng.nextInt(MireoProcessor::kNumParams)];
                p->beginChangeGesture();
                p->setValueNotifyingHost(rng.nextFloat());
                p->endChangeGesture();
                ++automations;
                std::this_thread::yield();
            }
        });

    // The message thread: the card itself (its timers poll the feed and the parameters),
    // the model slot's switch, and the feed read as the card reads it.
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(proc.createEditor());
        ASSERT_NE(editor, nullptr);
        auto& feed = proc.getFeed();
        auto* model = proc.getTree().getParameter("model");
        for (int k = 0; k < kSwitches; ++k)
        {
            const float v = model->getValue() < 0.5f ? 1.0f : 0.0f;
            model->beginChangeGesture();
            model->setValueNotifyingHost(v);
            model->endChangeGesture();
            proc.onModelSwitch(v);
            const float needle = feed.needle.load();
            const float gr = feed.grDb.load();
            EXPECT_TRUE(std::isfinite(needle) && std::isfinite(gr) && gr <= 0.0f) << needle << " " << gr;
            EXPECT_GE(feed.mode.load(), 1);
            juce::ignoreUnused(feed.on.load(), proc.getLatencySamples());
            juce::MessageManager::getInstance()->runDispatchLoopUntil(4);
        }
        // Let every thread have had its turn many times over.
        while (blocks < 200 || restores < 100 || automations < 100)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(4);
    }

    stop = true;
    audio.join();
    state.join();
    automation.join();

    RecordProperty("blocks", blocks.load());
    RecordProperty("restores", restores.load());
    RecordProperty("automations", automations.load());
    EXPECT_TRUE(finite);
    EXPECT_TRUE(inRange(proc));
    // The instance still saves a state that reads back.
    juce::MemoryBlock saved;
    proc.getStateInformation(saved);
    MireoProcessor again;
    again.setStateInformation(saved.getData(), (int) saved.getSize());
    for (int i = 0; i < MireoProcessor::kNumParams; ++i)
        EXPECT_EQ(again.getParameters()[i]->getValue(), proc.getParameters()[i]->getValue()) << i;
}
