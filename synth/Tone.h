#pragma once

#include "synth/EgWave.h"
#include "synth/FilterOscGroup.h"
#include "synth/LfoLevelModulation.h"
#include "synth/LfoSpeedModulation.h"
#include "synth/Mixer.h"
#include "synth/OscNoise.h"
#include "synth/OscWaveMixUnisono.h"
#include "synth/ParameterSmoother.h"
#include "synth/PhaseModulation.h"
#include "synth/PitchModulation.h"
#include "synth/StandardModulation.h"
#include "core/ToneBase.h"
#include "synth/VolumeModulation.h"

#include <atomic>
#include <memory>

namespace vn
{
/*  One voice: a fixed graph of nodes wired to the port store at construction, rendering one note
    into its own stereo block. Three oscillators with up to 16 unison voices, two LFOs, the volume
    envelope and EG 1 and 2, the modulation nodes, glide, the unison mixers, the filter routing and
    the final volume stage.

    Every signal port between the nodes is shared by all voices of the instance; a voice rewrites
    each shared signal it reads within its own renderBlock before reading it. Whatever lasts from
    block to block lives in the nodes. Nothing is allocated after construction.
*/
class Tone : public ToneBase
{
public:
    static constexpr int numOscillators = 3;
    static constexpr int numUnisonVoices = 16;
    static constexpr int numLfos = 2;
    static constexpr int numFilters = 2;

    // parent is the processor's node; outputPort the voice's own block in the port store.
    Tone (AudioNode* parentNode, Port<2, 512, 0>* outputPort);
    ~Tone() override;

    void noteOn (int newNote, int velocity, bool retrigger, int previousNote) override;
    void noteOff (int heldNote, int velocity) override;
    void allNotesOff() override;
    void fadeOut() override;
    bool isFinished() override;
    void renderBlock (int numSamples) override;

    // Binds cell 0 (A) or 1 (B) of oscillator 0 to 2, or LFO 0 or 1, to a wave slot. May be called
    // from another thread than the rendering one: the binding is picked up at the start of the
    // voice's next renderBlock, so one block always plays one wave.
    void setOscWave (int oscillator, int cell, WaveSlotPorts& slot) noexcept;
    void setLfoWave (int lfo, WaveSlotPorts& slot) noexcept;

    // The factor a velocity applies through a velocity amount, by the modulation mode in force.
    float velocityFactor (int velocity, const PortBase<1, 1>& amount) const noexcept;

    // The unison count in force: "Unisono Voices" with the damping rule.
    int unisonCount() const noexcept;

    int getHeldKeys() const noexcept { return heldKeys; }

    Port<2, 512, 0>* outputPort;
    std::unique_ptr<OscWaveMixUnisono> oscillators[numOscillators];
    std::unique_ptr<PitchModulation> pitchModulations[numOscillators];
    std::unique_ptr<PhaseModulation> phaseModulations[numOscillators][numUnisonVoices];
    std::unique_ptr<OscPhaseModulation> osc2FmModulations[numUnisonVoices];
    std::unique_ptr<OscPhaseModulation> osc3FmModulations[numUnisonVoices];
    std::unique_ptr<LfoSpeedModulation> lfoSpeedModulations[numLfos];
    std::unique_ptr<OscNoise> lfos[numLfos];
    std::unique_ptr<LfoLevelModulation> lfoLevelModulations[numLfos];
    std::unique_ptr<EgWave> volumeEnvelope;
    std::unique_ptr<EgWave> envelopes[2];
    std::unique_ptr<VolumeModulation> volumeModulations[numOscillators];
    std::unique_ptr<StandardModulation> crossfadeModulations[numOscillators];
    std::unique_ptr<StandardModulation> cutoffModulations[numFilters];
    std::unique_ptr<ParameterSmoother> cutoffSmoothers[numFilters];
    std::unique_ptr<StandardModulation> resonanceModulations[numFilters];
    std::unique_ptr<VolumeModulationPostFilter> postFilter;
    std::unique_ptr<Mixer> mixers[numOscillators];
    std::unique_ptr<FilterOscGroup> filterGroup;
    int heldKeys = 0;

private:
    // Starts the volume envelope and EG 1 and 2 for a new key (also the mono re-trigger of
    // noteOff).
    void startEnvelopes (int velocity, bool retrigger) noexcept;
    void applyPendingWaves() noexcept;

    // Bindings waiting for the next renderBlock (null: none).
    std::atomic<WaveSlotPorts*> pendingOscWaves[numOscillators][2];
    std::atomic<WaveSlotPorts*> pendingLfoWaves[numLfos];
};
} // namespace vn
