// Saved state and the per-model memory of the card's model switch.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Looks a parameter up by id through the processor's tree, not by index.
juce::AudioProcessorParameter* param(MireoProcessor& p, const char* id)
{
    return p.getTree().getParameter(id);
}

void set(MireoProcessor& p, const char* id, float v)
{
    // Notifies the host as a user edit would. Values are normalised, which for these 0 to 1
    // parameters is the shown value.
    param(p, id)->setValueNotifyingHost(v);
}

// What the card's model slot does: set "model", then call back.
void clickModel(MireoProcessor& p, float v)
{
    set(p, "model", v);
    // Called after the parameter change, in the same order as the slot, whose callback sees the
    // new value already set.
    p.onModelSwitch(v);
}

// Returns values in getParameters order, which is the kIds order, so whole states can be compared
// as vectors.
std::vector<float> values(MireoProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back(q->getValue());
    return v;
}

juce::MemoryBlock save(MireoProcessor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation(m);
    return m;
}

// The five settings each model keeps for itself; meter, power, bypass and model are shared and
// carry over a switch.
const char* const kFive[] = {"peak", "gain", "emph", "mix", "mode"};

juce::File fixture()
{
    // MIREO_TEST_DATA names the data directory; the writer test overwrites the same file the
    // loader test reads.
    return juce::File(MIREO_TEST_DATA).getChildFile("state-0.2.1.bin");
}
} // namespace

