#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vn
{
/*  The editor's only font, in four sizes (type 0: 10, 1: 11.4, 2: 13.8, 3: 14.8 pixels). Its face
    is the built-in DejaVu Sans (bold from its bold cut), the same on every machine; the system's
    fonts are never asked. juce::Font is final in JUCE 7, so this holds one and converts to it
    wherever a juce::Font is wanted.
*/
class Font
{
public:
    Font (int sizeType, int styleFlags);
    virtual ~Font();

    operator juce::Font() const { return font; }
    const juce::Font& get() const noexcept { return font; }

    static float heightOf (int sizeType) noexcept;

    // The built-in faces; created on first use and kept for the process.
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getBoldTypeface();

private:
    juce::Font font;
};
} // namespace vn
