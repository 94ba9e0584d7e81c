/*
 * Connects parameters, MIDI and editor events to the synth engine and mixes its voices into the
 * host buffer. Wave choices arrive through steppedParameterChanged and end in a slot for the
 * voices or global LFOs plus a mode step. For each segment, updateModulation computes the
 * modulations, renderVoice adds one voice at a time and renderMaster applies the volume;
 * segmentHasOutput links the last two. Events that are not handled here, and the common part of
 * notes and parameters, go to AudioProcessorNotesBase.
 */
#include "plugin/AudioProcessorPolyraAndPolyraLite.h"

#include "core/DefaultPreset.h"
#include "core/Document.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "core/Resources.h"
#include "core/Settings.h"
#include "plugin/EditorFactory.h"
#include "presets/PresetListener.h"
#include "presets/PresetManager.h"
#include "synth/GaussianNoise.h"
#include "synth/GlobalModulation.h"
#include "synth/MidiCc.h"
#include "synth/OscNoise.h"
#include "synth/Tone.h"

namespace vn
{
namespace
{
// Indexed by event id minus profileFieldChanged, so the order must follow the order of the event
// ids.
const char* const profileFieldKeys[eventids::numProfileFields] = { "teaser", "image_hash", "website",
                                                                  "soundcloud", "facebook", "twitter" };

// setPolyphonyChoice counts these entries from 1 and has their number, 8, as its upper limit; both
// must change together.
constexpr int polyphonyMenu[] = { 1, 2, 4, 8, 12, 16, 24, 32 };
constexpr int defaultPolyphony = 12;
} // namespace

const char* AudioProcessorPolyraAndPolyraLite::initialPresetHash() { return DefaultPreset::hash; }

AudioProcessorPolyraAndPolyraLite::AudioProcessorPolyraAndPolyraLite()
{
    // -1 means that no choice has been made yet; getWaveChoice gives the same value for a cell out
    // of range.
    for (auto& c : waveChoice)
        c.store (-1, std::memory_order_relaxed);
}

AudioProcessorPolyraAndPolyraLite::~AudioProcessorPolyraAndPolyraLite()
{
    // Ask both workers to stop first (no waiting), so they wind down while the engine goes.
    if (presetManager != nullptr)
        presetManager->signalThreadsToExit();

    // The explicit resets fix the order of destruction whatever the order of the members: voices
    // first, then the LFOs and modulations, the preset manager last.
    for (auto& v : voices)
        v.reset();
    for (int l = 0; l < 2; ++l)
    {
        lfoSpeedModulations[l].reset();
        lfoLevelModulations[l].reset();
    }
    for (auto& lfo : globalLfos)
        lfo.reset();
    for (int o = 0; o < 3; ++o)
    {
        pitchModulations[o].reset();
        fmModulations[o].reset();
        volumeModulations[o].reset();
        crossfadeModulations[o].reset();
    }
    for (auto& f : filterModulations)
        f.reset();
    noise.reset();
    midiCc.reset();
    // Waits for the workers (each within its limit) before the database goes.
    presetManager.reset();
}

//==============================================================================
int AudioProcessorPolyraAndPolyraLite::getWaveChoice (int cell) const noexcept
{
    return cell >= 0 && cell < numWaveCells ? waveChoice[cell].load (std::memory_order_relaxed) : -1;
}

void AudioProcessorPolyraAndPolyraLite::setWaveChoice (int cell, int choice) noexcept
{
    // Unlike the getter this does not check the cell. The wave setters below check their indices
    // first and use cells 0 to 5 for oscillators, 6 and 7 for voice LFOs, 8 and 9 for global LFOs.
    waveChoice[cell].store (choice, std::memory_order_relaxed);
}

AudioProcessorBase::ControlPort* AudioProcessorPolyraAndPolyraLite::processorPort (int index) const noexcept
{
    return index >= 0 && index < numRegisteredProcessorParameters ? parameterPorts[static_cast<std::size_t> (index)]
                                                                   : nullptr;
}

//==============================================================================
// Polyphony

int AudioProcessorPolyraAndPolyraLite::polyphonyFromSetting (const juce::String& text)
{
    // Decimal digits only (an optional sign and surrounding spaces aside); anything else, and
    // any count the voice allocation is not made for, gives the default.
    const auto trimmed = text.trim();
    // The limit of 9 characters keeps the number within an int. " +16 " gives 16; "-8" passes this
    // test but matches no menu entry, and "10" does not either, so both end as 12.
    if (trimmed.isEmpty() || ! trimmed.substring (trimmed[0] == '-' || trimmed[0] == '+' ? 1 : 0).containsOnly ("0123456789")
        || trimmed.length() > 9)
        return defaultPolyphony;
    const int value = trimmed.getIntValue();
    for (int p : polyphonyMenu)
        if (p == value)
            return value;
    return defaultPolyphony;
}

void AudioProcessorPolyraAndPolyraLite::readPolyphonySetting()
{
    try
    {
        const int p = polyphonyFromSetting (getSetting ("Polyphony"));
        setPolyphony (p);
        // The pool holds twice as many voices as can be played, 24 for a polyphony of 12.
        // setPolyphonyChoice keeps the same ratio.
        setVoicePoolSize (2 * p);
    }
    catch (...)
    {
        // Keep the polyphony as it was.
    }
}

void AudioProcessorPolyraAndPolyraLite::setPolyphonyChoice (int menuIndex)
{
    // Index 5 selects 12. An index outside 1 to 8 leaves the polyphony alone, and the value in
    // force is then stored again.
    if (menuIndex >= 1 && menuIndex <= 8)
        setPolyphony (polyphonyMenu[menuIndex - 1]);
    // Read back instead of taken from the menu, so the pool and the setting follow the value
    // really in force.
    const int p = getPolyphony();
    setVoicePoolSize (2 * p);
    try
    {
        setSetting ("Polyphony", juce::String (p));
    }
    catch (...)
    {
        // The new polyphony holds even when it cannot be stored.
    }
}

//==============================================================================
// Editor

bool AudioProcessorPolyraAndPolyraLite::hasEditor() const { return true; }

juce::AudioProcessorEditor* AudioProcessorPolyraAndPolyraLite::createEditor()
{
    auto* editor = attachNewEditor (createAudioEditor (*this));
    handPresetManager (editor, presetManager.get());
    if (editor != nullptr && presetManager != nullptr)
    {
        // An editor that is no PresetListener is still returned, only without preset news.
        if (auto* listener = dynamic_cast<PresetListener*> (editor))
        {
            presetManager->setListener (listener);
            // The listener has just been attached and missed earlier sync news, so the current
            // state is replayed to it.
            presetManager->replaySyncState (listener);
        }
    }
    return editor;
}

//==============================================================================
// Structural parameters

int AudioProcessorPolyraAndPolyraLite::modeStepOfChoice (int choice) noexcept
{
    // Choices 1 to 10 are the wave slots and share mode 1, 11 has mode 2, and everything else, 0
    // and negatives included, gives 0.
    if (choice >= 1 && choice <= 10)
        return 1;
    return choice == 11 ? 2 : 0;
}

void AudioProcessorPolyraAndPolyraLite::steppedParameterChanged (int index, int newStep, int oldStep)
{
    AudioProcessorNotesBase::steppedParameterChanged (index, newStep, oldStep);

    if (index == qualityIndex)
    {
        // A new quality concerns the waves themselves, so each of the ten that exists is marked
        // dirty; no wave choice changes.
        if (auto* waves = getWaveProcessor())
            for (int w = 0; w < 10; ++w)
                if (auto* wave = waves->getWave (w))
                    wave->markDirty();
        return;
    }
    if (index == playModeIndex)
    {
        // Any step other than 1 or 2 falls back to play mode 0.
        setPlayMode (newStep == 1 ? 1 : (newStep == 2 ? 2 : 0));
        return;
    }
    // The six cells are pairs per oscillator: cell 5 is oscillator 2, cell 1. setOscillatorWave
    // rebuilds the same number as 2 * 2 + 1.
    for (int cell = 0; cell < 6; ++cell)
        if (index == oscillatorWaveIndex[cell])
            return setOscillatorWave (cell / 2, cell % 2, newStep);
    for (int l = 0; l < 2; ++l)
    {
        if (index == voiceLfoWaveIndex[l])
            return setVoiceLfoWave (l, newStep);
        if (index == globalLfoWaveIndex[l])
            return setLfoWave (l, newStep);
    }
}

void AudioProcessorPolyraAndPolyraLite::modulationAmountChanged (int index, float value, bool force)
{
    // One amount can drive several parameters. Negative entries are unused places in the target
    // list.
    for (int target : HostParameterList::modulationAmountTargets (index))
        if (target >= 0)
            applyParameter (target, value, force);
}

void AudioProcessorPolyraAndPolyraLite::setOscillatorWave (int oscillator, int cell, int choice)
{
    if (oscillator < 0 || oscillator > 2 || cell < 0 || cell > 1)
        return;
    // The choice is recorded even when it is no wave slot, so getWaveChoice reports what was
    // selected.
    setWaveChoice (2 * oscillator + cell, choice);
    if (choice >= 1 && choice <= 10)
    {
        // Choices count from 1 and slots from 0: choice 7 takes waveSlots[6]. Every existing voice
        // gets the slot, sounding or not, so later notes use it too.
        auto& slot = ports->waveSlots[choice - 1];
        for (auto& v : voices)
            if (v != nullptr)
                v->setOscWave (oscillator, cell, slot);
    }
    // Set after the slot has been handed out. For a choice outside 1 to 10 only this mode changes,
    // and the voices keep their last slot.
    ports->cellMode[2 * oscillator + cell].setStepIndex (modeStepOfChoice (choice));
}

void AudioProcessorPolyraAndPolyraLite::setVoiceLfoWave (int lfo, int choice)
{
    if (lfo < 0 || lfo > 1)
        return;
    // Voice LFO choices follow the six oscillator cells, so LFO 1 is stored in cell 7.
    setWaveChoice (6 + lfo, choice);
    if (choice >= 1 && choice <= 10)
    {
        auto& slot = ports->waveSlots[choice - 1];
        for (auto& v : voices)
            if (v != nullptr)
                v->setLfoWave (lfo, slot);
    }
    ports->lfoMode[lfo].setStepIndex (modeStepOfChoice (choice));
}

void AudioProcessorPolyraAndPolyraLite::setLfoWave (int lfo, int choice)
{
    if (lfo < 0 || lfo > 1)
        return;
    setWaveChoice (8 + lfo, choice);
    // A global LFO is shared by all voices, so one object takes the slot. It may not exist, in
    // which case the choice and mode are still set.
    if (choice >= 1 && choice <= 10 && globalLfos[lfo] != nullptr)
        globalLfos[lfo]->setWave (ports->waveSlots[choice - 1]);
    ports->globalLfoMode[lfo].setStepIndex (modeStepOfChoice (choice));
}

//==============================================================================
// MIDI

void AudioProcessorPolyraAndPolyraLite::processMidi (juce::MidiBuffer& midi)
{
    // The base class sees the whole buffer first; the loop below then picks out the three
    // controller kinds.
    AudioProcessorNotesBase::processMidi (midi);

    auto* macros = getMacrosProcessor();
    for (const auto metadata : midi)
    {
        const auto* d = metadata.data;
        // The mask drops the channel, so all MIDI channels act alike. An empty message gives 0 and
        // matches no branch.
        const int status = metadata.numBytes > 0 ? (d[0] & 0xf0) : 0;
        // The length is checked before the data bytes are read. The sample position goes along, so
        // the change can take effect inside the block.
        if (status == 0xe0 && metadata.numBytes >= 3)
        {
            if (midiCc != nullptr)
                midiCc->addEvent (pitchBendValue (d[1], d[2]), metadata.samplePosition);
        }
        else if (status == 0xb0 && metadata.numBytes >= 3 && d[1] == 1)
        {
            // Controller 1 is the modulation wheel; 0 to 127 becomes 0 to 1, so 64 gives about
            // 0.504.
            if (macros != nullptr)
                macros->setModWheel (static_cast<float> (d[2] & 0x7f) / 127.0f, metadata.samplePosition);
        }
        else if (status == 0xd0 && metadata.numBytes >= 2)
        {
            if (macros != nullptr)
                macros->setChannelPressure (static_cast<float> (d[1] & 0x7f) / 127.0f, metadata.samplePosition);
        }
    }
}

float AudioProcessorPolyraAndPolyraLite::pitchBendValue (int lsb, int msb) noexcept
{
    // The two 7-bit halves form a 14-bit amount: msb 64 with lsb 0 is 8192, the wheel's centre,
    // and the maximum is 16383.
    return MidiCc::valueFromAmount ((msb & 0x7f) * 128 + (lsb & 0x7f));
}

//==============================================================================
// Rendering

void AudioProcessorPolyraAndPolyraLite::updateModulation (int n)
{
    auto& p = *ports;
    // Copied before the early return, so even an empty segment brings the active mode up to date.
    p.activeModulationMode.setStepIndex (p.modulationMode.getStepIndex());
    // A segment of no samples (a note event at its very start) has nothing to compute.
    if (n <= 0)
        return;

    // Pitch bend and the global LFOs run before the modulations below, so a modulation that reads
    // them gets values of this segment.
    if (midiCc != nullptr)
        midiCc->process (n);
    for (auto& lfo : globalLfos)
        if (lfo != nullptr)
            lfo->process (n);
    for (int l = 0; l < 2; ++l)
    {
        if (lfoSpeedModulations[l] != nullptr)
            lfoSpeedModulations[l]->process (n);
        if (lfoLevelModulations[l] != nullptr)
            lfoLevelModulations[l]->process (n);
    }
    for (int o = 0; o < 3; ++o)
    {
        // The pitch modulation stands for all four of its oscillator: the others are used
        // untested, so they must exist whenever it does.
        if (pitchModulations[o] == nullptr)
            continue;
        pitchModulations[o]->process (n);
        fmModulations[o]->process (n);
        volumeModulations[o]->process (n);
        crossfadeModulations[o]->process (n);
    }
    for (auto& f : filterModulations)
        if (f != nullptr)
            f->process (n);
}

void AudioProcessorPolyraAndPolyraLite::renderVoice (ToneBase& voice, juce::AudioBuffer<float>& buffer, int s, int n)
{
    if (n <= 0)
        return;
    voice.renderBlock (n);
    // Every voice of this processor is a Tone (createVoices).
    const auto& out = *static_cast<Tone&> (voice).outputPort;
    // Without per-sample output the voice adds nothing and leaves segmentHasOutput as it was. If
    // this holds for every voice, renderMaster clears the segment.
    if (! out.perSample)
        return;

    const float* left = out.data;
    // The right channel starts maxBlockSize floats after the left however short the segment is, so
    // n must not exceed maxBlockSize. A mono host buffer gets the left channel only.
    const float* right = out.data + maxBlockSize;
    float* hostLeft = buffer.getWritePointer (0, s);
    float* hostRight = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, s) : nullptr;
    // The first voice with output overwrites what the host buffer held, later ones add to it. This
    // saves a clear, but relies on the flag being false when a segment starts.
    if (! segmentHasOutput)
    {
        std::copy (left, left + n, hostLeft);
        if (hostRight != nullptr)
            std::copy (right, right + n, hostRight);
        segmentHasOutput = true;
        return;
    }
    for (int i = 0; i < n; ++i)
        hostLeft[i] += left[i];
    if (hostRight != nullptr)
        for (int i = 0; i < n; ++i)
            hostRight[i] += right[i];
}

