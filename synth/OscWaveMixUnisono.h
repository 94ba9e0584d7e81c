#pragma once

#include "synth/Osc2Unisono.h"
#include "synth/OscNoiseUnisono.h"
#include "synth/UnisonRandom.h"

#include <memory>

namespace vn
{
// The ports of one oscillator of a voice: six ports, then its 16 unison voices' ports (their
// phase-modulation inputs and the oscillator's own unison output blocks).
struct OscillatorBankRecord
{
    static constexpr int numVoices = 16;
    PortBase<1, 1>* modePortA = nullptr;
    PortBase<1, 1>* modePortB = nullptr;
    PortBase<1, 1>* detunePort = nullptr;
    PortBase<1, 16384>* noiseTablePort = nullptr;
    PortBase<1, 512>* crossfadePort = nullptr;  // the voice's crossfade signal
    PortBase<1, 1>* unisonDetunePort = nullptr;
    UnisonPair unisonPorts[numVoices];
    // Shared by the banks that write the same outputs: how many of them, from the first, may
    // hold anything but the constant 0 (null: any of them may).
    int* outputsInUse = nullptr;
};

/*  One oscillator of a voice: up to 16 unison copies, each a crossfade of wave cells A and B.
    Per block it renders the cheapest bank for the cells' modes (both waves: the two-cell bank;
    noise in either cell: both cell banks; one cell on: that cell's bank at full level) into the
    port store's shared cell blocks, then crossfades them into its own unison outputs.

    The start phases come from a generator this object owns, seeded at construction.
*/
class OscWaveMixUnisono : public AudioNode
{
public:
    static constexpr int numVoices = OscillatorBankRecord::numVoices;

    OscWaveMixUnisono (AudioNode* parentNode, const OscillatorBankRecord& record, const OscillatorRecord& oscillator,
                       const SyncRecord& sync, std::uint64_t randomSeed = UnisonRandom::defaultSeed);
    ~OscWaveMixUnisono() override;

    // Binds cell 0 (A) or 1 (B) to a wave slot in the cell's bank and in the two-cell bank.
    void setWave (int cell, WaveSlotPorts& slot) noexcept;

    // Note-on of cell bank A, cell bank B and the two-cell bank, with the same arguments.
    void noteOn (int note, int velocity, int unisonCount) noexcept;

    // One block into the first unisonCount unison outputs; the others become constant 0.
    void render (int numSamples, int unisonCount) noexcept;

    UnisonRandom& getRandom() noexcept { return random; }

    PortBase<1, 1>* modePortA;
    PortBase<1, 1>* modePortB;
    PortBase<1, 1>* detunePort;
    PortBase<1, 16384>* noiseTablePort;
    PortBase<1, 512>* crossfadePort;
    PortBase<1, 1>* unisonDetunePort;
    UnisonPair unisonPorts[numVoices];
    int* outputsInUse;

private:
    UnisonRandom random;  // before the banks, which keep a reference to it

public:
    std::unique_ptr<OscNoiseUnisono> cellBanks[2];
    std::unique_ptr<Osc2Unisono> twoCellBank;

private:
    // Voices whose bit is set in skip already hold their crossfade.
    void crossfade (PortBase<1, 512>* const* a, PortBase<1, 512>* const* b, int numSamples, int unisonCount,
                    std::uint32_t skip = 0) noexcept;
};
} // namespace vn
