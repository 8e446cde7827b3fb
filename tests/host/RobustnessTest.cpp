// The real binary under a careless or hostile host: damaged project state handed through
// the VST3 component and controller, and the editor opened and closed again and again.
#include "HostFixture.h"
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

namespace
{
using hosttest::values;

void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// The host's blob with the component chunk (the plug-in's own state) replaced.
juce::MemoryBlock withComponentChunk(const juce::MemoryBlock& hostBlob, const juce::MemoryBlock& chunk)
{
    auto outer = juce::AudioProcessor::getXmlFromBinary(hostBlob.getData(), (int) hostBlob.getSize());
    if (outer == nullptr)
        return {};
    for (auto* name : {"IComponent", "IEditController"})
        if (auto* c = outer->getChildByName(name))
        {
            c->deleteAllTextElements();
            c->addTextElement(chunk.toBase64Encoding());
        }
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary(*outer, out);
    return out;
}

juce::MemoryBlock componentChunk(const juce::MemoryBlock& hostBlob)
{
    juce::MemoryBlock chunk;
    if (auto outer = juce::AudioProcessor::getXmlFromBinary(hostBlob.getData(), (int) hostBlob.getSize()))
        if (auto* c = outer->getChildByName("IComponent"))
            chunk.fromBase64Encoding(c->getAllSubText());
    return chunk;
}

bool soundAfterABlock(juce::AudioPluginInstance& inst)
{
    for (auto v : values(inst))
        if (!(v >= 0.0f && v <= 1.0f))
            return false;
    juce::AudioBuffer<float> b(2, 256);
    juce::Random rng(3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            b.setSample(c, i, rng.nextFloat() - 0.5f);
    juce::MidiBuffer midi;
    inst.processBlock(b, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            if (!std::isfinite(b.getSample(c, i)))
                return false;
    return true;
}
} // namespace

// A project saved with settings A, cut short or overwritten, restored into an instance
// holding settings B: the instance ends with B (blob refused) or A (blob complete),
// never anything in between, and keeps processing.
TEST(Vst3Robustness, TruncatedAndRandomStateThroughTheHost)
{
    auto a = hosttest::loadVst3();
    auto b = hosttest::loadVst3();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    hosttest::prepare(*b, 48000.0, 256);
    for (auto* p : a->getParameters())
        p->setValueNotifyingHost(0.8f);
    a->getParameters()[8]->setValueNotifyingHost(1.0f);
    pump(30);
    juce::MemoryBlock saved;
    a->getStateInformation(saved);
    const auto settingsA = values(*a);
    const auto settingsB = values(*b);
    ASSERT_NE(settingsA, settingsB);
    const auto chunk = componentChunk(saved);
    ASSERT_GT(chunk.getSize(), 100u);

    int refused = 0, complete = 0;
    const auto check = [&](const juce::MemoryBlock& blob, const juce::String& what)
    {
        b->setStateInformation(blob.getData(), (int) blob.getSize());
        const auto now = values(*b);
        EXPECT_TRUE(now == settingsA || now == settingsB) << what;
        (now == settingsA ? complete : refused) += 1;
        EXPECT_TRUE(soundAfterABlock(*b)) << what;
        // Back to B for the next round.
        for (size_t i = 0; i < settingsB.size(); ++i)
            b->getParameters()[(int) i]->setValueNotifyingHost(settingsB[i]);
    };

    // The plug-in's chunk cut at every length, inside an intact host blob.
    for (size_t n = 0; n < chunk.getSize(); n += 7)
        check(withComponentChunk(saved, juce::MemoryBlock(chunk.getData(), n)), "chunk cut at " + juce::String(n));
    check(withComponentChunk(saved, chunk), "whole chunk");
    // The host's blob itself cut short.
    for (size_t n = 0; n < saved.getSize(); n += 97)
        check(juce::MemoryBlock(saved.getData(), n), "host blob cut at " + juce::String(n));

    // Random chunks, with and without the plug-in's header in front.
    juce::Random rng(11);
    for (int k = 0; k < 40; ++k)
    {
        juce::MemoryBlock junk((size_t) rng.nextInt(600));
        for (size_t i = 0; i < junk.getSize(); ++i)
            junk[i] = (char) rng.nextInt(256);
        if (k % 2 == 1 && junk.getSize() > 8)
        {
            const juce::uint32 header[] = {0x21324356, (juce::uint32) junk.getSize() - 8};
            junk.copyFrom(header, 0, sizeof header);
        }
        check(withComponentChunk(saved, junk), "random chunk " + juce::String(k));
    }

    // A chunk nested far too deep, which used to take the host down.
    juce::String deep;
    for (int k = 0; k < 100000; ++k)
        deep << "<a>";
    juce::MemoryBlock deepChunk;
    {
        const auto text = "<?xml version=\"1.0\"?><MIREO>" + deep + "</MIREO>";
        juce::MemoryOutputStream out(deepChunk, false);
        out.writeInt(0x21324356);
        out.writeInt((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte(0);
    }
    check(withComponentChunk(saved, deepChunk), "deep chunk");

    EXPECT_GT(refused, 0);
    EXPECT_GT(complete, 0);
}

// The editor opened in a window and closed again many times while audio and parameter
// traffic go on, as a user flicking between plug-in windows does.
TEST(Vst3Robustness, EditorOpensAndClosesRepeatedly)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    hosttest::prepare(*inst, 48000.0, 256);
    tolerateXErrors();
    juce::Random rng(5);
    for (int round = 0; round < 25; ++round)
    {
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor(inst->createEditorIfNeeded());
            ASSERT_NE(editor, nullptr) << round;
            ASSERT_EQ(inst->getActiveEditor(), editor.get());
            if (round % 2 == 0)
            {
                editor->setTopLeftPosition(20, 20);
                editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
                editor->setVisible(true);
            }
            for (int k = 0; k < 3; ++k)
            {
                inst->getParameters()[rng.nextInt(9)]->setValueNotifyingHost(rng.nextFloat());
                EXPECT_TRUE(soundAfterABlock(*inst)) << round;
                pump(10);
            }
            if (editor->isOnDesktop())
                editor->removeFromDesktop();
        }
        pump(5);
        EXPECT_EQ(inst->getActiveEditor(), nullptr) << round;
    }
    inst->releaseResources();
    inst.reset();
    pump(50);
}
