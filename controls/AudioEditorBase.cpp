/*
 * Runs the plug-in window: it owns the pages, overlays and dialogs, maps each parameter index to
 * the controls that show it, and moves values both ways. Changes come in through timerCallback,
 * which drains the queue and hands each entry to deliver; edits go out to the processor without
 * touching a control. The factories at the end build and place controls and enter the
 * parameter-bound ones in the map. finishLayout must run after the derived window has added its
 * pages, because it stacks the dialogs on top and starts the timer.
 */
#include "controls/AudioEditorBase.h"

#include "controls/AudioControl.h"
#include "controls/ButtonControl.h"
#include "controls/ButtonStates.h"
#include "controls/CellGroup.h"
#include "controls/ImagePanel.h"
#include "controls/InfoLabel.h"
#include "controls/KnobUnit.h"
#include "controls/Layout.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "controls/MessageBoxW.h"
#include "controls/MidiLearnDisplay.h"
#include "controls/OkCancelDialog.h"
#include "controls/Palette.h"
#include "controls/ParamDisplay.h"
#include "controls/TextDialog.h"
#include "controls/UploadDialog.h"
#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"
#include "core/Resources.h"

#include <algorithm>

namespace vn
{
const char* const AudioEditorBase::productInfoText =
    "Polyra " POLYRA_EDITOR_VERSION_TEXT "\n\nClick the Vantorel logo for additional information.";

// The look-and-feel exists before the children are made, and the page before the info line that is
// placed on it. The dialogs are made here but not yet added as children; finishLayout does that
// once the pages are in place.
AudioEditorBase::AudioEditorBase (AudioProcessorBase& p) : juce::AudioProcessorEditor (p), ControlEditor (p.dispatcher), owner (p)
{
    setSize (editorWidth, editorHeight);
    layout = std::make_unique<Layout>();
    setLookAndFeel (layout.get());
    const auto page = resources::find ("synth-page.png");
    synthPage = new ImagePanel (this, page.data, static_cast<int> (page.size));
    addPage (synthPage);
    infoLabel = std::make_unique<InfoLabel> (this, " ");
    synthPage->addAndMakeVisible (*infoLabel);

    textDialog = std::make_unique<TextDialog> (this, editorWidth, editorHeight);
    uploadDialog = std::make_unique<UploadDialog> (this, editorWidth, editorHeight);
    okCancelDialog = std::make_unique<OkCancelDialog> (this, editorWidth, editorHeight);
    messageBox = std::make_unique<MessageBoxW> (this, editorWidth, editorHeight);

    registerForEvent (intEventType, eventids::macroTargetMarked);
    registerForEvent (intEventType, eventids::macroTargetUnmarked);
    registerForEvent (actionEventType, eventids::midiLearnModeOn);
    registerForEvent (actionEventType, eventids::midiLearnModeOff);
    registerForEvent (midiLearnEventType, eventids::midiLearnRequest);
}

AudioEditorBase::~AudioEditorBase()
{
    detachFromProcessor();

    // The base's own children first: the page holding the info line may delete its children.
    messageBox.reset();
    okCancelDialog.reset();
    uploadDialog.reset();
    textDialog.reset();
    infoLabel.reset();
    // Counts down to zero on an unsigned index: with three children, i takes 2, 1, 0. The synth
    // page and the MIDI-learn display are in this list, so their pointers are merely nulled
    // afterwards.
    for (auto i = ownedChildren.size(); i-- > 0;)
        delete ownedChildren[i];
    ownedChildren.clear();
    synthPage = nullptr;
    midiLearnDisplay = nullptr;
    midiLearnSource = nullptr;

    // Taken off while layout still exists: a JUCE component must not be left pointing at a
    // destroyed look-and-feel, and layout is destroyed with the members, after this body.
    setLookAndFeel (nullptr);
    stopTimer();
    controlRegistry.clear();
}

void AudioEditorBase::detachFromProcessor()
{
    if (detached)
        return;
    // Set before the calls, so a nested or repeated call returns at once. When a derived
    // destructor has already called this, the call from the base destructor does nothing.
    detached = true;
    owner.editorClosing (this);
    closeDialogs();
}

// Ends the modal state with result 0. Passing false to isCurrentlyModal also catches a component
// that is modal but covered by another modal one.
void AudioEditorBase::endOpenDialogs()
{
    for (auto* child : ownedChildren)
        if (child->isCurrentlyModal (false))
            child->exitModalState (0);
    for (juce::Component* dialog : { (juce::Component*) textDialog.get(), (juce::Component*) uploadDialog.get(),
                                     (juce::Component*) okCancelDialog.get() })
        if (dialog != nullptr && dialog->isCurrentlyModal (false))
            dialog->exitModalState (0);
}

int AudioEditorBase::runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons)
{
    return okCancelDialog->runModal (title, message, alternativeButtons);
}

