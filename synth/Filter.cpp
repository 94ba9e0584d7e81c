#include "synth/Filter.h"

#include "core/AudioMath.h"

#include <algorithm>
#include <cmath>

namespace vn
{
namespace
{
// omega of the top cutoff at 44.1 kHz: exp (cutoffRangeLog) x 50 pi / 44100, formed as AudioMath
// forms them (computed here, at load time, rather than on the audio thread's first call).
const double topOmega = std::exp (8.5 * std::log (2.0)) * (157.07963267948966 / 44100.0);
} // namespace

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
    return 2.0 * std::sin (std::min (omega (cutoff, omegaFactor), topOmega));
}
} // namespace vn
