#pragma once

// Helpers for the card's GUI tests: the product editor, a desktop window for it, and a
// pointer that feeds synthesized events through the window's peer as the OS would.

#include "PluginProcessor.h"
#include "XDisplay.h"
#include "cardui/CardEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <functional>
#include <memory>

namespace cardtest
{
inline std::unique_ptr<cardui::CardEditor> productEditor(MireoProcessor& processor)
{
    auto* editor = processor.createEditor();
    auto* card = dynamic_cast<cardui::CardEditor*>(editor);
    if (card == nullptr)
        delete editor;
    return std::unique_ptr<cardui::CardEditor>(card);
}

inline juce::RangedAudioParameter& param(MireoProcessor& processor, const char* id)
{
    return *processor.getTree().getParameter(id);
}

inline void setParam(MireoProcessor& processor, const char* id, float normalised)
{
    param(processor, id).setValueNotifyingHost(normalised);
}

// Runs the message loop until the condition holds (or a generous limit passes).
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 2000)
{
    for (int waited = 0; waited < limitMs; waited += 5)
    {
        if (done())
            return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return done();
}

inline void pump(int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Puts a component on the desktop for the lifetime of the object.
class Window
{
public:
    explicit Window(juce::Component& c) : comp(c)
    {
        tolerateXErrors();
        // The display's real pointer starts in the middle of the screen, where the window
        // would open under it and the server's enter event would light the card whenever
        // it arrives; tests move their own pointer.
        juce::Desktop::setMousePosition({0, 0});
        comp.setTopLeftPosition(40, 40);
        comp.addToDesktop(0);
        comp.setVisible(true);
        pumpUntil([this] { return comp.isShowing() && comp.getPeer() != nullptr; });
        pump();
    }

    ~Window()
    {
        comp.removeFromDesktop();
        pump(10);
    }

    juce::ComponentPeer& peer() { return *comp.getPeer(); }

private:
    juce::Component& comp;
};

// Synthesized mouse input in the window's own (peer) coordinates. Keyboard modifiers
// come from the global modifier state, as JUCE reads them from there too; the clock
// is synthetic, so a click never turns into a drag by taking too long.
class Pointer
{
public:
    explicit Pointer(juce::ComponentPeer& p) : peer(p) {}

    ~Pointer() { juce::ModifierKeys::currentModifiers = {}; }

    void keys(int modifierFlags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(modifierFlags); }

    void move(juce::Point<float> at) { send(at, 0); }
    // Each press comes a second after the last event, so it never joins an earlier
    // click into a double-click.
    void down(juce::Point<float> at, int button = juce::ModifierKeys::leftButtonModifier)
    {
        clock() += 1000;
        press(at, button);
    }
    void drag(juce::Point<float> at) { send(at, pressed); }
    void up(juce::Point<float> at)
    {
        pressed = 0;
        send(at, 0);
    }
    void click(juce::Point<float> at, int button = juce::ModifierKeys::leftButtonModifier)
    {
        down(at, button);
        up(at);
    }
    void doubleClick(juce::Point<float> at)
    {
        click(at);
        press(at, juce::ModifierKeys::leftButtonModifier);
        up(at);
    }
    void wheel(juce::Point<float> at, float deltaX, float deltaY)
    {
        juce::MouseWheelDetails w;
        w.deltaX = deltaX;
        w.deltaY = deltaY;
        w.isReversed = false;
        w.isSmooth = false;
        w.isInertial = false;
        peer.handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at, tick(), w);
    }
    // Moves far off the window, as when the pointer leaves it.
    void leave() { send({-500.0f, -500.0f}, 0); }

private:
    static juce::int64& clock()
    {
        static juce::int64 now = juce::Time::currentTimeMillis();
        return now;
    }

    juce::int64 tick() { return clock() += 10; }

    void send(juce::Point<float> at, int buttons)
    {
        peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                              juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(buttons),
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              tick());
    }

    void press(juce::Point<float> at, int button)
    {
        pressed = button;
        send(at, button);
    }

    juce::ComponentPeer& peer;
    int pressed = 0;
};

// Centre of a child of the card, in the window's coordinates.
inline juce::Point<float> centreOf(const juce::Component& child, const juce::Component& window)
{
    return window.getLocalPoint(&child, child.getLocalBounds().getCentre().toFloat());
}

inline bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour(x, y) != db.getPixelColour(x, y))
                return false;
    return true;
}
} // namespace cardtest
