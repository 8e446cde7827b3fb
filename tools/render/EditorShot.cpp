/*
 * Produces an image of the plug-in's editor after a render. pluginState pulls the plug-in's own
 * state out of the hosted instance. snapshotEditor loads that state into a locally built
 * processor, runs the tail of the input through it in blocks so its meters move, and then lets the
 * message loop run before painting the editor into an image. haveDisplay lets callers skip all
 * this where no GUI can be drawn.
 */
#include "EditorShot.h"

#include "PluginProcessor.h"

#include <memory>

namespace render
{
juce::MemoryBlock pluginState(juce::AudioPluginInstance& hosted)
{
    juce::MemoryBlock blob;
    hosted.getStateInformation(blob);
    // Unwraps only when the blob is XML with a VST3PluginState root and an IComponent child whose
    // text decodes as base64; in every other case the blob is returned as it came.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize())))
    {
        if (auto* component = xml->getChildByName("IComponent");
            component != nullptr && xml->hasTagName("VST3PluginState"))
        {
            juce::MemoryBlock inner;
            if (inner.fromBase64Encoding(component->getAllSubText()))
                return inner;
        }
    }
    return blob;
}

bool haveDisplay()
{
    return !juce::Desktop::getInstance().isHeadless();
}

juce::Image snapshotEditor(juce::AudioPluginInstance& hosted, const juce::AudioBuffer<float>& tail, double sampleRate,
                           int blockSize)
{
    MireoProcessor local;
    const auto state = pluginState(hosted);
    local.setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    // The local processor gets one channel for a mono tail and two for stereo or more; extra
    // channels of the tail are not fed.
    const int channels = juce::jlimit(1, 2, tail.getNumChannels());
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    local.setBusesLayout(layout);
    local.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < tail.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, tail.getNumSamples() - start);
        // The last block may be shorter than blockSize; resizing with avoidReallocating set keeps
        // the same storage for every block.
        block.setSize(channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom(c, 0, tail, std::min(c, tail.getNumChannels() - 1), start, n);
        local.processBlock(block, midi);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor(local.createEditorIfNeeded());
    if (editor == nullptr)
        return {};

    // The card's timer glides its figures toward the meter feed; let it run a while.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(400);
    auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    // The editor is destroyed before the processor's resources are released, since it belongs to
    // that processor.
    editor.reset();
    local.releaseResources();
    return image;
}
} // namespace render
