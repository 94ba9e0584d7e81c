#pragma once

#include "core/AudioNode.h"

namespace vn
{
// Loops the shared noise table into one output block from its own position.
class Noise : public AudioNode
{
public:
    Noise (AudioNode* parentNode, PortBase<1, 16384>* noiseTable, PortBase<1, 512>* output);

    // numSamples table values from the current position, wrapping 16,383 -> 0, unscaled.
    void process (int numSamples) noexcept;
    void reset() noexcept { position = 0; }

    static constexpr int tableSize = 16384;

    PortBase<1, 16384>* noiseTablePort;
    PortBase<1, 512>* outputPort;
    int position = 0;
};
} // namespace vn
