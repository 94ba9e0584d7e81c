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
    noise->reset();
}

void OscNoise::process (int numSamples) noexcept
{
    switch (modePort->getStepIndex())
    {
        case 0: outputPort->setConstant (0.0f); break;
        case 1: render (numSamples); break;
        default: noise->process (numSamples); break;
    }
}
} // namespace vn
