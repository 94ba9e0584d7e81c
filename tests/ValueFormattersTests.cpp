// The display texts of parameter values, case by case, including the ties where the displays'
// rounding (half a unit added, then truncated) differs from exact decimal rounding.
#include "controls/NumberText.h"
#include "controls/ValueFormatters.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table below. The name is kept beside the function because a failure message could
// not otherwise say which formatter went wrong.
struct FormatCase
{
    const char* formatterName;
    vn::ValueFormatter formatter;
    float value;
    const char* expected;
};

// The one argument f becomes both the text of the name and the function in vn, so the two cannot
// disagree. The macro is undefined after the table to keep so common a name from leaking.
#define CASE(f, v, text) FormatCase { #f, vn::f, v, text }

// Many rows sit on either side of a switch in form. The number of decimals is chosen before
// rounding: 9999 Hz is 9.999 kHz, gets two decimals and becomes 10.00kHz, while 10000 Hz gets one.
// Others pin a curve: formatTime32b at 0.5 gives 32 * 0.5^4 = 2 seconds, and formatDecibels gives
// 6 dB for each doubling around 0.5, so 0.25 is -6.00dB. Some cut instead of rounding:
// formatPercent turns 99.9 into 99%.
const FormatCase formatCases[] = {
    CASE (formatTime, 1.0f, "1.00s"),
    CASE (formatTime, 0.5f, "500ms"),
    CASE (formatTime, 0.0999f, "99.9ms"),
    CASE (formatTime, 0.005f, "5.00ms"),
    CASE (formatTime, 0.0f, "0.00ms"),
    CASE (formatTime, 0.1f, "100ms"),
    CASE (formatTime, 0.01f, "10.0ms"),
    CASE (formatFrequency, 12345.0f, "12.3kHz"),
    CASE (formatFrequency, 1000.0f, "1.00kHz"),
    CASE (formatFrequency, 440.0f, "440Hz"),
    CASE (formatFrequency, 55.55f, "55.5Hz"),
    CASE (formatFrequency, 0.5f, "0.500Hz"),
    CASE (formatFrequency, 10000.0f, "10.0kHz"),
    CASE (formatFrequency, 9999.0f, "10.00kHz"),
    CASE (formatTime8Off, 0.0f, "Off"),
    CASE (formatTime8Off, 1.0f, "8.00s"),
    CASE (formatTime32, 1.0f, "32.00s"),
    CASE (formatTime32b, 1.0f, "32.00s"),
    CASE (formatTime32b, 0.5f, "2.00s"),
    CASE (formatTime16, 0.5f, "1.00s"),
    CASE (formatTime32Off, 0.0f, "Off"),
    CASE (formatTime32Off, 0.0441f, "Off"),
    CASE (formatTime32Off, 0.0442f, "0.12ms"),
    CASE (formatTime32Off, 1.0f, "32.00s"),
    CASE (formatCutoff, 0.0f, "50.0Hz"),
    CASE (formatCutoff, 1.0f, "18.1kHz"),
    CASE (formatLfoRate, 0.0f, "0.020Hz"),
    CASE (formatLfoRate, 1.0f, "5.24kHz"),
    CASE (formatDecibels, 0.0f, "Off"),
    CASE (formatDecibels, 0.1f, "-13.9dB"),
    CASE (formatDecibels, 0.25f, "-6.00dB"),
    CASE (formatDecibels, 0.5f, "0.00dB"),
    CASE (formatDecibels, 1.0f, "6.00dB"),
    CASE (formatDecibelsInfinite, 0.0f, "Infinite"),
    CASE (formatDecibelsInfinite, 1.0f, "0.00dB"),
    CASE (formatBipolar36, 0.5f, "0"),
    CASE (formatBipolar36, 0.75f, "18"),
    CASE (formatBipolar36, 0.25f, "-18"),
    CASE (formatBipolar36, 1.0f, "36"),
    CASE (formatWaveMix, 0.0f, "Wave 1"),
    CASE (formatWaveMix, 1.0f, "Wave 2"),
    CASE (formatWaveMix, 0.25f, "75:25"),
    CASE (formatWaveMix, 0.999f, "0:100"),
    CASE (formatPan, 0.0f, "L"),
    CASE (formatPan, 0.5f, "C"),
    CASE (formatPan, 1.0f, "R"),
    CASE (formatPan, 0.25f, "50L"),
    CASE (formatPan, 0.52f, "4.0R"),
    CASE (formatPan, 0.549f, "9.8R"),
    CASE (formatPan, 0.5499f, "10R"),
    CASE (formatPan, 0.4501f, "10L"),
    CASE (formatSigned, 0.0f, ""),
    CASE (formatSigned, 0.999f, "1.0"),
    CASE (formatSigned, -0.999f, "-1.0"),
    CASE (formatSigned, -0.004f, "-0.00"),
    CASE (formatSigned, 9.96f, "10"),
    CASE (formatSigned, -9.96f, "-10"),
    CASE (formatSigned, 12.7f, "12"),
    CASE (formatSigned, -12.7f, "-12"),
    CASE (formatPercentBipolarNumber, 0.5f, ""),
    CASE (formatPercentBipolarNumber, 1.0f, "100"),
    CASE (formatPercentBipolarNumber, 0.0f, "-100"),
    CASE (formatPercentNumber, 0.0f, ""),
    CASE (formatPercentNumber, 0.0999f, "10"),
    CASE (formatPercentNumber, 0.005f, "0.50"),
    CASE (formatPercentNumber, 0.5f, "50"),
    CASE (formatPercent, 0.999f, "99%"),
    CASE (formatPercent, 1.0f, "100%"),
    CASE (formatPercentBipolar, 0.25f, "-50%"),
    CASE (formatPercentBipolar, 0.5f, "0%"),
    CASE (formatBipolar, 0.5f, "0.00"),
    CASE (formatBipolar, 0.0f, "-1.00"),
    CASE (formatPlain, 0.125f, "0.13"),
    CASE (formatPlain, 1.0f, "1.00"),
    CASE (formatSemitones, 0.0f, "- 1 semi"),
    CASE (formatSemitones, 0.5f, "0.00"),
    CASE (formatSemitones, 0.75f, "0.50"),
    CASE (formatSemitones, 1.0f, "1 semi"),
};

