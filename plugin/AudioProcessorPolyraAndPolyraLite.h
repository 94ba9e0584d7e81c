#pragma once

#include "core/AudioProcessorNotesBase.h"
#include "synth/WaveProcessor.h"

#include <array>
#include <atomic>
#include <memory>

namespace vn
{
class GaussianNoise;
class GlobalLfoSpeedModulation;
class GlobalPhaseModulation;
class GlobalPitchModulation;
class GlobalStandardModulation;
class MidiCc;
class OscNoise;
class PresetManager;
class Tone;

/*  The synthesizer on top of the host interface and the note queue. Per rendered segment it
    runs the processor-wide modulation (pitch bend, LFO 3 and LFO 4, the global modulation
    nodes), lets every sounding voice render into its own stereo block, sums the voices into the
    host buffer and applies the master volume. It reacts to the parameters that change structure
    rather than sound (quality, play mode, wave-cell choices, the global modulation amounts),
    reads pitch bend, the modulation wheel and channel pressure, keeps the polyphony setting and
    owns the preset manager.

    Construction only empties the members; initialise (run once by createPluginFilter) builds
    the instrument.

    Threads: the per-segment hooks and processMidi run on the audio thread. The structural
    parameter handlers run wherever the parameter is applied; a wave-cell binding publishes
    atomic table pointers that each oscillator picks up at its next block setup. The events
    (6, 98, 99, 133-138) arrive on the message thread, event 6 also on the host thread of a
    state restore.
*/
class AudioProcessorPolyraAndPolyraLite : public AudioProcessorNotesBase
{
public:
    static constexpr int numVoices = AllPorts::numVoices;
    static constexpr int numWaveCells = 10;
    static constexpr int numRegisteredProcessorParameters = 453;

    // The factory preset that the default document holds, selected at start-up.
    static const char* initialPresetHash();

    AudioProcessorPolyraAndPolyraLite();
    ~AudioProcessorPolyraAndPolyraLite() override;

    // The start-up: helpers, processing objects, the whole host parameter list, events,
    // program 0 and the selected factory preset. Runs once, before the host sees the processor;
    // processor and owner are the same object. Starts no thread and no timer.
    static void initialise (AudioProcessorPolyraAndPolyraLite* processor, AudioProcessorPolyraAndPolyraLite* owner);

    //==============================================================================
    // The editor window (through the editor factory), attached and handed the preset manager.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    void steppedParameterChanged (int index, int newStep, int oldStep) override;
    void modulationAmountChanged (int index, float value, bool force) override;
    void processMidi (juce::MidiBuffer& midi) override;
    void updateModulation (int numSamples) override;
    void renderVoice (ToneBase& voice, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    void renderMaster (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples) override;
    virtual void createVoices();
    // oscillator 0-2, cell 0 (A) or 1 (B); choice 0 off, 1-10 oscillator wave, 11 noise.
    virtual void setOscillatorWave (int oscillator, int cell, int choice);
    // LFO 1 or 2 of every voice (lfo 0 or 1).
    virtual void setVoiceLfoWave (int lfo, int choice);
    // The processor-wide LFO 3 or 4 (lfo 0 or 1).
    virtual void setLfoWave (int lfo, int choice);

    void handleEvent (const Event& event) override;

    //==============================================================================
    // The setting "Polyphony": a stored value outside 1, 2, 4, 8, 12, 16, 24, 32 (text that is
    // not a number included) reads as 12. The voice pool is twice the polyphony.
    void readPolyphonySetting();
    // Menu index 1-8 gives 1, 2, 4, 8, 12, 16, 24, 32 voices; another index keeps the
    // polyphony. The setting is rewritten either way.
    void setPolyphonyChoice (int menuIndex);
    static int polyphonyFromSetting (const juce::String& text);

    // The bend of a pitch-bend message's two data bytes, -1 to +1 (0 at 0x2000).
    static float pitchBendValue (int lsb, int msb) noexcept;

    // The wave processor (the editor reads its wave data).
    using AudioProcessorNotesBase::getWaveProcessor;
    PresetManager* getPresetManager() const noexcept { return presetManager.get(); }
    // Last choice of wave cell 0-9 (-1 until first set).
    int getWaveChoice (int cell) const noexcept;
    Tone* getVoice (int i) const noexcept { return i >= 0 && i < numVoices ? voices[i].get() : nullptr; }
    OscNoise* getGlobalLfo (int l) const noexcept { return l >= 0 && l < 2 ? globalLfos[l].get() : nullptr; }

    // The ports registered for every wave point, for the editor's wave controls.
    WavePortGroup wavePorts[WaveProcessor::numWaves];

protected:
    // The registered port of host parameter index 0-452 (null for placeholders).
    ControlPort* processorPort (int index) const noexcept;

private:
    void createGlobalModulation();
    void setWaveChoice (int cell, int choice) noexcept;
    static int modeStepOfChoice (int choice) noexcept;

    std::array<ControlPort*, numRegisteredProcessorParameters> parameterPorts {};
    ControlPort* masterVolumePort = nullptr;
    int qualityIndex = -1;
    int playModeIndex = -1;
    int oscillatorWaveIndex[6] { -1, -1, -1, -1, -1, -1 };
    int voiceLfoWaveIndex[2] { -1, -1 };
    int globalLfoWaveIndex[2] { -1, -1 };

    std::unique_ptr<PresetManager> presetManager;
    std::unique_ptr<GlobalLfoSpeedModulation> lfoSpeedModulations[2];
    std::unique_ptr<GlobalStandardModulation> lfoLevelModulations[2];
    std::unique_ptr<OscNoise> globalLfos[2];
    std::unique_ptr<GlobalPitchModulation> pitchModulations[3];
    std::unique_ptr<GlobalPhaseModulation> fmModulations[3];
    std::unique_ptr<GlobalStandardModulation> volumeModulations[3];
    std::unique_ptr<GlobalStandardModulation> crossfadeModulations[3];
    // Cutoff 1, Res. 1, Cutoff 2, Res. 2 (creation order).
    std::unique_ptr<GlobalStandardModulation> filterModulations[4];
    std::unique_ptr<GaussianNoise> noise;
    std::unique_ptr<MidiCc> midiCc;
    std::unique_ptr<Tone> voices[numVoices];
    std::atomic<int> waveChoice[numWaveCells];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorPolyraAndPolyraLite)
};
} // namespace vn
