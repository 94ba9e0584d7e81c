// The control bases: hover help, the MIDI-learn handshake between controls and with the
// processor, controller numbers, macro drops and the overlay, all through the real queued
// editor dispatcher linked with the processor's.
#include "support/EditorFixtures.h"

#include "core/EventDispatcher.h"
#include "core/EventIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace vn;
using namespace vn::test;
using Log = std::vector<std::string>;

// Drives probe controls against a real editor and processor and checks the events that come out,
// the state the controls keep and the pixels they paint. Events are queued, so a test acts, lets
// editor->tick() deliver, and only then looks at the result; fromProcessor and delivered wrap that
// step. processorSide writes the events it listens for into the shared log, and delivered empties
// that log, so an expectation sees just what came since the last time it was taken. make builds
// the controls and keeps them in the fixture until TearDown has closed the editor.
struct Controls : OpenProbeEditor
{
    // What the controls post, as the processor side receives it.
    EventRecorder processorSide { processor.dispatcher, log };
    // Responders never unregister: every control lives until the editor has gone.
    std::vector<std::unique_ptr<ProbeControl>> controls;

    void SetUp() override
    {
        processor.addPlainParameters (4); // 7 to 10
        for (int id : { eventids::infoText, eventids::clearInfoText })
            processorSide.listen (stringEventType, id);
        for (int id : { eventids::midiLearnRequest, eventids::midiLearnDeselect })
            processorSide.listen (midiLearnEventType, id);
        processorSide.listen (intEventType, eventids::macroTargetAssigned);
        // Delivers and throws away whatever the setup may have queued, so that the tests start
        // from an empty log.
        editor->tick();
        log.take();
    }

    // Members of this struct are destroyed before those of its base, so without this reset the
    // controls would go while the editor still had them registered.
    void TearDown() override { editor.reset(); }

    ProbeControl& make (int index, const juce::String& help = {}, bool macroDrops = false, bool learnable = true)
    {
        // The vector holds pointers, so references handed out earlier stay valid when it grows.
        controls.push_back (std::make_unique<ProbeControl> (editor.get(), index, processor.editorLog, "c", help, macroDrops, learnable));
        // A size is needed before painted can make an image: 40 by 20 puts the edge sample at (0,
        // 10) and the centre sample at (20, 10).
        controls.back()->setSize (40, 20);
        return *controls.back();
    }

    // Sends an action or MIDI-learn event from the processor side and delivers it.
    void fromProcessor (int id)
    {
        processor.postActionEvent (id);
        editor->tick();
    }
    void fromProcessor (int id, int cc, int parameter)
    {
        processor.postMidiLearnEvent (id, nullptr, cc, -1, parameter, false);
        editor->tick();
    }

    Log delivered()
    {
        editor->tick();
        return log.take();
    }

    static juce::Image painted (AudioControl& control)
    {
        juce::Image image (juce::Image::ARGB, control.getWidth(), control.getHeight(), true);
        juce::Graphics g (image);
        control.paint (g);
        return image;
    }
};

TEST_F (Controls, HoverHelpIsPostedOnlyForANonEmptyText)
{
    struct Case
    {
        juce::String help;
        Log expected;
    };
    // Entering posts event 2 with the text and leaving posts event 3 with an empty one; an empty
    // help text posts neither.
    for (const auto& c : std::vector<Case> { { "", {} }, { "Cutoff of filter 1", { "event 2 \"Cutoff of filter 1\"", "event 3 \"\"" } } })
    {
        SCOPED_TRACE (c.help);
        auto& control = make (7, c.help);
        control.mouseEnter (mouseEventOn (control, { 1.0f, 1.0f }));
        control.mouseExit (mouseEventOn (control, { 1.0f, 1.0f }));
        EXPECT_EQ (delivered(), c.expected);
    }

    // Index -1 means no parameter, yet help works all the same, and the text posted is the one set
    // last, not the one given at construction.
    auto& row = make (-1, "old");
    row.setHelpText ("new");
    EXPECT_EQ (row.getHelpText(), "new");
    row.mouseEnter (mouseEventOn (row, { 1.0f, 1.0f }));
    EXPECT_EQ (delivered(), (Log { "event 2 \"new\"" }));
}

TEST_F (Controls, OnlyALearnableControlWithAParameterTakesPartInMidiLearn)
{
    // Each control fails one of the two conditions: the first may learn but has no parameter, the
    // second has parameter 7 but may not learn.
    auto& unbound = make (-1, {}, false, true);
    auto& fixed = make (7, {}, false, false);
    EXPECT_FALSE (unbound.isMidiLearnable());
    EXPECT_FALSE (fixed.isMidiLearnable());
    fromProcessor (eventids::midiLearnModeOn);
    EXPECT_FALSE (unbound.isMidiLearnMode() || fixed.isMidiLearnMode());
    unbound.handleMidiLearnClick();
    fixed.handleMidiLearnClick();
    EXPECT_TRUE (delivered().empty());
    EXPECT_FALSE (unbound.isLearnSelected() || fixed.isLearnSelected());
}

