/*
 * Writes the calls a processor, its attachments, its editor and its events produce as text lines
 * into a shared log, so a test can check both content and order. The processor's hooks log first
 * and mostly hand on to the base class. Parameter changes bound for the editor wait in a ring, and
 * the editor gives the log a function that turns them into lines. That function is tied to the
 * editor's lifetime, so construction installs it and destruction removes it.
 */
#include "support/ProcessorFixtures.h"

#include "core/EventDispatcher.h"

#include <cstdio>

namespace vn::test
{
std::string formatValue (float v)
{
    char text[32];
    // %g keeps six significant digits, which hides float rounding: 0.1f prints as "0.1". The
    // longest float text fits easily in the 32 characters.
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (v));
    return text;
}

//==============================================================================
RecordingMixin::RecordingMixin (AudioProcessorBase* owner, CallLog& l, std::string p)
    : AudioProcessorMixin (owner), log (l), prefix (std::move (p))
{
}

void RecordingMixin::prepareBlock (juce::AudioBuffer<float>& buffer)
{
    log.add (prefix + ".prepareBlock(" + std::to_string (buffer.getNumSamples()) + ")");
}

void RecordingMixin::steppedParameterChanged (int index, int step)
{
    log.add (prefix + ".stepped(" + std::to_string (index) + "," + std::to_string (step) + ")");
}

void RecordingMixin::continuousParameterChanged (int index, float value)
{
    log.add (prefix + ".continuous(" + std::to_string (index) + "," + formatValue (value) + ")");
}

void RecordingMixin::waveParameterChanged (int index)
{
    log.add (prefix + ".waveChanged(" + std::to_string (index) + ")");
}

void RecordingMixin::resetProgram() { log.add (prefix + ".resetProgram"); }
// Neither program call touches the buffer it is given; only the fact of the call is recorded.
void RecordingMixin::storeToProgram (char*) { log.add (prefix + ".storeToProgram"); }
void RecordingMixin::loadFromProgram (const char*) { log.add (prefix + ".loadFromProgram"); }

void RecordingMixin::parameterValueChanged (int index, float value)
{
    // The port still holds the old value when this is called.
    const float before = processor->getPort (index)->readValue();
    // A change of parameter 4 from 0.25 to 0.5 with the prefix "wave" logs
    // "wave.valueChanging(4,0.5,was 0.25)". The port is used without a null check, so the index
    // must have one.
    log.add (prefix + ".valueChanging(" + std::to_string (index) + "," + formatValue (value) + ",was " + formatValue (before) + ")");
}

//==============================================================================
RecordingEditor::RecordingEditor (AudioProcessorBase& owner, CallLog& l) : AudioEditorBase (owner), log (l)
{
    const juce::ScopedLock sl (log.lock);
    // The function captures this editor, so it must not outlive it. The log has one slot for it: a
    // second editor on the same log replaces the first one's function, and the destruction of
    // either clears the slot.
    log.flush = [this] (std::vector<std::string>& entries) { logRing (entries); };
}

RecordingEditor::~RecordingEditor()
{
    detachFromProcessor();
    const juce::ScopedLock sl (log.lock);
    // Drains what is left in the ring before the function is removed, since those entries would be
    // lost with the editor. It writes straight to the entries because the lock is already held.
    logRing (log.entries);
    log.flush = nullptr;
}

// What is waiting now, not what other threads keep pushing meanwhile.
void RecordingEditor::logRing (std::vector<std::string>& entries)
{
    QueuedParameter e;
    // The count is read once, and a failed pop ends the loop early. The isStepped flag picks the
    // field to log: step 2 on parameter 0 gives "ring.int(0,2)", value 0.5 on parameter 1 gives
    // "ring.value(1,0.5)".
    for (auto waiting = getNumQueuedParameters(); waiting > 0 && popParameter (e); --waiting)
        entries.push_back (e.isStepped ? "ring.int(" + std::to_string (e.parameterIndex) + "," + std::to_string (e.step) + ")"
                                       : "ring.value(" + std::to_string (e.parameterIndex) + "," + formatValue (e.value) + ")");
}

int RecordingEditor::runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons)
{
    log.add ("dialog.okCancel(" + title.toStdString() + "," + message.toStdString() + "," + (alternativeButtons ? "1" : "0") + ")");
    // A fixed answer in place of a window, so the calling code carries on at once and a test can
    // recognise the 2 in what follows.
    return 2;
}

juce::String RecordingEditor::runTextEntry (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                              const juce::String& defaultText, int maxLength, const juce::String& allowed)
{
    // The arguments are joined with bare commas, so a comma inside a text looks the same as a
    // separator in the log.
    log.add ("dialog.text(" + title.toStdString() + "," + prompt.toStdString() + "," + note.toStdString() + ","
             + defaultText.toStdString() + "," + std::to_string (maxLength) + "," + allowed.toStdString() + ")");
    return "entered";
}

