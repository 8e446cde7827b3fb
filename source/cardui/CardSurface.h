#pragma once

#include "cardui/CardSpec.h"
#include "cardui/ParamRow.h"
#include "cardui/Slot.h"
#include "cardui/VuFeed.h"
#include "cardui/VuView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace cardui
{
// The card itself, always laid out and painted in its 440 by 614 design space; the
// editor scales it to the window.
class CardSurface : public juce::Component
{
public:
    static constexpr float kWidth = 440.0f;
    static constexpr float kHeight = 614.0f;

    struct Sparkle
    {
        float x = 0.0f, y = 0.0f, size = 0.0f;
    };

    CardSurface(juce::AudioProcessor& processor, CardSpec spec, VuFeed& feed);

    // Blits the cached background, then draws the header figure, which changes often.
    void paint(juce::Graphics& g) override;
    // Blits the cached glare.
    void paintOverChildren(juce::Graphics& g) override;
    // The card under its children drawn primitive by primitive, as without the caches.
    void paintUncached(juce::Graphics& g);
    // The light's glare over the whole card, drawn directly.
    void paintGlare(juce::Graphics& g);
    void resized() override;

    // The component in the picture window: the card's own art, else the meter.
    juce::Component& meterComponent() noexcept;
    // Header figure and unit, as painted.
    std::pair<juce::String, juce::String> headerStat() const;
    // Where the header figure and unit now fall, in card units.
    juce::Rectangle<int> statArea() const;
    // Everywhere they were painted since the last call.
    juce::Rectangle<int> takeStatPainted() noexcept;
    // Repaints an area of the header's figure and unit; until the next paint begins, it
    // is what pendingStat() holds.
    void repaintStat(juce::Rectangle<int> area);
    juce::Rectangle<int> pendingStat() const noexcept { return statAsked; }
    // The figure and unit the last paint of the header drew.
    const std::pair<juce::String, juce::String>& paintedStat() const noexcept { return statShown; }
    // Light point of the foil and glare.
    juce::Point<float> lightPoint() const noexcept;

    std::function<float()> statSource; // the editor's smoothed gain change
    VuView meter;
    CardSpec spec;
    juce::OwnedArray<ParamRow> rows;
    juce::OwnedArray<Slot> slots;
    std::vector<Sparkle> sparkles;
    std::unique_ptr<juce::Component> art;
    juce::Point<float> hoverPos;
    bool hovering = false;
    // Off, every paint draws everything again.
    bool cacheLayers = true;

    // Everything under the children but the header figure, at the scale of the last paint.
    const juce::Image& backgroundImage() const noexcept { return background; }
    const juce::Image& glareImage() const noexcept { return glare; }

private:
    // What the background shows; any difference from the cached one redraws it.
    struct BackgroundKey
    {
        float scale = 0.0f;
        juce::Point<float> light;
        bool hovering = false;
        juce::String subtitle;
        Theme theme;
        Energy energy = Energy::neutral;
        bool grain = false;
        juce::String stage, name, number, flavour, illustrator, setNumber;
        std::vector<int> rowTops, slotLefts;
        std::vector<Sparkle> sparkles;

        // True when the card painted at this scale would show what the key records.
        bool describes(const CardSurface& card, float scale) const;
    };

    BackgroundKey backgroundKey(float scale) const;
    // Under the figure: card, panel, grain, foil and the rest of the header.
    void paintBase(juce::Graphics& g);
    // Over it: picture window, ribbon, rules and footer.
    void paintTrim(juce::Graphics& g);
    void paintHeader(juce::Graphics& g);
    void paintStat(juce::Graphics& g);
    static juce::Rectangle<int> statBox(float figureWidth, float unitWidth);
    void paintFoil(juce::Graphics& g, juce::Rectangle<float> area);

    juce::Image background;
    BackgroundKey painted;
    juce::Rectangle<int> statPainted;
    std::pair<juce::String, juce::String> statShown;
    juce::Rectangle<int> statAsked; // by repaintStat() since the last paint
    // The header figure and unit, laid out for painting.
    struct StatLayout
    {
        bool valid = false;
        std::pair<juce::String, juce::String> text;
        juce::Rectangle<float> figureArea, unitArea;
        juce::GlyphArrangement figure, unit;
        juce::Rectangle<int> box; // statBox() of the two
    };
    const StatLayout& statLayout() const;

    mutable float statReading = std::numeric_limits<float>::quiet_NaN(); // statSource() last written
    mutable std::pair<juce::String, juce::String> statWritten;
    mutable StatLayout statLaidOut;
    juce::Image glare;
    float glareScale = 0.0f;
    juce::Point<float> glareLight;
    bool glareHovering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CardSurface)
};
} // namespace cardui
