// Switches, parameter and action menus, image buttons, the button states the processor keeps
// across editor sessions (exclusive groups, no pointer to a closed editor's buttons) and the
// per-oscillator cell groups.
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/ButtonStates.h"
#include "controls/CellGroup.h"
#include "controls/HorizontalSwitch.h"
#include "controls/Layout.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "controls/ParamDisplay.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "support/ControlTestEditor.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <list>

using vn::test::setCall;

namespace
{
using Strings = std::vector<std::string>;

// Gives each test its own editor fixture. A test drives a control directly through its mouse or
// change callbacks, then compares what came out: calls() returns the parameter calls that reached
// the editor, events() the events asked for with fixture->listen(). Both take what was recorded,
// so an assertion sees only what happened since the previous one, and a forgotten call shows up in
// the next comparison.
class ControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The GUI set-up comes before the fixture, because the editor and the controls built on it
        // are JUCE objects.
        vn::test::useJuceGui();
        fixture = std::make_unique<vn::test::ControlFixture>();
    }
    // Controls are locals of the test body, so they are already destroyed when this runs and the
    // editor outlives them.
    void TearDown() override { fixture.reset(); }

    vn::AudioEditorBase* editor() { return fixture->editor.get(); }
    Strings calls() { return fixture->editor->takeCalls(); }
    Strings events() { return fixture->takeEvents(); }

    std::unique_ptr<vn::test::ControlFixture> fixture;
};

// A strip of equal frames (vertical, or side by side), each filled with a colour of its own.
const juce::MemoryBlock& framesPng (int frameWidth, int frameHeight, int frames, bool sideBySide)
{
    // Blocks are kept for the whole run, because callers hand the raw data pointer to controls. A
    // list is needed: push_back leaves earlier blocks where they are, while a growing vector would
    // move them and break references already returned.
    static std::list<juce::MemoryBlock> kept;
    juce::Image image (juce::Image::ARGB, sideBySide ? frameWidth * frames : frameWidth,
                       sideBySide ? frameHeight : frameHeight * frames, true);
    juce::Graphics g (image);
    for (int i = 0; i < frames; ++i)
    {
        // The red value identifies the frame: 30 for frame 0, 60 for frame 1, 90 for frame 2. The
        // snapshot checks rely on this. It fits a byte for up to eight frames (240); a ninth would
        // wrap.
        g.setColour (juce::Colour (static_cast<juce::uint8> (30 * (i + 1)), 90, 200));
        g.fillRect (sideBySide ? i * frameWidth : 0, sideBySide ? 0 : i * frameHeight, frameWidth, frameHeight);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    kept.push_back (out.getMemoryBlock());
    return kept.back();
}

int sizeOf (const juce::MemoryBlock& block) { return static_cast<int> (block.getSize()); }

// The position is relative to c, so pass the component that really handles the event, such as a
// ButtonControl's inner button.
juce::MouseEvent at (juce::Component& c, int x, int y, int mods = 0)
{
    return vn::test::mouseEvent (c, { x, y }, { x, y }, juce::ModifierKeys (mods));
}
} // namespace

TEST_F (ControlsTest, ASwitchPicksTheStepWhereItIsReleased)
{
    const auto& png = framesPng (20, 60, 3, true);
    vn::HorizontalSwitch sw (editor(), 0, 3, png.getData(), sizeOf (png), {});
    EXPECT_EQ (sw.getBounds(), juce::Rectangle<int> (0, 0, 20, 60));
    struct Case { int x, y; Strings expected; };
    // The value sent is y divided by the height of 60, not the step's own value. Three steps make
    // bands of 20 pixels: y = 39 sends 0.65 and still lies in step 1, y = 40 begins step 2. Row 60
    // is already outside.
    const Case cases[] = {
        { 5, 0, {} },  // step 0 is on show already
        { 5, 19, {} },
        { 5, 20, { "begin 0", setCall (0, 20.0f / 60.0f), "end 0" } },
        { 5, 39, { "begin 0", setCall (0, 39.0f / 60.0f), "end 0" } },
        { 5, 40, { "begin 0", setCall (0, 40.0f / 60.0f), "end 0" } },
        { 5, 59, { "begin 0", setCall (0, 59.0f / 60.0f), "end 0" } },
        { 18, 50, {} },  // the frame's last two columns do nothing
        { 17, 50, { "begin 0", setCall (0, 50.0f / 60.0f), "end 0" } },
        { 5, 60, {} },
    };
    // One switch serves the whole table. Sending a value does not move its step, so it stays at
    // step 0 and the cases do not depend on one another.
    for (const auto& c : cases)
    {
        sw.mouseUp (at (sw, c.x, c.y));
        EXPECT_EQ (calls(), c.expected) << c.x << "," << c.y;
    }
    // 45 / 60 = 0.75 lies in step 2, which is not yet the current step, so a call is expected.
    sw.mouseDrag (at (sw, 5, 45));  // dragging picks as releasing does
    EXPECT_EQ (calls(), (Strings { "begin 0", setCall (0, 45.0f / 60.0f), "end 0" }));

    // The step changes only when the value comes back, and then the frame follows.
    sw.parameterIntChanged (0, 2);
    EXPECT_EQ (sw.getCurrentStep(), 2);
    // Red 90 is 30 * (2 + 1), the colour of frame 2.
    EXPECT_EQ (vn::test::snapshot (sw).getPixelAt (10, 30).getRed(), 90);
    // y = 50 lies in step 2, now the current one, so the release sends nothing, just as y = 5
    // would have done at step 0.
    sw.mouseUp (at (sw, 5, 50));
    EXPECT_TRUE (calls().empty());
}

