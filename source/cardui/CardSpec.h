#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace cardui
{
// The card's energy type: header symbol, foil style and meter theme. Values outside
// 0..6 are legal and draw like steel with a smooth foil.
enum class Energy : std::int32_t
{
    neutral = 0,
    steel = 1,
    night = 2,
    fire = 3,
    water = 4,
    storm = 5,
    mystic = 6
};

// Colour of the disc behind an energy symbol; the pale neutral disc for unknown values.
juce::Colour energyDisc(Energy e) noexcept;

// Night and storm cards get the striped foil (and their own meter scenes).
inline bool hasStripedFoil(Energy e) noexcept
{
    return e == Energy::night || e == Energy::storm;
}

struct Theme
{
    juce::Colour card{0xffd4d7db};
    juce::Colour edge{0xff8d9299};
    juce::Colour panelTop;
    juce::Colour panelBottom;
    juce::Colour ink;
    juce::Colour inkSoft;
    juce::Colour rule;
    juce::Colour hover;
    juce::Colour frameLight{0xffe9d38a};
    juce::Colour frameDark{0xff9c7a2c};
    juce::Colour plateLight;
    juce::Colour plateDark;
    juce::Colour plateInk;
    // fieldFill/fieldInk and litFill/litInk are read as pairs: unlit and lit.
    juce::Colour fieldFill;
    juce::Colour fieldInk;
    juce::Colour litFill;
    juce::Colour litInk;
    juce::Colour accent{0xffc8102e};
    juce::Colour accentInk{0xffb3242e};
};

using Choices = std::vector<std::pair<juce::String, float>>;

struct RowSpec
{
    juce::String id;
    juce::String title;
    juce::String help;
    juce::String suffix;
    std::vector<Energy> energies;
    bool ability = false;
    Choices choices; // non-empty: a stepped row
    std::function<juce::String(float)> format;
    std::function<float(const juce::String&)> parse; // negative result rejects the text
    std::function<juce::String()> titleFn;
    std::function<juce::String()> helpFn;
    juce::String watch; // another parameter whose changes refresh title and help
};

struct SlotSpec
{
    juce::String label; // "meter" is never lit
    juce::String paramId;
    Choices options; // in click order
    std::function<void(float)> onChange;
};

struct CardSpec
{
    Theme theme;
    Energy energy = Energy::neutral;
    bool grain = false;
    juce::String stage;
    juce::String name; // also seeds the sparkle field
    juce::String number;
    juce::String flavour;
    juce::String illustrator;
    juce::String setNumber;
    std::function<juce::String()> subtitle;
    std::vector<RowSpec> rows;
    std::vector<SlotSpec> slots;
    std::function<std::unique_ptr<juce::Component>()> art;
    std::function<std::pair<juce::String, juce::String>()> stat;
};

// Index of the entry whose value is nearest to v (ties keep the earlier one), or -1
// for an empty list.
int nearestEntry(const Choices& list, float v) noexcept;

// The card's typeface at the given height and style ("Regular", "Italic", "SemiBold",
// "SemiBold Italic", "Bold", "Bold Italic").
juce::Font gill(float height, const char* style);
} // namespace cardui
