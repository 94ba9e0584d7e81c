#pragma once

namespace vn
{
/*  The last stage of the output: the master gain and a safety limit.

    The gain moves linearly over each segment from the gain of the segment before to the new
    one, so that automation and macro moves of the master volume give no steps; a gain that
    stays the same multiplies every sample by it, as a plain gain stage would. Then every sample
    that is not finite becomes 0 and the rest are held within +-outputLimit (+18 dBFS), so that a
    runaway patch can never hand the host infinities or samples that wreck its mix; samples
    within the limit pass untouched.
*/
class MasterStage
{
public:
    static constexpr float outputLimit = 8.0f;

    // Scales values 0 to n - 1 of left and right (right may be null), then limits them.
    void process (float* left, float* right, int n, float gain) noexcept;

    // A segment without output: nothing to scale, but the next segment ramps from this gain.
    void hold (float gain) noexcept;

    // The next segment starts at its own gain (no ramp from an earlier one).
    void reset() noexcept { started = false; }

    // 0 for a sample that is not finite, otherwise the sample held within +-outputLimit.
    static float limit (float x) noexcept;
    static void limit (float* x, int n) noexcept;

private:
    float previousGain = 0.0f;
    bool started = false;
};
} // namespace vn