TEST_F (ControlsTest, AParameterMenuSendsItsStepAndAnActionMenuPostsTheItemId)
{
    const auto& png = framesPng (60, 15, 2, false);
    // The final true makes 6 a parameter index. The action menu further down leaves it out, and
    // its id is then the event to post.
    vn::MenuControl menu (editor(), 6, png.getData(), sizeOf (png), 2, {}, true);
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, 0, 60, 15));
    EXPECT_TRUE (menu.isMenuControl());
    for (auto text : { "A", "B", "C", "D" })
        menu.getMenu().addItemInOrder (text);
    // The value is the zero-based step divided by the number of items, not by the last step: item
    // 4 of 4 gives 3 / 4 = 0.75, never 1.
    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f };
    for (int id = 1; id <= 4; ++id)
    {
        // Selecting without notification and then calling the callback by hand makes it run once
        // and at once. A normal selection would notify later, through the message loop.
        menu.getMenu().setSelectedId (id, juce::dontSendNotification);
        menu.comboBoxChanged (&menu.getMenu());
        EXPECT_EQ (calls(), (Strings { setCall (6, expected[id - 1]) })) << id;
    }
    // Step 2 selects item id 3, since item ids start at 1. A value coming in must not be sent out
    // again, hence the empty call list.
    menu.parameterIntChanged (6, 2);
    EXPECT_EQ (menu.getMenu().getSelectedId(), 3);
    EXPECT_TRUE (calls().empty());

    fixture->listen (vn::intEventType, vn::eventids::polyphonyChoice);
    vn::MenuControl action (editor(), vn::eventids::polyphonyChoice, png.getData(), sizeOf (png), {});
    EXPECT_EQ (action.getParameterIndex(), -1);
    for (auto text : { "1", "2", "4" })
        action.getMenu().addItemInOrder (text);
    action.getMenu().setSelectedId (3, juce::dontSendNotification);
    action.comboBoxChanged (&action.getMenu());
    EXPECT_TRUE (calls().empty());
    // The payload carries the item id 3, neither the zero-based step 2 nor the item's text "4".
    EXPECT_EQ (events(), (Strings { "event 98 (3,0)" }));
}

TEST_F (ControlsTest, InMidiLearnModeAMenuIsDisabledAndShowsItsDisabledBand)
{
    const auto& png = framesPng (40, 15, 4, false);
    vn::MenuControl menu (editor(), 6, png.getData(), sizeOf (png), 4, {}, true);
    vn::Layout layout;
    // The layout is declared after the menu and so is destroyed first. It has to be detached at
    // the end of the test, or the menu would be left with a look-and-feel that no longer exists.
    menu.getMenu().setLookAndFeel (&layout);
    EXPECT_EQ (vn::test::snapshot (menu).getPixelAt (20, 13).getRed(), 30);

    // The event is delivered explicitly before the checks, so that the menu has handled it by
    // then.
    editor()->postActionEvent (vn::eventids::midiLearnModeOn);
    fixture->editor->deliverEvents();
    EXPECT_FALSE (menu.getMenu().isEnabled());
    EXPECT_TRUE (menu.isMidiLearnMode());
    EXPECT_EQ (vn::test::snapshot (menu).getPixelAt (20, 13).getRed(), 90);  // band 2

    editor()->postActionEvent (vn::eventids::midiLearnModeOff);
    fixture->editor->deliverEvents();
    EXPECT_TRUE (menu.getMenu().isEnabled());
    EXPECT_FALSE (menu.isMidiLearnMode());
    menu.getMenu().setLookAndFeel (nullptr);
}