#undef CASE
} // namespace

TEST (ValueFormatters, EveryCaseGivesItsText)
{
    // Expected texts are compared as JUCE strings, by content. The value printed on failure tells
    // apart the rows that share a formatter.
    for (const auto& c : formatCases)
        EXPECT_EQ (c.formatter (c.value), juce::String (c.expected)) << c.formatterName << " (" << c.value << ")";
}

// Rounding works on the magnitude and the sign is put back afterwards. For 0.125 at two decimals,
// 12.5 + 0.5 is cut to 13, giving 0.13, and -0.125 gives -0.13 the same way. The sign survives
// even when no digit does, so -0.001 gives -0.00.
TEST (NumberText, TiesRoundUpInMagnitudeAndNegativesKeepTheirSign)
{
    struct Case { double value; int decimals; const char* expected; };
    // The first three values are exact in binary, so they are true ties and not decimals that
    // happen to lie near one. Later rows check a carry into a new digit, 9.996 to 10.00, zeros
    // filled in after the point, 0.050, and whole numbers written without a point.
    const Case cases[] = {
        { 0.125, 2, "0.13" },   // exact rounding would give 0.12
        { 2.25, 1, "2.3" },     // and 2.2
        { 6.125, 2, "6.13" },
        { -0.125, 2, "-0.13" },
        { -0.001, 2, "-0.00" },
        { 0.0, 0, "0" },
        { 9.996, 2, "10.00" },
        { 0.05, 3, "0.050" },
        { 123.0, 0, "123" },
        { 0.5, 0, "1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vn::decimalText (c.value, c.decimals), juce::String (c.expected)) << c.value << " at " << c.decimals;

    // Unlike decimalText, integerText drops the fraction towards zero without adding half a unit,
    // so 99.9 gives 99. It also loses the sign when nothing is left: -0.7 gives plain 0.
    EXPECT_EQ (vn::integerText (-0.7f), "0");
    EXPECT_EQ (vn::integerText (-12.7f), "-12");
    EXPECT_EQ (vn::integerText (99.9f), "99");
}
