// Saved state through the host's component and controller state calls of the real binary.
#include "HostFixture.h"

#include <gtest/gtest.h>

namespace
{
using hosttest::values;

// The plug-in's own state inside the host's wrapper blob.
std::unique_ptr<juce::XmlElement> pluginXml(const juce::MemoryBlock& hostBlob)
{
    auto outer = juce::AudioProcessor::getXmlFromBinary(hostBlob.getData(), (int) hostBlob.getSize());
    if (outer == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    if (auto* c = outer->getChildByName("IComponent"))
        component.fromBase64Encoding(c->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary(component.getData(), (int) component.getSize());
}
} // namespace

TEST(Vst3State, ParametersAndModelMemoriesSurviveAProjectReload)
{
    auto a = hosttest::loadVst3();
    ASSERT_NE(a, nullptr);
    // A state saved by version 0.2.1 with memories for both models, handed to the binary.
    juce::MemoryBlock saved;
    ASSERT_TRUE(juce::File(MIREO_TEST_DATA).getChildFile("state-0.2.1.bin").loadFileAsData(saved));
    auto savedXml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    ASSERT_NE(savedXml, nullptr);

    // Apply it as a host restoring a project: component state first, then the controller.
    auto b = hosttest::loadVst3();
    ASSERT_NE(b, nullptr);
    a->getParameters()[0]->setValueNotifyingHost(0.123f);
    juce::MemoryBlock hostBlob;
    a->getStateInformation(hostBlob);
    ASSERT_NE(pluginXml(hostBlob), nullptr);

    // Replace the component chunk with the 0.2.1 blob and load it into b.
    auto outer = juce::AudioProcessor::getXmlFromBinary(hostBlob.getData(), (int) hostBlob.getSize());
    ASSERT_NE(outer, nullptr);
    auto* comp = outer->getChildByName("IComponent");
    ASSERT_NE(comp, nullptr);
    comp->deleteAllTextElements();
    comp->addTextElement(saved.toBase64Encoding());
    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary(*outer, restored);
    b->setStateInformation(restored.getData(), (int) restored.getSize());

    const float expected[] = {0.61f, 0.44f, 1.0f, 0.3f, 1.0f, 0.8f, 1.0f, 0.0f, 1.0f};
    const auto got = values(*b);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[(size_t) i], expected[i], 1e-6) << i;

    // Saving again gives back both memory nodes unchanged.
    juce::MemoryBlock again;
    b->getStateInformation(again);
    auto xml = pluginXml(again);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("MIREO"));
    for (auto* name : {"memU", "memW"})
    {
        auto* mine = xml->getChildByName(name);
        auto* original = savedXml->getChildByName(name);
        ASSERT_NE(mine, nullptr) << name;
        ASSERT_NE(original, nullptr) << name;
        EXPECT_TRUE(mine->isEquivalentTo(original, false)) << name;
    }

    // And a third instance restored from that blob agrees with b.
    auto c = hosttest::loadVst3();
    ASSERT_NE(c, nullptr);
    c->setStateInformation(again.getData(), (int) again.getSize());
    EXPECT_EQ(values(*c), values(*b));
}

TEST(Vst3State, GarbageStateLeavesTheSettingsAlone)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    inst->getParameters()[5]->setValueNotifyingHost(0.25f);
    const auto before = values(*inst);
    juce::Random rng(42);
    for (int k = 0; k < 20; ++k)
    {
        juce::MemoryBlock junk((size_t) rng.nextInt(400));
        for (size_t i = 0; i < junk.getSize(); ++i)
            junk[i] = (char) rng.nextInt(256);
        inst->setStateInformation(junk.getData(), (int) junk.getSize());
        EXPECT_EQ(values(*inst), before);
    }
}
