/*
 * Joins the host to the ports, the stored program, MIDI learn and the open editor. A host change
 * enters at setParameter, and applyParameter then writes the port, informs the wave or macro
 * processor and queues the value for the editor. Changes made by the processor go through
 * setParameterFromProcessor, which tells the host and comes back in through setParameter. The
 * callback lock covers the editor pointer and learnLock the controller bindings; events are posted
 * with learnLock released, because handleEvent takes it as well.
 */
#include "core/AudioProcessorBase.h"

#include "core/AudioProcessorMixin.h"
#include "core/Document.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"

namespace vn
{
namespace
{
// The host's value as stored: non-finite values become 0, then clamped to 0..1.
float sanitise (float v) noexcept
{
    // Non-finite input has to go first: NaN fails both comparisons below and would pass through
    // the clamp unchanged.
    v = finiteOrZero (v);
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// JUCE's VST wrapper sets a flag on the host's thread while it applies the host's own change and
// drops the next notice it gets, expecting the echo of that change. When the change moves further
// parameters, their first notice would be the one dropped and the host would never learn of it.
// So a change from outside is remembered here, and before the first parameter the processor moves
// on top of it, its echo is sent to use up the flag.
struct OutsideChange
{
    // Null while no outside change is in progress, or once its echo has been sent.
    AudioProcessorBase* processor = nullptr;
    int index = -1;
    float value = 0.0f;
};
// One record per thread, shared by all instances on it, so a change arriving on another thread
// cannot disturb it. The processor pointer tells the instances apart.
thread_local OutsideChange outsideChange;
// Above 0 while setParameterFromProcessor is running on this thread. It is a counter because one
// such change can set off another.
thread_local int processorChangeDepth = 0;
} // namespace

// The null parent makes this object the root node, which creates the dispatcher. Base classes are
// built before members, so the dispatcher exists when messageBoxKeeper receives it.
AudioProcessorBase::AudioProcessorBase()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      AudioNode (nullptr),
      messageBoxKeeper (std::make_unique<MessageBoxKeeper> (dispatcher)),
      document (std::make_unique<Document>())
{
    parameters.reserve (HostParameterList::numParameters);

    registerForEvent (midiLearnEventType, eventids::midiLearnRequest);
    registerForEvent (midiLearnEventType, eventids::midiAssignmentRemoved);
    registerForEvent (actionEventType, eventids::midiLearnModeOff);
}

AudioProcessorBase::~AudioProcessorBase()
{
    // The two owned processors go first, while the document, the parameter list and the root
    // node's shared objects still exist.
    delete waveProcessor;
    waveProcessor = nullptr;
    delete macrosProcessor;
    macrosProcessor = nullptr;
    document.reset();
    parameters.clear();
    controllerToParameter.clear();
    parameterToController.clear();
}

//==============================================================================
const juce::String AudioProcessorBase::getName() const { return "Polyra2"; }

void AudioProcessorBase::prepareToPlay (double sampleRate, int)
{
    math->setSampleRate (sampleRate);
    // Waves still waiting for their rebuild (every wave after start-up or a state load while
    // stopped) are finished here, before audio runs: otherwise the first notes of playback would
    // play empty tables for up to two host blocks, longer with larger blocks.
    if (waveProcessor != nullptr)
    {
        juce::AudioBuffer<float> none;
        // The default buffer has no channels and no samples. Two calls stand for the two host
        // blocks a waiting wave may need.
        waveProcessor->prepareBlock (none);
        waveProcessor->prepareBlock (none);
    }
    postActionEvent (eventids::audioStarted);
}

void AudioProcessorBase::releaseResources() { postActionEvent (eventids::audioStopped); }

bool AudioProcessorBase::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A layout with any input bus is refused, even one that is switched off.
    return layouts.inputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

const juce::String AudioProcessorBase::getInputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
const juce::String AudioProcessorBase::getOutputChannelName (int channelIndex) const { return juce::String (channelIndex + 1); }
bool AudioProcessorBase::isInputChannelStereoPair (int) const { return true; }
bool AudioProcessorBase::isOutputChannelStereoPair (int) const { return true; }

void AudioProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    math->readHostPosition (getPlayHead());
    // MIDI comes before prepareBlock, so a controller that moves a wave point has reported its
    // change by the time the waves are prepared. Controllers act at the start of the block,
    // whatever their sample position.
    processMidi (midi);
    if (waveProcessor != nullptr)
        waveProcessor->prepareBlock (buffer);
    beginBlock (buffer);

