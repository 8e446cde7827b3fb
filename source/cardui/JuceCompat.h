#pragma once

// Stand-ins for the few newer-JUCE calls the card is written against, on JUCE 7.0.5.

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace cardui::compat
{
// JUCE 7 on Linux draws nothing for a family or style it does not know, where newer
// versions substitute a face. These pick what exists: the first installed family of
// the list (else the default sans), and the nearest style of that family.
inline juce::String installedFamily(std::initializer_list<const char*> families)
{
    const auto all = juce::Font::findAllTypefaceNames();
    for (auto* f : families)
        if (all.contains(f))
            return f;

    return juce::Font(juce::Font::getDefaultSansSerifFontName(), 10.0f, juce::Font::plain).getTypefacePtr()->getName();
}

inline juce::String nearestStyle(const juce::String& family, const juce::String& style)
{
    const auto styles = juce::Font::findAllTypefaceStyles(family);
    if (styles.isEmpty() || styles.contains(style, true))
        return style;

    const bool italic = style.containsIgnoreCase("italic") || style.containsIgnoreCase("oblique");
    const auto weight = style.replace("Italic", "", true).replace("Oblique", "", true).trim();

    juce::StringArray weights;
    if (weight.equalsIgnoreCase("semibold"))
        weights.addArray({"SemiBold", "Semibold", "DemiBold", "Demi", "Medium", "Bold"});
    else if (weight.isNotEmpty() && !weight.equalsIgnoreCase("regular"))
        weights.add(weight);
    weights.addArray({"Regular", "Book", "Roman", "Normal", ""});

    juce::StringArray slants;
    if (italic)
        slants.addArray({" Italic", " Oblique"});
    else
        slants.add({});

    for (const auto& w : weights)
        for (const auto& slant : slants)
        {
            const auto s = (w + slant).trim();
            if (s.isNotEmpty() && styles.contains(s, true))
                return styles[styles.indexOf(s, true)];
        }

    return styles[0];
}

// juce::Font(juce::FontOptions(family, height, plain)).withStyle(style).
inline juce::Font font(std::initializer_list<const char*> families, float height, const juce::String& style)
{
    const auto family = installedFamily(families);
    return juce::Font(family, height, juce::Font::plain).withTypefaceStyle(nearestStyle(family, style));
}

// juce::GlyphArrangement::getStringBounds(font, text).getWidth().
inline float stringWidth(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}
// True when the font's own face draws c, rather than its missing-glyph box.
inline bool hasGlyph(const juce::Font& font, juce::juce_wchar c)
{
    if (juce::CharacterFunctions::isWhitespace(c))
        return true;
    auto face = font.getTypefacePtr();
    juce::Path glyph, missing;
    face->getOutlineForGlyph((int) c, glyph);
    face->getOutlineForGlyph(0x10ffff, missing); // a noncharacter: always the missing glyph
    return glyph.toString() != missing.toString();
}

// g.drawText for one line, taking each character the font lacks from the default
// sans face, as newer JUCE does by itself.
inline void drawText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, const juce::Font& font, juce::Colour colour)
{
    const auto fallback = compat::font({}, font.getHeight(), font.getTypefaceStyle());
    juce::AttributedString line;
    line.setJustification(justification);
    line.setWordWrap(juce::AttributedString::none);
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        line.append(juce::String::charToString(*p), hasGlyph(font, *p) ? font : fallback, colour);
    line.draw(g, area);
}
} // namespace cardui::compat
