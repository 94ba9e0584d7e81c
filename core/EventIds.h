#pragma once

#include "core/Event.h"

// The program-wide table of event ids. Each id is used with exactly one event type (given in
// the comment and by eventTypeOfId); posters and responders agree on nothing but id, type and
// payload. Unless noted, an int event's value2 is 0 and a MIDI-learn event's source is null.
namespace vn::eventids
{
// String events
constexpr int statusText = 1;           // status text; editor info label
constexpr int infoText = 2;             // help text; editor info label
constexpr int clearInfoText = 3;        // empty text; clears the help text
constexpr int messageBoxText = 4;       // first line the title, then the message
constexpr int programNameChanged = 5;   // program name
constexpr int presetLoaded = 6;         // hash of the loaded preset (empty after a state restore)
constexpr int macroNameChanged = 8;     // 8 + macro number 0-3: the macro's name
constexpr int numMacroNames = 4;
constexpr int presetNameFilter = 110;   // search text
constexpr int authorFilter = 111;       // search text
constexpr int profileFieldChanged = 133; // 133 + field 0-5: "teaser", "image_hash", "website",
                                         // "soundcloud", "facebook", "twitter"
constexpr int numProfileFields = 6;

// Action events
constexpr int documentModified = 7;
constexpr int cancelSync = 14;
constexpr int waveEditorCommandFirst = 15;  // 15-62 and 95-97: wave and envelope editor buttons
constexpr int waveEditorCommandLast = 62;
constexpr int envelopeDisplayToggleFirst = 95;
constexpr int envelopeDisplayToggleLast = 97;
constexpr int waveTablesUpdated = 72;
constexpr int audioStopped = 80;
constexpr int audioStarted = 81;
constexpr int showWavePageFirst = 82;  // 82-91 the ten wave selectors, 92-94 the three envelopes
constexpr int showWavePageLast = 94;
constexpr int loadInitPreset = 99;
constexpr int savePreset = 100;
constexpr int showPresetBrowser = 101;
constexpr int toggleMacroPanel = 102;
constexpr int hideMacroPanel = 103;
constexpr int showSynthPage = 104;
constexpr int startSync = 105;
constexpr int showFirstPresetPage = 106;
constexpr int showPreviousPresetPage = 107;
constexpr int showNextPresetPage = 108;
constexpr int showLastPresetPage = 109;
constexpr int refreshPresetList = 115;
constexpr int showProfileDialog = 116;
constexpr int macroDragStarted = 119;
constexpr int macroDragEnded = 120;
constexpr int previousPreset = 121;
constexpr int nextPreset = 122;
constexpr int midiLearnButton = 125;
constexpr int midiLearnModeOn = 129;
constexpr int midiLearnModeOff = 130;

// Int events
constexpr int polyphonyChoice = 98;       // value: chosen menu item 1-8
constexpr int tagFilter = 112;            // value: chosen menu item
constexpr int ratingFilter = 113;
constexpr int scopeFilter = 114;
constexpr int macroTargetAssigned = 117;  // value: slot 0-31 (8 * macro + s), value2: parameter index
constexpr int macroTargetRemoved = 118;   // value: slot 0-31
constexpr int macroTargetMarked = 123;    // value: parameter index of a macro's own knob
constexpr int macroTargetUnmarked = 124;  // as 123

// MIDI-learn events
constexpr int midiLearnCcReceived = 126;   // cc, ccValue, parameterIndex = the learning parameter
constexpr int midiAssignmentRemoved = 127; // cc, ccValue -1, parameterIndex
constexpr int midiAssignmentMade = 128;    // cc, parameterIndex
constexpr int midiLearnRequest = 131;      // source, cc or -1, ccValue -1, parameterIndex (-1 deselects), isCellGroup
constexpr int midiLearnDeselect = 132;     // source, cc, ccValue -1, parameterIndex

// The event type an id is used with, or 0 for an id not in use.
constexpr int eventTypeOfId (int id) noexcept
{
    if (id == statusText || id == infoText || id == clearInfoText || id == messageBoxText
        || id == programNameChanged || id == presetLoaded
        || (id >= macroNameChanged && id < macroNameChanged + numMacroNames)
        || id == presetNameFilter || id == authorFilter
        || (id >= profileFieldChanged && id < profileFieldChanged + numProfileFields))
        return vn::stringEventType;

    if (id == polyphonyChoice || (id >= tagFilter && id <= scopeFilter) || id == macroTargetAssigned
        || id == macroTargetRemoved || id == macroTargetMarked || id == macroTargetUnmarked)
        return vn::intEventType;

    if (id == midiLearnCcReceived || id == midiAssignmentRemoved || id == midiAssignmentMade
        || id == midiLearnRequest || id == midiLearnDeselect)
        return vn::midiLearnEventType;

    if (id == documentModified || id == cancelSync
        || (id >= waveEditorCommandFirst && id <= waveEditorCommandLast)
        || (id >= envelopeDisplayToggleFirst && id <= envelopeDisplayToggleLast)
        || id == waveTablesUpdated || id == audioStopped || id == audioStarted
        || (id >= showWavePageFirst && id <= showWavePageLast)
        || (id >= loadInitPreset && id <= showLastPresetPage)
        || id == refreshPresetList || id == showProfileDialog
        || id == macroDragStarted || id == macroDragEnded || id == previousPreset || id == nextPreset
        || id == midiLearnButton || id == midiLearnModeOn || id == midiLearnModeOff)
        return vn::actionEventType;

    return 0;
}
} // namespace vn::eventids
