/*
 * Formats numbers from a whole count of last-place units, so the point is only inserted into
 * finished digits.
 */
#include "controls/NumberText.h"

#include <cmath>
#include <cstdint>

namespace vn
{
juce::String decimalText (double v, int decimals)
{
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;

    const auto units = static_cast<std::uint64_t> (std::fabs (v) * scale + 0.5);
    auto digits = juce::String (static_cast<juce::uint64> (units));
    if (decimals > 0)
    {
        // 0.05 at 2 decimals is 5 units, padded to "005" and split into "0.05".
        digits = digits.paddedLeft ('0', decimals + 1);
        digits = digits.dropLastCharacters (decimals) + "." + digits.getLastCharacters (decimals);
    }
    return (v < 0.0 ? "-" : "") + digits;
}

juce::String integerText (float v)
{
    return juce::String (static_cast<int> (v));
}
} // namespace vn
