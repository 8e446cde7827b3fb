// "--set" texts against the parameters' own displays, locally and through the hosted bundle.
#include "ParamText.h"
#include "PluginProcessor.h"
#include "RenderSupport.h"

#include <gtest/gtest.h>

namespace
{
// Dial position whose reading (112.1417 x - 6.0708) is r.
constexpr double dial(double r)
{
    // Inverts the reading. For example, dial(45) = 51.0708 / 112.1417, about 0.4554, and dial(0)
    // is about 0.0541.
    return (r + 6.0708) / 112.1417;
}

// Middle of the 1/65536 steps q0 .. q1 - 1 (mix and emphasis quantise their display).
constexpr double steps(double q0, double q1)
{
    // For example, steps(52102, 52757) = 52429.5 / 65536, about 0.80001.
    return (q0 + q1) / 2.0 / 65536.0;
}

struct Case
{
    const char* id;
    const char* text;
    double expected;
    // The case checks both that the text yields the expected value and that the parameter's own
    // getText turns it back into this.
    const char* shows; // the display at the chosen value
};

// A text held up to an end of the range gives that end; otherwise the middle of the
// values that show it. Rounding is to even: a reading of 44.5 shows 44, 45.5 shows 46.
const Case kCases[] = {
    {"peak", "45", dial(45.0), "45"},
    {"peak", "0", dial(0.0), "0"},
    {"peak", "100", dial(100.0), "100"},
    {"peak", "Min", 0.0, "Min"},
    {"peak", "min", 0.0, "Min"},
    {"peak", "Max", 1.0, "Max"},
    {"peak", "-1", (0.0475 + dial(-0.5)) / 2.0, "-1"}, // from the "Min" threshold to reading -0.5
    {"gain", "101", (dial(100.5) + 0.9525) / 2.0, "101"},
    {"gain", "30", dial(30.0), "30"},
    {"peak", "0.4n", 0.4, "39"},
    {"gain", "1n", 1.0, "Max"},
    {"gain", ".25n", 0.25, "22"},
    {"mode", "Comp", 0.0, "Comp"},
    {"mode", "Limit", 1.0, "Limit"},
    {"mode", "LIMIT", 1.0, "Limit"},
    {"emph", "20", steps(52102, 52757), "20"}, // 100 - round(p) = 20 for q = 52102 .. 52756
    {"emph", "0", 1.0, "0"},
    {"emph", "100", 0.0, "100"},
    {"meter", "+10dB", 0.0, "+10dB"},
    {"meter", "+10", 0.0, "+10dB"},
    {"meter", "GR", 0.5, "GR"},
    {"meter", "gr", 0.5, "GR"},
    {"meter", "+4dB", 1.0, "+4dB"},
    {"meter", "+4", 1.0, "+4dB"},
    {"meter", "4 dB", 1.0, "+4dB"},
    {"mix", "80", steps(52102, 52757), "80"},
    {"mix", "12", steps(7537, 8193), "12"}, // p from 11.5 to 12.5, both ends showing 12
    {"mix", "100", 1.0, "100"},
    {"mix", "0", 0.0, "0"},
    {"power", "On", 1.0, "On"},
    {"power", "off", 0.0, "Off"},
    {"bypass", "On", 1.0, "On"},
    {"bypass", "Off", 0.0, "Off"},
    {"model", "U", 0.0, "U"},
    {"model", "w", 1.0, "W"},
};

// The lookup is by parameter ID through the processor's tree, and a failed lookup is reported with
// that ID.
juce::AudioProcessorParameter& param(MireoProcessor& p, const char* id)
{
    auto* q = p.getTree().getParameter(id);
    EXPECT_NE(q, nullptr) << id;
    return *q;
}
} // namespace

TEST(RenderParamText, TextsMapToTheValuesThatShowThem)
{
    MireoProcessor proc;
    for (const auto& c : kCases)
    {
        auto& p = param(proc, c.id);
        // valueFor returns no value for text that nothing in the range shows.
        const auto v = render::ParamText(p).valueFor(c.text);
        ASSERT_TRUE(v.has_value()) << c.id << "=" << c.text;
        EXPECT_NEAR(*v, c.expected, 1e-6) << c.id << "=" << c.text;
        // The value found must display as the expected text, which may differ from the text given,
        // for example "min" shows Min.
        EXPECT_EQ(p.getText(*v, 64), c.shows) << c.id << "=" << c.text;
    }
}

