#pragma once

#include "core/AudioNode.h"

namespace vn
{
/*  Fills the noise table once, at start-up, from the built-in noise sample (16,384 16-bit
    samples of Gaussian noise): value i = 1.36 x s16 / 65,536. A sample that cannot be read
    leaves a table of zeros.
*/
class GaussianNoise : public AudioNode
{
public:
    GaussianNoise (AudioNode* parentNode, PortBase<1, 16384>* noiseTable);

    static constexpr const char* resourceName = "noise.wav";
    static constexpr int tableSize = 16384;

    PortBase<1, 16384>* noiseTablePort;
};
} // namespace vn
