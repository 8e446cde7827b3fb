#include "cardui/CardSpec.h"

#include "cardui/JuceCompat.h"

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
    return compat::font({"Gill Sans", "Gillius ADF"}, height, style);
}
} // namespace cardui
