/*
 * Keeps the binding last reported by a MIDI-learn event and shows its controller number. The
 * button posts a removal built from that stored pair, so what a click removes depends on the
 * latest event, not on the label's text.
 */
#include "controls/MidiLearnDisplay.h"

#include "controls/Label.h"
#include "controls/BuiltInImage.h"
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/Palette.h"
#include "core/EventIds.h"

namespace vn
{
MidiLearnDisplay::MidiLearnDisplay (ControlEditor* owner) : Control (owner, {})
{
    setSize (30, 40);
    // The rounded corners leave part of the bounds unpainted, so the parent has to be drawn behind
    // the badge.
    setOpaque (false);

    removeButton = makeBuiltInButtonControl (owner, "cross-button.png", 0, -1, "Remove MIDI assignment.");
    removeButton->setTopLeftPosition ((getWidth() - removeButton->getWidth()) / 2, 5);
    removeButton->addButtonListener (this);
    addAndMakeVisible (*removeButton);

    ccLabel = std::make_unique<Label> (1, "Off");
    ccLabel->setColour (juce::Label::textColourId, juce::Colours::black);
    ccLabel->setJustificationType (juce::Justification::horizontallyCentred);
    ccLabel->setBounds ((getWidth() - 30) / 2, removeButton->getHeight() + 10, 30, 14);
    addAndMakeVisible (*ccLabel);

    if (getResponderDispatcher() != nullptr)
    {
        registerForEvent (actionEventType, eventids::midiLearnModeOff);
        registerForEvent (midiLearnEventType, eventids::midiLearnCcReceived);
        registerForEvent (midiLearnEventType, eventids::midiLearnRequest);
    }
}

MidiLearnDisplay::~MidiLearnDisplay()
{
    removeButton->getButton().removeListener (this);
}

void MidiLearnDisplay::paint (juce::Graphics& g)
{
    g.setColour (accentColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
}

void MidiLearnDisplay::handleEvent (const Event& event)
{
    // Only the stored pair is cleared. The label keeps its old text until the next learn event or
    // a click.
    if (event.type == actionEventType && event.id == eventids::midiLearnModeOff)
    {
        cc = -1;
        parameterIndex = -1;
        return;
    }
    // The type must be checked before the cast below, since only a MIDI-learn event has the fields
    // read there.
    if (event.type != midiLearnEventType
        || (event.id != eventids::midiLearnCcReceived && event.id != eventids::midiLearnRequest))
        return;
    const auto& learn = static_cast<const MidiLearnEvent&> (event);
    cc = learn.cc;
    parameterIndex = learn.parameterIndex;
    // Only a negative number reads "Off"; controller 0 reads "0".
    ccLabel->setText (cc < 0 ? juce::String ("Off") : juce::String (cc), juce::dontSendNotification);
}

void MidiLearnDisplay::buttonClicked (juce::Button*)
{
    ccLabel->setText ("Off", juce::dontSendNotification);
    // An index of -1 means no parameter is bound: the label has been reset, but no event is
    // posted.
    if (parameterIndex < 0)
        return;
    postMidiLearnEvent (eventids::midiAssignmentRemoved, nullptr, cc, -1, parameterIndex, false);
}
} // namespace vn
