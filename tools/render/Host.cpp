/*
 * Loads the VST3 bundle and works with its parameters for the render tool. defaultBundle picks the
 * bundle path and loadBundle creates an instance of its first plug-in type. reportedLatency asks
 * the VST3 processor directly for its latency. namedParams pairs each hosted parameter with a
 * short id, and that list drives applySettings (the --set values), describeParams (--list-params)
 * and settingsLine (the summary).
 */
#include "Host.h"

#include "ParamText.h"
#include "PluginProcessor.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace render
{
juce::File defaultBundle()
{
    const auto installed =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3/MIREO ex.vst3");
    // Falls back to the bundle path compiled in through MIREO_VST3_BUNDLE when the home-directory
    // copy is absent.
    return installed.exists() ? installed : juce::File(MIREO_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle(const juce::File& bundle, double sampleRate, int blockSize,
                                                      juce::String& error)
{
    if (!bundle.exists())
    {
        error = "no VST3 bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = bundle.getFullPathName() + " holds no loadable VST3 plug-in";
        return nullptr;
    }

    juce::String why;
    // Only the first type found in the bundle is instantiated.
    auto instance = format.createInstanceFromDescription(*found[0], sampleRate, blockSize, why);
    if (instance == nullptr)
        error = "cannot instantiate " + bundle.getFullPathName() + (why.isNotEmpty() ? ": " + why : juce::String());
    return instance;
}

int reportedLatency(juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        // -1 means the VST3 query did not answer, so the instance's own latency figure is used
        // instead.
        int latency = -1;

        void visitVST3Client(const VST3Client& client) override
        {
            auto* component = client.getIComponentPtr();
            Steinberg::Vst::IAudioProcessor* processor = nullptr;
            if (component != nullptr &&
                component->queryInterface(Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**>(&processor)) ==
                    Steinberg::kResultOk &&
                processor != nullptr)
            {
                latency = static_cast<int>(processor->getLatencySamples());
                // queryInterface adds a reference under VST3's reference counting, so it is
                // released once the latency is read.
                processor->release();
            }
        }
    } visitor;
    instance.getExtensions(visitor);
    return visitor.latency >= 0 ? visitor.latency : instance.getLatencySamples();
}

std::vector<NamedParam> namedParams(juce::AudioPluginInstance& instance)
{
    std::vector<NamedParam> out;
    for (auto* p : instance.getParameters())
    {
        juce::String id;
        const auto name = p->getName(256);
        // Display names are compared with the plug-in's own name table; with no break, the last
        // matching entry sets the id.
        for (int i = 0; i < MireoProcessor::kNumParams; ++i)
            if (name == MireoProcessor::kNames[(size_t) i])
                id = MireoProcessor::kIds[(size_t) i];
        if (id.isEmpty())
        {
            // Parameters not in that table keep the host's parameter id, or failing that their
            // index, so every parameter gets some id.
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
                id = hosted->getParameterID();
            else
                id = juce::String(p->getParameterIndex());
        }
        out.push_back({id, p});
    }
    return out;
}

bool applySettings(const std::vector<NamedParam>& params,
                   const std::vector<std::pair<juce::String, juce::String>>& settings, juce::String& error)
{
    for (const auto& [id, text] : settings)
    {
        const NamedParam* target = nullptr;
        for (const auto& p : params)
            if (p.id.equalsIgnoreCase(id))
                target = &p;
        if (target == nullptr)
        {
            juce::StringArray ids;
            for (const auto& p : params)
                ids.add(p.id);
            // The message lists every id so the user can see what is accepted.
            error = "unknown parameter \"" + id + "\"; the ids are " + ids.joinIntoString(", ");
            return false;
        }

        // A fresh ParamText is built for each setting, sampling that parameter's texts anew.
        const ParamText mapping(*target->param);
        const auto value = mapping.valueFor(text);
        if (!value)
        {
            error = target->id + ": no setting shows \"" + text + "\"; it accepts " + mapping.accepted() +
                    ", or a raw value 0n..1n";
            return false;
        }
        // Settings are applied in command-line order, so a later --set for the same id overrides
        // an earlier one.
        target->param->setValueNotifyingHost(*value);
    }
    return true;
}

juce::String describeParams(const std::vector<NamedParam>& params)
{
    const auto row = [](const juce::String& id, const juce::String& name, const juce::String& value,
                        const juce::String& text, const juce::String& accepts)
    {
        // paddedRight pads each column to at least the given width and does not cut longer texts,
        // so a long name pushes the later columns right.
        return id.paddedRight(' ', 8) + name.paddedRight(' ', 17) + value.paddedRight(' ', 10) +
               text.paddedRight(' ', 7) + accepts + "\n";
    };
    auto out = row("id", "name", "value", "text", "accepts");
    for (const auto& p : params)
        out << row(p.id, p.param->getName(256).quoted(), juce::String(p.param->getValue(), 6),
                   p.param->getCurrentValueAsText(), ParamText(*p.param).accepted());
    return out;
}

juce::String settingsLine(const std::vector<NamedParam>& params)
{
    juce::StringArray parts;
    for (const auto& p : params)
        parts.add(p.id + "=" + p.param->getCurrentValueAsText());
    return parts.joinIntoString(" ");
}
} // namespace render
