#include "synth/ParameterSmoother.h"

#include "core/AudioMath.h"

#include <cmath>
#include <cstring>

namespace vn
{
ParameterSmoother::ParameterSmoother (AudioNode* parentNode, PortBase<1, 512>* smoothedPort, float factor)
    : AudioNode (parentNode), port (smoothedPort), timeFactor (factor), threshold (1.0 / std::pow (2.0, 14.0))
{
}

double ParameterSmoother::computeCoefficient() const noexcept
{
    return std::exp (-2.0 * std::exp (static_cast<double> (timeFactor) * cutoffRangeLog) * math->filterOmegaFactor);
}

void ParameterSmoother::process (int n) noexcept
{
    if (n <= 0)
        return;
    if (resetState == 1)
    {
        state1 = state2 = state3 = static_cast<double> (port->data[0]);
        resetState = 2;
    }

    float* values = port->data;
    if (! port->perSample)
    {
        const double target = static_cast<double> (values[0]);
        if (std::abs (target - state3) <= threshold)
            return;
        for (int i = 1; i < n; ++i)
            values[i] = values[0];
        port->perSample = true;
    }

    // The pole depends on the sample rate alone: computed again only when that changes.
    const double omega = math->filterOmegaFactor;
    if (! coefficientValid || std::memcmp (&omega, &coefficientOmega, sizeof omega) != 0)
    {
        coefficient = computeCoefficient();
        complement = 1.0 - coefficient;
        coefficientOmega = omega;
        coefficientValid = true;
    }
    const double c = coefficient;
    const double k = complement;
    constexpr double antiDenormal = static_cast<double> (1e-14f);
    double s1 = state1, s2 = state2, s3 = state3;
    for (int i = 0; i < n; ++i)
    {
        const double x = static_cast<double> (values[i]);
        s1 = x * k + s1 * c + antiDenormal;
        s2 = s1 * k + s2 * c;
        s3 = s2 * k + s3 * c;
        values[i] = static_cast<float> (s3);
    }
    state1 = s1;
    state2 = s2;
    state3 = s3;
}
} // namespace vn
