/*
 * Connects a widget to one host parameter. Values arrive through parameterIntChanged and
 * parameterValueChanged and end in setters that a subclass overrides, while edits and gestures
 * leave through the editor. The rest is a small state machine: the mode, selection and drag flags,
 * set by dispatcher events, clicks and drag callbacks, decide what paintOverlay draws, so a change
 * to one of them is followed by a repaint. Learn clicks are posted as events too, which is how
 * selecting one control clears another.
 */
#include "controls/AudioControl.h"

#include "controls/AudioEditorBase.h"
#include "core/EventIds.h"

namespace vn
{
// An index below 0 turns MIDI learn off whatever the caller asked for. The flags decide the
// registrations below: a control that does not register for the learn mode events keeps
// midiLearnMode false, so the click and paint code need not test midiLearnable.
AudioControl::AudioControl (AudioEditorBase* ownerEditor, int index, const juce::String& helpText, bool takesMacroDrop,
                            bool learnable)
    : Control (ownerEditor, helpText),
      editor (ownerEditor),
      parameterIndex (index),
      midiLearnable (learnable && index >= 0),
      acceptsMacroDrop (takesMacroDrop)
{
    if (acceptsMacroDrop)
    {
        registerForEvent (actionEventType, eventids::macroDragStarted);
        registerForEvent (actionEventType, eventids::macroDragEnded);
    }
    if (midiLearnable)
    {
        registerForEvent (actionEventType, eventids::midiLearnModeOn);
        registerForEvent (actionEventType, eventids::midiLearnModeOff);
        registerForEvent (midiLearnEventType, eventids::midiLearnCcReceived);
        registerForEvent (midiLearnEventType, eventids::midiAssignmentRemoved);
        registerForEvent (midiLearnEventType, eventids::midiAssignmentMade);
        registerForEvent (midiLearnEventType, eventids::midiLearnDeselect);
    }
}

AudioControl::~AudioControl() = default;

// The index is dropped here, so a control registered under several parameters has to override this
// form to tell them apart.
void AudioControl::parameterIntChanged (int, int step) { setIntValue (step); }
void AudioControl::setIntValue (int) {}
void AudioControl::parameterValueChanged (int, float value) { setValue (value); }
void AudioControl::setValue (float) {}

//==============================================================================
void AudioControl::setParameterNotifyingHost (float value) { setParameterNotifyingHost (parameterIndex, value); }

void AudioControl::setParameterNotifyingHost (int index, float value)
{
    if (editor != nullptr)
        editor->setParameterNotifyingHost (index, value);
}

void AudioControl::beginParameterChangeGesture() { beginParameterChangeGesture (parameterIndex); }

void AudioControl::beginParameterChangeGesture (int index)
{
    if (editor != nullptr)
        editor->beginParameterChangeGesture (index);
}

void AudioControl::endParameterChangeGesture() { endParameterChangeGesture (parameterIndex); }

void AudioControl::endParameterChangeGesture (int index)
{
    if (editor != nullptr)
        editor->endParameterChangeGesture (index);
}

//==============================================================================
void AudioControl::mouseDown (const juce::MouseEvent&) { handleMidiLearnClick(); }

bool AudioControl::isInCellGroup() const
{
    const auto* parent = getParentComponent();
    return parent != nullptr && parent->getComponentID().equalsIgnoreCase ("CellGroup");
}

// With control A selected and B clicked, B sets ignoreNextDeselect and posts the deselect. A
// receives it and clears its selection, B receives its own copy and merely uses up the flag, and
// B's learn request follows. A second click on B takes the other branch.
void AudioControl::handleMidiLearnClick()
{
    if (! midiLearnMode)
        return;
    const bool cellGroup = isInCellGroup();
    if (! learnSelected)
    {
        // The deselect comes back to this control too; it must not undo the selection.
        ignoreNextDeselect = true;
        postMidiLearnEvent (eventids::midiLearnDeselect, this, midiCc, -1, parameterIndex, false);
        learnSelected = true;
        postMidiLearnEvent (eventids::midiLearnRequest, this, midiCc, -1, parameterIndex, cellGroup);
    }
    else
    {
        // Cleared before posting, so the control's own deselect finds nothing to do. The request
        // that follows carries index -1 but the same source, which makes the editor hide its
        // display.
        learnSelected = false;
        postMidiLearnEvent (eventids::midiLearnDeselect, this, midiCc, -1, parameterIndex, false);
        postMidiLearnEvent (eventids::midiLearnRequest, this, -1, -1, -1, cellGroup);
    }
    repaint();
}

void AudioControl::handleEvent (const Event& event)
{
    if (event.type == actionEventType)
    {
        switch (event.id)
        {
            case eventids::macroDragStarted: macroDragActive = true; break;
            case eventids::macroDragEnded: macroDragActive = false; break;
            case eventids::midiLearnModeOn:
                midiLearnMode = true;
                learnSelected = false;
                break;
            case eventids::midiLearnModeOff:
                midiLearnMode = false;
                learnSelected = false;
                break;
            default: return;
        }
        repaint();
        return;
    }
    if (event.type != midiLearnEventType)
        return;

    const auto& e = static_cast<const MidiLearnEvent&> (event);
    switch (e.id)
    {
        case eventids::midiLearnCcReceived:
            // This event is not matched by parameter as an assignment is: whichever control is
            // selected takes the controller number.
            if (learnSelected)
                midiCc = e.cc;
            break;
        case eventids::midiAssignmentRemoved:
            // A selected control forgets its number even when the event names another parameter.
            if (learnSelected || e.parameterIndex == parameterIndex)
                midiCc = -1;
            break;
        case eventids::midiAssignmentMade:
            if (e.parameterIndex == parameterIndex)
                midiCc = e.cc;
            break;
        case eventids::midiLearnDeselect:
            if (ignoreNextDeselect)
                ignoreNextDeselect = false;
            else if (learnSelected)
            {
                learnSelected = false;
                repaint();
            }
            break;
        default: break;
    }
}

//==============================================================================
bool AudioControl::isInterestedInDragSource (const SourceDetails&) { return acceptsMacroDrop; }

void AudioControl::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void AudioControl::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void AudioControl::itemDropped (const SourceDetails& details)
{
    // The description is the decimal number of a macro target slot (anything else reads as 0).
    postIntEvent (eventids::macroTargetAssigned, details.description.toString().getIntValue(), parameterIndex);
    // JUCE does not call itemDragExit after a drop, so the drag highlight has to be cleared here.
    itemDragExit (details);
}

//==============================================================================
void AudioControl::paint (juce::Graphics& g) { paintOverlay (g); }

// A macro drag takes precedence over learn mode: while both are on, the outline follows dragOver
// and a learn selection is not outlined. With neither, nothing is drawn.
void AudioControl::paintOverlay (juce::Graphics& g)
{
    bool outlined = false;
    if (macroDragActive || dragOver)
        outlined = dragOver;
    else if (midiLearnMode)
        outlined = learnSelected;
    else
        return;

    const juce::Colour colour (overlayColour);
    // Inset by half a pixel so the one-pixel outline stays inside the bounds: at width 40 the path
    // runs from 0.5 to 39.5 and its stroke covers 0 to 40.
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    g.setColour (colour.brighter (0.9f).withAlpha (0.1f));
    g.fillRoundedRectangle (area, 6.0f);
    if (outlined)
    {
        g.setColour (colour);
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
    }
}
} // namespace vn
