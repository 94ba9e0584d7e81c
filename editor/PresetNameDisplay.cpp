/*
 * Keeps a program name in a single label and changes it in response to two events. The label's
 * text is the only state: whether the sound is marked as changed is read from its last character.
 */
#include "editor/PresetNameDisplay.h"

#include "controls/Label.h"
#include "controls/Palette.h"
#include "core/Event.h"
#include "core/EventIds.h"

namespace vn
{
PresetNameDisplay::PresetNameDisplay (ControlEditor* owner, const juce::String& helpText)
    : Control (owner, helpText), label (new Label (1, ""))
{
    label->setJustificationType (juce::Justification::centredBottom);
    label->setColour (juce::Label::textColourId, textColour);
    label->setBounds (0, 0, 202, 13);
    // The label covers the whole component and would otherwise keep the mouse events from reaching
    // the Control base.
    label->addMouseListener (this, false);
    addAndMakeVisible (label);
    setSize (202, 13);
    registerForEvent (actionEventType, eventids::documentModified);
    registerForEvent (stringEventType, eventids::programNameChanged);
}

PresetNameDisplay::~PresetNameDisplay()
{
    deleteAllChildren();
}

juce::String PresetNameDisplay::getText() const
{
    return label->getText();
}

void PresetNameDisplay::handleEvent (const Event& event)
{
    // Replaces the entire text, so a mark goes away together with the old name.
    if (event.type == stringEventType && event.id == eventids::programNameChanged)
        label->setText (static_cast<const StringEvent&> (event).text, juce::dontSendNotification);
    // Names cannot hold "*", so a mark already shown means the event came twice.
    else if (event.type == actionEventType && event.id == eventids::documentModified && ! label->getText().endsWith ("*"))
        label->setText (label->getText() + "*", juce::dontSendNotification);
}
} // namespace vn