juce::String AudioEditorBase::runTextEntry (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                            const juce::String& defaultText, int maxLength,
                                            const juce::String& allowedCharacters)
{
    return textDialog->show (title, prompt, note, defaultText, maxLength, allowedCharacters);
}

UploadResult AudioEditorBase::runUploadDialog (const juce::String& title, const juce::String& prompt,
                                               const juce::String& note, const juce::String& defaultName)
{
    return uploadDialog->show (title, prompt, note, defaultName);
}

void AudioEditorBase::addScrollableText (ScrollableText* text)
{
    if (text != nullptr && std::find (scrollableTexts.begin(), scrollableTexts.end(), text) == scrollableTexts.end())
        scrollableTexts.push_back (text);
}

void AudioEditorBase::removeScrollableText (ScrollableText* text)
{
    scrollableTexts.erase (std::remove (scrollableTexts.begin(), scrollableTexts.end(), text), scrollableTexts.end());
}

//==============================================================================
void AudioEditorBase::finishLayout()
{
    for (juce::Component* dialog : { (juce::Component*) uploadDialog.get(), (juce::Component*) textDialog.get(),
                                     (juce::Component*) okCancelDialog.get(), (juce::Component*) messageBox.get() })
    {
        addChildComponent (dialog);
        dialog->toFront (false);
    }
    // A derived window may have set its own display before this point; otherwise the default one
    // is made here. It is added after the dialogs and so lies above them.
    if (midiLearnDisplay == nullptr)
        setMidiLearnDisplay (new MidiLearnDisplay (this));
    startTimer (timerIntervalMs);
    postInfoText (productInfoText);
}

void AudioEditorBase::addPage (juce::Component* page)
{
    if (page == nullptr)
        return;
    page->setVisible (true);
    addOverlay (page);
}

// Calling this again for the same panel brings it back to the front, but the list keeps one entry:
// teardown deletes each entry, and a second one would delete the panel twice.
void AudioEditorBase::addOverlay (juce::Component* panel)
{
    if (panel == nullptr)
        return;
    addChildComponent (panel);
    panel->toFront (false);
    if (std::find (ownedChildren.begin(), ownedChildren.end(), panel) == ownedChildren.end())
        ownedChildren.push_back (panel);
}

void AudioEditorBase::setMidiLearnDisplay (juce::Component* display)
{
    // A display that gets replaced stays in ownedChildren and lives until teardown.
    midiLearnDisplay = display;
    if (display != nullptr)
    {
        display->setVisible (false);
        addOverlay (display);
    }
}

//==============================================================================
void AudioEditorBase::registerControl (int parameterIndex, AudioControl* control)
{
    if (control == nullptr)
        return;
    // The list is created at the first registration. The search keeps a control from receiving the
    // same value twice, while it may still appear under other indices, as a cell group does.
    auto& list = controlRegistry[parameterIndex];
    if (std::find (list.begin(), list.end(), control) == list.end())
        list.push_back (control);
}

void AudioEditorBase::registerControl (AudioControl* control)
{
    if (control != nullptr)
        registerControl (control->getParameterIndex(), control);
}

// Uses find, so asking about an unregistered index leaves the map unchanged and yields a shared
// empty list. The reference survives registrations under other indices, since std::map does not
// move its values, but iterators into the list can break when a control is added under the same
// index.
const std::vector<AudioControl*>& AudioEditorBase::getParameterControls (int parameterIndex) const
{
    static const std::vector<AudioControl*> none;
    const auto found = controlRegistry.find (parameterIndex);
    return found != controlRegistry.end() ? found->second : none;
}

void AudioEditorBase::setParameterControlsVisible (int parameterIndex, bool visible)
{
    for (auto* control : getParameterControls (parameterIndex))
        control->setVisible (visible);
}

void AudioEditorBase::setParameterControlsEnabled (int parameterIndex, bool enabled)
{
    for (auto* control : getParameterControls (parameterIndex))
        control->setEnabled (enabled);
}

//==============================================================================
void AudioEditorBase::timerCallback()
{
    // Entries pushed while the loop runs are delivered in the same tick.
    QueuedParameter entry;
    bool delivered = false;
    while (popParameter (entry))
    {
        deliver (entry);
        delivered = true;
    }
    // Where the host drives the message loop (Linux), messages move only during its calls: the
    // new values are painted in this tick rather than one repaint timer later.
    if (delivered && isShowing())
        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
    // By position: a text may be made or destroyed while another is told.
    for (size_t i = 0; i < scrollableTexts.size(); ++i)
        scrollableTexts[i]->tick();
}

