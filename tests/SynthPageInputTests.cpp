// The synth page of the plug-in's window on the desktop, driven by pointer input through its
// window: the MIDI-learn button shows learn mode whatever ends it, a cell group that a learn
// selection kept open closes in size when the selection ends (its cells stop taking the clicks
// meant for the controls under them), and a macro drag that leaves a group leaves no cell
// marked as the drop target. A name typed into the save dialog shows whole, descenders and all.
#include "controls/AudioControl.h"
#include "controls/ButtonControl.h"
#include "controls/CellGroup.h"
#include "controls/ImagePanel.h"
#include "controls/MacroDragger.h"
#include "controls/MacrosControl.h"
#include "controls/ParamDisplay.h"
#include "controls/UploadDialog.h"
#include "core/HostParameterList.h"
#include "core/EventIds.h"
#include "editor/AudioEditor.h"
#include "plugin/AudioProcessor.h"
#include "support/DesktopInput.h"
#include "support/EditorFixtures.h"
#include "support/GuiTestSupport.h"
#include "support/SynthWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace
{
using namespace vn;
namespace ids = vn::eventids;

[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new test::GuiEnvironment);

class SynthPageInput : public testing::Test
{
protected:
    SynthPageInput()
    {
        editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        test::parkRealPointer();
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        settle();
    }

    ~SynthPageInput() override
    {
        editor->removeFromDesktop();
        editor.reset();
    }

    juce::Component& page() { return *editor->getSynthPage(); }

    // The events the input posted, what they post in turn, and the repaints they cause.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            test::tickEditor (*editor);
        test::pump (40);
    }

    // A click at a place of the synth page, taken by whatever lies on top there.
    void clickAt (juce::Point<int> onPage)
    {
        test::clickAt (page(), onPage);
        settle();
    }

    void clickOn (juce::Component& c) { clickAt (page().getLocalPoint (&c, c.getLocalBounds().getCentre())); }

    void moveTo (juce::Point<int> onPage)
    {
        test::movePointer (page(), onPage);
        settle();
    }

    CellGroup& groupAt (int x, int y)
    {
        for (auto* child : page().getChildren())
            if (auto* group = dynamic_cast<CellGroup*> (child); group != nullptr && group->getPosition() == juce::Point<int> (x, y))
                return *group;
        ADD_FAILURE() << "no cell group at " << x << ", " << y;
        throw std::runtime_error ("no cell group");
    }

    // The control whose part lies on top at that place of the page, if any.
    AudioControl* controlAt (juce::Point<int> onPage)
    {
        for (auto* c = page().getComponentAt (onPage); c != nullptr && c != &page(); c = c->getParentComponent())
            if (auto* control = dynamic_cast<AudioControl*> (c))
                return control;
        return nullptr;
    }

    ButtonControl& macroButton()
    {
        for (auto* child : page().getChildren())
            if (auto* b = dynamic_cast<ButtonControl*> (child); b != nullptr && b->getActionId() == ids::toggleMacroPanel)
                return *b;
        throw std::runtime_error ("no macro button");
    }

    // Until the window has painted the group closed (it closes in its paint), or a second.
    bool closes (CellGroup& group)
    {
        return test::runUntil ([&] { return group.getWidth() == CellGroup::closedWidth && group.getHeight() == CellGroup::closedHeight; },
                               1000);
    }

    std::unique_ptr<vn::AudioProcessor> processor { test::makeSynthOnFreshLibrary() };
    std::unique_ptr<AudioEditor> editor;
};

// The learn button's picture as drawn: true for its lit bands (toggle state off), false for the
// others; a picture that is neither fails.
bool showsLit (ButtonControl& button)
{
    const auto strip = test::builtInImage ("button-midi-learn.png");
    const auto shown = test::snapshot (button);
    const int h = button.getHeight();
    auto looksLike = [&] (int band)
    {
        juce::Image expected (juce::Image::ARGB, button.getWidth(), h, true);
        juce::Graphics g (expected);
        g.fillAll (juce::Colour (0xff161616));
        g.drawImage (strip, 0, 0, strip.getWidth(), h, 0, band * h, strip.getWidth(), h);
        return test::countDifferentPixels (shown, expected, 8) == 0;
    };
    const bool lit = looksLike (2) || looksLike (3);
    EXPECT_NE (lit, looksLike (0) || looksLike (1)) << "the button shows one of its bands";
    return lit;
}

