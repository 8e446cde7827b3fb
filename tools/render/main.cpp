// Loads the MIREO ex VST3 bundle as a host would and prints what a host sees.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::String bundle = argc > 1 ? juce::String(argv[1]) : juce::String(MIREO_VST3_BUNDLE);
    if (!juce::File(bundle).exists())
    {
        std::cerr << "mireo-render: no VST3 bundle at " << bundle << "\n";
        return 1;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle);
    if (found.isEmpty())
    {
        std::cerr << "mireo-render: " << bundle << " holds no VST3 plug-in\n";
        return 1;
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << "mireo-render: cannot instantiate: " << error << "\n";
        return 1;
    }
    instance->prepareToPlay(48000.0, 512);

    const auto& d = *found[0];
    std::cout << d.name << " " << d.version << " by " << d.manufacturerName << " (" << d.category << ")\n";
    std::cout << "latency at 48 kHz: " << instance->getLatencySamples() << " samples\n";
    for (auto* p : instance->getParameters())
        std::cout << "  " << p->getName(64) << " = " << p->getCurrentValueAsText() << "\n";
    instance->releaseResources();
    return 0;
}
