#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// A macro target's parameter name made to fit the panel's 118-pixel label: longer than 17
// characters, it loses the blanks before the digits 1 to 4; still longer, " -> " and " * " lose
// theirs.
juce::String shortenMacroTargetName (juce::String name);
} // namespace vn
