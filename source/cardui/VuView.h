#pragma once

#include "CardSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace cardui
{
// The cartoon VU meter in the card's picture window. The background, box, scale and
// caption are cached in an image at device resolution, and so is the hub; needle and
// glints are drawn live over it on every paint.
class VuView : public juce::Component
{
public:
    // Layout of the meter, derived from the local bounds, shared with the theme painters.
    struct Geo
    {
        juce::Rectangle<float> bounds;
        juce::Rectangle<float> panel;
        juce::Rectangle<float> window;
        juce::Point<float> pivot;
        float radius = 0.0f;
        float floorY = 0.0f;
    };

    VuView() = default;
    ~VuView() override;

    static Geo makeGeo(juce::Rectangle<float> bounds);
    // Needle angle in radians (0 up, clockwise positive) for a needle position.
    static float needleAngle(double position);
    // Caption of the scale for a meter mode.
    static juce::String caption(int mode);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Called by the owner at its frame rate: takes the feed's state and repaints what
    // changed, just the needle's sweep when only the needle moved, and nothing when it
    // moved by less than a fraction of a pixel. From the first call
    // on, paints show the state taken here, so a partial repaint never meets a needle
    // that has moved since.
    void refresh();
    // Whole units where the needle and its shadow may show at a position.
    juce::Rectangle<int> needleArea(double position) const;
    // What refresh() has asked to repaint since the last paint.
    juce::Rectangle<int> pendingRepaint() const noexcept { return unpainted; }

    // Local rectangles the meter covers with opaque paint at a physical pixel scale:
    // whatever lies behind them never shows. At one and two pixels per unit that is the
    // whole component, elsewhere the box.
    std::array<juce::Rectangle<int>, 2> opaqueArea(float scale) const;

    void paintStatic(juce::Graphics& g, bool on, int mode) const;
    void paintLive(juce::Graphics& g) const;
    void paintLive(juce::Graphics& g, double position) const;

    // Theme backgrounds.
    void paintSteel(juce::Graphics& g, const Geo& geo) const;
    void paintNight(juce::Graphics& g, const Geo& geo) const;
    void paintStorm(juce::Graphics& g, const Geo& geo) const;

    // Ink routines; they read only `energy`, for the ink colour.
    void inkP(juce::Graphics& g, const juce::Path& path, float width, float seed, float amount) const;
    void sparkle(juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, float seed) const;
    void bubble(juce::Graphics& g, juce::Point<float> centre, float radius, float seed) const;
    void flower(juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, float turn) const;
    void heart(juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour, float seed) const;
    void impact(juce::Graphics& g, juce::Point<float> centre, float size, float turn) const;

    // Night pieces, reused by the storm.
    void blade(juce::Graphics& g, const Geo& geo, juce::Point<float> centre, float radius, float fromDeg, float toDeg,
               float thickness, float phase) const;
    void darkGround(juce::Graphics& g, const Geo& geo) const;

    // Storm pieces.
    void ghostAura(juce::Graphics& g, juce::Point<float> centre, float radius, float alpha) const;
    void ghostTail(juce::Graphics& g, juce::Point<float> top, float length, float width, float sway, float seed) const;
    void ghostEye(juce::Graphics& g, juce::Point<float> centre, float rx, float ry, float look, float slant,
                  float seed) const;
    void ghostGrin(juce::Graphics& g, juce::Point<float> centre, float size, float seed) const;
    static juce::Path cartoonBolt(juce::Point<float> from, juce::Point<float> to, float width, bool mirrored,
                                  float seed);
    void bolt(juce::Graphics& g, const juce::Path& outline, float glow, float seed) const;
    void stormCloud(juce::Graphics& g, juce::Point<float> centre, float size, bool bright, float seed,
                    bool creased) const;

    std::function<float()> getNeedle;
    std::function<int()> getMode;
    std::function<bool()> getOn;
    Energy energy = Energy::steel;
    juce::Image face;
    bool faceOn = true;
    int faceMode = -1;
    std::uint64_t paints = 0; // how often paint() ran, for measuring the frame rate
    // Blit the hub from an image at one and two pixels per unit instead of drawing it.
    bool cacheHub = true;
    // Clip the needle to the window's rounded corners only along their rim.
    bool splitLiveClip = true;

private:
    // The hub's shapes, which stay put while the needle moves.
    struct HubPaths
    {
        bool valid = false;
        juce::Point<float> pivot;
        float scale = 0.0f; // the ink line is flattened for it
        juce::Path disc, top, shade, shine, bar, cap, capRing, eye, inkLine;
    };
    const HubPaths& hubPaths(juce::Point<float> pivot, float scale) const;
    void paintHub(juce::Graphics& g, juce::Point<float> pivot, float scale) const;

    // Paths of the live layer, kept from frame to frame rather than built anew.
    struct LivePaths
    {
        bool valid = false;
        juce::Rectangle<float> window;
        juce::Path clip, needle, shadow, body, core;
        juce::Rectangle<int> inside; // where the clip covers whole units
    };

    juce::Image opaqueFace; // the face without alpha when every pixel of it is opaque
    mutable LivePaths live;
    mutable HubPaths hub;
    mutable juce::Image hubImage;
    mutable juce::Point<float> hubImagePivot;
    mutable float hubImageScale = 0.0f;
    mutable juce::Colour hubImageInk;
    juce::Rectangle<int> unpainted; // asked for by refresh() since the last paint
    bool held = false;              // refresh() has taken the feed's state
    double heldNeedle = 0.0;
    float deviceScale = 1.0f; // pixels per unit of the last paint
    bool heldOn = true;
    int heldMode = 1;
};
} // namespace cardui
