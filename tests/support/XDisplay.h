#pragma once

// X display helpers for programs that open windows outside a JUCE application (libX11
// is found at run time).

#include <juce_graphics/juce_graphics.h>

#include <dlfcn.h>

// Without a window manager some atoms JUCE asks for do not exist, and outside a JUCE
// application nobody catches the X errors that follow; ignore them, as JUCE's own
// handler does in an application.
inline void tolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (auto* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
        dlclose(lib);
    }
}

// Reads the screen back through an X connection of our own, to see what a window really
// shows.
class ScreenGrab
{
public:
    ScreenGrab() : lib(dlopen("libX11.so.6", RTLD_LAZY))
    {
        if (lib == nullptr)
            return;
        open = reinterpret_cast<void* (*) (const char*)>(dlsym(lib, "XOpenDisplay"));
        close = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XCloseDisplay"));
        root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(lib, "XDefaultRootWindow"));
        getImage = reinterpret_cast<void* (*) (void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int)>(
            dlsym(lib, "XGetImage"));
        getPixel = reinterpret_cast<unsigned long (*)(void*, int, int)>(dlsym(lib, "XGetPixel"));
        destroy = reinterpret_cast<int (*)(void*)>(dlsym(lib, "XDestroyImage"));
        if (open && close && root && getImage && getPixel && destroy)
            display = open(nullptr);
    }

    ~ScreenGrab()
    {
        if (display != nullptr)
            close(display);
        if (lib != nullptr)
            dlclose(lib);
    }

    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    bool ok() const { return display != nullptr; }

    // The colour at a screen point, as 0xRRGGBB on a 24-bit visual.
    juce::uint32 at(int x, int y)
    {
        auto* image = getImage(display, root(display), x, y, 1, 1, ~0ul, kZPixmap);
        if (image == nullptr)
            return 0xdeadbeef;
        const auto pixel = (juce::uint32) getPixel(image, 0, 0) & 0xffffff;
        destroy(image);
        return pixel;
    }

    // A screen rectangle as an opaque image; empty when it cannot be read.
    juce::Image grab(juce::Rectangle<int> area)
    {
        juce::Image out(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        auto* image = getImage(display, root(display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                               (unsigned) area.getHeight(), ~0ul, kZPixmap);
        if (image == nullptr)
            return {};
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                out.setPixelAt(x, y, juce::Colour(0xff000000 | ((juce::uint32) getPixel(image, x, y) & 0xffffff)));
        destroy(image);
        return out;
    }

private:
    static constexpr int kZPixmap = 2;
    void* lib = nullptr;
    void* display = nullptr;
    void* (*open)(const char*) = nullptr;
    int (*close)(void*) = nullptr;
    unsigned long (*root)(void*) = nullptr;
    void* (*getImage)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int) = nullptr;
    unsigned long (*getPixel)(void*, int, int) = nullptr;
    int (*destroy)(void*) = nullptr;
};
