// The start-up of the synth processor: everything the instrument needs, in a fixed order.
#include "plugin/AudioProcessorPolyraAndPolyraLite.h"

#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "core/ProcessorParameters.h"
#include "presets/PresetManager.h"
#include "synth/GaussianNoise.h"
#include "synth/GlobalModulation.h"
#include "synth/MacrosProcessor.h"
#include "synth/MidiCc.h"
#include "synth/OscNoise.h"
#include "synth/Tone.h"

namespace vn
{
void AudioProcessorPolyraAndPolyraLite::initialise (AudioProcessorPolyraAndPolyraLite* processor,
                                                    AudioProcessorPolyraAndPolyraLite* owner)
{
    auto& p = *processor;

    // The polyphony, then the preset library (its workers are created, not started).
    p.readPolyphonySetting();
    p.presetManager = std::make_unique<PresetManager> (&p);

    // The wave processor and its 19 waves.
    auto* waves = new WaveBandlimitedProcessor (owner, p.wavePorts);
    p.setWaveProcessor (waves);
    waves->createWaves (1);

    // Host parameters 0-452, keeping a reference to each registered port.
    ProcessorParameters::registerAll (p);
    for (int i = 0; i < numRegisteredProcessorParameters; ++i)
    {
        auto* port = p.getPort (i);
        p.parameterPorts[static_cast<std::size_t> (i)] = port != nullptr && port->kind != reservedParameter ? port : nullptr;
    }
    auto indexOf = [] (const char* name) {
        const int index = HostParameterList::indexOf (name);
        jassert (index >= 0 && index < numRegisteredProcessorParameters);
        return index;
    };
    p.qualityIndex = indexOf ("Quality");
    p.playModeIndex = indexOf ("Play Mode");
    p.masterVolumePort = p.processorPort (indexOf ("Master Volume"));
    for (int o = 0; o < 3; ++o)
        for (int c = 0; c < 2; ++c)
            p.oscillatorWaveIndex[2 * o + c] = indexOf (("OSC " + juce::String (o + 1) + " Wave " + juce::String (c + 1)).toRawUTF8());
    for (int l = 0; l < 2; ++l)
    {
        p.voiceLfoWaveIndex[l] = indexOf (("LFO " + juce::String (l + 1) + " Wave").toRawUTF8());
        p.globalLfoWaveIndex[l] = indexOf (("LFO " + juce::String (l + 3) + " Wave").toRawUTF8());
    }

    // The wave points, 453-2732.
    waves->registerParameters();

    // The voices, then the processor-wide modulation and LFO 3 and 4.
    p.createVoices();
    p.createGlobalModulation();

    // The noise table, the pitch-bend signal.
    p.noise = std::make_unique<GaussianNoise> (&p, &p.ports->noiseTable);
    p.midiCc = std::make_unique<MidiCc> (&p, &p.ports->pitchBend);

    // The macros, on the four Value ports and then the 32 Factor ports.
    p.setMacrosProcessor (new MacrosProcessor (&p, MacrosProcessor::makePortTable (*p.ports)));

    // The processor's own events.
    p.registerForEvent (intEventType, eventids::polyphonyChoice);
    p.registerForEvent (actionEventType, eventids::loadInitPreset);
    p.registerForEvent (stringEventType, eventids::presetLoaded);
    for (int f = 0; f < eventids::numProfileFields; ++f)
        p.registerForEvent (stringEventType, eventids::profileFieldChanged + f);

    // Program 0 by force, so every change handler (wave cells included) runs once.
    p.applyProgram (0, true);

    // The factory preset the default document holds, selected without reading a file;
    // the first change from here on marks the document modified.
    p.presetManager->selectPreset (initialPresetHash(), true);
    p.documentModified = false;
}

void AudioProcessorPolyraAndPolyraLite::createVoices()
{
    for (int i = 0; i < numVoices; ++i)
    {
        voices[i] = std::make_unique<Tone> (this, &ports->voiceOutput[i]);
        addFreeVoice (voices[i].get());
    }
}

void AudioProcessorPolyraAndPolyraLite::createGlobalModulation()
{
    auto& s = *ports;
    auto amount = [this] (const juce::String& name) -> const PortBase<1, 1>* {
        auto* port = processorPort (HostParameterList::indexOf (name.toRawUTF8()));
        jassert (port != nullptr);
        return port;
    };
    const auto* lfo3 = &s.lfoOutput[2];
    const auto* lfo4 = &s.lfoOutput[3];

    // The speed offsets of LFO 1 and LFO 2.
    for (int l = 0; l < 2; ++l)
    {
        const juce::String target = "LFO " + juce::String (l + 1) + " Speed";
        lfoSpeedModulations[l] = std::make_unique<GlobalLfoSpeedModulation> (
            this, GlobalLfoSpeedModulation::PortRecord { &s.lfoSpeed[l].control, lfo3, amount ("LFO 3 -> " + target), lfo4,
                                                         amount ("LFO 4 -> " + target), &s.lfoSpeed[l].signal });
    }

    // LFO 3 and LFO 4, free running with the two-step speed type.
    for (int g = 0; g < 2; ++g)
    {
        OscillatorRecord osc;
        osc.qualityPort = &s.quality;
        osc.outputPort = &s.lfoOutput[2 + g];
        SyncRecord sync;
        sync.divisionPort = &s.globalLfoLoopLength[g];
        sync.speedPort = &s.globalLfoSpeed[g];
        sync.syncModePort = &s.globalLfoSpeedType[g];
        globalLfos[g] = std::make_unique<OscNoise> (this, NoiseCellRecord { &s.globalLfoMode[g], &s.noiseTable }, osc, sync, false);
    }

    // The levels of LFO 1 and LFO 2.
    for (int l = 0; l < 2; ++l)
    {
        const juce::String target = "LFO " + juce::String (l + 1) + " Level";
        lfoLevelModulations[l] = std::make_unique<GlobalStandardModulation> (
            this, GlobalStandardModulation::PortRecord { lfo3, amount ("LFO 3 -> " + target), lfo4,
                                                         amount ("LFO 4 -> " + target), &s.lfoLevel[l].signal });
    }

    // Pitch, FM, volume and crossfade of each oscillator.
    for (int o = 0; o < 3; ++o)
    {
        const juce::String osc = "OSC " + juce::String (o + 1);
        pitchModulations[o] = std::make_unique<GlobalPitchModulation> (
            this, GlobalPitchModulation::PortRecord { &s.oscPitch[o].control, lfo3, amount ("LFO 3 -> " + osc + " Pitch"), lfo4,
                                                      amount ("LFO 4 -> " + osc + " Pitch"), &s.pitchBend, &s.pitchbendRange,
                                                      &s.oscPitch[o].signal });
        fmModulations[o] = std::make_unique<GlobalPhaseModulation> (
            this, GlobalPhaseModulation::PortRecord { lfo3, amount ("LFO 3 -> " + osc + " FM"), lfo4,
                                                      amount ("LFO 4 -> " + osc + " FM"), &s.oscPhase[o].signal });
        volumeModulations[o] = std::make_unique<GlobalStandardModulation> (
            this, GlobalStandardModulation::PortRecord { lfo3, amount ("LFO 3 -> " + osc + " Vol."), lfo4,
                                                         amount ("LFO 4 -> " + osc + " Vol."), &s.oscVolume[o].signal });
        crossfadeModulations[o] = std::make_unique<GlobalStandardModulation> (
            this, GlobalStandardModulation::PortRecord { lfo3, amount ("LFO 3 -> " + osc + " Crossfade"), lfo4,
                                                         amount ("LFO 4 -> " + osc + " Crossfade"), &s.oscCrossfade[o].signal });
    }

    // Cutoff 1, resonance 1, cutoff 2, resonance 2.
    for (int f = 0; f < 2; ++f)
    {
        const juce::String n (f + 1);
        filterModulations[2 * f] = std::make_unique<GlobalStandardModulation> (
            this, GlobalStandardModulation::PortRecord { lfo3, amount ("LFO 3 -> Cutoff " + n), lfo4,
                                                         amount ("LFO 4 -> Cutoff " + n), &s.filters[f].cutoff.signal });
        filterModulations[2 * f + 1] = std::make_unique<GlobalStandardModulation> (
            this, GlobalStandardModulation::PortRecord { lfo3, amount ("LFO 3 -> Res. " + n), lfo4,
                                                         amount ("LFO 4 -> Res. " + n), &s.filters[f].resonance.signal });
    }
}
} // namespace vn