TEST_F (ControlsTest, AButtonPostsItsActionThenTheEventOfItsToggleState)
{
    constexpr int action = 40, shiftAction = 41, offId = 60, onId = 61;
    // Ids are listened for under both event types, because a button with an int value posts an int
    // event, recorded as "event 40 (5,0)", and otherwise an action event, recorded as "event 40".
    for (int id : { action, shiftAction, offId, onId })
    {
        fixture->listen (vn::actionEventType, id);
        fixture->listen (vn::intEventType, id);
    }
    const auto& png = framesPng (18, 18, 3, false);
    struct Case { const char* name; int shiftId; int intValue; int offEvent; int onEvent; int mods; juce::Point<int> at; Strings expected; };
    // An int value of -1 means none, and a 0 for the shift action or a toggle event means there is
    // none to post. The buttons are 18 pixels wide, so a release at x = 30 falls outside and posts
    // neither the action nor the toggle event.
    const Case cases[] = {
        { "plain click", shiftAction, -1, 0, 0, 0, { 5, 5 }, { "event 40" } },
        { "shift click", shiftAction, -1, 0, 0, juce::ModifierKeys::shiftModifier, { 5, 5 }, { "event 41" } },
        { "shift without a shift action", 0, -1, 0, 0, juce::ModifierKeys::shiftModifier, { 5, 5 }, { "event 40" } },
        { "int value", 0, 5, 0, 0, 0, { 5, 5 }, { "event 40 (5,0)" } },
        { "shift with an int value", shiftAction, 5, 0, 0, juce::ModifierKeys::shiftModifier, { 5, 5 }, { "event 41 (5,0)" } },
        { "toggle state on follows", 0, -1, offId, onId, 0, { 5, 5 }, { "event 40", "event 61" } },
        { "released outside", shiftAction, -1, offId, onId, 0, { 30, 5 }, {} },
    };
    // Controls stay registered with the editor's dispatcher until it goes: keep them to the end.
    std::vector<std::unique_ptr<vn::ButtonControl>> buttons;
    for (const auto& c : cases)
    {
        buttons.push_back (std::make_unique<vn::ButtonControl> (editor(), png.getData(), sizeOf (png), action, c.shiftId,
                                                                juce::String(), 3, false, c.offEvent, c.onEvent, c.intValue));
        auto& button = *buttons.back();
        // Calling mouseUp directly posts the event of the state the button is in: 61 here while it
        // is on, 60 below after it has been set off.
        button.mouseUp (at (button.getButton(), c.at.x, c.at.y, c.mods));
        EXPECT_EQ (events(), c.expected) << c.name;
    }

    // Toggled off it posts the off event; the two events set its state without notification.
    vn::ButtonControl toggle (editor(), png.getData(), sizeOf (png), action, 0, {}, 3, false, offId, onId, -1);
    toggle.setToggleState (false);
    toggle.mouseUp (at (toggle.getButton(), 5, 5));
    EXPECT_EQ (events(), (Strings { "event 40", "event 60" }));
    editor()->postActionEvent (onId);
    // Called for its effect, with the returned strings dropped; the toggle state is read only
    // afterwards.
    events();
    EXPECT_TRUE (toggle.getToggleState());
    editor()->postActionEvent (offId);
    events();
    EXPECT_FALSE (toggle.getToggleState());
}

namespace
{
// The processor side of the button states: an immediate dispatcher and one editor's buttons.
struct ButtonStatesFixture
{
    // Declared before the states, which hold its address and are therefore destroyed first. Being
    // immediate, it runs the handlers inside post(), so the tests can read the states on the next
    // line.
    vn::EventDispatcher processorDispatcher { vn::EventDispatcher::immediate };
    vn::ButtonStates states { &processorDispatcher };

