/*
 * Shows a parameter's value as text in a child label that covers the whole control. Mouse events
 * on the label are passed on to the display, so the dragging inherited from MouseMovable also
 * works on the text. A new value passes through the formatter into the label, and hover changes
 * only swap the label's text colour.
 */
#include "controls/ParamDisplay.h"

#include "controls/Font.h"
#include "controls/Label.h"

namespace vn
{
ParamDisplay::ParamDisplay (AudioEditorBase* editorBase, int parameterIndex, const juce::String& helpText,
                            float defaultValueToUse, bool acceptsMacroDrop, bool midiLearnable)
    : MouseMovable (editorBase, parameterIndex, helpText, defaultValueToUse, acceptsMacroDrop, midiLearnable),
      label (new Label (0, {}))
{
    label->setJustificationType (juce::Justification (20));
    addAndMakeVisible (label);
    // Presses and drags on the text reach the display.
    label->addMouseListener (this, false);
    showColour();
}

ParamDisplay::~ParamDisplay()
{
    // The label is held by a plain pointer and owned as a child, so this is where it is deleted.
    deleteAllChildren();
}

void ParamDisplay::setColours (juce::Colour normal, juce::Colour hover)
{
    normalColour = normal;
    hoverColour = hover;
    showColour();
}

void ParamDisplay::setFont (int sizeType)
{
    label->setFont (Font (sizeType, 0));
}

void ParamDisplay::setJustification (juce::Justification justification)
{
    if (label->getJustificationType() != justification)
    {
        label->setJustificationType (justification);
        label->repaint();
    }
}

void ParamDisplay::setText (const juce::String& text)
{
    label->setText (text, juce::dontSendNotification);
}

juce::String ParamDisplay::getText() const
{
    return label->getText();
}

void ParamDisplay::setDisplayBounds (int x, int y, int width, int height)
{
    setBounds (x, y, width, height);
    // With the label at 0, 0, positions in events forwarded from it match the display's own
    // coordinates.
    label->setBounds (0, 0, width, height);
}

juce::Colour ParamDisplay::getShownColour() const
{
    return label->findColour (juce::Label::textColourId);
}

void ParamDisplay::setValue (float value)
{
    // An unchanged value leaves the text alone, so changing the formatter does not by itself
    // refresh it.
    if (value == currentValue)
        return;
    currentValue = value;
    // The formatter must be set before the first changed value arrives; without one, a release
    // build stores the value and keeps the old text.
    jassert (formatter != nullptr);
    if (formatter != nullptr)
        setText (formatter (value));
}

void ParamDisplay::mouseEnter (const juce::MouseEvent& event)
{
    MouseMovable::mouseEnter (event);
    hovered = true;
    showColour();
}

void ParamDisplay::mouseExit (const juce::MouseEvent& event)
{
    MouseMovable::mouseExit (event);
    hovered = false;
    showColour();
}

void ParamDisplay::enablementChanged()
{
    repaint();
}

void ParamDisplay::showColour()
{
    label->setColour (juce::Label::textColourId, hovered ? hoverColour : normalColour);
}
} // namespace vn