    // If maxSubBlock were 256, a block of 1000 samples would give three full parts and a rest of
    // 232 starting at sample 768. An empty block renders nothing but still runs beginBlock and
    // endBlock.
    const int n = buffer.getNumSamples();
    const int fullSubBlocks = n / maxSubBlock;
    for (int k = 0; k < fullSubBlocks; ++k)
    {
        renderSubBlock (buffer, midi, maxSubBlock * k, maxSubBlock);
        // Moved on after rendering, so each part sees the song position of its own first sample.
        math->advancePosition (maxSubBlock);
    }
    const int rest = n - maxSubBlock * fullSubBlocks;
    if (rest > 0)
    {
        renderSubBlock (buffer, midi, n - rest, rest);
        math->advancePosition (rest);
    }

    endBlock (buffer, midi);
}

void AudioProcessorBase::beginBlock (juce::AudioBuffer<float>&) {}
void AudioProcessorBase::endBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

//==============================================================================
juce::AudioProcessorEditor* AudioProcessorBase::createEditor() { return nullptr; }
bool AudioProcessorBase::hasEditor() const { return false; }

juce::AudioProcessorEditor* AudioProcessorBase::attachNewEditor (juce::AudioProcessorEditor* window)
{
    auto* editor = dynamic_cast<EditorInterface*> (window);
    // A window that is not an EditorInterface is handed back untouched and gets no updates.
    if (editor == nullptr)
        return window;
    {
        const juce::ScopedLock sl (getCallbackLock());
        // Set before the pushes below, because they find the editor through this pointer.
        openEditor = editor;
    }

    for (int i = 0; i < parameterCount; ++i)
        pushCurrentState (i);

    // Republish the macro names and targets for the new editor without marking the document.
    const bool modified = documentModified.load();
    if (macrosProcessor != nullptr)
    {
        auto* record = reinterpret_cast<char*> (document->getProgram (currentProgram));
        macrosProcessor->storeToProgram (record);
        macrosProcessor->loadFromProgram (record);
    }
    // Put back because the store and reload above may have changed the flag.
    documentModified = modified;

    postAssignmentsMade();
    // Message boxes posted while no editor was open (a damaged library at start-up).
    messageBoxKeeper->postKept();
    return window;
}

void AudioProcessorBase::editorClosing (EditorInterface* editor)
{
    const juce::ScopedLock sl (getCallbackLock());
    // The comparison keeps a newer editor connected when an older one reports its closing late.
    if (openEditor.load() == editor)
        openEditor = nullptr;
}

EditorInterface::DialogCall AudioProcessorBase::enterEditorDialog() const
{
    const juce::ScopedLock sl (getCallbackLock());
    return EditorInterface::DialogCall (openEditor.load());
}

void AudioProcessorBase::pushIntChange (int index, int step)
{
    // Held across the queue call, so editorClosing cannot finish while the editor is still being
    // used. Without an editor the change is dropped; attachNewEditor later sends the full state.
    const juce::ScopedLock sl (getCallbackLock());
    if (auto* editor = openEditor.load())
        editor->queueParameterIntChange (index, step);
}

void AudioProcessorBase::pushValueChange (int index, float value)
{
    const juce::ScopedLock sl (getCallbackLock());
    if (auto* editor = openEditor.load())
        editor->queueParameterValueChange (index, value);
}

void AudioProcessorBase::pushCurrentState (int index)
{
    const auto* port = getPort (index);
    if (port == nullptr)
        return;
    if (port->steps > 0)
        pushIntChange (index, port->getStepIndex());
    else
        pushValueChange (index, port->readValue());
}

//==============================================================================
// The editor is found under the callback lock, which is never held while a dialog waits; the
// open call keeps a closing editor from going before the call has returned.
int AudioProcessorBase::showOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons)
{
    const auto call = enterEditorDialog();
    // Without an open editor the answer is 0; the two dialogs below return an empty text and a
    // default UploadResult.
    return call ? call->showOkCancelDialog (title, message, alternativeButtons) : 0;
}

