/*
 * Test doubles that write the parameter changes reaching an editor or its controls into a list of
 * strings, and answer modal dialogs from functions the test plugs in. ProbeProcessor passes its
 * editorLog to each ProbeEditor it creates, so the log lives with the processor. The free
 * functions stand in for the user and the clock: they build mouse events, run the message loop,
 * post actions and tick an editor by hand.
 */
#include "support/EditorFixtures.h"

#include "core/EventDispatcher.h"
#include "core/EventPoster.h"

namespace vn::test
{
ProbeControl::ProbeControl (AudioEditorBase* editor, int parameterIndex, std::vector<std::string>& l, std::string n,
                            const juce::String& helpText, bool acceptsMacroDrop, bool midiLearnable)
    : AudioControl (editor, parameterIndex, helpText, acceptsMacroDrop, midiLearnable), log (l), name (std::move (n))
{
}

// A control named "knob" given step 3 logs "knob.int(3)"; the name prefix keeps controls that
// share one log apart.
void ProbeControl::setIntValue (int step) { log.push_back (name + ".int(" + std::to_string (step) + ")"); }

void ProbeControl::setValue (float value) { log.push_back (name + ".value(" + formatValue (value) + ")"); }

//==============================================================================
ProbeEditor::ProbeEditor (AudioProcessorBase& owner, std::vector<std::string>& l) : AudioEditorBase (owner), log (l) {}

// Detaches here because once this body ends, virtual calls no longer reach ProbeEditor's
// overrides.
ProbeEditor::~ProbeEditor() { detachFromProcessor(); }

void ProbeEditor::parameterIntChanged (int index, int step)
{
    // Index 4 at step 2 gives "editor.int(4,2)".
    log.push_back ("editor.int(" + std::to_string (index) + "," + std::to_string (step) + ")");
}

void ProbeEditor::parameterValueChanged (int index, float value)
{
    log.push_back ("editor.value(" + std::to_string (index) + "," + formatValue (value) + ")");
}

void ProbeEditor::tick()
{
    getEventDispatcher()->timerCallback();
    timerCallback();
}

int ProbeEditor::runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons)
{
    // Without a plugged-in answer the result is 0 at once, and no modal loop starts.
    return okCancel != nullptr ? (*okCancel) (title, message, alternativeButtons) : 0;
}

juce::String ProbeEditor::runTextEntry (const juce::String& title, const juce::String&, const juce::String&,
                                        const juce::String&, int, const juce::String&)
{
    // The answer function sees the title alone; the other arguments are dropped. Without one the
    // result is an empty string.
    return textEntry != nullptr ? (*textEntry) (title) : juce::String();
}

UploadResult ProbeEditor::runUploadDialog (const juce::String& title, const juce::String&, const juce::String&,
                                           const juce::String&)
{
    return upload != nullptr ? (*upload) (title) : UploadResult();
}

//==============================================================================
ProbeProcessor::ProbeProcessor (CallLog& log) : TestProcessor (log, false) { logHooks = false; }

juce::AudioProcessorEditor* ProbeProcessor::createEditor() { return attachNewEditor (new ProbeEditor (*this, editorLog)); }

//==============================================================================
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    // Press and event share one position and one time, with a click count of 1 and no drag, so a
    // handler measures a drag distance of zero.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// JUCE timers that fall due in this time fire too, unlike in tickEditor, which calls just two
// callbacks directly.
void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

void tickEditor (AudioEditorBase& editor)
{
    editor.getEventDispatcher()->timerCallback();
    editor.timerCallback();
}

void postEvent (AudioEditorBase& editor, int actionId)
{
    EventPoster poster;
    poster.setDispatcher (editor.getEventDispatcher());
    poster.postActionEvent (actionId);
}

void postActionAndTick (AudioEditorBase& editor, int actionId)
{
    // The post has to come first, so that the event is already waiting when the tick runs the
    // dispatcher.
    postEvent (editor, actionId);
    tickEditor (editor);
}
} // namespace vn::test
