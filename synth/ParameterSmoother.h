#pragma once

#include "core/AudioNode.h"
#include "core/Port.h"

#include <cstdint>

namespace vn
{
/*  Removes steps from a control value that changes between blocks: three one-pole low-pass
    stages in cascade, in double precision, run in place on one block port. A constant target
    within 2^-14 of the cascade's output leaves the port constant, so a settled smoother costs
    one comparison per block.
*/
class ParameterSmoother : public AudioNode
{
public:
    // timeFactor sets the corner frequency 50 Hz * 2^(8.5 timeFactor).
    ParameterSmoother (AudioNode* parentNode, PortBase<1, 512>* port, float timeFactor);
    ~ParameterSmoother() override = default;

    // The next run jumps to the value it sees instead of gliding to it.
    void reset() noexcept { resetState = 1; }

    // Smooths port in place over n samples (1 to 512); the owner has put the new target in.
    void process (int n) noexcept;

    // a.process (n) and b.process (n) with the two cascades run side by side (the same result).
    static void processPair (ParameterSmoother& a, ParameterSmoother& b, int n) noexcept;

    // The pole of every stage at the current sample rate.
    double computeCoefficient() const noexcept;

    PortBase<1, 512>* port;
    int resetState = 0;  // 1 = reset requested, 2 = running after a reset
    float timeFactor;
    double state1 = 0.0, state2 = 0.0, state3 = 0.0;
    double coefficient = 0.0;
    double complement = 0.0;
    double threshold;

private:
    // Reset, settled check and block fill; false when the port stays as it is.
    bool begin (int n) noexcept;
    // The cascade over the block.
    void run (int n) noexcept;

    // The sample rate's omega factor the coefficient was last computed for.
    double coefficientOmega = 0.0;
    bool coefficientValid = false;

    // The last fixed point run() found: a state that one step with this input (and these
    // coefficients) leaves as it is. Found again at the next block's start, the samples with
    // that input take the output at once, as they would within the block.
    struct FixedPoint
    {
        bool valid = false;
        std::uint64_t s1 = 0, s2 = 0, s3 = 0, c = 0, k = 0;
        std::uint32_t input = 0;
    };
    FixedPoint fixedPoint;
};
} // namespace vn
