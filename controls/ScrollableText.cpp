/*
 * Wraps a text to the component's width and scrolls it when it is too tall. The constructor only
 * stores the text; setText and resized run layOut, which measures it and restarts the scroll. tick
 * then moves scrollOffset, and paint draws at the whole-pixel top that getTextTop derives from it.
 */
#include "controls/ScrollableText.h"

#include "controls/AudioEditorBase.h"

#include "controls/Font.h"
#include "controls/Palette.h"

namespace vn
{
ScrollableText::ScrollableText (AudioEditorBase* owner, const juce::String& t, int sizeType)
    : Control (owner, {}), editor (owner), text (t), fontSizeType (sizeType)
{
    if (editor != nullptr)
        editor->addScrollableText (this);
}

ScrollableText::~ScrollableText()
{
    if (editor != nullptr)
        editor->removeScrollableText (this);
}

void ScrollableText::setText (const juce::String& t)
{
    text = t;
    layOut();
}

void ScrollableText::resized()
{
    layOut();
}

void ScrollableText::layOut()
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, Font (fontSizeType, 0), textColour);
    // The width is 0 until the component gets bounds, so at least 1 pixel is used.
    layout.createLayout (attributed, (float) juce::jmax (1, getWidth()));

    // The bottom of the last line that shows anything but white space.
    float bottom = 0.0f;
    // Trailing blank lines don't count, so they cannot start a scroll.
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto& line = layout.getLine (i);
        const auto range = line.stringRange;
        if (text.substring (range.getStart(), range.getEnd()).trim().isNotEmpty())
            bottom = juce::jmax (bottom, line.getLineBoundsY().getEnd());
    }
    textHeight = (int) std::ceil (bottom);
    needsScrolling = getHeight() < textHeight;
    scrollOffset = 20.0f;
    repaint();
}

void ScrollableText::tick()
{
    if (! needsScrolling)
        return;
    // The text is drawn at whole pixels and rests at either end: most ticks move nothing.
    const int drawnTop = getTextTop();
    scrollOffset -= 0.4f;
    // With height 100 and text height 160, the top stops at -60 while the offset runs on past -90,
    // then jumps back to 20.
    if (-scrollOffset > (float) (textHeight - getHeight() + 30))
        scrollOffset = 20.0f;
    if (getTextTop() != drawnTop)
        repaint();
}

int ScrollableText::getTextTop() const noexcept
{
    // Positive offsets give 0, the rest at the top; text that fits also stays at 0.
    return juce::jmax (juce::jmin (getHeight() - textHeight, 0), juce::jmin ((int) scrollOffset, 0));
}

void ScrollableText::paint (juce::Graphics& g)
{
    g.setColour (textColour);
    layout.draw (g, juce::Rectangle<float> (0.0f, (float) getTextTop(), layout.getWidth(), layout.getHeight()));
}
} // namespace vn
