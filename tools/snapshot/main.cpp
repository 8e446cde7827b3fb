// Renders the product card, and the same card in every energy, to PNG files at 1x and
// 2x without opening a window.
//
// Usage: mireo-snapshot [--out DIR] [--needle POS] [--gr DB] [--mode N] [--light X,Y]
//                       [--product-only]
//   --out DIR       folder for the pictures (created; default: the current folder)
//   --needle POS    meter needle position, 0 = rest, 0.708 = 0 VU, 1 = +3 VU (default 0.708)
//   --gr DB         gain change shown in the header, zero or negative (default -3.2)
//   --mode N        meter mode of the feed, 0 to 5 (default 1, gain reduction)
//   --light X,Y     pointer position in card units for the foil and glare (default: none)
//   --product-only  skip the cards of the other energies
#include "PluginProcessor.h"
#include "cardui/CardEditor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
struct Options
{
    juce::File out = juce::File::getCurrentWorkingDirectory();
    float needle = 0.70796f;
    float gr = -3.2f;
    int mode = 1;
    bool light = false;
    juce::Point<float> lightAt;
    bool productOnly = false;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--product-only")
            o.productOnly = true;
        else if (arg == "--out" && hasValue)
            o.out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (arg == "--needle" && hasValue)
            o.needle = juce::String(argv[++i]).getFloatValue();
        else if (arg == "--gr" && hasValue)
            o.gr = juce::String(argv[++i]).getFloatValue();
        else if (arg == "--mode" && hasValue)
            o.mode = juce::String(argv[++i]).getIntValue();
        else if (arg == "--light" && hasValue)
        {
            const auto xy = juce::StringArray::fromTokens(argv[++i], ",", "");
            if (xy.size() != 2)
                return false;
            o.light = true;
            o.lightAt = {xy[0].getFloatValue(), xy[1].getFloatValue()};
        }
        else
            return false;
    }
    return true;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(image, stream))
    {
        std::cerr << "mireo-snapshot: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}

bool render(cardui::CardEditor& editor, const Options& o, const juce::String& name)
{
    auto& surface = editor.getSurface();
    surface.hovering = o.light;
    surface.hoverPos = o.light ? o.lightAt : juce::Point<float>();
    for (int scale : {1, 2})
    {
        const auto image = surface.createComponentSnapshot(surface.getLocalBounds(), true, (float) scale);
        if (!writePng(image, o.out.getChildFile(name + "@" + juce::String(scale) + "x.png")))
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o))
    {
        std::cerr << "usage: mireo-snapshot [--out DIR] [--needle POS] [--gr DB] [--mode N] [--light X,Y] "
                     "[--product-only]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    if (!o.out.createDirectory())
    {
        std::cerr << "mireo-snapshot: cannot create " << o.out.getFullPathName() << "\n";
        return 1;
    }

    MireoProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    auto& feed = processor.getFeed();
    feed.needle.store(o.needle);
    feed.grDb.store(o.gr);
    feed.mode.store(o.mode);
    feed.on.store(o.mode != 0);

    std::unique_ptr<juce::AudioProcessorEditor> product(processor.createEditor());
    auto* card = dynamic_cast<cardui::CardEditor*>(product.get());
    if (card == nullptr || !render(*card, o, "card-product"))
        return 1;

    if (o.productOnly)
        return 0;

    const std::pair<const char*, cardui::Energy> energies[] = {
        {"neutral", cardui::Energy::neutral}, {"steel", cardui::Energy::steel}, {"night", cardui::Energy::night},
        {"fire", cardui::Energy::fire},       {"water", cardui::Energy::water}, {"storm", cardui::Energy::storm},
        {"mystic", cardui::Energy::mystic}};
    for (const auto& [name, energy] : energies)
    {
        auto spec = card->getSurface().spec;
        spec.energy = energy;
        cardui::CardEditor editor(processor, spec, &feed);
        if (!render(editor, o, juce::String("card-") + name))
            return 1;
    }
    return 0;
}
