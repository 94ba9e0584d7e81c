// Knobs, value displays and knob units: drags, the wheel and ctrl-click resets through the
// editor (synthetic mouse events), linked parameters, the pointer hidden and pinned while
// dragging, the knob frame each value selects (pixel probes) and the value texts and colours.
#include "controls/CellGroup.h"
#include "controls/Knob.h"
#include "controls/KnobUnit.h"
#include "controls/Label.h"
#include "controls/Palette.h"
#include "controls/ParamDisplay.h"
#include "support/ControlTestEditor.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <list>

using vn::test::setCall;

namespace
{
using Strings = std::vector<std::string>;

constexpr int own = 1;  // the test processor's continuous parameter

// Gives each test a fresh editor that logs parameter calls, and swaps the real pointer mover for
// one that records positions, so a drag does not move the pointer of the machine running the
// tests.
class ValueControlsTest : public testing::Test
{
protected:
    // JUCE is set up before the editor is built on it. The current modifiers are a global of JUCE,
    // so they are cleared here in case something earlier left a button or key set.
    void SetUp() override
    {
        vn::test::useJuceGui();
        fixture = std::make_unique<vn::test::ControlFixture>();
        vn::MouseMovable::setPointerMover ([this] (juce::Point<int> p) { pointerMoves.push_back (p); });
        juce::ModifierKeys::currentModifiers = {};
    }

    // The pointer mover captures this test object, so it must be removed before the object dies.
    // Controls made in a test body are already gone by now, which lets the editor they point to be
    // destroyed last.
    void TearDown() override
    {
        vn::MouseMovable::setPointerMover (nullptr);
        juce::ModifierKeys::currentModifiers = {};
        fixture.reset();
    }

    vn::AudioEditorBase* editor() { return fixture->editor.get(); }
    // Taking the calls also empties the log, so in a loop each case sees its own calls and not
    // those of the case before.
    Strings calls() { return fixture->editor->takeCalls(); }

    // A press at (5, 20), then one drag event dy pixels up with the given current modifiers.
    void pressAndDrag (vn::MouseMovable& control, int dy, juce::ModifierKeys mods)
    {
        // Screen y grows downwards, so a positive dy is subtracted: 10 up from y 20 is a drag
        // event at y 10.
        const juce::Point<int> press (5, 20);
        control.mouseDown (vn::test::mouseEvent (control, press, press, juce::ModifierKeys::leftButtonModifier));
        // The press above carries the left button whatever mods says, so mods affects the drag
        // alone. The global stays set after the call, until the next drag or TearDown, because
        // later events in the same test may depend on it.
        juce::ModifierKeys::currentModifiers = mods;
        control.mouseDrag (vn::test::mouseEvent (control, press.translated (0, -dy), press, mods));
    }

