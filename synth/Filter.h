#pragma once

#include "core/AudioNode.h"
#include "core/Port.h"

#include <cmath>

namespace vn
{
/*  Base of the filter kernels. The kernels work on stereo blocks (both channels independent,
    state in double, samples in single precision) and may run in place: every sample's input is
    read before that sample's output is written.

    The coefficient laws are shared by all kernels and exposed for the tests.
*/
class Filter : public AudioNode
{
public:
    explicit Filter (AudioNode* parentNode) : AudioNode (parentNode) {}
    ~Filter() override = default;

    // Clears the state that carries from sample to sample.
    virtual void reset() = 0;

    // pi fc / fs for a normalised cutoff c (limited to 0..1): fc = 50 Hz * 2^(8.5 c).
    // omegaFactor is 50 pi / fs (AudioMath::filterOmegaFactor).
    static double omega (float cutoff, double omegaFactor) noexcept;

    // One-pole pole a = exp(-2 pi fc / fs).
    static double onePoleCoefficient (float cutoff, double omegaFactor) noexcept;

    // State-variable coefficient f = 2 sin(pi fc / fs), before the stability clamp. Below
    // 44.1 kHz fc is held at the share of the rate that the top cutoff has at 44.1 kHz (0.41 fs):
    // higher, the sine comes close to 2, then falls back and turns negative above fs / 2, which no
    // clamp from above catches and which makes the update grow without bound.
    static double stateVariableCoefficient (float cutoff, double omegaFactor) noexcept;

    // Damping q from a normalised resonance r: 0.01 above 0.99, else 1 - r for r > 0, else 1.
    static double damping (float resonance) noexcept
    {
        if (resonance > 0.99f)
            return 0.01;
        return resonance > 0.0f ? 1.0 - static_cast<double> (resonance) : 1.0;
    }

    // Keeps the state-variable update stable: f >= 2 - q becomes (2 - q) - 0.01.
    static double clampFrequency (double f, double q) noexcept { return f >= 2.0 - q ? (2.0 - q) - 0.01 : f; }

    // True when every value is finite: a state that is not is cleared, so that one bad input
    // block (a non-finite or enormous sample or control value) does not keep the slot silent or
    // broken until the next note resets it.
    static bool allFinite (double a, double b, double c, double d) noexcept
    {
        return std::isfinite (a) && std::isfinite (b) && std::isfinite (c) && std::isfinite (d);
    }
    static bool allFinite (double a, double b) noexcept { return std::isfinite (a) && std::isfinite (b); }

    // Added to every state update so that a silent input never leaves denormal states.
    static constexpr double antiDenormal = static_cast<double> (1e-14f);
};
} // namespace vn