juce::String AudioProcessorBase::showTextInputBox (const juce::String& title, const juce::String& prompt,
                                                   const juce::String& note, const juce::String& defaultText,
                                                   int maxLength, const juce::String& allowedCharacters)
{
    const auto call = enterEditorDialog();
    return call ? call->showTextDialog (title, prompt, note, defaultText, maxLength, allowedCharacters) : juce::String();
}

UploadResult AudioProcessorBase::showUploadDialog (const juce::String& title, const juce::String& prompt,
                                                   const juce::String& note, const juce::String& defaultText)
{
    const auto call = enterEditorDialog();
    return call ? call->showUploadDialog (title, prompt, note, defaultText) : UploadResult();
}

//==============================================================================
AudioProcessorBase::ControlPort* AudioProcessorBase::addParameter (ControlPort* port, const juce::String& name, int kind)
{
    // A null port takes no index, so the parameters added after it move down by one.
    if (port == nullptr)
        return nullptr;
    port->name = name;
    port->kind = kind;
    // The index is simply the order of the addParameter calls. The host and the stored program
    // address parameters by it, so changing that order changes what saved values mean.
    port->parameterIndex = parameterCount;
    parameters.push_back (port);
    ++parameterCount;
    return port;
}

AudioProcessorBase::ControlPort* AudioProcessorBase::createParameter (const juce::String& name, int steps, int kind)
{
    // The vector owns the ports through pointers, so the raw pointer kept in the parameter list
    // stays valid when the vector grows.
    standalonePorts.push_back (std::make_unique<ControlPort> (steps));
    return addParameter (standalonePorts.back().get(), name, kind);
}

AudioProcessorBase::ControlPort* AudioProcessorBase::addReservedParameters (int count)
{
    // Stays null when count is 0 or less; otherwise the last port added is returned.
    ControlPort* last = nullptr;
    for (int i = 0; i < count; ++i)
        last = createParameter (HostParameterList::reservedName, 0, reservedParameter);
    return last;
}

AudioProcessorBase::ControlPort* AudioProcessorBase::addPortUnitParameter (PortUnit& unit, const juce::String& name)
{
    // The port belongs to the unit, which has to outlive its entry in the parameter list.
    return addParameter (&unit.control, name, standardParameter);
}

AudioProcessorBase::ControlPort* AudioProcessorBase::getPort (int index) const noexcept
{
    return index >= 0 && index < parameterCount ? parameters[static_cast<std::size_t> (index)] : nullptr;
}

void AudioProcessorBase::setWaveProcessor (AudioProcessorMixin* mixin)
{
    // Takes ownership and deletes the previous object, so the argument must be null or a different
    // object. setMacrosProcessor follows the same rule.
    delete waveProcessor;
    waveProcessor = mixin;
}

void AudioProcessorBase::setMacrosProcessor (AudioProcessorMixin* mixin)
{
    delete macrosProcessor;
    macrosProcessor = mixin;
}

//==============================================================================
int AudioProcessorBase::getNumParameters() { return parameterCount; }

const juce::String AudioProcessorBase::getParameterName (int index)
{
    if (const auto* port = getPort (index))
        return port->name;
    return {};
}

float AudioProcessorBase::getParameter (int index)
{
    const auto* port = getPort (index);
    if (port == nullptr)
        return 0.0f;
    // A stepped value is worked out from its step, so the host may read back a rounded number
    // instead of the one it sent.
    if (port->steps > 0)
        return valueFromStepIndex (port->getStepIndex(), port->steps);
    return port->readValue();
}

const juce::String AudioProcessorBase::getParameterText (int index)
{
    if (getPort (index) == nullptr)
        return {};
    return juce::String (getParameter (index), 2);
}

