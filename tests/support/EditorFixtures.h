#pragma once

// Stand-ins for the editor-side tests: a control and an editor that record what reaches them,
// a processor that opens such an editor, and helpers to drive the editor's two ticks and to
// build mouse events.
#include "controls/AudioControl.h"
#include "controls/AudioEditorBase.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vn::test
{
// Logs "<name>.int(index,step)" and "<name>.value(index,value)" as the editor delivers them.
class ProbeControl : public AudioControl
{
public:
    ProbeControl (AudioEditorBase* editor, int parameterIndex, std::vector<std::string>& log, std::string name,
                  const juce::String& helpText = {}, bool acceptsMacroDrop = false, bool midiLearnable = false);

    void setIntValue (int step) override;
    void setValue (float value) override;
    using AudioControl::handleMidiLearnClick;

    std::vector<std::string>& log;
    std::string name;
    int lastIndex = -1;
};

// Logs its own hooks as "editor.int(index,step)" / "editor.value(index,value)"; the dialog hooks
// call the functions the test sets (answering 0, "" and {} without them).
class ProbeEditor : public AudioEditorBase
{
public:
    ProbeEditor (AudioProcessorBase& owner, std::vector<std::string>& log);
    ~ProbeEditor() override;

    void parameterIntChanged (int parameterIndex, int step) override;
    void parameterValueChanged (int parameterIndex, float value) override;

    // Delivers the editor dispatcher's queued events, then the parameter ring.
    void tick();

    using AudioEditorBase::getNumQueuedParameters;

    std::function<int (const juce::String&, const juce::String&, bool)>* okCancel = nullptr;
    std::function<juce::String (const juce::String&)>* textEntry = nullptr;
    std::function<UploadResult (const juce::String&)>* upload = nullptr;

protected:
    int runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons) override;
    juce::String runTextEntry (const juce::String& title, const juce::String& prompt, const juce::String& note,
                               const juce::String& defaultText, int maxLength, const juce::String& allowed) override;
    UploadResult runUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                  const juce::String& defaultName) override;

private:
    std::vector<std::string>& log;
};

// The recording test processor whose createEditor opens a ProbeEditor.
class ProbeProcessor : public TestProcessor
{
public:
    explicit ProbeProcessor (CallLog& log);
    juce::AudioProcessorEditor* createEditor() override;
    ProbeEditor* openProbe() { return static_cast<ProbeEditor*> (createEditor()); }

    std::vector<std::string> editorLog;
};

// A probe editor open on a probe processor, with the GUI running on the test's thread.
struct OpenProbeEditor : testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    CallLog log;
    ProbeProcessor processor { log };
    std::unique_ptr<ProbeEditor> editor { processor.openProbe() };
};

// A mouse event on the component at its local position (a left click unless told).
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

// Runs the message loop for the given time (the caller must be the message thread).
void pumpMessages (int milliseconds);

// The editor dispatcher's tick (queued events), then the editor's own (its parameter ring).
void tickEditor (AudioEditorBase& editor);
// An action event posted as one of the editor's controls posts it, then both ticks.
void postActionAndTick (AudioEditorBase& editor, int actionId);
// An action event posted as one of the editor's controls posts it, left for the editor's own
// timer to deliver (a handler may close the window).
void postEvent (AudioEditorBase& editor, int actionId);
} // namespace vn::test
