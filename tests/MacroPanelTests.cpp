// The macro panel on a real processor's editor: its rows follow the processor's assignments, a
// real drag from a handle onto a knob assigns the slot (which the saved chunk then holds), names
// commit when the field is left, and out-of-range events from a program record are harmless.

#include "controls/AudioControl.h"
#include "controls/AudioEditorBase.h"
#include "controls/MacroDragger.h"
#include "controls/MacroTargetName.h"
#include "controls/MacrosControl.h"
#include "controls/Knob.h"
#include "controls/KnobUnit.h"
#include "controls/ModalTextEditor.h"
#include "controls/ParamDisplay.h"
#include "controls/ButtonControl.h"
#include "core/AudioProcessorBase.h"
#include "core/Document.h"
#include "core/EventIds.h"
#include "controls/ValueFormatters.h"
#include "core/ProcessorParameters.h"
#include "support/BaseOnlyEditor.h"
#include "support/DesktopInput.h"
#include "synth/MacrosProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vn;
using namespace vn::test;

namespace
{
// Registered while static objects are set up, before the tests run; GoogleTest takes ownership and
// deletes the environment itself.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

// The processor's parameter list with the macros attached, every slot empty.
class MacrosHost : public AudioProcessorBase
{
public:
    // The order matters: the parameters are registered before the port table is built from the
    // ports, and the macros are attached before a program is applied.
    MacrosHost()
    {
        ProcessorParameters::registerAll (*this);
        macros = new MacrosProcessor (this, MacrosProcessor::makePortTable (*ports));
        setMacrosProcessor (macros);
        // The slots are emptied in the document first, so the program applied afterwards already
        // carries -1 in all 32 of them.
        for (int m = 0; m < 4; ++m)
            for (int s = 0; s < 8; ++s)
                getDocument().setMacroTarget (0, m, s, -1);
        applyProgram (0, true);
    }

    // Writes silence to the requested range only; samples outside start to start + n are left as
    // they are.
    void renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int start, int n) override
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, start, n);
    }

    juce::AudioProcessorEditor* createEditor() override { return attachNewEditor (new BaseOnlyEditor (*this)); }

    // The first parameter a macro may move whose name needs no shortening, and one that does.
    int target (bool longName)
    {
        for (int i = 0; i < getNumParameters(); ++i)
            if (macros->isAllowedTarget (i) && (getParameterName (i).length() > 17) == longName)
                return i;
        return -1;
    }

    MacrosProcessor* macros = nullptr;
};

// Puts the panel into a real editor on the desktop, so the tests can use actual mouse and keyboard
// input. Events travel through the editor's dispatcher, which the tests drive by hand.
struct MacroPanelTest : testing::Test
{
    MacroPanelTest()
    {
        editor.reset (static_cast<AudioEditorBase*> (host.createEditor()));
        panel = new MacrosControl (editor.get(), "Use the drag icons to assign parameters.");
        panel->setTopLeftPosition (0, 38);
        editor->addOverlay (panel);
        // The panel is shown before the layout is finished and the first events are delivered, so
        // every test starts with an open and filled panel.
        panel->setVisible (true);
        editor->setTopLeftPosition (10, 10);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->finishLayout();
        tick();
        pump (30);
    }

    // The editor leaves the desktop and is deleted while the host it refers to still exists.
    ~MacroPanelTest() override
    {
        editor->removeFromDesktop();
        editor.reset();
    }

    // Calls the dispatcher's timer function directly, so delivery does not hang on the real timer.
    void tick() { editor->getEventDispatcher()->timerCallback(); }

    void post (int id, int value, int value2 = 0)
    {
        editor->postIntEvent (id, value, value2);
        tick();
    }

    // The chunk is thrown away; saving is done for its effect, and the name is then read from the
    // document.
    juce::String savedMacroName (int macro)
    {
        juce::MemoryBlock chunk;
        host.getStateInformation (chunk);
        return host.getDocument().getMacroName (0, macro);
    }

    int chunkTarget (int slot)
    {
        juce::MemoryBlock chunk;
        host.getStateInformation (chunk);
        std::int32_t target = 0;
        // Skips 4 bytes ahead of the document's data, then the document's own offset, then 4 bytes
        // per slot: slot 13 lies 52 bytes into the target table.
        const auto offset = 4 + Document::macroTargetsOffset + 4 * (size_t) slot;
        // Copied byte by byte, as the position in the chunk need not be aligned for an int.
        std::memcpy (&target, static_cast<const char*> (chunk.getData()) + offset, 4);
        // The chunk stores little-endian numbers. The cast back to int turns 0xffffffff into -1,
        // the empty slot.
        return (int) juce::ByteOrder::swapIfBigEndian ((juce::uint32) target);
    }

