// The macro panel's target names and the MIDI-learn badge.

#include "controls/ControlEditor.h"
#include "controls/MacroTargetName.h"
#include "controls/MidiLearnDisplay.h"
#include "controls/ButtonControl.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"
#include "support/DesktopInput.h"

#include <gtest/gtest.h>

using namespace vn;
using namespace vn::test;

namespace
{
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

TEST (MacroTargetNameTest, LongNamesLoseBlanksUntilTheyFit)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Filter 1 Cutoff", "Filter 1 Cutoff" },                 // short: unchanged
        { "OSC 1 Detune Fine", "OSC 1 Detune Fine" },             // exactly 17: unchanged
        { "OSC 1 Detune Fines", "OSC1 Detune Fines" },            // 18: the blank before the digit goes
        { "EG 1 * OSC 1 -> OSC 2 FM", "EG1*OSC1->OSC2 FM" },      // both steps
        { "LFO 3 -> OSC Pitch", "LFO3 -> OSC Pitch" },            // the digits alone make it fit
        { "LFO 3 -> OSC 4 Pitch", "LFO3->OSC4 Pitch" },
        { "Macro 4 * LFO 2 -> Pan", "Macro4*LFO2->Pan" },
        { "OSC 5 Level Amount X", "OSC 5 Level Amount X" },       // no digit 1 to 4, no arrow: as it was
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ (shortenMacroTargetName (name), juce::String (shown)) << name;
    // Counted in characters, not bytes.
    EXPECT_EQ (shortenMacroTargetName (juce::CharPointer_UTF8 ("F\xc3\xbcllstand 1 Tiefe")),
               juce::String (juce::CharPointer_UTF8 ("F\xc3\xbcllstand 1 Tiefe")));
}

// The badge in a window, on the editor side of a bus with a recorder for removals.
struct BadgeFixture
{
    BadgeFixture()
    {
        dispatcher.addResponder (&recorder, midiLearnEventType, eventids::midiAssignmentRemoved);
        poster.setDispatcher (&dispatcher);
        window.setBounds (50, 50, 100, 100);
        window.addAndMakeVisible (badge);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~BadgeFixture() { window.removeFromDesktop(); }

    void post (int id, int cc, int parameter)
    {
        poster.postMidiLearnEvent (id, nullptr, cc, -1, parameter, false);
        dispatcher.timerCallback();
    }

    void modeOff()
    {
        poster.postActionEvent (eventids::midiLearnModeOff);
        dispatcher.timerCallback();
    }

    void clickRemove()
    {
        clickCentre (badge.getRemoveButton());
        dispatcher.timerCallback();
    }

    ControlEditor editorSide { nullptr };
    EventDispatcher& dispatcher = *editorSide.getEventDispatcher();
    EventCapture recorder;
    EventPoster poster;
    juce::Component window;
    MidiLearnDisplay badge { &editorSide };
};

TEST (MidiLearnDisplayTest, ShowsTheControllerOrOff)
{
    BadgeFixture f;
    EXPECT_EQ (f.badge.getShownText(), "Off");
    const std::tuple<int, int, const char*> cases[] = {
        { eventids::midiLearnRequest, -1, "Off" }, { eventids::midiLearnRequest, 0, "0" },
        { eventids::midiLearnCcReceived, 74, "74" }, { eventids::midiLearnRequest, 127, "127" },
        { eventids::midiLearnCcReceived, 0, "0" },
    };
    for (const auto& [id, cc, shown] : cases)
    {
        f.post (id, cc, 12);
        EXPECT_EQ (f.badge.getShownText(), juce::String (shown)) << id << " " << cc;
    }
    EXPECT_EQ (f.badge.getWidth(), 30);
    EXPECT_EQ (f.badge.getHeight(), 40);
    EXPECT_EQ (f.badge.getRemoveButton().getBounds(), juce::Rectangle<int> (9, 5, 11, 11));
}

TEST (MidiLearnDisplayTest, TheButtonRemovesTheShownBindingOnly)
{
    BadgeFixture f;
    // Controller 0 bound to parameter 0 is a binding like any other.
    f.post (eventids::midiLearnRequest, 0, 0);
    f.clickRemove();
    ASSERT_EQ (f.recorder.entries.size(), 1u);
    EXPECT_EQ (f.recorder.entries[0].value, 0);
    EXPECT_EQ (f.recorder.entries[0].value2, 0);
    EXPECT_EQ (f.badge.getShownText(), "Off");

    f.post (eventids::midiLearnCcReceived, 21, 40);
    f.clickRemove();
    ASSERT_EQ (f.recorder.entries.size(), 2u);
    EXPECT_EQ (f.recorder.entries[1].value, 21);
    EXPECT_EQ (f.recorder.entries[1].value2, 40);

    // After learn mode ends, or after a deselect, the badge holds nothing to remove.
    f.post (eventids::midiLearnRequest, 5, 7);
    f.modeOff();
    f.clickRemove();
    f.post (eventids::midiLearnRequest, -1, -1);
    f.clickRemove();
    EXPECT_EQ (f.recorder.entries.size(), 2u);
}
} // namespace
