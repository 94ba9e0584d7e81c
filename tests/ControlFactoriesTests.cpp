// The editor base's control factories: where each control lands, on which parent, under which
// parameter it is registered, and toggling buttons whose states the processor keeps across
// editor sessions.
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/ButtonStates.h"
#include "controls/CellGroup.h"
#include "controls/ImagePanel.h"
#include "controls/KnobUnit.h"
#include "controls/Label.h"
#include "controls/Layout.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "controls/Palette.h"
#include "controls/ParamDisplay.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "support/ControlTestEditor.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The small test processor with button states of its own, as the plug-in's processor has.
class StatesProcessor : public vn::test::TestProcessor
{
public:
    // The constructor body runs after the members are built, so states already exists when its
    // address is handed to the base.
    explicit StatesProcessor (vn::test::CallLog& log) : TestProcessor (log, false) { setButtonStates (&states); }

    // Built from the base class's dispatcher, which exists by then because bases are constructed
    // before members.
    vn::ButtonStates states { dispatcher };
};

// GoogleTest creates a new fixture for each test, so the log, the processor and its button states
// start fresh and nothing toggled in one test reaches the next.
class ControlFactoriesTest : public testing::Test
{
protected:
    void SetUp() override { vn::test::useJuceGui(); }

    // The caller owns the editor. Held in a local of the test body, it is destroyed before the
    // fixture's processor that it was opened on.
    std::unique_ptr<vn::test::ControlTestEditor> openEditor()
    {
        return std::make_unique<vn::test::ControlTestEditor> (processor);
    }

    const vn::ControlBase& port (int index) { return *processor.getPort (index); }

    // Looks for this very object by address in the list the editor keeps for the parameter.
    bool registered (vn::AudioEditorBase& editor, int index, vn::AudioControl* control)
    {
        const auto& list = editor.getParameterControls (index);
        return std::find (list.begin(), list.end(), control) != list.end();
    }

    // Declared before the processor, which is constructed with a reference to it.
    vn::test::CallLog log;
    StatesProcessor processor { log };
};

vn::resources::Blob png (const char* name) { return vn::resources::find (name); }
int sizeOf (const vn::resources::Blob& blob) { return static_cast<int> (blob.size); }
} // namespace

TEST_F (ControlFactoriesTest, TheSynthPageCarriesTheControlsUnlessAParentIsGiven)
{
    auto editor = openEditor();
    auto* page = editor->getSynthPage();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 975, 728));
    // Compares addresses: the editor must use its own layout object as its look, not an equal one.
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->getLayout());

    // The null parent selects the synth page. The unit does not start at the given point: 383, 467
    // becomes 374, 465, which is 9 to the left and 2 up.
    auto* unit = editor->addKnobUnit (port (1), "Attack", 383, 467, vn::formatTime32b, false, {}, 0.5f, nullptr, true);
    EXPECT_EQ (unit->getParentComponent(), page);
    EXPECT_EQ (unit->getBounds(), juce::Rectangle<int> (374, 465, 47, 57));
    EXPECT_TRUE (unit->isVisible());
    EXPECT_TRUE (registered (*editor, 1, unit));

    juce::Component other;
    // With a parent given, the display goes there instead of on the page, and its position is
    // taken unshifted.
    auto* display = editor->addParamDisplay (port (1), 888, 501, 48, vn::formatDecibels, "Help", 0.5f, &other, false);
    EXPECT_EQ (display->getParentComponent(), &other);
    EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (888, 501, 48, 16));
    EXPECT_EQ (display->getLabel().getBounds(), juce::Rectangle<int> (0, 0, 48, 16));
    // JUCE justification flags: 17 is left (1) plus bottom (16). The 20 expected of the amount
    // display below is horizontally centred (4) plus bottom (16).
    EXPECT_EQ (display->getLabel().getJustificationType().getFlags(), 17);
    EXPECT_FLOAT_EQ (display->getLabel().getFont().getHeight(), 11.4f);
    EXPECT_EQ (display->getNormalColour(), vn::textColour);
    EXPECT_EQ (display->getHoverColour(), vn::highlightTextColour);
    EXPECT_TRUE (display->isMidiLearnable());
    EXPECT_FALSE (display->acceptsMacroDrops());
    display->setValue (1.0f);
    EXPECT_EQ (display->getText(), "6.00dB");
    // A plain juce::Component does not delete its children, so the display is detached and deleted
    // by hand.
    other.removeChildComponent (display);
    delete display;

    auto* amount = editor->addAmountDisplay (port (4), 493, 567, {}, 0.5f);
    EXPECT_EQ (amount->getBounds(), juce::Rectangle<int> (493, 567, 30, 11));
    EXPECT_EQ (amount->getLabel().getJustificationType().getFlags(), 20);
    EXPECT_TRUE (amount->acceptsMacroDrops());
    amount->setValue (0.75f);
    // The text is bipolar around 0.5: 0.75 lies halfway from the centre to the top, hence 50.
    EXPECT_EQ (amount->getText(), "50");
    EXPECT_TRUE (registered (*editor, 4, amount));
}