void AudioProcessorBase::setParameter (int index, float value)
{
    // This call came from setParameterNotifyingHost below. It is not a host change, so it must not
    // replace the remembered one.
    if (processorChangeDepth > 0)
    {
        applyParameter (index, value, false);
        return;
    }
    // Saved and put back, so that a host change arriving inside another leaves the outer one in
    // force afterwards.
    const auto saved = outsideChange;
    outsideChange = { this, index, value };
    applyParameter (index, value, false);
    outsideChange = saved;
}

void AudioProcessorBase::setParameterFromProcessor (int index, float value)
{
    // When the processor moves the same parameter the host is changing, its own notice uses up the
    // flag and no echo is needed.
    if (outsideChange.processor == this && outsideChange.index != index)
    {
        const auto echo = outsideChange;
        // Cleared before sending, so one outside change gives at most one echo, even if a listener
        // calls back into the processor.
        outsideChange.processor = nullptr;
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        sendParamChangeMessageToListeners (echo.index, echo.value);
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }
    // Raised around the call because JUCE runs setParameter inside it before telling the
    // listeners.
    ++processorChangeDepth;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    setParameterNotifyingHost (index, value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    --processorChangeDepth;
}

void AudioProcessorBase::storeControlValue (ControlPort& port, float v) noexcept
{
    // The plain value is what getParameter and the change test read; the signal gets the port's
    // offset on top. A value of 0.4 with an offset of 0.25 writes 0.65. The sum is not clamped
    // here.
    port.writeValue (v);
    port.write (v + port.readOffset());
}

void AudioProcessorBase::markDocumentModified()
{
    // exchange returns the former flag, so the event is posted on the first change only, until the
    // flag is cleared again.
    if (! documentModified.exchange (true))
        postActionEvent (eventids::documentModified);
}

void AudioProcessorBase::applyParameter (int index, float value, bool force)
{
    auto* port = getPort (index);
    if (port == nullptr)
        return;

    const float v = sanitise (value);
    const int kind = port->kind;
    const int steps = port->steps;
    const bool stepped = steps > 0;

    // Reserved parameters just hold their value for the host and the saved state: no editor
    // update, no hook and no modified mark.
    if (kind == reservedParameter)
    {
        storeControlValue (*port, v);
        return;
    }

    const int newStep = stepped ? stepIndexFromValue (v, steps) : 0;
    if (! force)
    {
        // Stepped ports compare steps, so a value that moves within the same step does nothing.
        // force skips this test and runs the full update for an equal value too.
        if (stepped ? newStep == port->getStepIndex() : v == port->readValue())
            return;
    }

    switch (kind)
    {
        case waveShapeParameter:
            if (stepped)
                port->setStepIndex (newStep);
            else
                storeControlValue (*port, v);
            // Told after the port is written, so the wave processor can read the new value from
            // it.
            if (waveProcessor != nullptr)
                waveProcessor->waveParameterChanged (index);
            if (stepped)
                pushIntChange (index, newStep);
            else
                pushValueChange (index, v);
            break;

        case modulationAmountParameter:
            storeControlValue (*port, v);
            modulationAmountChanged (index, v, force);
            // Leaves before the editor push and the modified mark, so an override of
            // modulationAmountChanged that wants either has to do it itself.
            return;

        default:
            if (stepped)
            {
                // Read before the port is overwritten. A forced update passes -1, which matches no
                // real step, so an override can tell it from an ordinary change.
                const int oldStep = force ? -1 : port->getStepIndex();
                port->setStepIndex (newStep);
                steppedParameterChanged (index, newStep, oldStep);
                pushIntChange (index, newStep);
            }
            else
            {
                // This first notice comes while the port still holds the old value. The base
                // continuousParameterChanged sends the macro processor a second one after the new
                // value is stored.
                if (macrosProcessor != nullptr)
                    macrosProcessor->parameterValueChanged (index, v);
                storeControlValue (*port, v);
                continuousParameterChanged (index, v);
                pushValueChange (index, v);
            }
            break;
    }

    markDocumentModified();
}

void AudioProcessorBase::steppedParameterChanged (int index, int newStep, int)
{
    if (macrosProcessor != nullptr)
        macrosProcessor->steppedParameterChanged (index, newStep);
}

void AudioProcessorBase::continuousParameterChanged (int index, float value)
{
    if (macrosProcessor != nullptr)
        macrosProcessor->continuousParameterChanged (index, value);
}

// Empty here; it receives force so that an override can treat a program load differently from a
// single change.
void AudioProcessorBase::modulationAmountChanged (int, float, bool) {}

//==============================================================================
void AudioProcessorBase::setCurrentProgram (int index)
{
    // There is one program, number 0; other indices are ignored here and in the two name methods.
    if (index == 0)
        applyProgram (0, false);
}

const juce::String AudioProcessorBase::getProgramName (int index)
{
    return index == 0 ? document->getProgramName (0) : juce::String();
}

void AudioProcessorBase::changeProgramName (int index, const juce::String& newName)
{
    if (index != 0)
        return;
    document->setProgramName (0, newName);
    postStringEvent (eventids::programNameChanged, newName);
}

void AudioProcessorBase::applyProgram (int program, bool force)
{
    if (program != 0)
        return;
    if (program != currentProgram)
        storeParameters();
    currentProgram = program;

    // The macros are reset before the parameters are applied and loaded after them, so the
    // parameter changes in between cannot alter the macro data just read from the program.
    if (macrosProcessor != nullptr)
        macrosProcessor->resetProgram();
    // Without force, parameters that already have the stored value are skipped; with it, each one
    // runs its full update.
    for (int i = 0; i < parameterCount; ++i)
        applyParameter (i, document->getParameter (program, i), force);
    if (macrosProcessor != nullptr)
        macrosProcessor->loadFromProgram (reinterpret_cast<const char*> (document->getProgram (program)));

    postStringEvent (eventids::programNameChanged, document->getProgramName (program));
    // Cleared last, because applying the parameters above marks the document as modified.
    documentModified = false;
}

void AudioProcessorBase::storeParameters()
{
    // Current values live in the ports, and the document's copies may be out of date until this
    // runs. Both state getters therefore call it before they copy.
    for (int i = 0; i < parameterCount; ++i)
        document->setParameter (currentProgram, i, getParameter (i));
    if (macrosProcessor != nullptr)
        macrosProcessor->storeToProgram (reinterpret_cast<char*> (document->getProgram (currentProgram)));
}

void AudioProcessorBase::getStateInformation (juce::MemoryBlock& destData)
{
    storeParameters();
    document->copyStateTo (destData);
}

void AudioProcessorBase::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    storeParameters();
    document->copyProgramTo (destData, currentProgram);
}

