#pragma once

#include "synth/Osc2.h"
#include "synth/UnisonRandom.h"

#include <cstdint>
#include <memory>

namespace vn
{
// One unison voice's ports in the two-cell bank.
struct UnisonTriple
{
    PortBase<1, 512>* phaseModulationPort = nullptr;
    PortBase<1, 512>* outputPortA = nullptr;
    PortBase<1, 512>* outputPortB = nullptr;
};

struct TwoCellRecord
{
    static constexpr int numVoices = 16;
    PortBase<1, 1>* detunePort = nullptr;
    PortBase<1, 1>* unisonDetunePort = nullptr;
    UnisonTriple unisonPorts[numVoices];
};

/*  The 16 unison voices of an oscillator whose two cells both play waves: one Osc2 per voice,
    one phase for both cells. The detune law is that of OscNoiseUnisono.
*/
class Osc2Unisono : public AudioNode
{
public:
    static constexpr int numVoices = TwoCellRecord::numVoices;

    Osc2Unisono (AudioNode* parentNode, const TwoCellRecord& record, const CellBRecord& cellB,
                 const OscillatorRecord& oscillator, const SyncRecord& sync, UnisonRandom& random);
    ~Osc2Unisono() override;

    void setWave (int cell, WaveSlotPorts& slot) noexcept;

    // Starts all 16 voices: phase 0 for voice (N - 1) / 2 (for even N too), random for the others.
    void noteOn (int note, int velocity, int unisonCount) noexcept;

    // One block of the first unisonCount voices; the others' outputs are left as they are.
    void render (int numSamples, int unisonCount) noexcept;

    /*  The same block, with the A/B crossfade of the voices taken straight from the four-voice
        loop where it runs: voice i's crossfade goes into outputs[i] (marked per-sample) instead
        of its cell outputs. crossfade is the per-sample crossfade block or null for the clamped
        constant. Returns the voices so mixed as bits (bit i: voice i); the cell outputs of the
        other voices hold their block as after render.
    */
    std::uint32_t renderMixed (int numSamples, int unisonCount, const float* crossfade, float constant,
                               PortBase<1, 512>* const* outputs) noexcept;

    PortBase<1, 1>* detunePort;
    PortBase<1, 1>* unisonDetunePort;
    UnisonTriple unisonPorts[numVoices];
    std::unique_ptr<Osc2> oscillators[numVoices];

private:
    std::uint32_t renderVoices (int numSamples, int unisonCount, const float* crossfade, float constant,
                                PortBase<1, 512>* const* outputs) noexcept;

    UnisonRandom& random;
};
} // namespace vn
