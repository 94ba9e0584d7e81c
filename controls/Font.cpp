#include "controls/Font.h"

#include "core/Resources.h"

namespace vn
{
namespace
{
juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    const auto blob = resources::find (resourceName);
    jassert (! blob.isEmpty());
    return juce::Typeface::createSystemTypefaceFor (blob.data, blob.size);
}

juce::Typeface::Ptr faceFor (int styleFlags)
{
    return (styleFlags & juce::Font::bold) != 0 ? Font::getBoldTypeface() : Font::getRegularTypeface();
}
} // namespace

Font::Font (int sizeType, int styleFlags) : font (faceFor (styleFlags))
{
    font.setHeight (heightOf (sizeType));
    // Setting the style flags would look the face up among the system's fonts: the bold cut is
    // chosen above and the underline is drawn over the built-in face.
    font.setUnderline ((styleFlags & juce::Font::underlined) != 0);
}

Font::~Font() = default;

float Font::heightOf (int sizeType) noexcept
{
    switch (sizeType)
    {
        case 1: return 11.4f;
        case 2: return 13.8f;
        case 3: return 14.8f;
        default: return 10.0f;
    }
}

juce::Typeface::Ptr Font::getRegularTypeface()
{
    static const juce::Typeface::Ptr face = loadTypeface ("DejaVuSans.ttf");
    return face;
}

juce::Typeface::Ptr Font::getBoldTypeface()
{
    static const juce::Typeface::Ptr face = loadTypeface ("DejaVuSans-Bold.ttf");
    return face;
}
} // namespace vn
