/*
 * Builds the processor's editor from a declarative card description: a steel theme, header text,
 * five parameter rows and four switch slots, all handed to a CardEditor along with the processor
 * and its meter feed. The subtitle, and the Emphasis row's title and help, are lambdas that read
 * the "model" parameter through isModelW each time they are asked, so they follow a model switch.
 * The Emphasis row names "model" as its watch so that it is redrawn when the model changes.
 * Changing the model slot calls onModelSwitch, which swaps in the remembered settings for the
 * other model.
 */
#include "PluginProcessor.h"

#include "cardui/CardEditor.h"

namespace
{
// Reads the parameter itself rather than the tree's raw value: the tree updates that
// copy in a listener of its own, which may run after the row's watch has already asked.
bool isModelW(const juce::RangedAudioParameter* model)
{
    // NaN compares false, so it reads as U like everything below 0.5.
    return model != nullptr && model->getValue() >= 0.5f;
}

// Colours are 0xAARRGGBB, so rule and hover are translucent overlays while every other colour is
// opaque.
cardui::Theme steelTheme()
{
    cardui::Theme t;
    t.panelTop = juce::Colour(0xffeceff2);
    t.panelBottom = juce::Colour(0xffb4bcc5);
    t.ink = juce::Colour(0xff1b1f25);
    t.inkSoft = juce::Colour(0xff454d57);
    t.rule = juce::Colour(0x26000000);
    t.hover = juce::Colour(0x40ffffff);
    t.plateLight = juce::Colour(0xffd9dde2);
    t.plateDark = juce::Colour(0xff8c96a1);
    t.plateInk = juce::Colour(0xff1b1f25);
    t.fieldFill = juce::Colour(0xfff7f7f5);
    t.fieldInk = juce::Colour(0xff1b1f25);
    t.litFill = juce::Colour(0xfff3c534);
    t.litInk = juce::Colour(0xff1b1f25);
    return t;
}
} // namespace

juce::AudioProcessorEditor* MireoProcessor::createEditor()
{
    using cardui::Energy;
    // May be null when no "model" parameter exists; isModelW then reads U everywhere.
    const juce::RangedAudioParameter* model = tree.getParameter("model");

    cardui::CardSpec card;
    card.theme = steelTheme();
    card.energy = Energy::steel;
    card.grain = true;
    card.stage = "STAGE 1";
    card.name = "MIREO ex";
    card.number = "NO. 002";
    card.flavour = "Its T4 cell glows brighter the louder you sing, and the light holds the voice steady long after "
                   "the note is gone.";
    card.illustrator = "Illus. Varnow";
    card.setNumber = "002/008";
    // Calls getLatencySamples on every request, so it shows whatever latency prepareToPlay last
    // set.
    card.subtitle = [this, model]
    {
        return juce::String("Opto Leveling Amplifier   ") + (isModelW(model) ? "W" : "U") + " model   Latency " +
               juce::String(getLatencySamples()) + " smp";
    };

    cardui::RowSpec mode;
    mode.id = "mode";
    mode.title = "Comp / Limit";
    mode.help = "Gentle compression, or a faster, harder ceiling.";
    mode.ability = true;
    // Values 0 and 1 fall either side of the 0.5 threshold that modeText and readParams use.
    mode.choices = {{"Comp", 0.0f}, {"Limit", 1.0f}};

    cardui::RowSpec peak;
    peak.id = "peak";
    peak.title = "Peak Reduction";
    peak.help = "More light into the cell. It holds the peaks harder.";
    peak.energies = {Energy::steel, Energy::steel};

    cardui::RowSpec gain;
    gain.id = "gain";
    gain.title = "Gain";
    gain.help = "Make up the level the cell took away.";
    gain.energies = {Energy::steel, Energy::neutral};

    cardui::RowSpec emph;
    emph.id = "emph";
    emph.title = "Emphasis";
    emph.help = "Weights the detector toward highs: bright notes pull harder.";
    emph.energies = {Energy::neutral};
    // These override the fixed title and help above, which serve as the text for model U.
    emph.titleFn = [model] { return juce::String(isModelW(model) ? "Hi Freq" : "Emphasis"); };
    emph.helpFn = [model]
    {
        return juce::String(isModelW(model) ? "Tilts the detector: higher, the treble pulls harder."
                                            : "Weights the detector toward highs: bright notes pull harder.");
    };
    emph.watch = "model";

    cardui::RowSpec mix;
    mix.id = "mix";
    mix.title = "Mix";
    mix.help = "Blend the dry signal back in. 100 is fully compressed.";
    mix.energies = {Energy::neutral, Energy::neutral};
    mix.suffix = " %";

    card.rows = {mode, peak, gain, emph, mix};

    const cardui::Choices offOn = {{"Off", 0.0f}, {"On", 1.0f}};
    // Meter values 0, 0.5 and 1 land in meterText's bands (below 0.25, below 0.75, otherwise),
    // giving +10dB, GR and +4dB.
    card.slots = {
        {"model", "model", {{"U", 0.0f}, {"W", 1.0f}}, [this](float v) { onModelSwitch(v); }},
        {"power", "power", offOn, {}},
        {"bypass", "bypass", offOn, {}},
        {"meter", "meter", {{"+10", 0.0f}, {"GR", 0.5f}, {"+4", 1.0f}}, {}},
    };

    // The card reads meter data from feed, which run() fills block by block.
    return new cardui::CardEditor(*this, std::move(card), &feed);
}
