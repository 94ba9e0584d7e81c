#include "synth/WaveData.h"

namespace vn
{
WaveData::WaveData() = default;

// Members go in reverse order: the redo stacks, then the undo stacks, then the rest.
WaveData::~WaveData() = default;

void WaveData::assignParameterIndices (int32_t first) noexcept
{
    int32_t a = first;
    auto assign = [this, &a] (int wave, int point)
    {
        xIndex[wave][point] = a;
        yIndex[wave][point] = a + 1;
        typeIndex[wave][point] = a + 2;
        a += 3;
    };

    for (int half = 0; half < 2; ++half)
        for (int wave = 0; wave < 10; ++wave)
            for (int p = 0; p < 20; ++p)
                assign (wave, half * 20 + p);

    for (int wave = 10; wave < numWaves; ++wave)
        for (int p = 0; p < numPoints; ++p)
            assign (wave, p);
}
} // namespace vn
