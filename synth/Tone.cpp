/*
 * Builds one synth voice as a graph of nodes and runs it block by block. The constructor gives
 * each node the addresses of shared ports, so data passes from node to node through those blocks,
 * not through arguments. Because of that, renderBlock must call the nodes in dependency order:
 * envelopes, LFOs, modulations, oscillators, mixers, filters, then the post-filter stage on the
 * volume envelope. noteOn and noteOff set the state that carries over between blocks, such as held
 * keys, velocity factors and glide. New waves arrive through atomic pointers and are picked up at
 * the start of a note or block.
 */
#include "synth/Tone.h"

namespace vn
{
namespace
{
    // A distinct start-phase sequence for each oscillator of each voice.
    std::uint64_t oscillatorSeed (int voiceIndex, int oscillator) noexcept
    {
        // Counts from 1 without gaps: voice 0 gives 1, 2, 3 and voice 1 gives 4, 5, 6. The
        // multiplier is odd, so distinct k stay distinct modulo 2^64, and as k is never 0 here, no
        // oscillator gets the plain default seed.
        const auto k = static_cast<std::uint64_t> (voiceIndex * 3 + oscillator + 1);
        return UnisonRandom::defaultSeed ^ (k * 0x9e3779b97f4a7c15ull);
    }
} // namespace

// The nodes keep working on the ports wired here, so the ports and the output must outlive the
// voice. Many records are filled by position with pointers of the same type, so swapping two
// entries still compiles but connects the wrong source.
Tone::Tone (AudioNode* parentNode, Port<2, 512, 0>* output) : ToneBase (parentNode), outputPort (output)
{
    // Null means that no wave is waiting. Relaxed order is enough, since a null pointer publishes
    // no data to another thread.
    for (auto& osc : pendingOscWaves)
        for (auto& cell : osc)
            cell.store (nullptr, std::memory_order_relaxed);
    for (auto& lfo : pendingLfoWaves)
        lfo.store (nullptr, std::memory_order_relaxed);

    auto& p = *ports;
    // The voice finds its own number by comparing the address of its output with each voice's
    // output port. The number serves only to seed the oscillators; an output that is not in the
    // list keeps 0.
    int voiceIndex = 0;
    for (int i = 0; i < AllPorts::numVoices; ++i)
        if (&p.voiceOutput[i] == output)
            voiceIndex = i;

    auto* eg1 = &p.egOutput[0];
    auto* eg2 = &p.egOutput[1];
    auto* lfo1 = &p.lfoOutput[0];
    auto* lfo2 = &p.lfoOutput[1];

    for (int n = 0; n < numOscillators; ++n)
    {
        OscillatorBankRecord bank;
        // Each oscillator has two cells, stored in pairs: oscillator 2 uses cellMode[4] and
        // cellMode[5].
        bank.modePortA = &p.cellMode[2 * n];
        bank.modePortB = &p.cellMode[2 * n + 1];
        bank.detunePort = &p.oscDetune[n];
        bank.noiseTablePort = &p.noiseTable;
        // Written per block by this oscillator's crossfade modulation, which therefore has to run
        // before the oscillator renders.
        bank.crossfadePort = &p.oscCrossfade[n].voiceSignal;
        bank.unisonDetunePort = &p.unisonDetune;
        // Each unison voice gets its own pair: the phase block that modulates it and the block it
        // renders into. The FM nodes below add into the first and read the second.
        for (int u = 0; u < numUnisonVoices; ++u)
            bank.unisonPorts[u] = { &p.oscPhase[n].unisonSignals[u], &p.unisonOutput[n][u] };
        bank.outputsInUse = &p.unisonOutputsInUse[n];
        OscillatorRecord osc;
        osc.qualityPort = &p.quality;
        osc.rateModulationPort = &p.oscPitch[n].voiceSignal;
        SyncRecord sync;
        sync.rateModePort = &p.oscSpeedType;
        sync.pitchPort = &p.oscPitch[n].control;
        sync.detunePort = &p.oscDetune[n];
        oscillators[n] = std::make_unique<OscWaveMixUnisono> (this, bank, osc, sync, oscillatorSeed (voiceIndex, n));

        // The last port is the result. It is the same voiceSignal that the oscillator takes as
        // rateModulationPort above, so pitch must be processed before the oscillator.
        const PhaseModulation::PortRecord pitch { &p.oscPitch[n].signal,
                                                  eg1, &p.pitchAmount[pitchSourceEg1][n],
                                                  eg2, &p.pitchAmount[pitchSourceEg2][n],
                                                  lfo1, &p.pitchAmount[pitchSourceLfo1][n],
                                                  lfo2, &p.pitchAmount[pitchSourceLfo2][n],
                                                  &p.oscPitch[n].voiceSignal };
        pitchModulations[n] = std::make_unique<PitchModulation> (this, pitch, PitchModulation::GlidePorts { &p.glideMode, &p.oscGlide[n] });

        for (int u = 0; u < numUnisonVoices; ++u)
        {
            // All unison voices of an oscillator get the same inputs and amounts here and differ
            // only in the output block. That is what lets renderBlock compute voice 0 and copy its
            // block to the others.
            const PhaseModulation::PortRecord fm { &p.oscPhase[n].signal,
                                                   eg1, &p.fmAmount[pitchSourceEg1][n],
                                                   eg2, &p.fmAmount[pitchSourceEg2][n],
                                                   lfo1, &p.fmAmount[pitchSourceLfo1][n],
                                                   lfo2, &p.fmAmount[pitchSourceLfo2][n],
                                                   &p.oscPhase[n].unisonSignals[u] };
            phaseModulations[n][u] = std::make_unique<PhaseModulation> (this, fm);
        }

        const VolumeModulation::PortRecord volume { &p.oscVolume[n].control, &p.oscVolume[n].signal,
                                                    eg1, &p.volumeAmount[volumeSourceEg1][n],
                                                    eg2, &p.volumeAmount[volumeSourceEg2][n],
                                                    lfo1, &p.volumeAmount[volumeSourceLfo1][n],
                                                    lfo2, &p.volumeAmount[volumeSourceLfo2][n],
                                                    &p.oscVolume[n].voiceSignal };
        volumeModulations[n] = std::make_unique<VolumeModulation> (this, volume);

        // Entries follow the field order of StandardModulation::PortRecord: control, global block,
        // velocity and key amounts, four source and amount pairs, output.
        const StandardModulation::PortRecord crossfade { &p.oscCrossfade[n].control, &p.oscCrossfade[n].signal,
                                                         &p.crossfadeAmount[crossfadeSourceVelocity][n],
                                                         &p.crossfadeAmount[crossfadeSourceKeytrack][n],
                                                         eg1, &p.crossfadeAmount[crossfadeSourceEg1][n],
                                                         eg2, &p.crossfadeAmount[crossfadeSourceEg2][n],
                                                         lfo1, &p.crossfadeAmount[crossfadeSourceLfo1][n],
                                                         lfo2, &p.crossfadeAmount[crossfadeSourceLfo2][n],
                                                         &p.oscCrossfade[n].voiceSignal };
        crossfadeModulations[n] = std::make_unique<StandardModulation> (this, crossfade);
    }

    // egOscToOscFm: EG 1 / EG 2 * OSC 1 -> 2, EG 1 / EG 2 * OSC 1 -> 3, EG 1 / EG 2 * OSC 2 -> 3.
    for (int u = 0; u < numUnisonVoices; ++u)
    {
        // Oscillator 2 has a single FM source, oscillator 1, so the second source and its envelope
        // amounts are null. Voice u modulates only voice u of the target.
        const OscPhaseModulation::PortRecord to2 { &p.unisonOutput[0][u], &p.oscToOscFm[0],
                                                   nullptr, nullptr,
                                                   eg1, &p.egOscToOscFm[0], nullptr,
                                                   eg2, &p.egOscToOscFm[1], nullptr,
                                                   &p.oscPhase[1].unisonSignals[u] };
        osc2FmModulations[u] = std::make_unique<OscPhaseModulation> (this, to2);

        // Oscillator 3 sums two sources. Each envelope therefore carries two amounts, one per
        // source: EG 1 uses [2] for oscillator 1 and [4] for oscillator 2, EG 2 uses [3] and [5].
        const OscPhaseModulation::PortRecord to3 { &p.unisonOutput[0][u], &p.oscToOscFm[1],
                                                   &p.unisonOutput[1][u], &p.oscToOscFm[2],
                                                   eg1, &p.egOscToOscFm[2], &p.egOscToOscFm[4],
                                                   eg2, &p.egOscToOscFm[3], &p.egOscToOscFm[5],
                                                   &p.oscPhase[2].unisonSignals[u] };
        osc3FmModulations[u] = std::make_unique<OscPhaseModulation> (this, to3);
    }

    // lfoSpeedAmount: EG 1 -> LFO 1/2 (0, 1), EG 2 -> LFO 1/2 (2, 3), Velocity (4, 5), Key (6, 7),
    // LFO 1 -> LFO 2 (8). lfoLevelAmount: EG 1 (0, 1), EG 2 (2, 3), Velocity (4, 5), LFO 1 -> LFO 2 (6).
    for (int n = 0; n < numLfos; ++n)
    {
        const bool second = n == 1;
        // Only LFO 2 can take LFO 1 as a source; for LFO 1 both the source and its amount are
        // null.
        const LfoSpeedModulation::PortRecord speed { &p.lfoSpeed[n].signal,
                                                     eg1, &p.lfoSpeedAmount[0 + n],
                                                     eg2, &p.lfoSpeedAmount[2 + n],
                                                     second ? lfo1 : nullptr, second ? &p.lfoSpeedAmount[8] : nullptr,
                                                     &p.lfoSpeed[n].voiceSignal };
        lfoSpeedModulations[n] = std::make_unique<LfoSpeedModulation> (this, speed);

        OscillatorRecord osc;
        osc.qualityPort = &p.quality;
        osc.rateModulationPort = &p.lfoSpeed[n].voiceSignal;
        osc.velocitySpeedPort = &p.lfoSpeedAmount[4 + n];
        osc.keySpeedPort = &p.lfoSpeedAmount[6 + n];
        osc.outputPort = &p.lfoOutput[n];
        SyncRecord sync;
        sync.divisionPort = &p.lfoLoopLength[n];
        sync.speedPort = &p.lfoSpeed[n].control;
        sync.rateModePort = &p.lfoSpeedType[n];
        lfos[n] = std::make_unique<OscNoise> (this, NoiseCellRecord { &p.lfoMode[n], &p.noiseTable }, osc, sync, true);

        // The last port is the block the LFO itself writes, so the level is applied in place and
        // has to run after the LFO. Everything that reads lfo1 or lfo2 later sees the levelled
        // signal.
        const LfoLevelModulation::PortRecord level { &p.lfoLevel[n].control, &p.lfoLevel[n].signal,
                                                     &p.lfoLevelAmount[4 + n],
                                                     eg1, &p.lfoLevelAmount[0 + n],
                                                     eg2, &p.lfoLevelAmount[2 + n],
                                                     second ? lfo1 : nullptr, second ? &p.lfoLevelAmount[6] : nullptr,
                                                     &p.lfoOutput[n] };
        lfoLevelModulations[n] = std::make_unique<LfoLevelModulation> (this, level);
    }

    volumeEnvelope = std::make_unique<EgWave> (this, EgWave::PortRecord { &p.waveSlots[10], &p.waveSlots[11], &p.waveSlots[12],
                                                                          &p.volAttack, &p.volDecay, &p.volLoop, &p.volRelease,
                                                                          &p.volEnvelope });
    // Each envelope takes three consecutive wave slots after the volume envelope's 10 to 12:
    // envelope 0 uses 13, 14, 15 and envelope 1 uses 16, 17, 18.
    for (int e = 0; e < 2; ++e)
        envelopes[e] = std::make_unique<EgWave> (this, EgWave::PortRecord { &p.waveSlots[13 + 3 * e], &p.waveSlots[14 + 3 * e],
                                                                            &p.waveSlots[15 + 3 * e], &p.egAttack[e], &p.egDecay[e],
                                                                            &p.egLoop[e], &p.egRelease[e], &p.egOutput[e] });

    for (int f = 0; f < numFilters; ++f)
    {
        auto& filter = p.filters[f];
        const StandardModulation::PortRecord cutoff { &filter.cutoff.control, &filter.cutoff.signal,
                                                      &filter.cutoffAmount[filterSourceVelocity],
                                                      &filter.cutoffAmount[filterSourceKey],
                                                      eg1, &filter.cutoffAmount[filterSourceEg1],
                                                      eg2, &filter.cutoffAmount[filterSourceEg2],
                                                      lfo1, &filter.cutoffAmount[filterSourceLfo1],
                                                      lfo2, &filter.cutoffAmount[filterSourceLfo2],
                                                      &filter.cutoff.voiceSignal };
        cutoffModulations[f] = std::make_unique<StandardModulation> (this, cutoff);
        // Works on the same block the cutoff modulation writes and the filter group reads, so it
        // must run between the two.
        cutoffSmoothers[f] = std::make_unique<ParameterSmoother> (this, &filter.cutoff.voiceSignal, 0.75f);

        // The Key amount of resonance has no host parameter; setVelocity never reads it.
        const StandardModulation::PortRecord resonance { &filter.resonance.control, &filter.resonance.signal,
                                                         &filter.resonanceAmount[filterSourceVelocity],
                                                         &filter.resonanceAmount[filterSourceKey],
                                                         eg1, &filter.resonanceAmount[filterSourceEg1],
                                                         eg2, &filter.resonanceAmount[filterSourceEg2],
                                                         lfo1, &filter.resonanceAmount[filterSourceLfo1],
                                                         lfo2, &filter.resonanceAmount[filterSourceLfo2],
                                                         &filter.resonance.voiceSignal };
        resonanceModulations[f] = std::make_unique<StandardModulation> (this, resonance);
    }

    for (int n = 0; n < numOscillators; ++n)
    {
        MixerRecord mix;
        mix.spreadPort = &p.unisonSpread;
        mix.dampingPort = &p.unisonDamping;
        // The mixer can read every unison block, but mix is told how many are in use; blocks past
        // that count may hold older data.
        for (int u = 0; u < numUnisonVoices; ++u)
            mix.voicePorts[u] = &p.unisonOutput[n][u];
        mix.volumePort = &p.oscVolume[n].voiceSignal;
        mix.panPort = &p.oscPan[n];
        mix.outputPort = &p.oscMix[n];
        mixers[n] = std::make_unique<Mixer> (this, mix);
    }

    filterGroup = std::make_unique<FilterOscGroup> (this, FilterOscGroup::PortRecord {
                                                              &p.filters[0].cutoff.voiceSignal, &p.filters[0].resonance.voiceSignal,
                                                              &p.filters[0].type,
                                                              &p.filters[1].cutoff.voiceSignal, &p.filters[1].resonance.voiceSignal,
                                                              &p.filters[1].type,
                                                              &p.oscMix[0], &p.oscRouting[0],
                                                              &p.oscMix[1], &p.oscRouting[1],
                                                              &p.oscMix[2], &p.oscRouting[2],
                                                              outputPort });

    // Shares outputPort with the filter group, which has to write the block before the volume
    // envelope is applied to it.
    postFilter = std::make_unique<VolumeModulationPostFilter> (this, VolumeModulationPostFilter::PortRecord { &p.volEnvelope, outputPort });
}

Tone::~Tone() = default;

//==============================================================================
float Tone::velocityFactor (int velocity, const PortBase<1, 1>& amount) const noexcept
{
    // Maps an amount of 0..1 to -1..1. The middle, 0.5, gives a = 0 and so a factor of 1 at every
    // velocity in all three formulas.
    const float a = 2.0f * amount.read() - 1.0f;
    // This law pivots on velocity 64 and can boost as well as cut: with a = 1, velocity 1 gives 0,
    // 64 gives 1 and 127 gives 2. A negative a mirrors it.
    if (ports->activeModulationMode.getStepIndex() == 0)
        return static_cast<float> (velocity - 64) * a / 63.0f + 1.0f;
    // In the other modes the factor never exceeds 1 for velocities 1 to 127. A positive a pivots
    // on 127: with a = 1, velocity 127 gives 1, 64 gives 0.5 and 1 gives 0.
    if (a > 0.0f)
        return static_cast<float> (velocity - 127) * a / 126.0f + 1.0f;
    // A negative a pivots on velocity 1, so harder keys are weaker: with a = -1, velocity 1 gives
    // 1, 64 gives 0.5 and 127 gives 0.
    return static_cast<float> (velocity - 1) * a / 126.0f + 1.0f;
}

int Tone::unisonCount() const noexcept
{
    return unisonVoiceCount (ports->unisonVoices.getStepIndex(), ports->unisonDamping.read());
}

void Tone::startEnvelopes (int velocity, bool retrigger) noexcept
{
    auto& p = *ports;
    // The volume envelope starts at full level because velocity reaches the volume through
    // setVelocityFactor of the volume modulations; scaling here too would count it twice.
    volumeEnvelope->noteOn (1.0f, retrigger);
    envelopes[0]->noteOn (velocityFactor (velocity, p.velocityToEg[0]), retrigger);
    envelopes[1]->noteOn (velocityFactor (velocity, p.velocityToEg[1]), retrigger);
}

void Tone::noteOn (int newNote, int velocity, bool retrigger, int previousNote)
{
    // Comes first so that the oscillators and LFOs start the note with the waves chosen last.
    applyPendingWaves();
    auto& p = *ports;
    ToneBase::noteOn (newNote, velocity, retrigger, previousNote);
    // A retriggered note starts the count afresh, whatever was held before. Otherwise keys add up:
    // a first key gives 1, an overlapping second one 2.
    heldKeys = retrigger ? 1 : heldKeys + 1;
    const int playMode = p.playMode.getStepIndex();

    // Play mode 1 restarts the envelopes on each key. In the other modes only the first held key
    // does, so an overlapping key leaves them running.
    if (heldKeys == 1 || playMode == 1)
        startEnvelopes (velocity, retrigger);

    // Used only when retriggering; the 1 is a placeholder that no call below receives.
    const int count = retrigger ? unisonCount() : 1;
    for (int n = 0; n < numOscillators; ++n)
    {
        if (retrigger)
            oscillators[n]->noteOn (newNote, velocity, count);
        // In play mode 2 an overlapping key keeps the volume of the first key, in line with its
        // envelopes, which also run on.
        if (retrigger || playMode != 2)
            volumeModulations[n]->setVelocityFactor (velocityFactor (velocity, p.volumeAmount[volumeSourceVelocity][n]));
        pitchModulations[n]->startGlide (newNote, retrigger, previousNote);
    }

    // A further mono or legato key keeps the LFOs, the filter states, the key tracking and the
    // filter and crossfade velocity of the first key.
    if (! retrigger)
        return;

    for (int n = 0; n < numLfos; ++n)
    {
        lfos[n]->noteOn (newNote, velocity, 0.0f);
        lfoLevelModulations[n]->setVelocityFactor (velocityFactor (velocity, p.lfoLevelAmount[4 + n]));
    }

    filterGroup->reset();

    for (int f = 0; f < numFilters; ++f)
    {
        cutoffModulations[f]->setVelocityAndKey (newNote, velocity);
        // This smoother is separate from the one setVelocityAndKey resets. Both need it, or the
        // new note's cutoff would start by gliding from the old note's value.
        cutoffSmoothers[f]->reset();
        resonanceModulations[f]->setVelocity (velocity);
    }
    for (auto& crossfade : crossfadeModulations)
        crossfade->setVelocityAndKey (newNote, velocity);
}

// heldNote is the key to fall back to, or -1 if there is none. velocity is used only when play
// mode 1 restarts the envelopes for that key.
void Tone::noteOff (int heldNote, int velocity)
{
    auto& p = *ports;
    // Stops at 0, so a surplus note-off cannot make the count negative and upset the test for the
    // first key in noteOn.
    heldKeys = heldKeys > 0 ? heldKeys - 1 : 0;
    const int playMode = p.playMode.getStepIndex();

    // Play mode 0 releases on any note-off, the other modes only once the last key is up.
    if (playMode == 0 || heldKeys == 0)
    {
        volumeEnvelope->requestRelease();
        envelopes[0]->requestRelease();
        envelopes[1]->requestRelease();
    }
    else if (playMode == 1)
    {
        // Keys are still held but there is no note to return to: the sounding note goes on with
        // its envelopes and pitch untouched.
        if (heldNote == -1)
            return;
        // Returning to a held key restarts the envelopes without a retrigger, as an overlapping
        // key does in noteOn. The filter and crossfade velocity stay those of the first key.
        startEnvelopes (velocity, false);
        for (int n = 0; n < numOscillators; ++n)
            volumeModulations[n]->setVelocityFactor (velocityFactor (velocity, p.volumeAmount[volumeSourceVelocity][n]));
    }
    // Legato with keys still held: the envelopes run on.

    if (heldNote != -1)
        for (auto& pitch : pitchModulations)
            pitch->glideTo (heldNote);
}

void Tone::allNotesOff()
{
    // Clearing the count first sends noteOff into its release branch in every play mode. There the
    // velocity of 0 is never read, and -1 prevents a glide.
    heldKeys = 0;
    noteOff (-1, 0);
}

void Tone::fadeOut()
{
    volumeEnvelope->requestFade();
}

bool Tone::isFinished()
{
    // Only the volume envelope decides; the other two may still be running when the voice counts
    // as finished.
    return volumeEnvelope->isIdle();
}

//==============================================================================
void Tone::setOscWave (int oscillator, int cell, WaveSlotPorts& slot) noexcept
{
    // The release store pairs with the acquire exchange in applyPendingWaves, so slot contents
    // written before this call are visible to the thread that applies them. The slot must stay
    // alive until then. A second call before that replaces the first, and an index out of range is
    // ignored.
    if (oscillator >= 0 && oscillator < numOscillators && (cell == 0 || cell == 1))
        pendingOscWaves[oscillator][cell].store (&slot, std::memory_order_release);
}

void Tone::setLfoWave (int lfo, WaveSlotPorts& slot) noexcept
{
    if (lfo >= 0 && lfo < numLfos)
        pendingLfoWaves[lfo].store (&slot, std::memory_order_release);
}

// The cheap relaxed load skips the atomic exchange in the usual case of nothing pending. The
// exchange takes and clears the pointer in one step, so a slot stored between the two is either
// picked up now or left for the next call, never lost.
void Tone::applyPendingWaves() noexcept
{
    for (int n = 0; n < numOscillators; ++n)
        for (int cell = 0; cell < 2; ++cell)
            if (pendingOscWaves[n][cell].load (std::memory_order_relaxed) != nullptr)
                if (auto* slot = pendingOscWaves[n][cell].exchange (nullptr, std::memory_order_acquire))
                    oscillators[n]->setWave (cell, *slot);
    for (int n = 0; n < numLfos; ++n)
        if (pendingLfoWaves[n].load (std::memory_order_relaxed) != nullptr)
            if (auto* slot = pendingLfoWaves[n].exchange (nullptr, std::memory_order_acquire))
                lfos[n]->setWave (*slot);
}

//==============================================================================
void Tone::renderBlock (int numSamples)
{
    if (numSamples <= 0)
        return;
    // One call renders at most maxBlockSize samples; a larger request is cut to that, not split.
    const int n = numSamples < maxBlockSize ? numSamples : maxBlockSize;
    applyPendingWaves();

    // Read once so that the phase copies, the FM, the oscillators and the mixers agree on the
    // number of voices within the block. A larger count halfway through would use phase blocks
    // that were not filled.
    const int count = unisonCount();

    // The envelopes come first because the LFO speeds and levels and all modulations below read
    // their blocks.
    EgWave* const allEnvelopes[3] = { volumeEnvelope.get(), envelopes[0].get(), envelopes[1].get() };
    EgWave::renderTogether (allEnvelopes, 3, n);

    // Unless LFO 2's speed reads LFO 1's block (decided from one read of its amount), both
    // LFO players run side by side.
    const float lfo1Octaves = lfoSpeedModulations[1]->lfo1Octaves();
    // LFO 1 must be complete, level included, before LFO 2's speed is computed from its block, so
    // the two run one after the other.
    if (lfo1Octaves != 0.0f)
    {
        for (int l = 0; l < numLfos; ++l)
        {
            lfoSpeedModulations[l]->process (n, l == 1 ? lfo1Octaves : 0.0f);
            lfos[l]->process (n);
            lfoLevelModulations[l]->process (n);
        }
    }
    else
    {
        lfoSpeedModulations[0]->process (n, 0.0f);
        lfoSpeedModulations[1]->process (n, 0.0f);
        OscNoise::processPair (*lfos[0], *lfos[1], n);
        // LFO 1's level goes first, since LFO 2's level may take LFO 1's block as a source and
        // should read it levelled, as in the serial branch.
        lfoLevelModulations[0]->process (n);
        lfoLevelModulations[1]->process (n);
    }

    for (auto& pitch : pitchModulations)
        pitch->process (n);

    // Before the oscillator-to-oscillator FM every unison voice of an oscillator gets the same
    // phase block (the same inputs and amounts): the first one is computed, the others copy it.
    for (int o = 0; o < numOscillators; ++o)
    {
        phaseModulations[o][0]->process (n);
        const auto& first = *phaseModulations[o][0]->p.outputPort;
        // With a count of 4, one block is computed and three are copied; with 1, nothing is
        // copied. This must finish before the oscillator FM, which adds a different signal to each
        // voice's block.
        for (int u = 1; u < count; ++u)
            phaseModulations[o][u]->p.outputPort->copyFrom (first, n);
    }

    for (auto& crossfade : crossfadeModulations)
        crossfade->process (n);

    // The cutoff smoothers run side by side once both cutoffs are written.
    for (auto& cutoff : cutoffModulations)
        cutoff->process (n);
    ParameterSmoother::processPair (*cutoffSmoothers[0], *cutoffSmoothers[1], n);
    for (auto& resonance : resonanceModulations)
        resonance->process (n);

    // OSC 1's block modulates OSC 2 and 3 within the same block: the FM adds into the blocks
    // the phase modulations filled, before the modulated oscillator reads them.
    // The unison voices' FM nodes of one target share their amounts: all neutral, none adds
    // anything.
    oscillators[0]->render (n, count);
    // Asking the first node is enough for all voices of the target. Skipping leaves the phase
    // blocks as the copies made them.
    if (! osc2FmModulations[0]->addsNothing())
        for (int u = 0; u < count; ++u)
            osc2FmModulations[u]->process (n);
    oscillators[1]->render (n, count);
    // Has to wait for oscillator 2 as well as oscillator 1, because both output blocks feed this
    // FM.
    if (! osc3FmModulations[0]->addsNothing())
        for (int u = 0; u < count; ++u)
            osc3FmModulations[u]->process (n);
    oscillators[2]->render (n, count);

    for (int o = 0; o < numOscillators; ++o)
    {
        // Fills the volume block that the mixer on the next line reads.
        volumeModulations[o]->process (n);
        mixers[o]->mix (n, count);
    }

    // Needs all three oscillator mixes and the smoothed cutoffs, and writes the voice's output
    // block, which the post-filter stage then processes.
    filterGroup->process (n);
    postFilter->process (n);
}
} // namespace vn