TEST_F (Controls, ClickingAThenBLeavesOnlyBSelectedAndTheProcessorLearningB)
{
    auto& a = make (7);
    auto& b = make (8);
    fromProcessor (eventids::midiAssignmentMade, 5, 7); // A's parameter already has controller 5
    EXPECT_EQ (a.getMidiCc(), 5);
    fromProcessor (eventids::midiLearnModeOn);
    ASSERT_TRUE (a.isMidiLearnMode() && b.isMidiLearnMode());

    // A click posts event 132, the deselect, before event 131, the learn request. Both carry
    // controller 5, which A got from the assignment above; B has none and sends -1.
    a.handleMidiLearnClick();
    EXPECT_EQ (delivered(), (Log { "event 132 (5,-1,7)", "event 131 (5,-1,7)" }));
    EXPECT_TRUE (a.isLearnSelected());
    EXPECT_EQ (processor.getMidiLearnState().learnParameter, 7);

    b.handleMidiLearnClick();
    EXPECT_EQ (delivered(), (Log { "event 132 (-1,-1,8)", "event 131 (-1,-1,8)" }));
    EXPECT_FALSE (a.isLearnSelected());
    EXPECT_TRUE (b.isLearnSelected());
    EXPECT_EQ (processor.getMidiLearnState().learnParameter, 8);

    // B again: nothing selected, and a request for parameter -1 ends learning.
    b.handleMidiLearnClick();
    EXPECT_EQ (delivered(), (Log { "event 132 (-1,-1,8)", "event 131 (-1,-1,-1)" }));
    EXPECT_FALSE (a.isLearnSelected() || b.isLearnSelected());
    EXPECT_EQ (processor.getMidiLearnState().learnParameter, -1);

    // Outside learn mode a click does nothing.
    fromProcessor (eventids::midiLearnModeOff);
    a.handleMidiLearnClick();
    EXPECT_TRUE (delivered().empty());
}

