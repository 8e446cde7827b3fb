// The LV2 bundle's generated description: our URI and the nine parameters.
#include "HostFixture.h"

#include <gtest/gtest.h>

// Reads the generated manifest.ttl and dsp.ttl from the built bundle and checks them as text.
TEST(Lv2Bundle, ManifestCarriesOurUriAndDescriptionListsTheParameters)
{
    const auto bundle = hosttest::lv2Bundle();
    const auto manifest = bundle.getChildFile("manifest.ttl").loadFileAsString();
    const auto dsp = bundle.getChildFile("dsp.ttl").loadFileAsString();
    ASSERT_TRUE(manifest.isNotEmpty());
    ASSERT_TRUE(dsp.isNotEmpty());
    // Matches the exact Turtle layout, with the subject on one line and a tab before "a
    // lv2:Plugin".
    EXPECT_TRUE(manifest.contains("<https://varnow.audio/plugins/mireo-ex>\n\ta lv2:Plugin"));

    const char* labels[] = {"Peak Reduct", "Gain", "Comp/Limit", "Emphasis",     "Meter",
                            "Mix",         "Power", "Master Bypass", "Model"};
    const char* ids[] = {"peak", "gain", "mode", "emph", "meter", "mix", "power", "bypass", "model"};
    // The two arrays are parallel; entry i of labels belongs to entry i of ids.
    for (int i = 0; i < 9; ++i)
    {
        // Starts at this parameter's subject, and the check below cuts at the first " .". The
        // label must therefore appear inside this parameter's own statement, not in another
        // parameter's block.
        const auto block = dsp.fromFirstOccurrenceOf(juce::String("plug:") + ids[i] + "\n\ta lv2:Parameter", true, false);
        EXPECT_TRUE(block.isNotEmpty()) << ids[i];
        EXPECT_TRUE(block.upToFirstOccurrenceOf(" .", false, false)
                        .contains(juce::String("rdfs:label \"") + labels[i] + "\""))
            << ids[i];
    }
}
