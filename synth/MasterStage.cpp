#include "synth/MasterStage.h"

#include "core/Bits.h"

#include <cmath>

namespace vn
{
float MasterStage::limit (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    return x > outputLimit ? outputLimit : (x < -outputLimit ? -outputLimit : x);
}

void MasterStage::limit (float* x, int n) noexcept
{
    // Almost always every sample is within the limit: look first, change only then.
    bool inside = true;
    for (int i = 0; i < n; ++i)
        inside = inside & (std::abs (x[i]) <= outputLimit);
    if (inside)
        return;
    for (int i = 0; i < n; ++i)
        x[i] = limit (x[i]);
}

void MasterStage::hold (float gain) noexcept
{
    previousGain = gain;
    started = true;
}

void MasterStage::process (float* left, float* right, int n, float gain) noexcept
{
    if (n <= 0)
        return;
    const float from = started ? previousGain : gain;
    hold (gain);
    float* channels[2] = { left, right };
    for (float* x : channels)
    {
        if (x == nullptr)
            continue;
        if (bitsOf (from) == bitsOf (gain))
        {
            for (int i = 0; i < n; ++i)
                x[i] *= gain;
        }
        else
        {
            // Sample i takes the gain at (i + 1) / n of the way: the last one has the new gain.
            const float step = (gain - from) / static_cast<float> (n);
            for (int i = 0; i < n; ++i)
                x[i] *= i == n - 1 ? gain : from + step * static_cast<float> (i + 1);
        }
        limit (x, n);
    }
}
} // namespace vn
