// The real binary created, prepared, fed audio and destroyed a thousand times, and its
// editor opened and closed, with LeakSanitizer watching the allocator of the whole
// process (host and plug-in alike). Only the host_leak_tests program, linked with
// -fsanitize=leak, defines MIREO_LEAK_CHECK; in host_tests this file is empty.
#if MIREO_LEAK_CHECK

#include "HostFixture.h"
#include "XDisplay.h"

#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>

namespace
{
// Runs the JUCE message loop for up to ms milliseconds, so that messages posted by the plug-in or
// by the hosting code are handled before the test goes on.
void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Asks JUCE's VST3 format for the classes in the built bundle and returns a copy of the first
// description, or nullptr when the scan finds none. The copy is needed because the OwnedArray
// deletes its entries when it goes out of scope on return.
std::unique_ptr<juce::PluginDescription> describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, hosttest::vst3Bundle().getFullPathName());
    return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription>(*found[0]);
}
} // namespace

TEST(Vst3Leaks, ThousandCreatePrepareProcessDestroyCycles)
{
    const auto description = describe();
    ASSERT_NE(description, nullptr);
    juce::VST3PluginFormat format;
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0};
    const int blocks[] = {64, 256, 512, 1024};
    juce::Random rng(9);
    int cycles = 0;
    for (int k = 0; k < 1000; ++k)
    {
        // The rate changes every cycle and the block size every four cycles, so all 16 pairs
        // recur. For example, k = 5 gives 48000 Hz with 256-sample blocks.
        const double rate = rates[k % 4];
        const int block = blocks[(k / 4) % 4];
        juce::String error;
        auto inst = format.createInstanceFromDescription(*description, rate, block, error);
        ASSERT_NE(inst, nullptr) << error;
        inst->setRateAndBufferSizeDetails(rate, block);
        inst->prepareToPlay(rate, block);
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < 3; ++b)
        {
            // Each of the three blocks first moves one of the nine parameters, index 0 to 8, to a
            // random normalized value.
            inst->getParameters()[rng.nextInt(9)]->setValueNotifyingHost(rng.nextFloat());
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample(c, i, rng.nextFloat() - 0.5f);
            inst->processBlock(buffer, midi);
        }
        // Every tenth cycle, 100 cycles in all, round-trips the state, so that the state code's
        // allocations are checked too.
        if (k % 10 == 0)
        {
            juce::MemoryBlock state;
            inst->getStateInformation(state);
            inst->setStateInformation(state.getData(), (int) state.getSize());
        }
        inst->releaseResources();
        inst.reset();
        // A short pump after each destruction lets messages queued by that instance run before the
        // next instance is made.
        pump(1);
        ++cycles;
    }
    pump(100);
    EXPECT_EQ(cycles, 1000);
    // The recoverable check reports leaks without ending the process. A nonzero result means
    // LeakSanitizer found leaked blocks.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
}

TEST(Vst3Leaks, EditorOpenedAndClosedInAWindow)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    hosttest::prepare(*inst, 48000.0, 256);
    tolerateXErrors();
    for (int round = 0; round < 40; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(inst->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        // Putting the editor on the desktop creates a native window, so that the window's
        // allocations are also watched.
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        pump(20);
        // The window is taken off the desktop while the editor still exists. Only then is the
        // editor destroyed and the pending messages run.
        editor->removeFromDesktop();
        editor.reset();
        pump(5);
    }
    inst.reset();
    pump(100);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
}

#endif
