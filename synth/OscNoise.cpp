/*
 * Adds a mode switch to the wave oscillator, so that each block is silence, the wave or table
 * noise, all written to the same output port.
 */
#include "synth/OscNoise.h"

namespace vn
{
OscNoise::OscNoise (AudioNode* parentNode, const NoiseCellRecord& cell, const OscillatorRecord& record,
                    const SyncRecord& sync, bool isPerVoice)
    : Osc (parentNode, record, sync, isPerVoice),
      modePort (cell.modePort),
      noiseTablePort (cell.noiseTablePort),
      noise (std::make_unique<Noise> (this, cell.noiseTablePort, record.outputPort))
{
}

OscNoise::~OscNoise() = default;

void OscNoise::noteOn (int newNote, int velocity, float startPhase) noexcept
{
    Osc::noteOn (newNote, velocity, startPhase);
    // Done in every mode, so noise also starts afresh if the mode changes to it later in the note.
    noise->reset();
}

void OscNoise::process (int numSamples) noexcept
{
    switch (modePort->getStepIndex())
    {
        // Neither the phase nor the noise position moves while the voice is off.
        case 0: outputPort->setConstant (0.0f); break;
        case 1: render (numSamples); break;
        default: noise->process (numSamples); break;
    }
}

void OscNoise::processPair (OscNoise& a, OscNoise& b, int numSamples) noexcept
{
    // The shared loop handles waves only. If either voice is off or plays noise, each goes through
    // its own switch.
    if (a.modePort->getStepIndex() == 1 && b.modePort->getStepIndex() == 1)
    {
        Osc::renderPair (a, b, numSamples);
        return;
    }
    a.process (numSamples);
    b.process (numSamples);
}
} // namespace vn
