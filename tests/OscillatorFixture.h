#pragma once

// A root node (port store and DSP context) with wave slots filled with random tables, for the
// oscillator, unison and mixer tests.

#include "core/AudioNode.h"

#include <cstring>
#include <memory>
#include <random>

namespace oscillatorTest
{
struct Engine
{
    std::unique_ptr<vn::AudioNode> root { std::make_unique<vn::AudioNode> (nullptr) };
    vn::AllPorts& p { *root->ports };
    vn::AudioMath& math { *root->math };

    // Random tables in a wave slot (every entry distinct with near certainty, so a wrong index
    // shows), and a chosen end-value sample.
    void fillSlot (int slot, unsigned seed, float endValue = 0.5f)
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
};

inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }
} // namespace oscillatorTest