UploadResult RecordingEditor::runUploadDialog (const juce::String& title, const juce::String& prompt,
                                                const juce::String& note, const juce::String& defaultName)
{
    log.add ("dialog.upload(" + title.toStdString() + "," + prompt.toStdString() + "," + note.toStdString() + ","
             + defaultName.toStdString() + ")");
    return { "uploaded", true };
}

//==============================================================================
EventRecorder::EventRecorder (EventDispatcher* dispatcher, CallLog& l) : log (l) { setDispatcher (dispatcher); }

void EventRecorder::handleEvent (const Event& event)
{
    std::string s = "event " + std::to_string (event.id);
    // Int events have no branch here and log their id alone, unlike in PayloadRecorder, which adds
    // both values.
    if (event.type == stringEventType)
        s += " \"" + static_cast<const StringEvent&> (event).text.toStdString() + "\"";
    else if (event.type == midiLearnEventType)
    {
        const auto& e = static_cast<const MidiLearnEvent&> (event);
        s += " (" + std::to_string (e.cc) + "," + std::to_string (e.ccValue) + "," + std::to_string (e.parameterIndex) + ")";
    }
    log.add (s);
}

//==============================================================================
TestProcessor::TestProcessor (CallLog& l, bool withAttachments) : log (l)
{
    // The set pairs parameters with and without steps for the standard and wave shape kinds, and
    // adds one modulation amount. The reserved slot comes before "Five Steps", so a real parameter
    // follows the gap.
    createParameter ("Stepped", 3, standardParameter);
    createParameter ("Continuous", 0, standardParameter);
    createParameter ("Wave X", 4, waveShapeParameter);
    createParameter ("Wave Y", 0, waveShapeParameter);
    createParameter ("Amount", 0, modulationAmountParameter);
    addReservedParameters (1);
    createParameter ("Five Steps", 5, standardParameter);
    if (withAttachments)
    {
        // Both attachments write to the same log as the processor; the prefix tells their lines
        // apart.
        setWaveProcessor (new RecordingMixin (this, log, "wave"));
        setMacrosProcessor (new RecordingMixin (this, log, "macros"));
    }
}

TestProcessor::~TestProcessor() = default;

void TestProcessor::addPlainParameters (int n)
{
    for (int i = 0; i < n; ++i)
        createParameter ("Plain " + juce::String (i), 0, standardParameter);
}

void TestProcessor::steppedParameterChanged (int index, int newStep, int oldStep)
{
    // Logged before the base class runs, so this line precedes any that the base call causes. The
    // flag silences only the log; the base call happens either way.
    if (logHooks)
        log.add ("hook.stepped(" + std::to_string (index) + "," + std::to_string (newStep) + "," + std::to_string (oldStep) + ")");
    AudioProcessorBase::steppedParameterChanged (index, newStep, oldStep);
}

void TestProcessor::continuousParameterChanged (int index, float value)
{
    if (logHooks)
        log.add ("hook.continuous(" + std::to_string (index) + "," + formatValue (value) + ")");
    AudioProcessorBase::continuousParameterChanged (index, value);
}

// Unlike the two hooks above, this one does not call the base class.
void TestProcessor::modulationAmountChanged (int index, float value, bool force)
{
    if (logHooks)
        log.add ("hook.amount(" + std::to_string (index) + "," + formatValue (value) + "," + (force ? "1" : "0") + ")");
}

void TestProcessor::processMidi (juce::MidiBuffer& midi)
{
    // Counts the events before the base class gets the buffer, which it may change.
    if (logHooks)
        log.add ("hook.processMidi(" + std::to_string (midi.getNumEvents()) + ")");
    AudioProcessorBase::processMidi (midi);
}

void TestProcessor::beginBlock (juce::AudioBuffer<float>&)
{
    if (logHooks)
        log.add ("hook.beginBlock");
}

void TestProcessor::renderSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, int startSample, int numSamples)
{
    // Renders nothing and leaves the buffer as it was; the lines show how a block was divided.
    // Samples 0 to 15 and then 16 to 63 appear as "render(0,16)" and "render(16,48)".
    if (logHooks)
        log.add ("render(" + std::to_string (startSample) + "," + std::to_string (numSamples) + ")");
}

void TestProcessor::endBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    if (logHooks)
        log.add ("hook.endBlock");
}

// The editor shares this processor's log, so ring and dialog lines fall in sequence with the hook
// lines. The log is held by reference and must outlive both.
juce::AudioProcessorEditor* TestProcessor::createEditor() { return attachNewEditor (new RecordingEditor (*this, log)); }
} // namespace vn::test