TEST(RenderParamText, TextsNoSettingShowsAreRefused)
{
    MireoProcessor proc;
    // Refused texts include ones out of range (102, 101, 1.5n, -0.1n), a fraction where only whole
    // readings exist (45.5), an empty text, and raw values written wrongly.
    const std::pair<const char*, const char*> refused[] = {
        {"peak", "102"},   {"peak", "banana"}, {"peak", "45.5"},  {"peak", ""},   {"mode", "Medium"},
        {"meter", "+6dB"}, {"mix", "1.5n"},    {"mix", "-0.1n"},  {"model", "X"}, {"power", "1"},
        {"emph", "101"},   {"gain", "n"},      {"gain", "0.5.5n"}};
    for (const auto& [id, text] : refused)
        EXPECT_FALSE(render::ParamText(param(proc, id)).valueFor(text).has_value()) << id << "=" << text;
}

TEST(RenderParamText, AcceptedTextsAreListedCompactly)
{
    MireoProcessor proc;
    // Dials list their numeric span between the end labels. Emphasis runs from 100 down to 0,
    // because its display falls as the value rises.
    const std::pair<const char*, const char*> lists[] = {{"peak", "Min, -1..101, Max"}, {"gain", "Min, -1..101, Max"},
                                                         {"mode", "Comp, Limit"},       {"emph", "100..0"},
                                                         {"meter", "+10dB, GR, +4dB"},  {"mix", "0..100"},
                                                         {"power", "Off, On"},          {"model", "U, W"}};
    for (const auto& [id, list] : lists)
        EXPECT_EQ(render::ParamText(param(proc, id)).accepted(), list) << id;
}

class RenderParamTextHosted : public rendertest::RenderDir
{
};

// The same texts set on the hosted bundle land on the same values.
TEST_F(RenderParamTextHosted, SetOnTheHostedInstanceAsListed)
{
    // Greedy first fit: each case joins the first batch that lacks its ID. Peak has the most
    // cases, eight, so there are eight runs.
    const std::vector<std::vector<const Case*>> batches = [&]
    {
        // Each run sets every parameter at most once.
        std::vector<std::vector<const Case*>> b;
        for (const auto& c : kCases)
        {
            auto it = std::find_if(b.begin(), b.end(),
                                   [&](const auto& batch) {
                                       return std::none_of(batch.begin(), batch.end(),
                                                           [&](const Case* x) { return juce::String(x->id) == c.id; });
                                   });
            if (it == b.end())
                b.push_back({&c});
            else
                it->push_back(&c);
        }
        return b;
    }();

    for (const auto& batch : batches)
    {
        juce::StringArray args;
        for (const auto* c : batch)
            args.addArray({"--set", juce::String(c->id) + "=" + c->text});
        args.add("--list-params");
        const auto r = rendertest::run(dir, args);
        ASSERT_EQ(r.exitCode, 0) << r.err;

        for (const auto* c : batch)
        {
            bool found = false;
            for (const auto& line : juce::StringArray::fromLines(r.out))
            {
                // The trailing space keeps "mode" from matching the "model" line.
                if (!line.startsWith(juce::String(c->id) + " "))
                    continue;
                found = true;
                juce::StringArray cols;
                // The columns are taken from after the second double quote on the line: first the
                // value, then the display.
                cols.addTokens(line.fromFirstOccurrenceOf("\"", false, false).fromFirstOccurrenceOf("\"", false, false),
                               " ", "");
                cols.removeEmptyStrings();
                ASSERT_GE(cols.size(), 2) << line;
                // The value must match the local expectation within 2e-6.
                EXPECT_NEAR(cols[0].getDoubleValue(), c->expected, 2e-6) << c->id << "=" << c->text;
                EXPECT_EQ(cols[1], c->shows) << c->id << "=" << c->text;
            }
            EXPECT_TRUE(found) << c->id << " missing from\n" << r.out;
        }
    }
}