TEST_F (ControlFactoriesTest, MenusUseTheLookAndThePolyphonyMenuIsNotRegistered)
{
    auto editor = openEditor();
    const auto image = png ("menu-wave.png");
    auto* menu = editor->addMenu (port (6), 42, 258, image.data, sizeOf (image), 2, {}, true);
    for (auto text : { "Off", "Wave 1" })
        menu->addItemInOrder (text);
    EXPECT_EQ (menu->getSelectedId(), 0);  // no item shows until the parameter's value arrives
    EXPECT_EQ (&menu->getLookAndFeel(), &editor->getLayout());
    // addMenu returns the inner menu; the control that is placed and registered is its parent.
    auto* control = dynamic_cast<vn::MenuControl*> (menu->getParentComponent());
    ASSERT_NE (control, nullptr);
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (42, 258, 60, 15));
    EXPECT_TRUE (registered (*editor, 6, control));
    control->parameterIntChanged (6, 1);
    // Item ids start at 1 because JUCE uses 0 for no selection, so parameter value 1 selects id 2,
    // "Wave 1".
    EXPECT_EQ (menu->getSelectedId(), 2);

    auto* polyphony = editor->addPolyphonyMenu ("Voices.");
    auto* polyphonyControl = dynamic_cast<vn::MenuControl*> (polyphony->getParentComponent());
    ASSERT_NE (polyphonyControl, nullptr);
    EXPECT_EQ (polyphonyControl->getBounds(), juce::Rectangle<int> (870, 487, 34, 15));
    EXPECT_EQ (polyphonyControl->getActionId(), vn::eventids::polyphonyChoice);
    // This menu is tied to an action id instead of a parameter, and it must not turn up under the
    // index -1 either.
    EXPECT_TRUE (editor->getParameterControls (-1).empty());
}

TEST_F (ControlFactoriesTest, ACellGroupIsRegisteredUnderEveryCellsParameter)
{
    auto editor = openEditor();
    // The entry without a port makes no cell, so four entries give three cells. The group reports
    // the first cell's parameter, 1, as its own.
    auto* group = editor->addCellGroup ({ { &port (1), "1" }, { nullptr, "x" }, { &port (3), "2" }, { &port (4), "3" } },
                                        244, 619, vn::formatPercentBipolarNumber, {}, 0.5f);
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->getBounds(), juce::Rectangle<int> (244, 619, 30, 11));
    EXPECT_EQ (group->getParameterIndex(), 1);
    EXPECT_EQ (group->getNumCells(), 3);
    for (int index : { 1, 3, 4 })
        EXPECT_TRUE (registered (*editor, index, group)) << index;
}

TEST_F (ControlFactoriesTest, ToggleStatesSurviveTheEditorAndResetWhereNotKept)
{
    const auto image = png ("tool-snap.png");
    // Creates the same two buttons in whichever editor is passed. Besides position and action id
    // (18 and 95), they differ in one flag: true for snap, whose state is kept, and false for
    // zoom, whose state is reset on opening.
    auto open = [&] (vn::ButtonControl*& snap, vn::ButtonControl*& zoom, vn::test::ControlTestEditor& editor)
    {
        snap = editor.addButton (42, 0, image.data, sizeOf (image), 18, 0, nullptr, {}, 4, true, true, 0, 0);
        zoom = editor.addButton (0, 0, image.data, sizeOf (image), 95, 0, nullptr, {}, 4, true, false, 0, 0);
    };

    auto editor = openEditor();
    vn::ButtonControl* snap = nullptr;
    vn::ButtonControl* zoom = nullptr;
    open (snap, zoom, *editor);
    EXPECT_EQ (snap->getBounds(), juce::Rectangle<int> (42, 0, 18, 18));
    // 18 is an action id here, so the button must not appear in the parameter list of that number.
    EXPECT_TRUE (editor->getParameterControls (18).empty());
    EXPECT_TRUE (snap->getToggleState());

    // Clicks reach the processor's button states at the editor's next tick.
    for (auto* button : { snap, zoom })
    {
        // Sets the state a click would leave without notifying listeners; the direct mouseUp call
        // then makes the control act on it.
        button->getButton().setToggleState (false, juce::dontSendNotification);
        button->mouseUp (vn::test::mouseEvent (button->getButton(), { 5, 5 }, { 5, 5 }, {}));
    }
    editor->deliverEvents();
    // The senses are opposite: toggle state off in the button is on in the processor's states.
    EXPECT_TRUE (processor.states.isOn (18));
    EXPECT_TRUE (processor.states.isOn (95));

    // Closing the editor leaves snap and zoom pointing at its old buttons, so they must not be
    // used until open assigns them again.
    editor.reset();
    processor.dispatcher->postEvent (vn::ActionEvent (95), false);  // no editor: nothing to show it on
    processor.dispatcher->postEvent (vn::ActionEvent (95), false);

    editor = openEditor();
    open (snap, zoom, *editor);
    EXPECT_FALSE (snap->getToggleState());  // kept on, shown as toggle state off
    // Creating the second zoom button put its state back: the button shows its initial toggle
    // state, and the processor's entry for 95 is off.
    EXPECT_TRUE (zoom->getToggleState());
    EXPECT_FALSE (processor.states.isOn (95));
}
