#include "cardui/CardSpec.h"

#include "cardui/JuceCompat.h"

#include <map>
#include <mutex>

namespace cardui
{
juce::Colour energyDisc(Energy e) noexcept
{
    switch (e)
    {
    case Energy::steel:
        return juce::Colour(0xff8c97a2);
    case Energy::night:
        return juce::Colour(0xff2f2d38);
    case Energy::fire:
        return juce::Colour(0xffe2432a);
    case Energy::water:
        return juce::Colour(0xff3a9be6);
    case Energy::storm:
        return juce::Colour(0xfff5c518);
    case Energy::mystic:
        return juce::Colour(0xffa55fd2);
    case Energy::neutral:
    default:
        return juce::Colour(0xfff4f2ec);
    }
}

int nearestEntry(const Choices& list, float v) noexcept
{
    float best = 1e9f;
    int index = -1;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const float d = std::abs(list[i].second - v);
        if (d < best)
        {
            best = d;
            index = (int) i;
        }
    }
    return index;
}

juce::Font gill(float height, const char* style)
{
    // Gillius is the free humanist sans of the same family, installed on our Linux builds.
    // Finding a face scans every installed font, far too slow for each paint; fonts do not
    // come and go while a card is open, so the family and each style are looked up once.
    static const juce::String family = compat::installedFamily({"Gill Sans", "Gillius ADF"});
    static std::mutex lock;
    static std::map<juce::String, juce::String> styles;

    juce::String chosen;
    {
        const std::lock_guard<std::mutex> held(lock);
        const juce::String wanted(style);
        auto found = styles.find(wanted);
        if (found == styles.end())
            found = styles.emplace(wanted, compat::nearestStyle(family, wanted)).first;
        chosen = found->second;
    }
    return juce::Font(family, height, juce::Font::plain).withTypefaceStyle(chosen);
}
} // namespace cardui
