#pragma once

// An editor base that records the edits and gestures its controls send, over the small test
// processor, with helpers to build synthetic mouse events and to deliver queued events.
#include "controls/AudioEditorBase.h"
#include "support/ProcessorFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace vn::test
{
class ControlTestEditor : public AudioEditorBase
{
public:
    explicit ControlTestEditor (AudioProcessorBase& owner);
    ~ControlTestEditor() override;

    void setParameterNotifyingHost (int parameterIndex, float value) override;
    void beginParameterChangeGesture (int parameterIndex) override;
    void endParameterChangeGesture (int parameterIndex) override;

    // "set <index> <value>", "begin <index>", "end <index>", in call order; taking empties it.
    std::vector<std::string> takeCalls();

    // Delivers the editor side's queued events now (as its 50 ms tick would).
    void deliverEvents();

private:
    std::vector<std::string> calls;
};

// Logs events as "event <id>" with their payload: " (v,v2)" for int events, " (cc,ccValue,param)"
// for MIDI-learn events, the quoted text for string events.
class PayloadRecorder : public EventResponder
{
public:
    PayloadRecorder (EventDispatcher* dispatcher, CallLog& log);
    void listen (int type, int id) { registerForEvent (type, id); }
    void handleEvent (const Event& event) override;

private:
    CallLog& log;
};

// A processor, an editor over it, and a log of the events posted on the editor's side.
struct ControlFixture
{
    ControlFixture();
    ~ControlFixture();

    // Logs the editor-side events of (type, id) as "event <id> ..." (see EventRecorder).
    void listen (int type, int id);
    std::vector<std::string> takeEvents();

    CallLog log;
    CallLog eventLog;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<ControlTestEditor> editor;
    std::unique_ptr<PayloadRecorder> recorder;
};

std::string setCall (int index, float value);

// A mouse event on `component` at `position` (local), pressed at `downPosition`.
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<int> position, juce::Point<int> downPosition,
                             juce::ModifierKeys mods);
} // namespace vn::test