// Tells the controls in registration order and then the editor's own hook, which can rely on the
// controls having been told and runs even when none is registered. An entry for index 15 reaches a
// cell group registered under 12 and 15 once, with 15 as the index.
void AudioEditorBase::deliver (const QueuedParameter& entry)
{
    // By position, looked up anew each time: a control may register others while it is told.
    const int index = entry.parameterIndex;
    // The size is read again on each pass, so a control registered under this index during the
    // loop is told as well.
    for (size_t i = 0; i < getParameterControls (index).size(); ++i)
    {
        auto* control = getParameterControls (index)[i];
        if (entry.isStepped)
            control->parameterIntChanged (index, entry.step);
        else
            control->parameterValueChanged (index, entry.value);
    }
    if (entry.isStepped)
        parameterIntChanged (index, entry.step);
    else
        parameterValueChanged (index, entry.value);
}

void AudioEditorBase::parameterIntChanged (int, int) {}
void AudioEditorBase::parameterValueChanged (int, float) {}

//==============================================================================
void AudioEditorBase::setParameterNotifyingHost (int parameterIndex, float value)
{
    // The processor applies it as its own change (no host echo to use up), then JUCE tells the host.
    owner.setParameterFromProcessor (parameterIndex, value);
}

void AudioEditorBase::beginParameterChangeGesture (int parameterIndex)
{
    // A gesture on an index without a port is not passed on. endParameterChangeGesture makes the
    // same test, so a begin and its end are dropped or passed together.
    if (owner.getPort (parameterIndex) == nullptr)
        return;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    owner.beginParameterChangeGesture (parameterIndex);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void AudioEditorBase::endParameterChangeGesture (int parameterIndex)
{
    if (owner.getPort (parameterIndex) == nullptr)
        return;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    owner.endParameterChangeGesture (parameterIndex);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

//==============================================================================
void AudioEditorBase::handleEvent (const Event& event)
{
    // The type is tested before the cast, which relies on it to pick the right event class. The
    // value carried by these two events is a parameter index.
    if (event.type == intEventType)
    {
        const auto& e = static_cast<const IntEvent&> (event);
        if (e.id == eventids::macroTargetMarked)
            setParameterControlsEnabled (e.value, true);
        else if (e.id == eventids::macroTargetUnmarked)
            setParameterControlsEnabled (e.value, false);
    }
    else if (event.type == actionEventType && event.id == eventids::midiLearnModeOff)
    {
        hideMidiLearnDisplay();
    }
    else if (event.type == midiLearnEventType && event.id == eventids::midiLearnRequest)
    {
        showMidiLearnDisplay (static_cast<const MidiLearnEvent&> (event));
    }
}

void AudioEditorBase::hideMidiLearnDisplay()
{
    if (midiLearnDisplay != nullptr)
        midiLearnDisplay->setVisible (false);
    // Forgetting the source lets the next request from the same control show the display again.
    midiLearnSource = nullptr;
}

void AudioEditorBase::showMidiLearnDisplay (const MidiLearnEvent& request)
{
    // A repeated request from the control already shown means off. This covers the click that
    // deselects a control, whose request has index -1: the test looks at the source and not at the
    // index.
    if (request.source == midiLearnSource)
    {
        hideMidiLearnDisplay();
        return;
    }
    midiLearnSource = request.source;
    if (midiLearnDisplay == nullptr || midiLearnSource == nullptr)
        return;

    // Above the control, centred on it; a cell's position is relative to its group.
    const auto& source = *midiLearnSource;
    // For a control at (100, 200), 40 wide, and a display of 80 by 30, x is 100 + (40 - 80) / 2 =
    // 80 and y is 200 - 30 = 170. For a cell at that position in a group at (300, 50), the offset
    // is added and gives (380, 220).
    int x = source.getX() + (source.getWidth() - midiLearnDisplay->getWidth()) / 2;
    int y = source.getY() - midiLearnDisplay->getHeight();
    if (request.isCellGroup)
        if (const auto* group = source.getParentComponent())
        {
            x += group->getX();
            y += group->getY();
        }
    midiLearnDisplay->setTopLeftPosition (x, y);
    midiLearnDisplay->setVisible (true);
}
//==============================================================================
namespace
{
// Controls placed here do not enter ownedChildren, so the editor's teardown loop does not delete
// them itself; it deletes the pages and overlays.
void placeOn (juce::Component* parent, juce::Component* control)
{
    parent->addAndMakeVisible (control);
}
} // namespace

ParamDisplay* AudioEditorBase::addParamDisplay (const ControlBase& port, int x, int y, int width,
                                                ValueFormatter formatter, const juce::String& helpText,
                                                float defaultValue, juce::Component* parent, bool acceptsMacroDrop)
{
    // Set up fully before it is placed and registered, so the first value delivered finds the
    // formatter and colours in place.
    auto* display = new ParamDisplay (this, port.parameterIndex, helpText, defaultValue, acceptsMacroDrop, true);
    display->setFont (1);
    display->setColours (textColour, highlightTextColour);
    display->setJustification (juce::Justification (17));
    display->setDisplayBounds (x, y, width, 16);
    display->setFormatter (formatter);
    placeOn (parent != nullptr ? parent : synthPage, display);
    registerControl (display);
    return display;
}

ParamDisplay* AudioEditorBase::addAmountDisplay (const ControlBase& port, int x, int y, const juce::String& helpText,
                                                 float defaultValue)
{
    auto* display = new ParamDisplay (this, port.parameterIndex, helpText, defaultValue, true, true);
    display->setColours (textColour, highlightTextColour);
    display->setJustification (juce::Justification (20));
    display->setDisplayBounds (x, y, 30, 11);
    display->setFormatter (formatPercentBipolarNumber);
    placeOn (synthPage, display);
    registerControl (display);
    return display;
}

KnobUnit* AudioEditorBase::addKnobUnit (const ControlBase& port, const juce::String& caption, int x, int y,
                                        ValueFormatter formatter, bool altKnobImage, const juce::String& helpText,
                                        float defaultValue, juce::Component* parent, bool acceptsMacroDrop)
{
    auto* unit = new KnobUnit (this, port.parameterIndex, caption, formatter, altKnobImage, helpText, defaultValue,
                               acceptsMacroDrop);
    // Callers pass a point 9 to the right of the unit's corner and 2 below it: x 100, y 50 puts
    // the corner at (91, 48).
    unit->setTopLeftPosition (x - 9, y - 2);
    placeOn (parent != nullptr ? parent : synthPage, unit);
    registerControl (unit);
    return unit;
}

Menu* AudioEditorBase::addMenu (const ControlBase& port, int x, int y, const void* png, int pngSize, int frames,
                                const juce::String& helpText, bool midiLearnable)
{
    auto* control = new MenuControl (this, port.parameterIndex, png, pngSize, frames, helpText, midiLearnable);
    control->setTopLeftPosition (x, y);
    control->getMenu().setLookAndFeel (layout.get());
    // Item 1 is preset without a notification, so the starting choice is not reported as an edit
    // by the user.
    control->getMenu().setSelectedId (1, juce::dontSendNotification);
    placeOn (synthPage, control);
    registerControl (control);
    return &control->getMenu();
}

Menu* AudioEditorBase::addPolyphonyMenu (const juce::String& helpText)
{
    const auto png = resources::find ("menu-small-number.png");
    // An event id stands where addMenu passes a parameter index. The menu is therefore not
    // registered, and the timer brings it no values; keeping its selection up to date is left to
    // the code that holds the returned pointer.
    auto* control = new MenuControl (this, eventids::polyphonyChoice, png.data, static_cast<int> (png.size), helpText);
    control->setTopLeftPosition (870, 487);
    control->getMenu().setLookAndFeel (layout.get());
    control->getMenu().setSelectedId (1, juce::dontSendNotification);
    placeOn (synthPage, control);
    return &control->getMenu();
}

ButtonControl* AudioEditorBase::addButton (int x, int y, const void* png, int pngSize, int actionId, int shiftActionId,
                                           juce::Component* parent, const juce::String& helpText, int frames,
                                           bool toggles, bool keepState, int offEventId, int onEventId)
{
    auto* button = new ButtonControl (this, png, pngSize, actionId, shiftActionId, helpText, frames, toggles,
                                      offEventId, onEventId, -1);
    button->setTopLeftPosition (x, y);
    placeOn (parent != nullptr ? parent : synthPage, button);
    // keepState matters for toggling buttons alone; for others it is ignored. The processor may
    // have no button states, in which case the button is still placed and returned.
    if (toggles)
        if (auto* states = owner.getButtonStates())
            states->registerButton (button, keepState);
    return button;
}

CellGroup* AudioEditorBase::addCellGroup (std::initializer_list<std::pair<const ControlBase*, juce::String>> cells,
                                          int x, int y, ValueFormatter formatter, const juce::String& helpText,
                                          float defaultValue)
{
    // Stays null until the first cell with a port, whose parameter the group is bound to. For the
    // cells { no port, port 12, port 15 } the group is made with 12, gets cells for 12 and 15 and
    // is registered under both. When no cell has a port, the caller gets null.
    CellGroup* group = nullptr;
    for (const auto& [port, caption] : cells)
    {
        if (port == nullptr)
            continue;
        if (group == nullptr)
            group = new CellGroup (this, port->parameterIndex, formatter, helpText, defaultValue);
        group->addCell (port->parameterIndex, caption);
        registerControl (port->parameterIndex, group);
    }
    if (group != nullptr)
    {
        group->setTopLeftPosition (x, y);
        placeOn (synthPage, group);
    }
    return group;
}

} // namespace vn
