/*
 * Renders one cell's bank of unison voices according to the bank's mode: silence, detuned waves or
 * noise. Voices are rendered one after another, each wave voice getting its detune as a temporary
 * override, and the outputs of voices not in use are set to zero so that a reader of the whole
 * bank finds no old block there.
 */
#include "synth/OscNoiseUnisono.h"

namespace vn
{
OscNoiseUnisono::OscNoiseUnisono (AudioNode* parentNode, const CellBankRecord& record, const NoiseCellRecord& cell,
                                  const OscillatorRecord& oscillator, const SyncRecord& sync, UnisonRandom& randomSource)
    : AudioNode (parentNode),
      modePort (record.modePort),
      detunePort (record.detunePort),
      unisonDetunePort (record.unisonDetunePort),
      random (randomSource)
{
    for (int i = 0; i < numVoices; ++i)
    {
        unisonPorts[i] = record.unisonPorts[i];
        OscillatorRecord voice = oscillator;
        voice.phaseModulationPort = unisonPorts[i].phaseModulationPort;
        voice.outputPort = unisonPorts[i].outputPort;
        oscillators[i] = std::make_unique<OscNoise> (this, cell, voice, sync, true);
    }
}

OscNoiseUnisono::~OscNoiseUnisono() = default;

void OscNoiseUnisono::setWave (WaveSlotPorts& slot) noexcept
{
    for (auto& osc : oscillators)
        osc->setWave (slot);
}

void OscNoiseUnisono::noteOn (int note, int velocity, int unisonCount) noexcept
{
    // An even count has no exact middle, so all voices then start at random phases. With 5 voices,
    // voice 2 starts at 0; with 4, none is fixed.
    const bool odd = (unisonCount & 1) != 0;
    const int middle = (unisonCount - 1) / 2;
    for (int i = 0; i < numVoices; ++i)
    {
        const float startPhase = odd && i == middle ? 0.0f : random.nextPhase();
        oscillators[i]->noteOn (note, velocity, startPhase);
    }
}

void OscNoiseUnisono::render (int numSamples, int unisonCount) noexcept
{
    const int n = unisonCount < 0 ? 0 : (unisonCount > numVoices ? numVoices : unisonCount);
    switch (modePort->getStepIndex())
    {
        // Silences the whole bank and returns at once, so the oscillators are not run and their
        // phases stand still.
        case 0:
            for (auto& p : unisonPorts)
                p.outputPort->setConstant (0.0f);
            return;
        case 1:
            // A single voice plays without an override, at the detune it reads itself, and n - 1
            // is never zero in the step below.
            if (n == 1)
            {
                oscillators[0]->process (numSamples);
            }
            else if (n >= 2)
            {
                const float detune = detunePort->read();
                const float spread = unisonDetunePort->read();
                // With detune 0.5, spread 0.2 and 3 voices the step is 0.2, so the voices play at
                // 0.3, 0.5 and 0.7.
                const float step = 2.0f * spread / static_cast<float> (n - 1);
                float d = detune - spread;
                for (int i = 0; i < n; ++i)
                {
                    // The override must be in place before process() works out the rate, and is
                    // cleared afterwards so it does not linger into a block with a single voice.
                    oscillators[i]->setDetune (d);
                    oscillators[i]->process (numSamples);
                    oscillators[i]->clearDetune();
                    d = d + step;
                }
            }
            break;
        // The detune is not handed out here, as it only affects a pitched wave.
        default:
            for (int i = 0; i < n; ++i)
                oscillators[i]->process (numSamples);
            break;
    }
    // With 5 voices this clears outputs 5 to 15; with a count of 0 or less it clears all 16.
    for (int i = n; i < numVoices; ++i)
        unisonPorts[i].outputPort->setConstant (0.0f);
}
} // namespace vn
