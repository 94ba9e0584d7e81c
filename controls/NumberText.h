#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// The number texts of the value displays. JUCE 7 rounds decimal places exactly; these add half
// a unit of the last decimal to the magnitude and truncate, so 0.125 at 2 decimals reads "0.13".

// v with exactly `decimals` digits after a '.', at least one before it, and a leading '-' for
// every negative v (so -0.001 at 2 decimals reads "-0.00"). Works on the value widened to double.
juce::String decimalText (double v, int decimals);

// v truncated toward zero, as a decimal integer.
juce::String integerText (float v);
} // namespace vn
