#include "controls/AudioEditorBase.h"

#include "controls/AudioControl.h"
#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"

#include <algorithm>

namespace vn
{
const char* const AudioEditorBase::productInfoText =
    "Polyra 2.1.2\n\nClick the Vantorel logo for additional information.";

AudioEditorBase::AudioEditorBase (AudioProcessorBase& p) : juce::AudioProcessorEditor (p), ControlEditor (p.dispatcher), owner (p)
{
    setSize (editorWidth, editorHeight);

    registerForEvent (intEventType, eventids::macroTargetMarked);
    registerForEvent (intEventType, eventids::macroTargetUnmarked);
    registerForEvent (actionEventType, eventids::midiLearnModeOn);
    registerForEvent (actionEventType, eventids::midiLearnModeOff);
    registerForEvent (midiLearnEventType, eventids::midiLearnRequest);
}

AudioEditorBase::~AudioEditorBase()
{
    detachFromProcessor();

    for (auto i = ownedChildren.size(); i-- > 0;)
        delete ownedChildren[i];
    ownedChildren.clear();
    midiLearnDisplay = nullptr;
    midiLearnSource = nullptr;

    setLookAndFeel (nullptr);
    stopTimer();
    controlRegistry.clear();
}

void AudioEditorBase::detachFromProcessor()
{
    if (detached)
        return;
    detached = true;
    owner.editorClosing (this);
    closeDialogs();
}

void AudioEditorBase::endOpenDialogs()
{
    for (auto* child : ownedChildren)
        if (child->isCurrentlyModal (false))
            child->exitModalState (0);
}

//==============================================================================
void AudioEditorBase::finishLayout()
{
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
    auto& list = controlRegistry[parameterIndex];
    if (std::find (list.begin(), list.end(), control) == list.end())
        list.push_back (control);
}

void AudioEditorBase::registerControl (AudioControl* control)
{
    if (control != nullptr)
        registerControl (control->getParameterIndex(), control);
}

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
    while (popParameter (entry))
        deliver (entry);
}

void AudioEditorBase::deliver (const QueuedParameter& entry)
{
    // By position, looked up anew each time: a control may register others while it is told.
    const int index = entry.parameterIndex;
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
    midiLearnSource = nullptr;
}

void AudioEditorBase::showMidiLearnDisplay (const MidiLearnEvent& request)
{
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
} // namespace vn
