#pragma once

#include "synth/Noise.h"
#include "synth/Osc.h"

#include <memory>

namespace vn
{
// The mode port (0 off, 1 wave, 2 noise) and the noise table of an OscNoise.
struct NoiseCellRecord
{
    PortBase<1, 1>* modePort = nullptr;
    PortBase<1, 16384>* noiseTablePort = nullptr;
};

// An oscillator that can also play noise or be off: the LFOs and the unison voices of one cell.
class OscNoise : public Osc
{
public:
    OscNoise (AudioNode* parentNode, const NoiseCellRecord& cell, const OscillatorRecord& record, const SyncRecord& sync,
              bool perVoice);
    ~OscNoise() override;

    // Osc::noteOn, then the noise from the table's start.
    void noteOn (int note, int velocity, float startPhase) noexcept;

    // One block by the mode: off gives a constant 0, wave plays as Osc::render, noise the table.
    void process (int numSamples) noexcept;

    // a.process (n), then b.process (n); two wave blocks through Osc::renderPair.
    static void processPair (OscNoise& a, OscNoise& b, int numSamples) noexcept;

    PortBase<1, 1>* modePort;
    PortBase<1, 16384>* noiseTablePort;
    std::unique_ptr<Noise> noise;
};
} // namespace vn