    // The remove button takes the place of the drag handle in an assigned row, so a row showing
    // both or neither does not count as assigned.
    bool rowAssigned (int slot)
    {
        return panel->getRemoveButton (slot).isVisible() && ! panel->getDragger (slot).isVisible();
    }

    // Declared ahead of the editor, so it is also destroyed after it.
    MacrosHost host;
    std::unique_ptr<AudioEditorBase> editor;
    MacrosControl* panel = nullptr;
};

TEST_F (MacroPanelTest, RowsAreLaidOutInFourColumnsOfEight)
{
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 38, 975, 216));
    // A slot is 8 times the macro plus the row: 13 is macro 1, row 5, and 31 is the last one.
    const std::tuple<int, int, int> cases[] = { { 0, 0, 0 }, { 13, 1, 5 }, { 31, 3, 7 } };
    for (const auto& [slot, macro, row] : cases)
    {
        // For slot 13, x0 is 110 + 192 = 302 and y is 100, so its handle sits at (317, 132).
        const int x0 = 110 + 192 * macro, y = 20 * row;
        EXPECT_EQ (panel->getDragger (slot).getBounds(), juce::Rectangle<int> (x0 + 15, y + 32, 17, 17)) << slot;
        EXPECT_EQ (panel->getRemoveButton (slot).getPosition(), juce::Point<int> (x0 + 18, y + 35)) << slot;
        EXPECT_EQ (panel->getDragger (slot).getSlot(), slot);
        auto& amount = panel->getAmountDisplay (slot);
        EXPECT_EQ (amount.getParentComponent(), panel);
        EXPECT_EQ (amount.getBounds(), juce::Rectangle<int> (x0 + 155, y + 30, 30, 16)) << slot;
        // The display has to be tied to the factor parameter of the same macro and row; the next
        // check confirms this by name, counted from 1.
        EXPECT_EQ (amount.getParameterIndex(), host.ports->macros[macro].factor[row].parameterIndex);
        EXPECT_EQ (host.getParameterName (amount.getParameterIndex()),
                   "Macro" + juce::String (macro + 1) + " Factor" + juce::String (row + 1));
        EXPECT_EQ (panel->getTargetText (slot), "None");
        EXPECT_FALSE (panel->getRemoveButton (slot).isVisible());
    }
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (panel->getNameEditor (m).getBounds(), juce::Rectangle<int> (110 + 192 * m + 13, 12, 70, 17));
        EXPECT_EQ (panel->getMacroName (m), host.getDocument().getMacroName (0, m)) << "the program's names";
    }
}

TEST_F (MacroPanelTest, ARealDragOntoAKnobAssignsTheSlotAndTheChunkKeepsIt)
{
    // A long name, so the row's text also shows that the shortening is applied.
    const int target = host.target (true);
    ASSERT_GE (target, 0);
    // A knob of the synth page, below the panel, taking macro drops.
    auto* unit = editor->addKnobUnit (*host.getPort (target), "Cutoff", 609, 502, formatBipolar, false, {}, 0.5f,
                                      nullptr, true);
    auto* knob = &unit->getKnob();
    pump (30);

    // Slot 13: macro 2's sixth row.
    auto& dragger = panel->getDragger (13);
    // Both ends are converted to the editor's coordinates, because the mouse events are sent
    // through the editor.
    const auto start = editor->getLocalPoint (&dragger, juce::Point<int> (8, 8));
    const auto end = editor->getLocalPoint (knob, juce::Point<int> (20, 20));
    // First a move without a button to put the pointer on the handle, then the press at the same
    // spot.
    sendMouse (*editor, start, {});
    sendMouse (*editor, start, juce::ModifierKeys::leftButtonModifier);
    // Collected along the way, since the drag is over by the time the results are checked.
    bool draggedOver = false;
    // Ten small moves with time in between, so the drag can start and the drop target can react;
    // the tenth lands exactly on the end point.
    for (int i = 1; i <= 10; ++i)
    {
        sendMouse (*editor, start + (end - start) * i / 10, juce::ModifierKeys::leftButtonModifier);
        pump (10);
        draggedOver = draggedOver || knob->isDragOver() || unit->isDragOver();
    }
    sendMouse (*editor, end, {});
    pump (30);
    // Two passes, so an event posted in answer to one from the first pass is delivered too.
    tick();
    tick();

    EXPECT_TRUE (draggedOver) << "the knob showed itself as the drop target";
    // Read from the saved bytes, which shows that the assignment got past the panel to the
    // processor; the lines after it look at the panel.
    EXPECT_EQ (chunkTarget (13), target) << "the processor took the slot";
    EXPECT_TRUE (rowAssigned (13));
    EXPECT_EQ (panel->getTargetText (13), shortenMacroTargetName (host.getParameterName (target)));
    EXPECT_FALSE (unit->isMacroDragActive()) << "the drag ended (120)";

    // Its remove button empties it again, in the panel and in the chunk.
    clickCentre (panel->getRemoveButton (13));
    tick();
    tick();
    EXPECT_FALSE (rowAssigned (13));
    EXPECT_EQ (panel->getTargetText (13), "None");
    EXPECT_EQ (chunkTarget (13), -1);
}

