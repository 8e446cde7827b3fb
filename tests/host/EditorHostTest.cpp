// The card editor opened through the real binary, in a real window.
#include "HostFixture.h"
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
void pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

bool pumpUntil(const std::function<bool()>& done)
{
    for (int waited = 0; waited < 3000; waited += 10)
    {
        if (done())
            return true;
        pump(10);
    }
    return done();
}

bool near(juce::uint32 rgb, juce::uint32 expected, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs((int) ((rgb >> shift) & 0xff) - (int) ((expected >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

TEST(EditorHost, CardOpensResizesPaintsAndCloses)
{
    auto inst = hosttest::loadVst3();
    ASSERT_NE(inst, nullptr);
    inst->prepareToPlay(48000.0, 512);
    ASSERT_TRUE(inst->hasEditor());

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(inst->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(inst->getActiveEditor(), editor.get());
        // The card's design size, as the plug-in view reports it.
        EXPECT_EQ(editor->getWidth(), 440);
        EXPECT_EQ(editor->getHeight(), 614);

        tolerateXErrors();
        // Out of the window's way: the display's pointer would light the glare it reads.
        juce::Desktop::setMousePosition({0, 0});
        editor->setTopLeftPosition(30, 30);
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        ASSERT_TRUE(pumpUntil([&] { return editor->isShowing(); }));
        // The plug-in's window paints the card: the editor's dark background shows at the
        // rounded corner, the card's edge colour 0x8d9299 just inside it.
        ScreenGrab screen;
        ASSERT_TRUE(screen.ok());
        EXPECT_TRUE(pumpUntil([&] { return near(screen.at(30 + 220, 30), 0x8d9299, 16); }))
            << std::hex << screen.at(30 + 220, 30);
        EXPECT_TRUE(near(screen.at(30 + 1, 30 + 1), 0x1c1c1e, 4)) << std::hex << screen.at(31, 31);
        // The red "Ability" badge of the first row, left of its text, under the light glare.
        EXPECT_TRUE(near(screen.at(30 + 35, 30 + 360), 0xc8102e, 40)) << std::hex << screen.at(65, 390);

        // A host offering a tall window twice as wide gets the card's aspect back.
        editor->setSize(880, 1400);
        pump(100);
        EXPECT_EQ(editor->getWidth(), 880);
        EXPECT_EQ(editor->getHeight(), 1228);

        const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
        EXPECT_EQ(image.getWidth(), 880);
        EXPECT_EQ(image.getHeight(), 1228);

        // Parameter traffic while the card is open reaches the editor's attachments.
        for (auto* p : inst->getParameters())
            p->setValueNotifyingHost(p->getValue() < 0.5f ? 1.0f : 0.0f);
        pump(100);

        editor->removeFromDesktop();
        pump(50);
    }
    EXPECT_EQ(inst->getActiveEditor(), nullptr);

    // The card can be opened again after closing.
    std::unique_ptr<juce::AudioProcessorEditor> again(inst->createEditorIfNeeded());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getHeight(), 614);
    again.reset();

    inst->releaseResources();
    inst.reset();
    pump(50);
}
} // namespace
