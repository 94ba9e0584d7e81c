/*
 * Runs a bank of two-cell voices, spreading their detune evenly around the shared detune value.
 * Both render() and renderMixed() go through renderVoices(), which takes the voices in fours, then
 * pairs, then a single one, and hands each its detune just for the duration of its block. When
 * mixing is asked for, the returned bits tell the caller which voices already have their crossfade
 * in outputs; the rest must be crossfaded from their cell outputs.
 */
#include "synth/Osc2Unisono.h"

namespace vn
{
Osc2Unisono::Osc2Unisono (AudioNode* parentNode, const TwoCellRecord& record, const CellBRecord& cellB,
                          const OscillatorRecord& oscillator, const SyncRecord& sync, UnisonRandom& randomSource)
    : AudioNode (parentNode),
      detunePort (record.detunePort),
      unisonDetunePort (record.unisonDetunePort),
      random (randomSource)
{
    for (int i = 0; i < numVoices; ++i)
    {
        unisonPorts[i] = record.unisonPorts[i];
        // Each voice gets a copy of the shared records with just its own phase modulation and
        // output ports put in. The other ports are common to the bank, so per-voice detune cannot
        // go through them.
        OscillatorRecord voice = oscillator;
        voice.phaseModulationPort = unisonPorts[i].phaseModulationPort;
        voice.outputPort = unisonPorts[i].outputPortA;
        CellBRecord voiceB = cellB;
        voiceB.outputPortB = unisonPorts[i].outputPortB;
        oscillators[i] = std::make_unique<Osc2> (this, voiceB, voice, sync);
    }
}

Osc2Unisono::~Osc2Unisono() = default;

void Osc2Unisono::setWave (int cell, WaveSlotPorts& slot) noexcept
{
    for (auto& osc : oscillators)
        osc->setWave (cell, slot);
}

void Osc2Unisono::noteOn (int note, int velocity, int unisonCount) noexcept
{
    // A count of 5 gives voice 2, a count of 4 gives voice 1. That voice draws no random number.
    // Voices beyond the count are started too, so they have a note and a phase if the count rises
    // later.
    const int middle = (unisonCount - 1) / 2;
    for (int i = 0; i < numVoices; ++i)
    {
        const float startPhase = i == middle ? 0.0f : random.nextPhase();
        oscillators[i]->noteOn (note, velocity, startPhase);
    }
}

void Osc2Unisono::render (int numSamples, int unisonCount) noexcept
{
    renderVoices (numSamples, unisonCount, nullptr, 0.0f, nullptr);
}

std::uint32_t Osc2Unisono::renderMixed (int numSamples, int unisonCount, const float* crossfade, float constant,
                                        PortBase<1, 512>* const* outputs) noexcept
{
    return renderVoices (numSamples, unisonCount, crossfade, constant, outputs);
}

std::uint32_t Osc2Unisono::renderVoices (int numSamples, int unisonCount, const float* crossfade, float constant,
                                         PortBase<1, 512>* const* outputs) noexcept
{
    const int n = unisonCount < 0 ? 0 : (unisonCount > numVoices ? numVoices : unisonCount);
    // Tested once on voice 0 and passed to the voices about to play, which saves repeating the
    // test for each of them.
    const bool heldRateFactor = Osc::rateFactorIsConstant (*oscillators[0]);
    for (int v = 0; v < n; ++v)
        oscillators[v]->bankRateFactorHeld = heldRateFactor;
    // A constant crossfade of exactly 0 or 1 lets a voice outside the groups of four render the
    // heard cell alone.
    const int heard = outputs == nullptr || crossfade != nullptr ? -1 : (constant == 0.0f ? 0 : (constant == 1.0f ? 1 : -1));
    std::uint32_t mixed = 0;
    // If renderHeardCell() returns false it has still rendered the voice into its cell outputs.
    // Calling render() as well would advance the phase twice, hence the second test instead of a
    // plain else.
    const auto renderAlone = [&] (int v) noexcept {
        if (heard >= 0 && oscillators[v]->renderHeardCell (numSamples, heard, outputs[v]->data))
        {
            outputs[v]->perSample = true;
            mixed |= 1u << v;
        }
        else if (heard < 0)
        {
            oscillators[v]->render (numSamples);
        }
    };
    // A lone voice gets no detune override and reads the detune port itself. Leaving early also
    // keeps n - 1 from being zero in the step below.
    if (n == 1)
    {
        renderAlone (0);
        return mixed;
    }
    if (n < 2)
        return 0;
    const float detune = detunePort->read();
    const float spread = unisonDetunePort->read();
    // With detune 0.5, spread 0.1 and 5 voices the step is 0.05, giving 0.4, 0.45, 0.5, 0.55 and
    // 0.6. d runs on through all three loops, so the grouping does not change a voice's detune.
    const float step = 2.0f * spread / static_cast<float> (n - 1);
    float d = detune - spread;
    // Seven voices, for example, are taken as 0 to 3 together, 4 and 5 as a pair, and 6 alone.
    int i = 0;
    // Voices in fours or pairs share one loop (the same samples as one by one).
    for (; i + 3 < n; i += 4)
    {
        Osc2* const four[4] = { oscillators[i].get(), oscillators[i + 1].get(), oscillators[i + 2].get(),
                                oscillators[i + 3].get() };
        for (Osc2* o : four)
        {
            o->setDetune (d);
            d = d + step;
        }
        if (outputs != nullptr)
        {
            playback::CellMix mix;
            mix.crossfade = crossfade;
            mix.constant = constant;
            for (int k = 0; k < 4; ++k)
                mix.output[k] = outputs[i + k]->data;
            if (Osc2::renderQuad (four, numSamples, &mix))
            {
                // Sets the four bits of this group: for i = 4 they are bits 4 to 7.
                mixed |= 15u << i;
                for (int k = 0; k < 4; ++k)
                    outputs[i + k]->perSample = true;
            }
        }
        else
        {
            Osc2::renderQuad (four, numSamples);
        }
        for (Osc2* o : four)
            o->clearDetune();
    }
    for (; i + 1 < n; i += 2)
    {
        Osc2& a = *oscillators[i];
        Osc2& b = *oscillators[i + 1];
        a.setDetune (d);
        d = d + step;
        b.setDetune (d);
        d = d + step;
        // Pairs are not mixed here, so their bits stay clear and their block is in the cell
        // outputs.
        Osc2::renderPair (a, b, numSamples);
        a.clearDetune();
        b.clearDetune();
    }
    if (i < n)
    {
        oscillators[i]->setDetune (d);
        renderAlone (i);
        oscillators[i]->clearDetune();
    }
    return mixed;
}
} // namespace vn
