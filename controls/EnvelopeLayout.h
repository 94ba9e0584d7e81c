#pragma once

namespace vn
{
/*  The arithmetic of the envelope editor: how wide its Attack, Decay and Loop segments are drawn
    after the envelope's time parameters (normalised 0..1), and the release tail after them.
    Segment weights follow the times' fourth powers (attack and loop up to 32 s, decay 16 s).
*/
struct EnvelopeLayout
{
    static constexpr int numSegments = 3;
    // The tail length when all three segment times are 0.
    static constexpr int unboundedTailLength = 10000;

    // Left edge of the first segment and the width of each, the separating column included.
    int offset = 0;
    int widths[numSegments] {};

    // zoomMode 0 sizes the segments in proportion to their times in 90% of the width; 1, 2 or 3
    // shows only the Attack, Decay or Loop segment, with 20 pixels of the one before it.
    static EnvelopeLayout compute (int width, int zoomMode, float attack, float decay, float loop) noexcept;

    // attack^4 x 32 + decay^4 x 16 + loop^4 x 32.
    static float totalWeight (float attack, float decay, float loop) noexcept;

    // The tail's length in pixels: 90% of the width scaled by the release's weight against the
    // segments' (at most INT_MAX for vanishing segment times).
    static int tailLength (int width, float attack, float decay, float loop, float release) noexcept;

    // The level factor per pixel that takes the tail down to 2^-14 over its length.
    static float tailFactor (int tailLength) noexcept;
};
} // namespace vn
