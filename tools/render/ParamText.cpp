/*
 * Maps texts a parameter displays back to normalised values. A ParamText samples the parameter's
 * text on an even grid from 0 to 1 and groups neighbouring grid points with the same text into
 * runs. valueFor matches a wanted text against those runs, exactly and then loosely, and bisects
 * the run's borders to return a value in the middle of the range that shows that text. accepted
 * lists the runs' texts, folding integer sequences into ranges. parseRawValue handles the raw form
 * with an n suffix.
 */
#include "ParamText.h"

#include <cmath>

namespace render
{
namespace
{
juce::String shown(const juce::AudioProcessorParameter& p, float v)
{
    return p.getText(v, 64).trim();
}

// "+4dB", "+4 dB" and "4" all become "4".
juce::String loose(juce::String t)
{
    t = t.removeCharacters(" \t").toLowerCase();
    if (t.endsWith("db"))
        t = t.dropLastCharacters(2);
    // E.g. "+4 dB" becomes "+4db", then "+4", then "4".
    if (t.startsWithChar('+'))
        t = t.substring(1);
    return t;
}

bool isInteger(const juce::String& t)
{
    const auto digits = t.startsWithChar('-') ? t.substring(1) : t;
    // Fewer than nine digits keeps getIntValue within int range for the range folding in accepted.
    return digits.isNotEmpty() && digits.length() < 9 && digits.containsOnly("0123456789");
}
} // namespace

std::optional<float> parseRawValue(const juce::String& text)
{
    const auto t = text.trim();
    if (!t.endsWithIgnoreCase("n"))
        return std::nullopt;
    const auto number = t.dropLastCharacters(1);
    // Only digits with at most one dot pass, and "." alone is refused, so "n", "1.2.3n" and
    // "-0.1n" are rejected before conversion.
    if (number.isEmpty() || !number.containsOnly("0123456789.") ||
        number.indexOfChar('.') != number.lastIndexOfChar('.') || number == ".")
        return std::nullopt;
    const double v = number.getDoubleValue();
    // Values outside 0..1, e.g. "1.5n", are refused rather than clamped.
    if (!(v >= 0.0 && v <= 1.0))
        return std::nullopt;
    return static_cast<float>(v);
}

ParamText::ParamText(const juce::AudioProcessorParameter& parameter, int gridSteps)
    : param(parameter), steps(juce::jmax(2, gridSteps))
{
    // steps + 1 points are sampled, both 0 and 1 included; e.g. with steps 100, texts "A" at
    // 0.00–0.39 and "B" at 0.40–1.00 give runs {A,0,39} and {B,40,100}.
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = shown(param, static_cast<float>(i) / static_cast<float>(steps));
        if (!runs.empty() && runs.back().text == t)
            runs.back().last = i;
        else
            runs.push_back({t, i, i});
    }
}

// outside must show a different text and inside the wanted one; each pass halves the gap and keeps
// that property, so inside ends as the value nearest the border that still shows text.
float ParamText::edge(float outside, float inside, const juce::String& text) const
{
    // Narrows down to the pair of neighbouring floats either side of the change.
    for (int i = 0; i < 64; ++i)
    {
        const float mid = outside + (inside - outside) * 0.5f;
        // Stops once mid rounds to an endpoint, i.e. the two floats are adjacent; 64 passes is
        // only a cap.
        if (mid == outside || mid == inside)
            break;
        if (shown(param, mid) == text)
            inside = mid;
        else
            outside = mid;
    }
    return inside;
}

std::optional<float> ParamText::valueFor(const juce::String& text) const
{
    if (auto raw = parseRawValue(text))
        return raw;

    const auto wanted = text.trim();
    const Run* match = nullptr;
    for (const auto& r : runs)
        if (r.text.equalsIgnoreCase(wanted))
        {
            match = &r;
            break;
        }
    // Loose matching is tried only when no exact case-insensitive match exists, and never for a
    // wanted text that becomes empty.
    if (match == nullptr)
        for (const auto& r : runs)
            if (loose(r.text) == loose(wanted) && loose(wanted).isNotEmpty())
            {
                match = &r;
                break;
            }
    if (match == nullptr)
        return std::nullopt;

    // A run touching either end of the grid returns that end exactly instead of a midpoint.
    if (match->first == 0)
        return 0.0f;
    if (match->last == steps)
        return 1.0f;

    const auto at = [this](int i) { return static_cast<float>(i) / static_cast<float>(steps); };
    const float lo = edge(at(match->first - 1), at(match->first), match->text);
    const float hi = edge(at(match->last + 1), at(match->last), match->text);
    // E.g. a run at grid points 40..44 of 100 bisects between 0.39 and 0.40 for lo and between
    // 0.45 and 0.44 for hi, returning about the middle of the range showing that text.
    return lo + (hi - lo) * 0.5f;
}

juce::String ParamText::accepted() const
{
    juce::StringArray parts;
    juce::String from, to;
    int step = 0;

    const auto flush = [&]
    {
        if (from.isEmpty())
            return;
        parts.add(from == to ? from : from + ".." + to);
        from = to = {};
        step = 0;
    };

    for (const auto& r : runs)
    {
        // Texts already listed, or equal to the range being built, are skipped, so a text
        // appearing in two runs is listed once.
        if (parts.contains(r.text) || r.text == from || r.text == to)
            continue;
        if (isInteger(r.text) && isInteger(to))
        {
            const int d = r.text.getIntValue() - to.getIntValue();
            // A range grows only by steps of one in the same direction: runs "0","1","2","3","Off"
            // give "0..3, Off", while "1","3" stay separate.
            if ((d == 1 || d == -1) && (step == 0 || step == d))
            {
                to = r.text;
                step = d;
                continue;
            }
        }
        // Any other text closes the range being built and starts a new one.
        flush();
        from = to = r.text;
    }
    flush();
    return parts.joinIntoString(", ");
}
} // namespace render
