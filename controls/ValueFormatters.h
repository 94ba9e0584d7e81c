#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// Turns a parameter's normalised value (0..1) into the text of its value display.
using ValueFormatter = juce::String (*) (float);

// Building blocks that take physical values.
juce::String formatTime (float seconds);
juce::String formatFrequency (float hertz);

juce::String formatBipolar36 (float x);
juce::String formatTime8Off (float x);
juce::String formatTime32 (float x);
juce::String formatTime32b (float x);
juce::String formatTime16 (float x);
juce::String formatTime32Off (float x);
juce::String formatLfoRate (float x);
juce::String formatCutoff (float x);
juce::String formatDecibels (float x);
juce::String formatDecibelsInfinite (float x);
juce::String formatWaveMix (float x);
juce::String formatPan (float x);
juce::String formatSigned (float v);  // v as it comes, not normalised
juce::String formatPercentBipolarNumber (float x);
juce::String formatPercentNumber (float x);
juce::String formatPercentBipolar (float x);
juce::String formatPercent (float x);
juce::String formatBipolar (float x);
juce::String formatPlain (float x);
juce::String formatSemitones (float x);
} // namespace vn