TEST_F (MacroPanelTest, EventsOutsideTheRangesLeaveTheRowsAlone)
{
    const int target = host.target (false);
    // The first number is the slot and the second the parameter.
    post (eventids::macroTargetAssigned, 5, target);
    ASSERT_TRUE (rowAssigned (5));
    EXPECT_EQ (panel->getTargetText (5), host.getParameterName (target));

    // A parameter no processor has: the row shows no target, as for -1.
    post (eventids::macroTargetAssigned, 5, 1 << 20);
    EXPECT_FALSE (rowAssigned (5));
    // Assigned again first, so that the -1 after it has something to clear.
    post (eventids::macroTargetAssigned, 5, target);
    post (eventids::macroTargetAssigned, 5, -1);
    EXPECT_FALSE (rowAssigned (5));
    EXPECT_EQ (panel->getTargetText (5), "None");

    // Slots outside 0..31 are ignored.
    for (const int slot : { -1, 32, 1000, -100000 })
    {
        post (eventids::macroTargetAssigned, slot, target);
        post (eventids::macroTargetRemoved, slot);
    }
    // Slot 5 was emptied above, so all 32 rows must be free; a wrapped or clamped slot number
    // would have left one assigned.
    for (int s = 0; s < MacrosControl::numSlots; ++s)
        EXPECT_FALSE (rowAssigned (s)) << s;
}

TEST_F (MacroPanelTest, ANameCommitsWhenTheFieldIsLeftChanged)
{
    // What reaches the processor side.
    EventCapture posted;
    // Hears only the event of macro 2, as each macro's name has an id of its own, counted up from
    // the base.
    host.dispatcher->addResponder (&posted, stringEventType, eventids::macroNameChanged + 2);
    auto& field = panel->getNameEditor (2);
    // Opens the field with a click, replaces its content by typing and leaves it with a click on
    // the panel. That spot, x = 900, is right of the last column, whose amounts end at 871.
    auto edit = [&] (const juce::String& text) {
        clickAt (field, { 5, 5 });
        pump (20);
        field.selectAll();
        typeText (text);
        clickAt (*panel, { 900, 190 });
        pump (60);
        tick();
        tick();
    };

    edit ("Wobble");
    EXPECT_EQ (panel->getMacroName (2), "Wobble");
    // The count comes first, because the next line reads entry 0.
    ASSERT_EQ (posted.entries.size(), 1u);
    EXPECT_EQ (posted.entries[0].text, "Wobble");
    EXPECT_EQ (savedMacroName (2), "Wobble");

    // Typing is limited to 8 name characters.
    edit ("Way_too_long!");
    // The underscores and the exclamation mark are refused, and of the remaining "Waytoolong" the
    // first 8 letters stay.
    EXPECT_EQ (panel->getMacroName (2), "Waytoolo");
    EXPECT_EQ (posted.entries.size(), 2u);

    // The same name with blanks around it (within the 8), or an emptied field, posts nothing.
    edit ("Wobble");
    ASSERT_EQ (posted.entries.size(), 3u);
    // Exactly 8 characters with its blanks, so it is trimming and not the length limit that brings
    // back the old name.
    edit (" Wobble ");
    edit ("   ");
    EXPECT_EQ (panel->getMacroName (2), "Wobble");
    // The field itself returns to the stored name instead of keeping the blanks that were typed.
    EXPECT_EQ (field.getText(), "Wobble");
    EXPECT_EQ (posted.entries.size(), 3u);

    // A name from the processor shows in the field.
    editor->postStringEvent (eventids::macroNameChanged + 1, "Filter");
    tick();
    // Checks the field and the panel's stored name separately, since both have to follow the
    // event.
    EXPECT_EQ (panel->getNameEditor (1).getText(), "Filter");
    EXPECT_EQ (panel->getMacroName (1), "Filter");
}

TEST_F (MacroPanelTest, ChoosingAWavePageClosesTheOpenPanel)
{
    // One of the wave page events inside the range, not its first, so the panel has to react to
    // more than a single id.
    editor->postActionEvent (eventids::showWavePageFirst + 3);
    tick();
    tick();
    EXPECT_FALSE (panel->isVisible());

    // Closed, it asks for nothing.
    editor->postActionEvent (eventids::showWavePageLast);
    tick();
    // Reopening would expose a close request left over from the event that came while the panel
    // was hidden: the next tick would shut it again.
    panel->setVisible (true);
    tick();
    EXPECT_TRUE (panel->isVisible());
}
} // namespace