    std::unique_ptr<vn::test::ControlFixture> fixture;
    std::vector<juce::Point<int>> pointerMoves;
};

// The caller owns the result and must destroy it before the editor. No value has been set yet:
// tests that drag or turn the wheel first call setValue to give the start value.
vn::ParamDisplay* makeDisplay (vn::AudioEditorBase* editor, float defaultValue = 0.5f)
{
    auto* display = new vn::ParamDisplay (editor, own, {}, defaultValue, false, true);
    display->setFormatter (vn::formatPlain);
    display->setDisplayBounds (0, 0, 40, 16);
    return display;
}

// A 36-pixel-wide strip of `frames` frames, frame i filled with a colour of its own; kept alive
// because JUCE's image cache knows in-memory PNGs by address.
const juce::MemoryBlock& numberedStrip (int frames)
{
    // A list does not move its elements as it grows, so references returned earlier stay valid.
    // Nothing is removed either, so a later strip cannot land on an earlier one's address and be
    // served the wrong cached image.
    static std::list<juce::MemoryBlock> kept;
    juce::Image image (juce::Image::ARGB, 36, 36 * frames, true);
    juce::Graphics g (image);
    for (int i = 0; i < frames; ++i)
    {
        // Red counts up and green counts down, so a single pixel names its frame: frame 60 is red
        // 60, green 195. This works for up to 256 frames.
        g.setColour (juce::Colour (static_cast<juce::uint8> (i), static_cast<juce::uint8> (255 - i), 128));
        g.fillRect (0, i * 36, 36, 36);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    kept.push_back (out.getMemoryBlock());
    return kept.back();
}
} // namespace

TEST_F (ValueControlsTest, DraggingMovesTheValueFromTheDeliveredOne)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto both = juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier;
    struct Case { const char* name; int dy; int mods; Strings expected; };
    // The coarse rate is 0.005 a pixel, so 10 pixels move 0.05 and 200 cover the whole range; fine
    // is a twentieth of that, 0.0025 for 10 pixels. The far drags of 400 pixels would reach 2.5
    // and -1.5 and show the clamping. An empty list means that the press opened a gesture but the
    // drag set nothing.
    const Case cases[] = {
        { "10 up, coarse", 10, left, { setCall (own, 0.55f) } },
        { "10 down, coarse", -10, left, { setCall (own, 0.45f) } },
        { "10 up, shift: fine", 10, left | juce::ModifierKeys::shiftModifier, { setCall (own, 0.5025f) } },
        { "10 up, both buttons: fine", 10, both, { setCall (own, 0.5025f) } },
        { "right button alone, coarse", 10, juce::ModifierKeys::rightButtonModifier, { setCall (own, 0.55f) } },
        { "no movement", 0, left, {} },
        { "no button held", 10, 0, {} },
        { "far up clamps to 1", 400, left, { setCall (own, 1.0f) } },
        { "far down clamps to 0", -400, left, { setCall (own, 0.0f) } },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<vn::ParamDisplay> display (makeDisplay (editor()));
        // This plays the value delivered from outside. It logs no call of its own, which is why
        // the first logged entry below is the begin from the press.
        display->setValue (0.5f);
        pressAndDrag (*display, c.dy, juce::ModifierKeys (c.mods));
        auto got = calls();
        // Stops here on an empty log, since front() and begin() + 1 below need at least one entry.
        ASSERT_FALSE (got.empty()) << c.name;
        EXPECT_EQ (got.front(), "begin 1") << c.name;
        EXPECT_EQ (Strings (got.begin() + 1, got.end()), c.expected) << c.name;
    }
}

