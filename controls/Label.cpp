/*
 * Applies the editor's text style to juce::Label; a minimum horizontal scale of 1 rules out
 * narrowing long text to fit.
 */
#include "controls/Label.h"

#include "controls/Font.h"

namespace vn
{
Label::Label (int fontSizeType, const juce::String& text) : juce::Label ({}, text)
{
    setFont (Font (fontSizeType, 0));
    setJustificationType (juce::Justification (17));
    setMinimumHorizontalScale (1.0f);
    setBorderSize (juce::BorderSize<int> (0, 0, 0, 0));
}

void Label::enablementChanged() {}
} // namespace vn
