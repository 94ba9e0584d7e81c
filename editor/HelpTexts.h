/*
 * Declares text constants that the window's code shares by name, so each wording exists once and
 * can change without recompiling the code that shows it. createBrowserPage hands several of them
 * to its buttons and hint label, while the preset code posts others as message boxes. They are
 * juce::String objects constructed at start-up, so another file's static initialiser must not read
 * them: the order between files is not fixed.
 */
#pragma once

#include <juce_core/juce_core.h>

// The shared texts of the window: hover help of its controls, message-box texts (first line the
// title) and the browser's hints. Defined in one file, in the order they are composed from each
// other; controls copy them.
namespace vn::helpTexts
{
// Without extern, a const object at namespace scope would be private to each file that includes
// this header. The defining file needs these declarations in view too, or its constants would not
// be found by the linker.
extern const juce::String qualityHelp;
extern const juce::String polyphonyHelp;
extern const juce::String playModeHelp;
extern const juce::String glideModeHelp;
extern const juce::String glideHelp;
extern const juce::String showWaveHelp;
extern const juce::String showEnvelopeWaveHelp;
extern const juce::String panHelp;
extern const juce::String routingHelp;
extern const juce::String shortTimeHelp;
extern const juce::String velocityDecayHelp;
extern const juce::String loopHelp;
extern const juce::String releaseShapeHelp;
extern const juce::String volumeReleaseHelp;
extern const juce::String lfoTempoHelp;
extern const juce::String globalLfoTempoHelp;
extern const juce::String lfoLevelHelp;
extern const juce::String resonanceHelp;
extern const juce::String resetToZeroHelp;
extern const juce::String resetToZeroCpuHelp;
extern const juce::String fmHelp;
extern const juce::String fmEnvelopeHelp;
extern const juce::String lfoSpeedModHelp;
extern const juce::String lfoKeytrackHelp;
extern const juce::String lfoLevelModHelp;
extern const juce::String lfoLevelVelocityHelp;
extern const juce::String pitchEnvelopeModHelp;
extern const juce::String pitchLfoModHelp;
extern const juce::String cutoffKeytrackHelp;
extern const juce::String cutoffVelocityHelp;
extern const juce::String resonanceModHelp;
extern const juce::String resonanceVelocityHelp;
extern const juce::String scaleWidthHelp;
extern const juce::String gridHelp;
extern const juce::String snapHelp;
extern const juce::String noteGridHelp;
extern const juce::String invertYHelp;
extern const juce::String invertXHelp;
extern const juce::String shrinkToCenterHelp;
extern const juce::String growFromCenterHelp;
extern const juce::String shrinkToBottomHelp;
extern const juce::String growFromBottomHelp;
extern const juce::String moveLeftHelp;
extern const juce::String moveRightHelp;
extern const juce::String flatWaveHelp;
extern const juce::String sineWaveHelp;
extern const juce::String sawWaveHelp;
extern const juce::String squareWaveHelp;
extern const juce::String pulseWaveHelp;
extern const juce::String triangleWaveHelp;
extern const juce::String randomWaveHelp;
extern const juce::String linearEnvelopeHelp;
extern const juce::String exponentialEnvelopeHelp;
extern const juce::String undoHelp;
extern const juce::String redoHelp;
extern const juce::String snapshotWaveHelp;
extern const juce::String snapshotEnvelopeHelp;
extern const juce::String recallSnapshotHelp;
extern const juce::String recallEnvelopeHelp;
// This text and the next two are the hover helps of the buttons in the top bars.
extern const juce::String saveHelp;
extern const juce::String initHelp;
extern const juce::String syncHelp;
// Posted when the hash of the current sound is already in the catalogue.
extern const juce::String presetKnownMessage;
// Chosen when the saved preset is private; the one after it is used otherwise.
extern const juce::String presetAddedMessage;
extern const juce::String presetAddedUploadMessage;
// Shown below the last row when a page is not full.
extern const juce::String morePresetsHint;
// Posted in place of the profile dialog when there is no user name.
extern const juce::String editProfileText;
} // namespace vn::helpTexts