TEST_F (ValueControlsTest, SeveralMovesInOneTickStartFromTheSameDeliveredValue)
{
    std::unique_ptr<vn::ParamDisplay> display (makeDisplay (editor()));
    display->setValue (0.5f);
    pressAndDrag (*display, 10, juce::ModifierKeys::leftButtonModifier);
    // This is 4 pixels above the press, so 0.5 + 4 * 0.005 = 0.52. Had the drag built on its own
    // earlier result, it would give 0.57; no setValue came between the two moves, so 0.5 is still
    // the base.
    display->mouseDrag (vn::test::mouseEvent (*display, { 5, 16 }, { 5, 20 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (calls(), (Strings { "begin 1", setCall (own, 0.55f), setCall (own, 0.52f) }));
}

TEST_F (ValueControlsTest, ThePointerIsHiddenAndPinnedToThePressPointUntilRelease)
{
    std::unique_ptr<vn::ParamDisplay> display (makeDisplay (editor()));
    display->setValue (0.5f);
    EXPECT_NE (display->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor));

    pressAndDrag (*display, 10, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (display->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor));
    // The recorder leaves the real pointer where it was, so the desktop position read after the
    // drag is still the one the press saw.
    const auto press = juce::Desktop::getMousePosition();
    ASSERT_EQ (pointerMoves.size(), 1u);
    EXPECT_EQ (pointerMoves.back(), press);

    // A move that leaves the pointer at the press height does not warp it.
    display->mouseDrag (vn::test::mouseEvent (*display, { 9, 20 }, { 5, 20 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (pointerMoves.size(), 1u);

    // The release puts the pointer back once more, shows the normal cursor and closes the gesture.
    // It sets no value, though its position differs from the last drag's.
    display->mouseUp (vn::test::mouseEvent (*display, { 5, 10 }, { 5, 20 }, {}));
    ASSERT_EQ (pointerMoves.size(), 2u);
    EXPECT_EQ (pointerMoves.back(), press);
    EXPECT_EQ (display->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (calls(), (Strings { "begin 1", setCall (own, 0.55f), "end 1" }));
}

TEST_F (ValueControlsTest, TheWheelStepsWithoutAGesture)
{
    struct Case { int mods; float expected; };
    // One full wheel step is 0.025; ctrl makes it five times larger, 0.125, and shift twenty times
    // smaller, 0.00125. The expected list holds the set call alone, with no begin or end around
    // it.
    const Case cases[] = {
        { 0, 0.525f }, { juce::ModifierKeys::ctrlModifier, 0.625f }, { juce::ModifierKeys::shiftModifier, 0.50125f },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<vn::ParamDisplay> display (makeDisplay (editor()));
        display->setValue (0.5f);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 1.0f;
        display->mouseWheelMove (vn::test::mouseEvent (*display, { 5, 5 }, { 5, 5 }, juce::ModifierKeys (c.mods)), wheel);
        EXPECT_EQ (calls(), (Strings { setCall (own, c.expected) })) << c.mods;
    }
}

TEST_F (ValueControlsTest, CtrlClickSetsTheDefaultOnTheLinkedParametersAndWithAltTheAltLinkedOnes)
{
    struct Case { int mods; Strings expected; };
    // The order of the calls matters: own parameter first, then the linked ones, then with alt the
    // alt-linked ones. The gesture is begun for the own parameter alone. Without ctrl, the press
    // begins a gesture and leaves the values as they are.
    const Case cases[] = {
        { juce::ModifierKeys::ctrlModifier, { "begin 1", setCall (1, 0.25f), setCall (3, 0.25f) } },
        { juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier,
          { "begin 1", setCall (1, 0.25f), setCall (3, 0.25f), setCall (6, 0.25f) } },
        { 0, { "begin 1" } },
    };
    for (const auto& c : cases)
    {
        // The default is 0.25 instead of the usual 0.5, so a reset cannot be mistaken for the
        // middle value.
        std::unique_ptr<vn::ParamDisplay> display (makeDisplay (editor(), 0.25f));
        display->addLinkedParameter (3);
        display->addLinkedParameter (own);  // the own index is never linked
        display->addAltLinkedParameter (6);
        display->addAltLinkedParameter (own);
        display->mouseDown (vn::test::mouseEvent (*display, { 5, 5 }, { 5, 5 },
                                                  juce::ModifierKeys (c.mods | juce::ModifierKeys::leftButtonModifier)));
        EXPECT_EQ (calls(), c.expected) << c.mods;
    }
}

TEST_F (ValueControlsTest, DraggingACellGroupsHeadMovesEveryCell)
{
    // The head and the first cell share parameter 1. The expected calls hold it once, so the group
    // must not set it a second time for that cell. The drag is made with alt held, and the other
    // cells get the head's new value, 0.55.
    vn::CellGroup group (editor(), 1, vn::formatPercentBipolarNumber, "Help", 0.5f);
    group.addCell (1, "1");
    group.addCell (3, "2");
    group.addCell (6, "3");
    group.getHead().setValue (0.5f);
    pressAndDrag (group.getHead(), 10, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    EXPECT_EQ (calls(), (Strings { "begin 1", setCall (1, 0.55f), setCall (3, 0.55f), setCall (6, 0.55f) }));
}

TEST_F (ValueControlsTest, AKnobShowsTheFrameItsValueSelects)
{
    // The strip is 36 wide and 36 * 121 = 4356 high, from which the knob has to find both its
    // square size and its 121 frames. The nullptr and 0 passed to the knob mean no disabled strip,
    // as the last part of this test needs.
    const auto& strip = numberedStrip (121);
    vn::Knob knob (editor(), own, strip.getData(), static_cast<int> (strip.getSize()), nullptr, 0, {}, 0.5f);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (0, 0, 36, 36));
    EXPECT_EQ (knob.getFrameCount(), 121);
    struct Case { float value; int frame; };
    // The frame is the value times 120, cut down to a whole number: 0.999 gives 119.88 and so 119,
    // and the last frame is reached at exactly 1. The last two cases sit either side of the first
    // step, 0.996 giving 0 and 1.008 giving 1.
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 60 }, { 0.999f, 119 }, { 1.0f, 120 }, { 0.0083f, 0 }, { 0.0084f, 1 } };
    for (const auto& c : cases)
    {
        knob.setValue (c.value);
        const auto pixel = vn::test::snapshot (knob).getPixelAt (18, 18);
        EXPECT_EQ (pixel.getRed(), c.frame) << c.value;
        EXPECT_EQ (pixel.getGreen(), 255 - c.frame) << c.value;
    }

    // Disabled without a disabled strip it draws nothing over the background.
    juce::Component parent;
    parent.addChildComponent (knob);
    // A JUCE component counts as disabled when its parent is, so this disables the knob without
    // touching its own flag.
    parent.setEnabled (false);
    EXPECT_EQ (vn::test::snapshot (knob, juce::Colours::black).getPixelAt (18, 18), juce::Colours::black);
    // The parent does not own the knob and is destroyed first, so the link is cut by hand before
    // that.
    parent.removeChildComponent (&knob);
}

TEST_F (ValueControlsTest, ADisplayFormatsEveryNewValueOnce)
{
    // Being static, the counter can be used by a lambda that captures nothing. It is set to 0
    // separately so that a repeated run in the same process starts afresh.
    static int formatted = 0;
    formatted = 0;
    std::unique_ptr<vn::ParamDisplay> display (makeDisplay (editor()));
    display->setFormatter ([] (float v) { ++formatted; return vn::formatPlain (v); });
    display->setValue (0.0f);  // the first value shows even when it is 0
    EXPECT_EQ (display->getText(), "0.00");
    display->setValue (0.0f);
    // One call covers setFormatter, both zero values and getText: the text is kept, and an equal
    // value does not format again.
    EXPECT_EQ (formatted, 1);
    display->setValue (0.125f);
    EXPECT_EQ (display->getText(), "0.13");
    EXPECT_EQ (formatted, 2);
}

TEST_F (ValueControlsTest, AKnobUnitPassesValuesOnAndDimsWhenDisabled)
{
    vn::KnobUnit unit (editor(), own, "Cutoff", vn::formatCutoff, false, "Help", 0.5f, true);
    // The parts stack without gaps: knob from 0 to 36, caption to 47, display to 57. The knob's
    // side margin is (47 - 36) / 2 = 5.5, placed at 6, and the caption sticks out one pixel on
    // both sides.
    EXPECT_EQ (unit.getBounds(), juce::Rectangle<int> (0, 0, 47, 57));
    EXPECT_EQ (unit.getKnob().getBounds(), juce::Rectangle<int> (6, 0, 36, 36));
    EXPECT_EQ (unit.getCaption().getBounds(), juce::Rectangle<int> (-1, 36, 49, 11));
    EXPECT_EQ (unit.getDisplay().getBounds(), juce::Rectangle<int> (0, 47, 47, 10));
    EXPECT_EQ (unit.getKnob().getFrameCount(), 121);

    // One call has to reach both children: the knob goes to its last frame, 120, and the display
    // shows the top of the cutoff range.
    unit.setValue (1.0f);
    EXPECT_EQ (unit.getKnob().getFrameIndex(), 120);
    EXPECT_EQ (unit.getDisplay().getText(), "18.1kHz");

    struct Case { bool enabled; bool hovered; juce::Colour caption; juce::Colour text; };
    // The caption's colour follows the enabled state alone, while the display's text also reacts
    // to hovering, even when disabled.
    const Case cases[] = {
        { true, false, vn::brightTextColour, vn::textColour },
        { true, true, vn::brightTextColour, vn::highlightTextColour },
        { false, false, vn::dimTextColour, vn::disabledTextColour },
        { false, true, vn::dimTextColour, vn::dimAccentColour },
    };
    // The same unit serves all the cases, so both states are set each time, including a mouseExit
    // where nothing was entered; otherwise the hover of the case before would carry over.
    for (const auto& c : cases)
    {
        unit.setEnabled (c.enabled);
        auto& display = unit.getDisplay();
        const auto event = vn::test::mouseEvent (display, { 3, 3 }, { 3, 3 }, {});
        if (c.hovered)
            display.mouseEnter (event);
        else
            display.mouseExit (event);
        EXPECT_EQ (unit.getCaption().findColour (juce::Label::textColourId), c.caption) << c.enabled << c.hovered;
        EXPECT_EQ (display.getShownColour(), c.text) << c.enabled << c.hovered;
    }
}

TEST_F (ValueControlsTest, ADragOnAKnobUnitsKnobEditsItsParameterAndOnlyTheUnitIsLearnable)
{
    vn::KnobUnit unit (editor(), own, "Res.", vn::formatPercent, false, "Help", 0.5f, true);
    unit.setValue (0.5f);
    pressAndDrag (unit.getKnob(), 10, juce::ModifierKeys::leftButtonModifier);
    // The knob inside a unit drags at the same rate as a lone display, 10 pixels for 0.05, and
    // edits the parameter given to the unit. Below, MIDI learning is offered by the unit as a
    // whole and not by its two children.
    EXPECT_EQ (calls(), (Strings { "begin 1", setCall (own, 0.55f) }));
    EXPECT_FALSE (unit.getKnob().isMidiLearnable());
    EXPECT_FALSE (unit.getDisplay().isMidiLearnable());
    EXPECT_TRUE (unit.isMidiLearnable());
}
