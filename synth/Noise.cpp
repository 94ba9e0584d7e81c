/*
 * Copies consecutive table samples into the output block, each call going on where the last one
 * stopped.
 */
#include "synth/Noise.h"

namespace vn
{
Noise::Noise (AudioNode* parentNode, PortBase<1, 16384>* noiseTable, PortBase<1, 512>* output)
    : AudioNode (parentNode), noiseTablePort (noiseTable), outputPort (output)
{
}

void Noise::process (int numSamples) noexcept
{
    outputPort->perSample = true;
    float* out = outputPort->channel[0];
    const float* table = noiseTablePort->data;
    int p = position;
    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = table[p];
        // Masking works as a wrap because tableSize is a power of two.
        p = (p + 1) & (tableSize - 1);
    }
    position = p;
}
} // namespace vn