// Controller numbers as the MIDI-learn events set them: each case starts from controller 9 on
// both controls, with the first one selected when told.
TEST_F (Controls, ControllerNumbersFollowTheMidiLearnEvents)
{
    struct Case
    {
        const char* what;
        bool firstSelected;
        int id, cc, parameter;
        int firstCc, otherCc;
    };
    // A received controller goes to the selected control only. A removal clears the control whose
    // parameter it names and also the selected one: controller 9 removed for parameter 10 leaves
    // the selected first at -1 and the other at 9. An assignment goes by parameter, so 30 for
    // parameter 8 reaches the other control although the first is selected.
    const std::vector<Case> cases = {
        { "received, selected", true, eventids::midiLearnCcReceived, 20, 7, 20, 9 },
        { "received, none selected", false, eventids::midiLearnCcReceived, 20, 7, 9, 9 },
        { "removed for another parameter clears only the selected", true, eventids::midiAssignmentRemoved, 9, 10, -1, 9 },
        { "removed for another parameter, none selected", false, eventids::midiAssignmentRemoved, 9, 10, 9, 9 },
        { "removed for the other control's parameter", false, eventids::midiAssignmentRemoved, 9, 8, 9, -1 },
        { "made for the other control's parameter", true, eventids::midiAssignmentMade, 30, 8, 9, 30 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Pairs from earlier passes stay alive with the same parameters until TearDown; only the
        // new pair is checked.
        auto& first = make (7);
        auto& other = make (8);
        fromProcessor (eventids::midiAssignmentMade, 9, 7);
        fromProcessor (eventids::midiAssignmentMade, 9, 8);
        fromProcessor (eventids::midiLearnModeOn);
        if (c.firstSelected)
            first.handleMidiLearnClick();
        // Called for its effect: the click's events are delivered and the log emptied before the
        // event under test is sent.
        delivered();
        fromProcessor (c.id, c.cc, c.parameter);
        EXPECT_EQ (first.getMidiCc(), c.firstCc);
        EXPECT_EQ (other.getMidiCc(), c.otherCc);
        // Ends learn mode so that a selection does not carry over into the next case.
        fromProcessor (eventids::midiLearnModeOff);
        log.take();
    }
}

TEST_F (Controls, MacroDropsPostOneTargetAndClearTheOutline)
{
    auto& refusing = make (7, {}, false);
    auto& taking = make (8, {}, true);
    const juce::DragAndDropTarget::SourceDetails slot (juce::var ("13"), nullptr, {});
    const juce::DragAndDropTarget::SourceDetails text (juce::var ("slot"), nullptr, {});
    EXPECT_FALSE (refusing.isInterestedInDragSource (slot));
    EXPECT_TRUE (taking.isInterestedInDragSource (slot));

    taking.itemDragEnter (slot);
    EXPECT_TRUE (taking.isDragOver());
    taking.itemDropped (slot);
    EXPECT_FALSE (taking.isDragOver());
    EXPECT_EQ (delivered(), (Log { "event 117" }));

    // Leaving clears the outline without a drop. A description that is no number is still accepted
    // and posts event 117; the next test checks which slot it carries.
    taking.itemDragEnter (text);
    taking.itemDragExit (text);
    EXPECT_FALSE (taking.isDragOver());
    taking.itemDropped (text);
    EXPECT_EQ (delivered(), (Log { "event 117" }));
}

// The event's payload: (slot read from the description, the control's parameter).
TEST_F (Controls, AMacroDropCarriesTheSlotAndTheParameter)
{
    IntEvent received;
    struct Catcher : EventResponder
    {
        explicit Catcher (IntEvent& e) : event (e) {}
        // The cast holds only because this responder registers for integer events alone. The event
        // is copied, so the values can be read after delivery has ended.
        void handleEvent (const Event& e) override { event = static_cast<const IntEvent&> (e); }
        IntEvent& event;
    } catcher (received);
    catcher.EventResponder::setDispatcher (processor.dispatcher);
    catcher.registerForEvent (intEventType, eventids::macroTargetAssigned);

    auto& taking = make (9, {}, true);
    // Text is read as a number, x gives slot 0 and an integer passes through. The expected slots
    // differ from pass to pass, so an event that failed to arrive would leave the old slot and be
    // noticed.
    for (const auto& [description, slot] : std::vector<std::pair<juce::var, int>> { { "13", 13 }, { "x", 0 }, { 31, 31 } })
    {
        taking.itemDropped ({ description, nullptr, {} });
        editor->tick();
        EXPECT_EQ (received.value, slot);
        EXPECT_EQ (received.value2, 9);
    }
}

// Alpha at the left edge (the outline) and at the centre (the fill) of the painted control.
TEST_F (Controls, OverlayFillsEveryAcceptingControlAndOutlinesTheOneUnderTheDrag)
{
    auto& under = make (7, {}, true);
    auto& beside = make (8, {}, true);
    auto& refusing = make (9, {}, false, false);
    const auto edge = [] (const juce::Image& i) { return i.getPixelAt (0, i.getHeight() / 2).getAlpha(); };
    const auto centre = [] (const juce::Image& i) { return i.getPixelAt (i.getWidth() / 2, i.getHeight() / 2).getAlpha(); };

    EXPECT_EQ (centre (painted (under)), 0);
    fromProcessor (eventids::macroDragStarted);
    under.itemDragEnter ({ "1", nullptr, {} });
    const auto outlined = painted (under);
    const auto filled = painted (beside);
    // The fill is translucent, with an alpha from 1 to 63 here, while the outline lies above 128.
    // The control beside has the fill too but stays below 64 at its edge, which shows that it has
    // no outline.
    EXPECT_GT (centre (outlined), 0);
    EXPECT_LT (centre (outlined), 64);
    EXPECT_GT (edge (outlined), 128);
    EXPECT_GT (centre (filled), 0);
    EXPECT_LT (edge (filled), 64);
    EXPECT_EQ (centre (painted (refusing)), 0);
    // Only the hue is compared, with 0.02 of room, so the alpha of the outline does not matter
    // here.
    EXPECT_NEAR (outlined.getPixelAt (0, outlined.getHeight() / 2).getHue(), juce::Colour (AudioControl::overlayColour).getHue(), 0.02);

    under.itemDragExit ({ "1", nullptr, {} });
    fromProcessor (eventids::macroDragEnded);
    EXPECT_EQ (centre (painted (under)), 0);

    // Learn mode: the selected control outlined, the others filled; leaving it clears them all.
    auto& learner = make (10);
    fromProcessor (eventids::midiLearnModeOn);
    learner.handleMidiLearnClick();
    editor->tick();
    EXPECT_GT (edge (painted (learner)), 128);
    // This control is learnable by default, so it takes part in learn mode as well as in macro
    // drags.
    EXPECT_LT (edge (painted (under)), 64);
    EXPECT_GT (centre (painted (under)), 0);
    fromProcessor (eventids::midiLearnModeOff);
    EXPECT_FALSE (learner.isLearnSelected());
    EXPECT_EQ (centre (painted (learner)), 0);
    EXPECT_EQ (centre (painted (under)), 0);
}
} // namespace
