#pragma once

// Recording stand-ins around vn::AudioProcessorBase: a processor with a few parameters of
// every kind, attachments and an editor that log every call, and a responder that logs events.
#include "controls/AudioEditorBase.h"
#include "core/AudioProcessorBase.h"
#include "core/AudioProcessorMixin.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vn::test
{
// One log shared by everything that records, in call order.
struct CallLog
{
    std::vector<std::string> entries;
    juce::CriticalSection lock;

    // Runs under the lock before every entry and every take, so that what another recorder
    // collected meanwhile (the recording editor's ring) keeps its place in call order.
    std::function<void (std::vector<std::string>&)> flush;

    void add (const std::string& s)
    {
        const juce::ScopedLock sl (lock);
        if (flush)
            flush (entries);
        entries.push_back (s);
    }
    std::vector<std::string> take()
    {
        const juce::ScopedLock sl (lock);
        if (flush)
            flush (entries);
        auto result = std::move (entries);
        entries.clear();
        return result;
    }
};

std::string formatValue (float v);

class RecordingMixin : public AudioProcessorMixin
{
public:
    RecordingMixin (AudioProcessorBase* owner, CallLog& log, std::string prefix);

    void prepareBlock (juce::AudioBuffer<float>& buffer) override;
    void steppedParameterChanged (int index, int step) override;
    void continuousParameterChanged (int index, float value) override;
    void waveParameterChanged (int index) override;
    void resetProgram() override;
    void storeToProgram (char* record) override;
    void loadFromProgram (const char* record) override;
    void parameterValueChanged (int index, float value) override;

private:
    CallLog& log;
    std::string prefix;
};

// Logs its ring's entries as "ring.int(index,step)" / "ring.value(index,value)" at the log's
// next entry or take (it never starts its timer), and answers the dialogs with fixed values.
class RecordingEditor : public AudioEditorBase
{
public:
    RecordingEditor (AudioProcessorBase& owner, CallLog& log);
    ~RecordingEditor() override;

protected:
    int runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons) override;
    juce::String runTextEntry (const juce::String& title, const juce::String& prompt, const juce::String& note,
                               const juce::String& defaultText, int maxLength, const juce::String& allowed) override;
    UploadResult runUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                  const juce::String& defaultName) override;

private:
    void logRing (std::vector<std::string>& entries);

    CallLog& log;
};

// Logs every event of the registered (type, id) pairs as "event <id>" plus its payload.
class EventRecorder : public EventResponder
{
public:
    EventRecorder (EventDispatcher* dispatcher, CallLog& log);
    void listen (int type, int id) { registerForEvent (type, id); }
    void handleEvent (const Event& event) override;

private:
    CallLog& log;
};

/*  Parameters: 0 stepped standard (3 steps), 1 continuous standard, 2 stepped wave shape
    (4 steps), 3 continuous wave shape, 4 modulation amount, 5 placeholder, 6 stepped standard
    (5 steps). Hooks are logged as "hook.<name>(...)"; rendered sub-blocks as "render(start,n)".
*/
class TestProcessor : public AudioProcessorBase
{
public:
    explicit TestProcessor (CallLog& log, bool withAttachments = true);
    ~TestProcessor() override;

    void steppedParameterChanged (int index, int newStep, int oldStep) override;
    void continuousParameterChanged (int index, float value) override;
    void modulationAmountChanged (int index, float value, bool force) override;
    void processMidi (juce::MidiBuffer& midi) override;
    void beginBlock (juce::AudioBuffer<float>& buffer) override;
    void renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples) override;
    void endBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;

    // Registers n more standalone continuous parameters (for MIDI-learn scenarios).
    void addPlainParameters (int n);

    bool logHooks = true;

private:
    CallLog& log;
};
} // namespace vn::test
