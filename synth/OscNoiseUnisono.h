#pragma once

#include "synth/OscNoise.h"
#include "synth/UnisonRandom.h"

#include <memory>

namespace vn
{
// One unison voice's ports: its phase-modulation input and its output block.
struct UnisonPair
{
    PortBase<1, 512>* phaseModulationPort = nullptr;
    PortBase<1, 512>* outputPort = nullptr;
};

// The bank of one wave cell: mode, detune, unison detune, then the 16 voices' ports.
struct CellBankRecord
{
    static constexpr int numVoices = 16;
    PortBase<1, 1>* modePort = nullptr;
    PortBase<1, 1>* detunePort = nullptr;
    PortBase<1, 1>* unisonDetunePort = nullptr;
    UnisonPair unisonPorts[numVoices];
};

/*  The 16 unison voices of one wave cell (wave, noise or off), used when the other cell is off
    or either cell plays noise. In wave mode voice i of N plays at detune D - U + i 2U / (N - 1),
    handed to it as a value: the Detune parameter port is only read.
*/
class OscNoiseUnisono : public AudioNode
{
public:
    static constexpr int numVoices = CellBankRecord::numVoices;

    OscNoiseUnisono (AudioNode* parentNode, const CellBankRecord& record, const NoiseCellRecord& cell,
                     const OscillatorRecord& oscillator, const SyncRecord& sync, UnisonRandom& random);
    ~OscNoiseUnisono() override;

    void setWave (WaveSlotPorts& slot) noexcept;

    // Starts all 16 voices: phase 0 for the middle voice of an odd count, random phases for the
    // others, and the noise from the table's start.
    void noteOn (int note, int velocity, int unisonCount) noexcept;

    // One block of the first unisonCount voices; the others become constant 0.
    void render (int numSamples, int unisonCount) noexcept;

    PortBase<1, 1>* modePort;
    PortBase<1, 1>* detunePort;
    PortBase<1, 1>* unisonDetunePort;
    UnisonPair unisonPorts[numVoices];
    std::unique_ptr<OscNoise> oscillators[numVoices];

private:
    UnisonRandom& random;
};
} // namespace vn