TEST(ModelMemory, SwitchingKeepsEachModelsSettings)
{
    MireoProcessor proc;
    // Leaving U saves its five values into a memU child and loads W's defaults; memW does not
    // exist until W is left.
    clickModel(proc, 1.0f);
    const auto memU = proc.getTree().state.getChildWithName("memU");
    ASSERT_TRUE(memU.isValid());
    // Peak and gain are float literals widened to double, because the stored properties hold float
    // parameter values, and 0.277466f widened is not the double 0.277466.
    const double storedU[] = {0.277466f, 0.321869f, 1.0, 1.0, 0.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<double>(memU[kFive[i]]), storedU[i]) << kFive[i];
    const float wDefaults[] = {0.46434f, 0.41084f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(param(proc, kFive[i])->getValue(), wDefaults[i]) << kFive[i];
    EXPECT_FALSE(proc.getTree().state.getChildWithName("memW").isValid());

    set(proc, "peak", 0.7f);
    // Going back to U stores W's values, including the edited peak, and restores U's stored ones.
    clickModel(proc, 0.0f);
    const auto memW = proc.getTree().state.getChildWithName("memW");
    // 0.7f is cast to double as well, since the stored value is the widened float.
    EXPECT_EQ(static_cast<double>(memW["peak"]), static_cast<double>(0.7f));
    EXPECT_EQ(static_cast<double>(memW["gain"]), static_cast<double>(0.41084f));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(param(proc, kFive[i])->getValue(), static_cast<float>(storedU[i])) << kFive[i];

    // Returning to W reads memW, so the peak edited there comes back.
    clickModel(proc, 1.0f);
    EXPECT_EQ(param(proc, "peak")->getValue(), 0.7f);

    // Shared settings are not swapped.
    set(proc, "meter", 1.0f);
    clickModel(proc, 0.0f);
    EXPECT_EQ(param(proc, "meter")->getValue(), 1.0f);

    // Saving and restoring brings both memories and the current values back.
    const auto blob = save(proc);
    MireoProcessor other;
    other.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(values(other), values(proc));
    EXPECT_TRUE(
        other.getTree().state.getChildWithName("memU").isEquivalentTo(proc.getTree().state.getChildWithName("memU")));
    EXPECT_TRUE(
        other.getTree().state.getChildWithName("memW").isEquivalentTo(proc.getTree().state.getChildWithName("memW")));
    clickModel(other, 1.0f);
    EXPECT_EQ(param(other, "peak")->getValue(), 0.7f);
}

TEST(ModelMemory, AMissingRememberedValueFallsBackToTheDefault)
{
    MireoProcessor proc;
    // A memW that holds only peak: switching to W must use 0.9 for peak and W's defaults, 0.41084
    // and 0.5, for the missing gain and emph.
    auto memW = proc.getTree().state.getOrCreateChildWithName("memW", nullptr);
    memW.setProperty("peak", 0.9, nullptr);
    clickModel(proc, 1.0f);
    EXPECT_EQ(param(proc, "peak")->getValue(), 0.9f);
    EXPECT_EQ(param(proc, "gain")->getValue(), 0.41084f);
    EXPECT_EQ(param(proc, "emph")->getValue(), 0.5f);
}

TEST(SavedState, UnreadableOrForeignBlobsChangeNothing)
{
    MireoProcessor proc;
    set(proc, "peak", 0.61f);
    set(proc, "mix", 0.3f);
    const auto before = values(proc);

    // Valid binary XML with an unexpected root tag and a peak entry; loading it must not apply 0.1
    // to peak.
    juce::MemoryBlock foreign;
    {
        juce::XmlElement root("OTHER");
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", "peak");
        child->setAttribute("value", 0.1);
        juce::AudioProcessor::copyXmlToBinary(root, foreign);
    }
    const char garbage[] = "\x01\x02not a state at all\xff\xfe";
    // Foreign XML, arbitrary bytes including their terminator, and an empty block are each
    // rejected and leave the current values alone.
    const juce::MemoryBlock blobs[] = {foreign, juce::MemoryBlock(garbage, sizeof(garbage)), juce::MemoryBlock()};
    for (const auto& b : blobs)
    {
        proc.setStateInformation(b.getData(), static_cast<int>(b.getSize()));
        EXPECT_EQ(values(proc), before);
    }
    // A null pointer with size zero must be handled like an empty block.
    proc.setStateInformation(nullptr, 0);
    EXPECT_EQ(values(proc), before);
}

TEST(SavedState, StateOfVersion021StillLoads)
{
    // Users' projects must survive upgrades: this blob was saved by version 0.2.1.
    juce::MemoryBlock blob;
    ASSERT_TRUE(fixture().loadFileAsData(blob)) << fixture().getFullPathName();
    MireoProcessor proc;
    proc.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    // Expected values in kIds order: peak 0.61, gain 0.44, mode 1, emph 0.3, meter 1, mix 0.8,
    // power 1, bypass 0, and model 1, which is W.
    const float expected[] = {0.61f, 0.44f, 1.0f, 0.3f, 1.0f, 0.8f, 1.0f, 0.0f, 1.0f};
    const auto got = values(proc);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(got[(size_t) i], expected[i]) << MireoProcessor::kIds[(size_t) i];
    const auto memU = proc.getTree().state.getChildWithName("memU");
    const auto memW = proc.getTree().state.getChildWithName("memW");
    // memU keeps the 0.5 peak the writer set before its first switch, and emph at its U default of
    // 1.0.
    EXPECT_EQ(static_cast<double>(memU["peak"]), static_cast<double>(0.5f));
    EXPECT_EQ(static_cast<double>(memU["emph"]), 1.0);
    EXPECT_EQ(static_cast<double>(memW["gain"]), static_cast<double>(0.44f));
}

// Writes the fixture above; run once by hand with MIREO_WRITE_STATE_FIXTURE=1.
TEST(SavedState, WriteFixtureWhenAsked)
{
    // Skipped unless the variable holds some non-empty text, so ordinary runs never rewrite the
    // fixture.
    if (juce::SystemStats::getEnvironmentVariable("MIREO_WRITE_STATE_FIXTURE", {}).isEmpty())
        GTEST_SKIP();
    MireoProcessor proc;
    set(proc, "peak", 0.5f);
    clickModel(proc, 1.0f); // memU: peak 0.5 and the defaults
    // These settings, made while on W, are the values the loader test expects.
    const std::pair<const char*, float> settings[] = {{"peak", 0.61f}, {"gain", 0.44f}, {"mode", 1.0f},
                                                      {"emph", 0.3f},  {"meter", 1.0f}, {"mix", 0.8f}};
    for (auto [id, v] : settings)
        set(proc, id, v);
    clickModel(proc, 0.0f); // memW gets them
    // The return to W stores U's unchanged values again and reloads memW, so at save time the
    // current values equal the settings above.
    clickModel(proc, 1.0f); // and back
    const auto blob = save(proc);
    ASSERT_TRUE(fixture().replaceWithData(blob.getData(), blob.getSize()));
}
