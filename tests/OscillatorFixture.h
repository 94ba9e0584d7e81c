#pragma once

// A root node (port store and DSP context) with wave slots filled with random tables, for the
// oscillator, unison and mixer tests.

#include "core/AudioNode.h"
#include "synth/OscWaveMixUnisono.h"

#include <cstring>
#include <memory>
#include <random>

namespace oscillatorTest
{
// Random tables in a wave slot (every entry distinct with near certainty, so a wrong index
// shows), and a chosen end-value sample.
inline void fillSlot (vn::AllPorts& p, int slot, unsigned seed, float endValue = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    auto& s = p.waveSlots[slot];
    for (auto& v : s.drawnWave.data)
        v = u (rng);
    for (auto& v : s.mipPyramid.data)
        v = u (rng);
    for (auto& v : s.phaseTables.data)
        v = u (rng);
    s.drawnWave.data[32764] = endValue;
}

struct Engine
{
    std::unique_ptr<vn::AudioNode> root { std::make_unique<vn::AudioNode> (nullptr) };
    vn::AllPorts& p { *root->ports };
    vn::AudioMath& math { *root->math };

    void fillSlot (int slot, unsigned seed, float endValue = 0.5f) { oscillatorTest::fillSlot (p, slot, seed, endValue); }
};

// Oscillator osc (0 to 2) of a voice wired to its ports in the store, as the voice wires it.
inline std::unique_ptr<vn::OscWaveMixUnisono> makeOscillator (vn::AudioNode& root, int osc,
                                                              std::uint64_t seed = vn::UnisonRandom::defaultSeed)
{
    using namespace vn;
    auto& p = *root.ports;
    OscillatorBankRecord bank;
    bank.modePortA = &p.cellMode[2 * osc];
    bank.modePortB = &p.cellMode[2 * osc + 1];
    bank.detunePort = &p.oscDetune[osc];
    bank.noiseTablePort = &p.noiseTable;
    bank.crossfadePort = &p.oscCrossfade[osc].voiceSignal;
    bank.unisonDetunePort = &p.unisonDetune;
    for (int i = 0; i < 16; ++i)
        bank.unisonPorts[i] = { &p.oscPhase[osc].unisonSignals[i], &p.unisonOutput[osc][i] };
    OscillatorRecord r;
    r.qualityPort = &p.quality;
    r.rateModulationPort = &p.oscPitch[osc].voiceSignal;
    SyncRecord s;
    s.rateModePort = &p.oscSpeedType;
    s.pitchPort = &p.oscPitch[osc].control;
    s.detunePort = &p.oscDetune[osc];
    return std::make_unique<OscWaveMixUnisono> (&root, bank, r, s, seed);
}

// Oscillator 1 of a voice.
inline std::unique_ptr<vn::OscWaveMixUnisono> makeFirstOscillator (vn::AudioNode& root,
                                                                   std::uint64_t seed = vn::UnisonRandom::defaultSeed)
{
    return makeOscillator (root, 0, seed);
}

inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }
} // namespace oscillatorTest