// A program chunk handed back by the host is ignored: state is restored only from a whole
// document (setStateInformation).
void AudioProcessorBase::setCurrentProgramStateInformation (const void*, int) {}

//==============================================================================
// MIDI learn

void AudioProcessorBase::processMidi (juce::MidiBuffer& midi)
{
    for (const auto metadata : midi)
    {
        // Accepts controller messages on any channel, since the mask drops the channel bits: 0xb3
        // passes just like 0xb0. Shorter messages are skipped before the data bytes are read.
        if (metadata.numBytes < 3 || (metadata.data[0] & 0xf0) != 0xb0)
            continue;
        const int controller = metadata.data[1] & 0x7f;
        const int controllerValue = metadata.data[2] & 0x7f;
        // Spreads 0 to 127 over the full range: 127 gives exactly 1, and 64 gives about 0.504.
        const float value = static_cast<float> (controllerValue) / 127.0f;

        int bound = -1;
        int learning = -1;
        int oldController = -1;
        int oldParameter = -1;
        {
            const juce::ScopedLock sl (learnLock);
            learning = learnParameter;
            const auto found = controllerToParameter.find (controller);
            // A bound controller works as usual when nothing is being learned, or when it already
            // belongs to the parameter being learned. In any other learning case its old binding
            // is about to be replaced.
            if (found != controllerToParameter.end() && (learning == -1 || learning == found->second))
                bound = found->second;
            else if (learning != -1)
            {
                // Both sides stay one to one. Say CC 7 drives parameter 3 and CC 1 drives
                // parameter 5: if 5 is being learned and CC 7 arrives, oldController is 1 and
                // oldParameter is 3, and CC 7 ends up driving 5 alone.
                const auto had = parameterToController.find (learning);
                if (had != parameterToController.end())
                {
                    oldController = had->second;
                    controllerToParameter.erase (oldController);
                }
                if (found != controllerToParameter.end())
                    oldParameter = found->second;
            }
        }

        if (bound != -1)
        {
            // Done after the lock is released, because the new value travels on to the host and
            // the editor.
            applyFromController (bound, value);
            continue;
        }
        if (learning == -1)
            continue;

        // No lock is held while posting: the processor's own handler takes it for each removal.
        if (oldController != -1)
            postMidiLearnEvent (eventids::midiAssignmentRemoved, nullptr, oldController, -1, learning, false);
        if (oldParameter != -1)
            postMidiLearnEvent (eventids::midiAssignmentRemoved, nullptr, controller, -1, oldParameter, false);
        {
            const juce::ScopedLock sl (learnLock);
            // The dispatcher delivers at once, so both removals have been handled before the new
            // pair is written. learnParameter stays set, so another controller moved next takes
            // the parameter over until learning is ended.
            controllerToParameter[controller] = learning;
            parameterToController[learning] = controller;
        }
        applyFromController (learning, value);
        postMidiLearnEvent (eventids::midiLearnCcReceived, nullptr, controller, controllerValue, learning, false);
    }
}

