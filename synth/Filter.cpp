#include "synth/Filter.h"

#include "core/AudioMath.h"

#include <cmath>

namespace vn
{
double Filter::omega (float cutoff, double omegaFactor) noexcept
{
    if (cutoff < 0.0f)
        cutoff = 0.0f;
    else if (cutoff > 1.0f)
        cutoff = 1.0f;
    return std::exp (static_cast<double> (cutoff) * cutoffRangeLog) * omegaFactor;
}

double Filter::onePoleCoefficient (float cutoff, double omegaFactor) noexcept
{
    return std::exp (omega (cutoff, omegaFactor) * -2.0);
}

double Filter::stateVariableCoefficient (float cutoff, double omegaFactor) noexcept
{
    return 2.0 * std::sin (omega (cutoff, omegaFactor));
}

double Filter::damping (float resonance) noexcept
{
    if (resonance > 0.99f)
        return 0.01;
    return resonance > 0.0f ? 1.0 - static_cast<double> (resonance) : 1.0;
}

double Filter::clampFrequency (double f, double q) noexcept
{
    return f >= 2.0 - q ? (2.0 - q) - 0.01 : f;
}
} // namespace vn