TEST_F (SynthPageInput, TheLearnButtonIsLitExactlyWhileLearnModeIsOn)
{
    auto& learn = *editor->getTopButton (ids::midiLearnButton);
    auto& browser = *editor->getTopButton (ids::showPresetBrowser);
    auto& synth = *editor->getTopButton (ids::showSynthPage, true);
    auto& macros = macroButton();
    // Learn mode as the controls see it.
    auto& probe = groupAt (196, 591).getHead();

    auto onBrowserPage = [&] (juce::Component& c) { test::clickAt (*editor->getBrowserPage(), c.getBounds().getCentre()), settle(); };
    const struct
    {
        const char* what;
        std::function<void()> act;
        bool learning;
    } steps[] = {
        { "a fresh editor", [] {}, false },
        { "the macro panel opened", [&] { clickOn (macros); }, false },
        { "the macro panel closed", [&] { clickOn (macros); }, false },
        { "the browser page shown", [&] { clickOn (browser); }, false },
        { "the synth page back", [&] { onBrowserPage (synth); }, false },
        { "a click", [&] { clickOn (learn); }, true },
        { "a second click", [&] { clickOn (learn); }, false },
        { "a click", [&] { clickOn (learn); }, true },
        { "the macro panel opened while learning", [&] { clickOn (macros); }, false },
        { "the macro panel closed", [&] { clickOn (macros); }, false },
        { "a click", [&] { clickOn (learn); }, true },
        { "the browser page shown while learning", [&] { clickOn (browser); }, false },
        { "the synth page back", [&] { onBrowserPage (synth); }, false },
        { "a click", [&] { clickOn (learn); }, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (probe.isMidiLearnMode(), step.learning);
        EXPECT_EQ (showsLit (learn), step.learning);
    }
}

// A group opened under the pointer and kept open by the learn selection of its first cell;
// ending the selection must close it to its head, so that a click where its first cell lay
// reaches the head of the group below, and selects that for learning.
TEST_F (SynthPageInput, AGroupClosesInSizeWhenItsLearnSelectionEnds)
{
    auto& learn = *editor->getTopButton (ids::midiLearnButton);
    auto& group = groupAt (196, 591);
    auto& below = groupAt (220, 619);
    // Where the group's first cell lies while it is open, on the head of the group below.
    const juce::Point<int> where (235, 625);
    ASSERT_TRUE (below.getBounds().contains (where));
    // Another control that takes the selection: a matrix amount far from both groups.
    auto* other = controlAt ({ 99, 582 });
    ASSERT_NE (other, nullptr);
    ASSERT_TRUE (other->isMidiLearnable());

    const struct
    {
        const char* what;
        std::function<void()> end;
    } ends[] = {
        { "learn mode ended", [&] { clickOn (learn); clickOn (learn); } },
        { "another control selected", [&] { clickOn (*other); } },
    };
    for (const auto& e : ends)
    {
        SCOPED_TRACE (e.what);
        if (! group.getHead().isMidiLearnMode())
            clickOn (learn);
        ASSERT_TRUE (group.getHead().isMidiLearnMode());

        moveTo ({ 211, 597 });
        ASSERT_TRUE (group.isExpanded());
        ASSERT_TRUE (group.getBounds().contains (where));
        clickAt ({ 232, 624 });
        ASSERT_TRUE (group.getCell (0).isLearnSelected());

        e.end();
        EXPECT_FALSE (group.getCell (0).isLearnSelected());
        EXPECT_TRUE (closes (group));
        EXPECT_EQ (group.getBounds(), juce::Rectangle<int> (196, 591, 30, 11));

        ASSERT_TRUE (group.getHead().isMidiLearnMode());
        clickAt (where);
        EXPECT_TRUE (below.getHead().isLearnSelected()) << "the click reached the group below";
        EXPECT_FALSE (group.getCell (0).isLearnSelected());

        // Learn mode off closes every group again for the next case.
        clickOn (learn);
        moveTo ({ 600, 700 });
        ASSERT_TRUE (closes (below));
    }
}

// Pixels of the accent, the colour of the drop target's outline, inside the area.
int accentPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Colour accent (AudioControl::overlayColour);
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            n += (std::abs (p.getRed() - accent.getRed()) <= 16 && std::abs (p.getGreen() - accent.getGreen()) <= 16
                  && std::abs (p.getBlue() - accent.getBlue()) <= 16) ? 1 : 0;
        }
    return n;
}