void AudioProcessorBase::applyFromController (int parameterIndex, float value)
{
    // As the editor does: set the value, then JUCE tells the host.
    setParameterFromProcessor (parameterIndex, value);
}

void AudioProcessorBase::handleEvent (const Event& event)
{
    if (event.type == actionEventType && event.id == eventids::midiLearnModeOff)
    {
        const juce::ScopedLock sl (learnLock);
        learnParameter = -1;
        return;
    }
    if (event.type != midiLearnEventType)
        return;

    // The type test above makes this cast valid.
    const auto& e = static_cast<const MidiLearnEvent&> (event);
    if (e.id == eventids::midiLearnRequest)
    {
        // -1 ends learning; any other index outside the list is ignored.
        if (e.parameterIndex != -1 && getPort (e.parameterIndex) == nullptr)
            return;
        const juce::ScopedLock sl (learnLock);
        learnParameter = e.parameterIndex;
    }
    else if (e.id == eventids::midiAssignmentRemoved)
    {
        // Erase each side only where it still belongs to the pair named by the event, so a stale
        // removal cannot leave one map pointing at a binding the other no longer has.
        const juce::ScopedLock sl (learnLock);
        const auto c = controllerToParameter.find (e.cc);
        if (c != controllerToParameter.end() && c->second == e.parameterIndex)
            controllerToParameter.erase (c);
        const auto p = parameterToController.find (e.parameterIndex);
        // The second condition also clears an entry whose controller has no binding left in the
        // other map. With CC 7 and parameter 5 bound to each other, a late removal naming CC 1 and
        // parameter 5 changes nothing.
        if (p != parameterToController.end() && (p->second == e.cc || controllerToParameter.count (p->second) == 0))
            parameterToController.erase (p);
    }
}

void AudioProcessorBase::postAssignmentsMade()
{
    std::map<int, int> bindings;
    {
        const juce::ScopedLock sl (learnLock);
        // Copied under the lock and posted without it, so that a handler may take learnLock or
        // change the bindings while the loop runs.
        bindings = parameterToController;
    }
    for (const auto& [parameter, controller] : bindings)
        postMidiLearnEvent (eventids::midiAssignmentMade, nullptr, controller, -1, parameter, false);
}

AudioProcessorBase::MidiLearnState AudioProcessorBase::getMidiLearnState() const
{
    const juce::ScopedLock sl (learnLock);
    // All three parts are copied under one lock, so the caller gets a matching set that later
    // changes do not touch.
    return { learnParameter, controllerToParameter, parameterToController };
}
} // namespace vn
