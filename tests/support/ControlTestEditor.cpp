/*
 * Turns what a control sends its editor into lines of text that a test can compare. The editor's
 * overrides store edits and gestures in a list and pass nothing on, while events go through the
 * editor's dispatcher to a recorder that writes them to a separate log. The fixture builds
 * processor, editor and recorder over each other, and taking its events first runs the
 * dispatcher's timer callback, so a test needs no running message loop.
 */
#include "support/ControlTestEditor.h"

#include "core/EventDispatcher.h"

namespace vn::test
{
std::string setCall (int index, float value)
{
    return "set " + std::to_string (index) + " " + formatValue (value);
}

ControlTestEditor::ControlTestEditor (AudioProcessorBase& owner) : AudioEditorBase (owner) {}

ControlTestEditor::~ControlTestEditor()
{
    // Done in this destructor because calls and the overrides still exist here; once a base
    // destructor runs, virtual calls no longer reach this class.
    detachFromProcessor();
}

void ControlTestEditor::setParameterNotifyingHost (int parameterIndex, float value)
{
    calls.push_back (setCall (parameterIndex, value));
}

void ControlTestEditor::beginParameterChangeGesture (int parameterIndex)
{
    calls.push_back ("begin " + std::to_string (parameterIndex));
}

void ControlTestEditor::endParameterChangeGesture (int parameterIndex)
{
    calls.push_back ("end " + std::to_string (parameterIndex));
}

std::vector<std::string> ControlTestEditor::takeCalls()
{
    auto result = std::move (calls);
    // The move hands the strings over without copying them; clearing makes sure the next take
    // starts from an empty list.
    calls.clear();
    return result;
}

void ControlTestEditor::deliverEvents()
{
    getEventDispatcher()->timerCallback();
}

PayloadRecorder::PayloadRecorder (EventDispatcher* dispatcher, CallLog& l) : log (l)
{
    setDispatcher (dispatcher);
}

void PayloadRecorder::handleEvent (const Event& event)
{
    std::string s = "event " + std::to_string (event.id);
    // The casts are unchecked, so the type tag alone decides which payload is read. An int event
    // with id 7 and values 2 and 5 gives "event 7 (2,5)"; a type without a branch logs its id
    // only.
    if (event.type == intEventType)
    {
        const auto& e = static_cast<const IntEvent&> (event);
        s += " (" + std::to_string (e.value) + "," + std::to_string (e.value2) + ")";
    }
    else if (event.type == midiLearnEventType)
    {
        const auto& e = static_cast<const MidiLearnEvent&> (event);
        s += " (" + std::to_string (e.cc) + "," + std::to_string (e.ccValue) + "," + std::to_string (e.parameterIndex) + ")";
    }
    else if (event.type == stringEventType)
        s += " \"" + static_cast<const StringEvent&> (event).text.toStdString() + "\"";
    log.add (s);
}

ControlFixture::ControlFixture()
    : processor (std::make_unique<TestProcessor> (log, false)),
      editor (std::make_unique<ControlTestEditor> (*processor)),
      recorder (std::make_unique<PayloadRecorder> (editor->getEventDispatcher(), eventLog))
{
}

ControlFixture::~ControlFixture()
{
    // The recorder was given the editor's dispatcher and the editor refers to the processor, so
    // each goes before what it depends on.
    recorder.reset();
    editor.reset();
    processor.reset();
}

void ControlFixture::listen (int type, int id)
{
    recorder->listen (type, id);
}

std::vector<std::string> ControlFixture::takeEvents()
{
    // Delivering first puts events that are still queued into this result instead of a later one.
    editor->deliverEvents();
    return eventLog.take();
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<int> position, juce::Point<int> downPosition,
                             juce::ModifierKeys mods)
{
    // The last argument marks a drag: a press at (10,10) with the pointer now at (10,30) counts as
    // one, equal positions do not.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                             downPosition.toFloat(), juce::Time::getCurrentTime(), 1, position != downPosition);
}
} // namespace vn::test