    void post (int id) { processorDispatcher.postEvent (vn::ActionEvent (id), false); }
};

// Without a shift action, toggle events or an int value, such a button has just its id, which is
// the key the button states use.
std::unique_ptr<vn::ButtonControl> toggleButton (vn::AudioEditorBase* editor, int id)
{
    const auto& png = framesPng (18, 18, 4, false);
    return std::make_unique<vn::ButtonControl> (editor, png.getData(), sizeOf (png), id, 0, juce::String(), 4, true, 0, 0, -1);
}
} // namespace

TEST_F (ControlsTest, KeptButtonStatesComeBackInTheNextEditorAndOthersStartOff)
{
    ButtonStatesFixture f;
    auto snap = toggleButton (editor(), 18);
    auto zoom = toggleButton (editor(), 95);
    // The flag decides whether the state survives to the next registration: 18 is kept, 95 is not.
    f.states.registerButton (snap.get(), true);
    f.states.registerButton (zoom.get(), false);
    EXPECT_TRUE (snap->getToggleState());  // kept state off shows as toggle state on

    // One action flips a state from off to on. The shown toggle state is the inverse, so both
    // buttons now read false.
    f.post (18);
    f.post (95);
    EXPECT_TRUE (f.states.isOn (18));
    EXPECT_FALSE (snap->getToggleState());
    EXPECT_FALSE (zoom->getToggleState());

    // The editor closes: its buttons go, and events for them touch nothing.
    snap.reset();
    zoom.reset();
    // The number of posts is even on purpose: two flips take 18 from on to off and back, so it is
    // expected on as before.
    f.post (18);
    f.post (18);
    EXPECT_TRUE (f.states.isOn (18));

    // The next editor: the kept state is shown again; the other starts off again.
    auto snap2 = toggleButton (editor(), 18);
    auto zoom2 = toggleButton (editor(), 95);
    // Registering applies the state to the new button. 18 was left on and shows false; 95 was on
    // too, but registering it as not kept resets it to off, which shows true.
    f.states.registerButton (snap2.get(), true);
    f.states.registerButton (zoom2.get(), false);
    EXPECT_FALSE (snap2->getToggleState());
    EXPECT_TRUE (zoom2->getToggleState());
    EXPECT_FALSE (f.states.isOn (95));
}

TEST_F (ControlsTest, InAnExclusiveGroupSwitchingOneOnSwitchesTheOthersOff)
{
    ButtonStatesFixture f;
    vn::test::CallLog processorEvents;
    vn::test::PayloadRecorder recorder (&f.processorDispatcher, processorEvents);
    // Declared after f, so the buttons are destroyed while the states still exist.
    std::vector<std::unique_ptr<vn::ButtonControl>> buttons;
    for (int id : { 95, 96, 97 })
    {
        buttons.push_back (toggleButton (editor(), id));
        f.states.registerButton (buttons.back().get(), false);
        recorder.listen (vn::actionEventType, id);
    }
    f.states.addExclusiveGroup ({ 95, 96, 97 });
    f.states.addExclusiveGroup ({ 95, 42 });  // 95 has its group already: unchanged

    f.post (95);
    // Switching 96 on clears 95, the member that was on. 97 was off and stays so.
    f.post (96);
    EXPECT_FALSE (f.states.isOn (95));
    EXPECT_TRUE (f.states.isOn (96));
    EXPECT_FALSE (f.states.isOn (97));
    EXPECT_TRUE (buttons[0]->getToggleState());
    EXPECT_FALSE (buttons[1]->getToggleState());
    EXPECT_TRUE (buttons[2]->getToggleState());
    // The group changes the other member's state directly. Posting 95 instead would act like
    // another click on it and flip it again.
    EXPECT_EQ (processorEvents.take(), (Strings { "event 95", "event 96" }));  // none posted for 95 going off

    f.post (96);  // switching the one that is on off leaves all off
    EXPECT_FALSE (f.states.isOn (96));
    EXPECT_TRUE (buttons[1]->getToggleState());

    // A group made before its buttons still follows their actions.
    f.states.addExclusiveGroup ({ 200, 201 });
    // No button is registered for these ids; the states are held by id alone.
    f.post (200);
    f.post (201);
    EXPECT_FALSE (f.states.isOn (200));
    EXPECT_TRUE (f.states.isOn (201));
}

