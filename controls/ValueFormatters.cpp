/*
 * Maps parameter values to display text, mostly in two stages: a curve turns the normalised value
 * into seconds, hertz, decibels or percent, then a range test picks the unit and the number of
 * decimals. formatTime and formatFrequency are the shared second stage for the time and rate
 * curves. Exact comparisons with 0, 0.5 or 1 catch the end and centre positions that have a fixed
 * text.
 */
#include "controls/ValueFormatters.h"

#include "controls/NumberText.h"

#include <cmath>

// All arithmetic stays in 32-bit floats, in the order written: the display thresholds depend on it.
namespace vn
{
namespace
{
// A text that rounded up to the next order of magnitude drops its surplus decimal.
juce::String shortened (const juce::String& text, const char* from, const char* to)
{
    return text == from ? juce::String (to) : text;
}

float timeFourthPower (float x, float scale)
{
    const float square = x * x;
    return square * square * scale;
}
} // namespace

juce::String formatTime (float t)
{
    if (t >= 1.0f)
        return decimalText (t, 2) + "s";
    // The range tests below use the unrounded seconds, not ms: 0.05 s falls in the one-decimal
    // range and 0.5 s shows as whole milliseconds.
    const float ms = t * 1000.0f;
    if (t >= 0.1f)
        return integerText (ms) + "ms";
    if (t >= 0.01f)
        return decimalText (ms, 1) + "ms";
    return decimalText (ms, 2) + "ms";
}

juce::String formatFrequency (float f)
{
    if (f >= 10000.0f)
        return decimalText (f / 1000.0f, 1) + "kHz";
    if (f >= 1000.0f)
        return decimalText (f / 1000.0f, 2) + "kHz";
    if (f >= 100.0f)
        return integerText (f) + "Hz";
    if (f >= 10.0f)
        return decimalText (f, 1) + "Hz";
    if (f >= 1.0f)
        return decimalText (f, 2) + "Hz";
    return decimalText (f, 3) + "Hz";
}

juce::String formatBipolar36 (float x)
{
    if (x == 0.5f)
        return "0";
    // Maps 0..1 to -36..36, so 0.75 gives 18.
    return integerText ((x * 2.0f - 1.0f) * 36.0f);
}

juce::String formatTime8Off (float x)
{
    if (x == 0.0f)
        return "Off";
    // Eight times the fourth power of x: 0.5 gives 0.5 s, shown in milliseconds. The order of the
    // factors differs from timeFourthPower, so the last float bits may differ too.
    return formatTime (((x * 8.0f) * x * x) * x);
}

juce::String formatTime32 (float x) { return formatTime (timeFourthPower (x, 32.0f)); }
juce::String formatTime32b (float x) { return formatTime32 (x); }
juce::String formatTime16 (float x) { return formatTime (timeFourthPower (x, 16.0f)); }

juce::String formatTime32Off (float x)
{
    // The cut is made on the time, not on x: 0.04 gives about 0.00008 s and reads Off, as does
    // every x below about 0.044.
    const float t = timeFourthPower (x, 32.0f);
    if (t < 0.0001220703125f)
        return "Off";
    return formatTime (t);
}

// Exponential over 18 octaves: 0 gives 0.02 Hz, 0.5 gives 10.24 Hz and 1 gives about 5243 Hz.
juce::String formatLfoRate (float x) { return formatFrequency (std::pow (2.0f, x * 18.0f) * 0.02f); }
// Spans 8.5 octaves, from 50 Hz at 0 to about 18.1 kHz at 1.
juce::String formatCutoff (float x) { return formatFrequency (std::pow (2.0f, x * 8.5f) * 50.0f); }

juce::String formatDecibels (float x)
{
    if (x == 0.0f)
        return "Off";
    // Equals 6 + 6 * log2 (x), so each halving takes off 6 dB: 1 gives 6, 0.5 gives 0 and 0.125
    // gives -12. Zero has to be caught above because of the division.
    const float d = 6.0f - (std::log (1.0f / x) * 6.0f) / std::log (2.0f);
    if (d <= -10.0f)
        return decimalText (d, 1) + "dB";
    return decimalText (d, 2) + "dB";
}

juce::String formatDecibelsInfinite (float x)
{
    if (x == 0.0f)
        return "Infinite";
    // Halving x first puts full scale at 0 dB instead of 6.
    return formatDecibels (x * 0.5f);
}

juce::String formatWaveMix (float x)
{
    if (x == 0.0f)
        return "Wave 1";
    if (x == 1.0f)
        return "Wave 2";
    // The second share is derived from the rounded first, so the two add up to 100: 0.25 gives
    // 75:25.
    const int a = static_cast<int> (std::floor (100.0f - x * 100.0f + 0.5f));
    return juce::String (a) + ":" + juce::String (100 - a);
}

juce::String formatPan (float x)
{
    if (x == 0.0f)
        return "L";
    if (x == 0.5f)
        return "C";
    if (x == 1.0f)
        return "R";
    // Distance from the centre in percent: 0.25 gives -50, which the sign flip turns into 50 on
    // the left.
    float p = x * 200.0f - 100.0f;
    if (x < 0.5f)
        p = -p;
    const char* side = x < 0.5f ? "L" : "R";
    if (p < 10.0f)
        return shortened (decimalText (p, 1), "10.0", "10") + side;
    return integerText (p) + side;
}

juce::String formatSigned (float v)
{
    if (v == 0.0f)
        return {};
    const float magnitude = std::fabs (v);
    // The inner call handles the positive round-up and the outer one the negative: 0.996 becomes
    // 1.0 and -0.996 becomes -1.0.
    if (magnitude < 1.0f)
        return shortened (shortened (decimalText (v, 2), "1.00", "1.0"), "-1.00", "-1.0");
    if (magnitude < 10.0f)
        return shortened (shortened (decimalText (v, 1), "10.0", "10"), "-10.0", "-10");
    return integerText (v);
}

juce::String formatPercentBipolarNumber (float x) { return formatSigned (x * 200.0f - 100.0f); }

juce::String formatPercentNumber (float x)
{
    if (x == 0.0f)
        return {};
    // The decimals shrink as the value grows: x = 0.005 is 0.5 percent with two decimals, 0.05 is
    // 5 with one, 0.5 is 50 with none.
    const float p = x * 100.0f;
    if (p < 1.0f)
        return shortened (decimalText (p, 2), "1.00", "1.0");
    if (p < 10.0f)
        return shortened (decimalText (p, 1), "10.0", "10");
    return integerText (p);
}

juce::String formatPercentBipolar (float x) { return integerText (x * 200.0f - 100.0f) + "%"; }
juce::String formatPercent (float x) { return integerText (x * 100.0f) + "%"; }

juce::String formatBipolar (float x)
{
    if (x == 0.5f)
        return "0.00";
    return decimalText (x * 2.0f - 1.0f, 2);
}

juce::String formatPlain (float x) { return decimalText (x, 2); }

juce::String formatSemitones (float x)
{
    if (x == 0.0f)
        return "- 1 semi";
    if (x == 1.0f)
        return "1 semi";
    // Between the two ends the number stands without a unit: 0.25 gives -0.50.
    return formatBipolar (x);
}
} // namespace vn
