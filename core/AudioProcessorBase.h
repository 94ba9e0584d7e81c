#pragma once

#include "core/AudioNode.h"
#include "core/Port.h"
#include "core/PortUnit.h"
#include "core/EditorInterface.h"
#include "core/MessageBoxKeeper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace vn
{
class AudioProcessorMixin;
class ButtonStates;
class Document;

/*  The plug-in's face towards the host, and the root node of the instance (it owns the
    processor-side dispatcher, the port store and the DSP context).

    It keeps the host parameter registry (registration order is host order), applies every
    parameter change by the kind of its port, keeps the state document with its one program,
    renders in sub-blocks of at most 512 samples and carries MIDI learn.

    Parameters use JUCE's index-based interface (getNumParameters, getParameter, setParameter,
    ...), which JUCE 7 marks deprecated but still routes from the VST wrapper; host automation
    enters at setParameter and goes on through applyParameter like every other change.

    Threads: the audio thread runs processBlock and everything under it, holding the callback
    lock. setParameter, getParameter and the state calls also come from host threads and the
    message thread; parameter values cross threads as single relaxed float stores in the ports.
    Pushes into the open editor's parameter ring are made under the callback lock, which the
    editor also takes when it detaches. The MIDI-learn state is guarded by its own short lock
    that is never held while an event is posted or a parameter applied.
*/
class AudioProcessorBase : public juce::AudioProcessor, public AudioNode
{
public:
    using ControlPort = PortBase<1, 1>;

    static constexpr int maxSubBlock = 512;

    AudioProcessorBase();
    ~AudioProcessorBase() override;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 0.0; }

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    // The base creates no editor and hasEditor answers false.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    void setParameter (int index, float value) override;
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Hooks of the processor chain.

    // A stepped standard parameter took a new step (old step -1 when applied by force).
    virtual void steppedParameterChanged (int index, int newStep, int oldStep);
    // A continuous standard parameter took a new value.
    virtual void continuousParameterChanged (int index, float value);
    // A modulation amount took a new value.
    virtual void modulationAmountChanged (int index, float value, bool force);
    // Once per host block before rendering; the base body is MIDI learn.
    virtual void processMidi (juce::MidiBuffer& midi);
    virtual void beginBlock (juce::AudioBuffer<float>& buffer);
    // Renders samples [startSample, startSample + numSamples) of the host block, numSamples <= 512.
    virtual void renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples) = 0;
    virtual void endBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // Writes every registered parameter into the current program record, then the macros.
    virtual void storeParameters();

    // MIDI-learn events from the editor (and the processor's own removals).
    void handleEvent (const Event& event) override;

    // Sets a parameter that the processor itself moves (a macro target, a learnt controller's
    // parameter) and tells the host, also when it happens inside the host's own setParameter.
    void setParameterFromProcessor (int index, float value);

    //==============================================================================
    // Registration (start-up only, before the host sees the processor). Each call takes the
    // next free index. JUCE's own addParameter (AudioProcessorParameter*) stays reachable but
    // is never used: this processor answers the host through the index-based interface.
    using juce::AudioProcessor::addParameter;
    ControlPort* addParameter (ControlPort* port, const juce::String& name, int kind);
    ControlPort* createParameter (const juce::String& name, int steps, int kind);
    ControlPort* addReservedParameters (int count);
    ControlPort* addPortUnitParameter (PortUnit& unit, const juce::String& name);
    // The registered port, or null for an index out of range.
    ControlPort* getPort (int index) const noexcept;

    //==============================================================================
    // Parameter traffic. The single entry for every change; an index out of range is ignored
    // and a non-finite value taken as 0. force makes every parameter act even when its value
    // did not change (the start-up's first program).
    void applyParameter (int index, float value, bool force);

    // Applies the stored values of program (only 0 exists) to every parameter.
    void applyProgram (int program, bool force);

    //==============================================================================
    // Dialogs for code outside the editor (any thread). With no editor open they return at
    // once: 0, an empty text, {empty, false}.
    int showOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons);
    juce::String showTextInputBox (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                   const juce::String& defaultText, int maxLength, const juce::String& allowedCharacters);
    UploadResult showUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                   const juce::String& defaultText);

    //==============================================================================
    // Called by the editor as it begins to close, under the callback lock; no push reaches it
    // afterwards.
    void editorClosing (EditorInterface* editor);

    // The editor that was created and has not begun closing, or null. Only meaningful under
    // the callback lock.
    EditorInterface* getOpenEditor() const noexcept { return openEditor.load(); }

    Document& getDocument() noexcept { return *document; }
    // The editor buttons' toggle states, created and owned by the final processor (null until
    // it hands them in).
    ButtonStates* getButtonStates() const noexcept { return buttonStates; }

    // The MIDI-learn state (a copy, taken under the learn lock).
    struct MidiLearnState
    {
        int learnParameter = -1;
        std::map<int, int> controllerToParameter;
        std::map<int, int> parameterToController;
    };
    MidiLearnState getMidiLearnState() const;

    //==============================================================================
    // Set by the first stored change of a standard or wave-shape parameter after a program was
    // applied (event 7 posted at that moment); cleared by applyProgram and by the editor after
    // it saved the program as a preset.
    std::atomic<bool> documentModified { false };

protected:
    // Attaches a newly built editor window and brings it up to date: every parameter into its
    // ring, the macro state republished, the MIDI-learn bindings posted. Returns the editor; an
    // editor that is not an EditorInterface is returned unattached.
    juce::AudioProcessorEditor* attachNewEditor (juce::AudioProcessorEditor* editor);

    // The attachments (owned; set at start-up).
    void setWaveProcessor (AudioProcessorMixin* mixin);
    void setMacrosProcessor (AudioProcessorMixin* mixin);
    void setButtonStates (ButtonStates* states) noexcept { buttonStates = states; }
    AudioProcessorMixin* getWaveProcessor() const noexcept { return waveProcessor; }
    AudioProcessorMixin* getMacrosProcessor() const noexcept { return macrosProcessor; }

private:
    void storeControlValue (ControlPort& port, float v) noexcept;
    void markDocumentModified();
    void pushIntChange (int index, int step);
    void pushValueChange (int index, float value);
    void pushCurrentState (int index);
    EditorInterface::DialogCall enterEditorDialog() const;
    void applyFromController (int parameterIndex, float value);
    void postAssignmentsMade();

    std::unique_ptr<MessageBoxKeeper> messageBoxKeeper;
    std::unique_ptr<Document> document;
    int currentProgram = 0;
    AudioProcessorMixin* waveProcessor = nullptr;
    AudioProcessorMixin* macrosProcessor = nullptr;
    int parameterCount = 0;
    // Host index -> port. Dense, so a vector in index order; it owns nothing.
    std::vector<ControlPort*> parameters;
    ButtonStates* buttonStates = nullptr;

    // MIDI learn, under learnLock.
    int learnParameter = -1;
    std::map<int, int> controllerToParameter;
    std::map<int, int> parameterToController;
    juce::CriticalSection learnLock;

    // The ports the processor made itself (modulation amounts, placeholders, view state).
    std::vector<std::unique_ptr<ControlPort>> standalonePorts;

    std::atomic<EditorInterface*> openEditor { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorBase)
};
} // namespace vn
