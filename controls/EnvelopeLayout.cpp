/*
 * Turns normalised envelope times into segment widths, and the release time into a tail length and
 * a level factor per pixel. The functions keep no state; compute repeats the weights of
 * totalWeight, so the two must change together or the tail no longer matches the segments.
 */
#include "controls/EnvelopeLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace vn
{
namespace
{
    float fourth (float v) noexcept { return v * v * v * v; }
} // namespace

float EnvelopeLayout::totalWeight (float attack, float decay, float loop) noexcept
{
    return fourth (attack) * 32.0f + fourth (decay) * 16.0f + fourth (loop) * 32.0f;
}

EnvelopeLayout EnvelopeLayout::compute (int width, int zoomMode, float attack, float decay, float loop) noexcept
{
    EnvelopeLayout layout;
    if (zoomMode >= 1 && zoomMode <= 3)
    {
        // Width 300 in mode 2 gives offset -240 and widths of 260: the first segment ends at 20
        // and the second fills 20 to 280.
        const int offsets[3] = { 0, 60 - width, 100 - 2 * width };
        layout.offset = offsets[zoomMode - 1];
        std::fill (std::begin (layout.widths), std::end (layout.widths), width - 40);
        return layout;
    }

    const float w90 = (float) width * 0.9f;
    const float weights[3] = { fourth (attack) * 32.0f, fourth (decay) * 16.0f, fourth (loop) * 32.0f };
    const float total = weights[0] + weights[1] + weights[2];
    for (int s = 0; s < numSegments; ++s)
        layout.widths[s] = total == 0.0f ? (int) (w90 / 3.0f) : std::max (1, (int) (w90 * weights[s] / total));
    return layout;
}

int EnvelopeLayout::tailLength (int width, float attack, float decay, float loop, float release) noexcept
{
    const float total = totalWeight (attack, decay, loop);
    if (total == 0.0f)
        return unboundedTailLength;
    // (float) INT_MAX rounds up to 2^31, hence >= in the test below.
    const float n = (float) (int) ((float) width * 0.9f) * (fourth (release) * 32.0f) / total;
    // Tiny segment times give lengths beyond int; those are limited before the conversion.
    return n >= (float) INT_MAX ? INT_MAX : (int) n;
}

float EnvelopeLayout::tailFactor (int tailLength) noexcept
{
    if (tailLength <= 0)
        return 0.0f;
    // A length of 14 gives 0.5, since 0.5^14 is 1/16384.
    return (float) std::pow (1.0 / 16384.0, 1.0 / (double) tailLength);
}
} // namespace vn
