#include "synth/Filter.h"

#include "core/AudioMath.h"

#include <algorithm>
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
    // The top cutoff's share of the rate at 44.1 kHz (50 pi / 44100 as AudioMath has it).
    static const double topOmega = omega (1.0f, 157.07963267948966 / 44100.0);
    return 2.0 * std::sin (std::min (omega (cutoff, omegaFactor), topOmega));
}
} // namespace vn