TEST_F (ControlsTest, ACellGroupShowsXWhileItsCellsDifferAndOpensOverItsCells)
{
    // Parameter 1 belongs to the head and also to the first cell added below. The 0.5 is the
    // middle of the bipolar range, which reads as 0.
    vn::CellGroup group (editor(), 1, vn::formatPercentBipolarNumber, "Amount.", 0.5f);
    group.addCell (1, "1");
    group.addCell (3, "2");
    group.addCell (6, "3");
    EXPECT_EQ (group.getComponentID(), "CellGroup");
    EXPECT_EQ (group.getHelpText(), "Amount.\n\nUse the overlaying fields to set individual settings for each oscillator.");
    EXPECT_EQ (group.getHead().getHelpText(), "Amount.");
    EXPECT_EQ (group.getBounds(), juce::Rectangle<int> (0, 0, 30, 11));
    // Cells are 36 pixels apart and the last one ends at 93 + 30 = 123, which is the open width 3
    // * 36 + 15 checked below.
    EXPECT_EQ (group.getCell (2).getBounds(), juce::Rectangle<int> (93, 28, 30, 10));
    // The head's own parameter 1 is left out; only the other cells' parameters are linked to it.
    EXPECT_EQ (group.getHead().getLinkedParameters(), (std::vector<int> { 3, 6 }));

    group.parameterValueChanged (1, 0.6f);
    group.parameterValueChanged (3, 0.6f);
    group.parameterValueChanged (6, 0.85f);
    EXPECT_EQ (group.getHead().getText(), "X");
    group.parameterValueChanged (6, 0.6f);
    // (0.6 - 0.5) * 2 * 100 = 20, shown as soon as the three values agree again.
    EXPECT_EQ (group.getHead().getText(), "20");

    // A 0 reads as nothing while closed and "0" while open.
    for (int index : { 1, 3, 6 })
        group.parameterValueChanged (index, 0.5f);
    EXPECT_EQ (group.getHead().getText(), "");
    group.mouseEnter (at (group, 3, 3));
    EXPECT_TRUE (group.isExpanded());
    EXPECT_EQ (group.getBounds(), juce::Rectangle<int> (0, 0, 3 * 36 + 15, 42));
    // The group is painted before the texts are read, since a 0 changes its text with the open
    // state. The same is done after closing.
    vn::test::snapshot (group);
    EXPECT_EQ (group.getHead().getText(), "0");
    EXPECT_EQ (group.getCell (1).getText(), "0");

    // The empty corners beside and below the head shrink it; leaving closes it.
    group.mouseMove (at (group, 40, 5));
    EXPECT_EQ (group.getBounds().getWidth(), 30);
    group.mouseEnter (at (group, 3, 3));
    group.mouseMove (at (group, 20, 20));
    EXPECT_EQ (group.getBounds().getWidth(), 3 * 36 + 15);
    group.mouseExit (at (group, 200, 200));
    EXPECT_FALSE (group.isExpanded());
    vn::test::snapshot (group);
    EXPECT_EQ (group.getHead().getText(), "");
}

TEST_F (ControlsTest, AMacroDroppedOnACellGroupTargetsTheCellUnderThePointer)
{
    fixture->listen (vn::intEventType, vn::eventids::macroTargetAssigned);
    vn::CellGroup group (editor(), 1, vn::formatPercentBipolarNumber, {}, 0.5f);
    group.addCell (1, "1");
    group.addCell (3, "2");
    juce::Component source;
    // With cells 36 pixels apart, the second spans x 57 to 86 and y 28 to 37, so (60, 32) hits it.
    // The description "7" is the macro's number.
    const vn::CellGroup::SourceDetails overCell2 (juce::var ("7"), &source, { 60, 32 });
    // Entering opens the group first, so that the cells are in place when the move looks for the
    // one under the pointer.
    group.itemDragEnter (overCell2);
    EXPECT_TRUE (group.isExpanded());
    group.itemDragMove (overCell2);
    EXPECT_TRUE (group.getCell (1).isDragOver());
    EXPECT_FALSE (group.getCell (0).isDragOver());
    group.itemDropped (overCell2);
    // The payload is the dragged number 7 and the cell's parameter 3, not its index 1.
    EXPECT_EQ (events(), (Strings { "event 117 (7,3)" }));
    EXPECT_FALSE (group.isExpanded());

    // (5, 5) is on the head, which is no target of its own, so no assignment is posted.
    group.itemDropped (vn::CellGroup::SourceDetails (juce::var ("7"), &source, { 5, 5 }));  // on no cell
    EXPECT_TRUE (events().empty());
}
