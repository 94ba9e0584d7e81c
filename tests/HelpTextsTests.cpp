// The shared help texts: the entries composed of others, read letter for letter.
#include "editor/HelpTexts.h"

#include <gtest/gtest.h>

namespace
{
using namespace vn::helpTexts;

// Each row is matched at both ends: the text must open with its own words and close with a blank
// line and the shared entry.
TEST (HelpTexts, ComposedEntriesEndInTheEntryTheyAreMadeOf)
{
    // The two shared sentences are typed out here instead of taken from the header, so a changed
    // letter in either one shows up as a failure.
    const juce::String cpu = "CTRL-click to set this to exactly 0. This will also save CPU.";
    const juce::String zero = "CTRL-click to set this to exactly 0.";
    struct Case
    {
        // Both texts are held by reference, so the strings they name, including the locals cpu and
        // zero, must outlive the table.
        const juce::String& text;
        const char* start;
        const juce::String& end;
    };
    const Case cases[] = {
        { fmHelp, "Modulate phase with another oscillator for FM modulation.\n\n", cpu },
        { fmEnvelopeHelp, "Modulate phase with another oscillator for FM modulation. FM amount is influenced by the EG.\n\n", cpu },
        { lfoSpeedModHelp, "Modulate LFO speed. This only works for LFOs of the type \"Fixed Retrig.\"", cpu },
        { lfoKeytrackHelp, "Keytrack influences how much the LFO's speed", zero },
        { lfoLevelModHelp, "Modulate LFO level.\n\n", cpu },
        { lfoLevelVelocityHelp, "Modulate LFO level. A velocity value of 64 will not alter the sound.\n\n", zero },
        { pitchEnvelopeModHelp, "Be careful: Unless sustain is 0 you will detune your sound.\n\n", cpu },
        { pitchLfoModHelp, "Be careful: If you modulate pitch with a fast LFO you will likely detune your sound.\n\n", cpu },
        { cutoffKeytrackHelp, "Keytrack influences how much the filter's cutoff frequency", zero },
        { cutoffVelocityHelp, "A velocity value of 64 will not alter the sound.\n\n", zero },
        { resonanceModHelp, "Be careful: Modulating resonance can lead to high resonance values with very loud output.\n\n", cpu },
        { resonanceVelocityHelp, "Be careful: Modulating resonance can lead to high resonance values with very loud output.\n\nA velocity value of 64 will not alter the sound.\n\n", zero },
        { volumeReleaseHelp, "", shortTimeHelp },
    };
    for (const auto& c : cases)
    {
        // Names the failing row by its opening words. The volumeReleaseHelp row has an empty
        // start, which matches trivially, so its opening is compared separately below.
        SCOPED_TRACE (c.start);
        EXPECT_TRUE (c.text.startsWith (c.start));
        // The blank line is part of the match, which covers rows whose start stops in
        // mid-paragraph, such as lfoKeytrackHelp.
        EXPECT_TRUE (c.text.endsWith ("\n\n" + c.end));
    }
    // Full equality also rules out extra text between the two halves, which the loop would let
    // through.
    EXPECT_EQ (fmHelp, "Modulate phase with another oscillator for FM modulation.\n\n" + cpu);
    // Three paragraphs, the last without the sentence about CPU.
    EXPECT_EQ (juce::StringArray::fromTokens (resonanceVelocityHelp, "\n", {}).size(), 5);
    // The five tokens above are three paragraphs and two empty strings, one for each blank line.
    EXPECT_FALSE (resonanceVelocityHelp.contains ("CPU"));
    EXPECT_TRUE (volumeReleaseHelp.startsWith (releaseShapeHelp + "\n\n"));
    // An empty releaseShapeHelp would weaken the check above to a mere leading blank line.
    EXPECT_FALSE (releaseShapeHelp.isEmpty());
}

TEST (HelpTexts, TextsStandAsWrittenWithTheirOwnPunctuation)
{
    EXPECT_FALSE (morePresetsHint.endsWith ("."));
    EXPECT_EQ (morePresetsHint, "For more presets, change the \"Selection\" filter on the right or sync with the server");
    // Message boxes take their first line as the title.
    for (const auto* message : { &presetKnownMessage, &presetAddedMessage, &presetAddedUploadMessage, &editProfileText })
        EXPECT_GT (message->indexOfChar ('\n'), 0);
    // The loop above wants the line break beyond position 0: -1 would mean no title line, and 0 an
    // empty title.
    EXPECT_TRUE (presetKnownMessage.startsWith ("Preset Already Known\n"));
    EXPECT_EQ (snapHelp, "Snap to waveform grid. Hold SHIFT when moving a point to temporarily disable snapping.");
    EXPECT_EQ (resetToZeroHelp, "CTRL-click to set this to exactly 0.");
}
} // namespace
