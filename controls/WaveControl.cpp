/*
 * Connects the wave toolbar and the host's parameter values to one WaveComponent. The constructor
 * creates the component, takes its size and registers for the events; handleEvent then deals with
 * view switches and engine notices in its switch and looks up the remaining ids in toolbarActions.
 * Parameter changes are passed through unchanged, and editing itself happens in the component. Ids
 * must agree in two places, the subscription list and the code that answers them.
 */
#include "controls/WaveControl.h"

#include "core/EventIds.h"

namespace vn
{
namespace
{
    // Toolbar events that run a numbered action on the shown wave.
    struct ToolbarAction
    {
        int eventId;
        int action;
        bool fine;
    };

    // Several actions have two rows, a plain one and one with fine set: event 22 runs
    // shrinkToCentre plain and event 23 runs it fine. Each event id appears once, so an event
    // starts at most one action.
    constexpr ToolbarAction toolbarActions[] = {
        { 19, shapeaction::flip, false },
        { 21, shapeaction::mirror, false },
        { 22, shapeaction::shrinkToCentre, false },
        { 23, shapeaction::shrinkToCentre, true },
        { 24, shapeaction::growFromCentre, false },
        { 25, shapeaction::growFromCentre, true },
        { 26, shapeaction::shrinkToBottom, false },
        { 28, shapeaction::shrinkToBottom, true },
        { 30, shapeaction::squeezeToTop, false },
        { 31, shapeaction::squeezeToTop, true },
        { 32, shapeaction::growFromBottom, false },
        { 34, shapeaction::growFromBottom, true },
        { 36, shapeaction::shiftLeft, false },
        { 37, shapeaction::shiftLeft, true },
        { 38, shapeaction::shiftRight, false },
        { 39, shapeaction::shiftRight, true },
        { 40, shapeaction::flatBottom, false },
        { 42, shapeaction::deleteAllPoints, false },
        { 43, shapeaction::flatTop, false },
        { 44, shapeaction::sine, false },
        { 45, shapeaction::saw, false },
        { 46, shapeaction::square, false },
        { 47, shapeaction::pulse, false },
        { 48, shapeaction::triangle, false },
        { 49, shapeaction::randomise, false },
        { 52, 21, false },
        { 53, 22, false },
        { 54, 23, false },
        { 55, 24, false },
        { 56, 25, false },
        { 57, shapeaction::undo, false },
        { 58, shapeaction::redo, false },
        { 59, shapeaction::copy, false },
        { 61, shapeaction::paste, false },
    };

    // These four flip view settings and are answered in the switch of handleEvent, before the
    // table is searched.
    constexpr int zoomEvent = 15;
    constexpr int tripletGridEvent = 16;
    constexpr int noteGridEvent = 17;
    constexpr int snapEvent = 18;
} // namespace

// A new row in toolbarActions also needs its id here, as the constructor registers from this list
// and not from the table.
const int WaveControl::subscribedActions[] = { 72, 15, 18, 16, 17, 19, 21, 22, 23, 24, 25, 26, 28, 30, 31, 32, 34, 36, 37, 38,
                                               39, 40, 42, 43, 44, 45, 46, 47, 48, 49, 52, 53, 54, 55, 56, 57, 58, 59, 61 };
// Counted here because the header declares the array without its size, so other files can't apply
// sizeof to it.
const int WaveControl::numSubscribedActions = (int) (sizeof (subscribedActions) / sizeof (subscribedActions[0]));

WaveControl::WaveControl (AudioEditorBase* ownerEditor, WaveData* waveData, int index, float readoutMin, float readoutMax,
                          juce::Colour lineColour, const juce::String& helpText)
    : ShapeEditorControl (ownerEditor, index, helpText, false, false)
{
    // A margin of 72 on each side leaves 786 of the 930 pixels for the wave itself. The spectrum
    // is on, the first point isn't pinned and there is no caption.
    waveComponent = std::make_unique<WaveComponent> (shapeOwner(), *waveData, 930, 72, true, readoutMin, readoutMax, lineColour, true,
                                                     false, juce::String());
    // The component sized itself in its constructor, so it has to exist before its size is taken
    // here.
    setBounds (left, top, waveComponent->getWidth(), waveComponent->getHeight());
    addAndMakeVisible (*waveComponent);
    waveComponent->setTopLeftPosition (0, 0);
    // Lets this control hear the component's mouse events in addition to the component's own
    // handling.
    waveComponent->addMouseListener (this, false);

    for (int id : subscribedActions)
        registerForEvent (actionEventType, id);
    // Preset loading is registered under the string event type, unlike the audio notices below,
    // yet handleEvent tells them apart by id alone.
    registerForEvent (stringEventType, eventids::presetLoaded);
    registerForEvent (actionEventType, eventids::audioStopped);
    registerForEvent (actionEventType, eventids::audioStarted);
}

WaveControl::~WaveControl()
{
    // The component is still alive here, since members are destroyed after this body.
    waveComponent->removeMouseListener (this);
}

void WaveControl::parameterIntChanged (int index, int step) { waveComponent->parameterIntChanged (index, step); }

void WaveControl::parameterValueChanged (int index, float value) { waveComponent->parameterValueChanged (index, value); }

void WaveControl::handleEvent (const Event& event)
{
    auto& c = *waveComponent;
    switch (event.id)
    {
        // The snapshots belong to the shapes of the preset before, so undo must not reach back to
        // them.
        case eventids::presetLoaded: c.clearUndoHistory(); return;
        case zoomEvent: c.toggleZoom(); return;
        case tripletGridEvent: c.toggleTripletGrid(); return;
        case noteGridEvent: c.toggleNoteGrid(); return;
        case snapEvent:
        {
            // A reference to the flag in the shared WaveData, so the flip is stored there. The
            // grid is drawn the same either way, hence no repaint.
            auto& snap = c.getWaveData().viewFlags[WaveData::snapToGridFlag];
            snap = ! snap;
            return;
        }
        // Painting reads the tables afresh, so a repaint is enough to show the new ones.
        case eventids::waveTablesUpdated: c.repaint(); return;
        case eventids::audioStopped: c.setAudioStopped (true); return;
        case eventids::audioStarted: c.setAudioStopped (false); return;
        default: break;
    }
    // An id without a row falls through the loop and does nothing.
    for (const auto& a : toolbarActions)
        if (a.eventId == event.id)
            c.performWaveAction (a.action, a.fine);
}
} // namespace vn