void AudioProcessorPolyraAndPolyraLite::renderMaster (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int s, int n)
{
    if (n <= 0)
        return;
    // No voice wrote here, so the buffer still holds what the host passed in and must be cleared
    // instead of scaled.
    if (! segmentHasOutput)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, s, n);
        return;
    }
    // Read once per segment, so the gain is constant across it; a port value of 1 gives a gain of
    // 0.5.
    const float g = masterVolumePort->read() * 0.5f;
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
    {
        float* x = buffer.getWritePointer (ch, s);
        for (int i = 0; i < n; ++i)
            x[i] *= g;
    }
    // Any channel beyond the stereo pair carries no voice.
    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, s, n);
}

//==============================================================================
// Events

void AudioProcessorPolyraAndPolyraLite::handleEvent (const Event& event)
{
    if (event.type == stringEventType)
    {
        const auto& e = static_cast<const StringEvent&> (event);
        if (e.id == eventids::presetLoaded)
        {
            if (presetManager != nullptr)
                presetManager->selectPreset (e.text, false);
            return;
        }
        // The range test keeps the index into profileFieldKeys valid: the first id plus 2 gives
        // "website". Each event updates one field under the current user name.
        if (e.id >= eventids::profileFieldChanged && e.id < eventids::profileFieldChanged + eventids::numProfileFields)
        {
            if (presetManager != nullptr)
                presetManager->setUserInfo (presetManager->getUserName(),
                                            profileFieldKeys[e.id - eventids::profileFieldChanged], e.text);
            return;
        }
    }
    else if (event.type == intEventType && event.id == eventids::polyphonyChoice)
    {
        setPolyphonyChoice (static_cast<const IntEvent&> (event).value);
        return;
    }
    else if (event.type == actionEventType && event.id == eventids::loadInitPreset)
    {
        const auto init = resources::find (Document::initDocumentResource);
        // The current program is renamed and the host told only if the resource exists and loads;
        // otherwise the event is used up without any of these steps.
        if (! init.isEmpty() && getDocument().loadDocument (init.data, init.size))
        {
            setCurrentProgram (getCurrentProgram());
            changeProgramName (getCurrentProgram(), "Init");
            if (presetManager != nullptr)
                presetManager->selectPreset ({}, false);
            updateHostDisplay();
        }
        return;
    }
    // Reached only by events that no branch above has returned from.
    AudioProcessorNotesBase::handleEvent (event);
}
} // namespace vn