TEST_F (SynthPageInput, AMacroDragThatLeavesAGroupFromACellLeavesNoOutlineOnIt)
{
    auto& group = groupAt (196, 591);
    clickOn (macroButton());
    auto* panel = editor->getMacroPanel();
    ASSERT_TRUE (panel->isVisible());

    // From a free macro slot onto the group's head (it opens), across to its third cell, then in one
    // step out through the group's right edge to a place that takes no drop, and released there.
    int slot = 0;
    while (slot < 31 && ! panel->getDragger (slot).isVisible())
        ++slot;
    auto& dragger = panel->getDragger (slot);
    ASSERT_TRUE (dragger.isVisible()) << "a free macro slot";
    const auto start = page().getLocalPoint (&dragger, dragger.getLocalBounds().getCentre());
    const juce::Point<int> head (211, 597), thirdCell (304, 624), outside (450, 624);
    auto* target = controlAt (outside);
    ASSERT_TRUE (target == nullptr || ! target->acceptsMacroDrops()) << "nothing takes the drop there";

    const auto down = juce::ModifierKeys::leftButtonModifier;
    test::sendMouse (page(), start, {});
    test::sendMouse (page(), start, down);
    auto dragTo = [&] (juce::Point<int> from, juce::Point<int> to, int steps)
    {
        for (int i = 1; i <= steps; ++i)
        {
            test::sendMouse (page(), from + (to - from) * i / steps, down);
            test::pump (10);
        }
    };
    dragTo (start, head, 10);
    ASSERT_TRUE (group.isExpanded()) << "the drag opened the group";
    dragTo (head, thirdCell, 4);
    ASSERT_TRUE (group.getCell (2).isDragOver()) << "the third cell is the drop target";
    dragTo (thirdCell, outside, 1);
    EXPECT_FALSE (group.isExpanded());
    test::sendMouse (page(), outside, {});
    settle();
    EXPECT_FALSE (group.isMacroDragActive()) << "the drag ended";

    // Opened again under the pointer, no cell is outlined.
    moveTo (head);
    ASSERT_TRUE (group.isExpanded());
    const auto shown = test::snapshot (group);
    for (int cell = 0; cell < group.getNumCells(); ++cell)
    {
        EXPECT_FALSE (group.getCell (cell).isDragOver()) << cell;
        EXPECT_EQ (accentPixels (shown, group.getCell (cell).getBounds()), 0) << "outline on cell " << cell;
    }
}

// The pixels of text inside the area: those that differ from the field's background.
int textPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.25f ? 1 : 0;
    return n;
}

TEST_F (SynthPageInput, ANameTypedIntoTheSaveDialogShowsItsDescendersWhole)
{
    processor->setParameter (HostParameterList::indexOf ("Master Volume"), 0.37f);  // a sound the library does not know
    auto& field = editor->getUploadDialog().getTextField();
    const juce::String name ("gjpqyQ");
    juce::Image typed;
    juce::Colour background, text;
    bool focused = false;
    test::ScriptedSteps script ({
        [&] { field.setText ({}, false); },
        [&] { test::typeText (name); },
        [&] {
            // As the user sees it while typing, without the blinking caret.
            focused = field.hasKeyboardFocus (false);
            background = field.findColour (juce::TextEditor::backgroundColourId);
            text = field.findColour (juce::TextEditor::textColourId);
            field.setCaretVisible (false);
            typed = test::snapshot (field, background);
            field.setCaretVisible (true);
        },
        [&] { test::pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); },
    });
    clickOn (*editor->getTopButton (ids::savePreset));
    EXPECT_FALSE (script.timedOut());
    ASSERT_TRUE (typed.isValid()) << "the dialog opened";
    EXPECT_TRUE (focused);
    EXPECT_EQ (typed.getBounds(), juce::Rectangle<int> (0, 0, 200, 18));

    // The same line in a field tall enough that nothing of it can be cut; the typed one must show
    // all of it inside the outline it draws while it has the keyboard focus (2 pixels wide).
    juce::TextEditor tall;
    tall.setFont (field.getFont());
    tall.setIndents (field.getLeftIndent(), field.getTopIndent());
    tall.setBorder (field.getBorder());
    tall.setColour (juce::TextEditor::backgroundColourId, background);
    tall.setColour (juce::TextEditor::textColourId, text);
    tall.setSize (200, 60);
    tall.setText (name, false);
    const int whole = textPixels (test::snapshot (tall, background), tall.getLocalBounds().reduced (1), background);
    ASSERT_GT (whole, 40);
    EXPECT_EQ (textPixels (typed, typed.getBounds().reduced (2), background), whole);
}
} // namespace
