// The modal text, upload and OK/Cancel dialogs and the message box, driven on the desktop with
// synthetic pointer and key input through their windows.

#include "controls/DialogFrame.h"
#include "controls/MessageBoxW.h"
#include "controls/OkCancelDialog.h"
#include "controls/TextDialog.h"
#include "controls/UploadDialog.h"
#include "controls/ControlEditor.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"
#include "support/DesktopInput.h"

#include <gtest/gtest.h>

using namespace vn;
using namespace vn::test;

namespace
{
// Opens dialogs in real desktop windows, feeds them clicks and keys, and checks the answers they
// return and the state they are left in. The text, upload and OK/Cancel dialogs block inside show
// or runModal, so a ScriptedSteps object is made first and its steps run while the call waits. The
// message box does not block: its text arrives through the event queue or showText, and the tests
// run the dispatcher or the message loop themselves. GoogleTest owns the environment registered
// here and sets it up before the first test.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

// Used both for the editor window and for the dialogs' constructors; the places checked below,
// such as a box at (287, 224), belong to this size.
constexpr int editorWidth = 975;
constexpr int editorHeight = 728;

// A window of the editor's size with a focusable control, and a second window to switch to.
struct DesktopFixture : public testing::Test
{
    DesktopFixture()
    {
        // The editor spans x from 20 to 995, so the second window at 1100 does not cover it and
        // clicks reach what they are aimed at.
        editor.setBounds (20, 20, editorWidth, editorHeight);
        editor.addToDesktop (0);
        editor.setVisible (true);
        other.setWantsKeyboardFocus (true);
        other.setBounds (1100, 20, 100, 100);
        other.addToDesktop (0);
        other.setVisible (true);
        // Gives the windows time to appear before a test relies on visibility or focus.
        pump (50);
    }

    // Derived fixtures have already taken their dialog out of the editor at this point, since
    // their destructors run first.
    ~DesktopFixture() override
    {
        editor.removeFromDesktop();
        other.removeFromDesktop();
    }

    juce::Component editor;
    juce::Component other;
    ControlEditor editorSide { nullptr };
};

struct TextDialogTest : public DesktopFixture
{
    // addChildComponent leaves the dialog hidden until show is called. The destructor takes it out
    // again while editor, a member of the base, is still alive.
    TextDialogTest() { editor.addChildComponent (dialog); }
    ~TextDialogTest() override { editor.removeChildComponent (&dialog); }

    juce::String run (std::vector<std::function<void()>> steps, const juce::String& defaultText = {},
                      int maxLength = maxNameLength, const juce::String& allowed = allowedNameCharacters,
                      const juce::String& prompt = "Enter a name for the preset.")
    {
        // Must exist before show, which returns only once the dialog has closed. One of the steps
        // has to close it; otherwise the script times out and the check below reports it.
        ScriptedSteps script (std::move (steps));
        const auto text = dialog.show ("Save preset", prompt, "Names are public.", defaultText, maxLength, allowed);
        EXPECT_FALSE (script.timedOut()) << "the dialog did not close by itself";
        return text;
    }

    TextDialog dialog { &editorSide, editorWidth, editorHeight };
};

struct Closing
{
    const char* name;
    // Takes the fixture as an argument, so the cases can be written as lambdas without captures.
    std::function<void (TextDialogTest&)> act;
    const char* expected;
};

TEST_F (TextDialogTest, EachWayOfClosingGivesTheTextOrNothing)
{
    // Only OK and Return hand back the typed text; the other four ways give an empty string.
    const Closing cases[] = {
        { "OK", [] (TextDialogTest& t) { clickCentre (t.dialog.getOkButton()); }, "Warm Pad" },
        { "Cancel", [] (TextDialogTest& t) { clickCentre (t.dialog.getCancelButton()); }, "" },
        { "Escape", [] (TextDialogTest&) { pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); }, "" },
        { "Return", [] (TextDialogTest&) { pressKey (juce::KeyPress (juce::KeyPress::returnKey)); }, "Warm Pad" },
        { "another window takes the focus", [] (TextDialogTest& t) { t.other.grabKeyboardFocus(); }, "" },
        { "switch to another application", [] (TextDialogTest& t) { t.dialog.getPeer()->handleFocusLoss(); }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = run ({ [] { typeText ("Warm Pad"); }, [this, &c] { c.act (*this); } });
        EXPECT_EQ (text, juce::String (c.expected));
        // The dialog must be back in the editor as a hidden child with its full bounds, because
        // the next pass shows the same object again.
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_FALSE (dialog.isOnDesktop());
        EXPECT_EQ (dialog.getParentComponent(), &editor);
        EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, editorWidth, editorHeight));
    }
}

TEST_F (TextDialogTest, ReturnGivesTheTextEvenWhenItIsEmpty)
{
    bool wasOnDesktop = false;
    // The default text is selected and deleted, so Return confirms an empty field; the caller gets
    // the same empty string as after Cancel. The desktop flag is read in a step because the dialog
    // leaves the desktop when it closes.
    const auto text = run ({ [&] { wasOnDesktop = dialog.isOnDesktop(); },
                             [this] { dialog.getTextField().selectAll(); },
                             [] { pressKey (juce::KeyPress (juce::KeyPress::backspaceKey)); },
                             [] { pressKey (juce::KeyPress (juce::KeyPress::returnKey)); } },
                           "Old name");
    EXPECT_TRUE (wasOnDesktop);
    EXPECT_EQ (text, "");
}

TEST_F (TextDialogTest, AClickOnTheBoxKeepsTheDialogOpen)
{
    bool openAfterClick = false;
    // With the box at (287, 224) the click lands at (587, 284). Whether the dialog is still modal
    // is read in a step of its own, before OK closes it, and the text typed earlier has to
    // survive.
    const auto text = run ({ [] { typeText ("Keys"); },
                             [this] { clickAt (dialog, { dialog.getBoxX() + 300, dialog.getBoxY() + 60 }); },
                             [&] { openAfterClick = dialog.isCurrentlyModal(); },
                             [this] { clickCentre (dialog.getOkButton()); } });
    EXPECT_TRUE (openAfterClick);
    EXPECT_EQ (text, "Keys");
}

TEST_F (TextDialogTest, TypingStopsAtTheLimitAndAtCharactersOutsideTheSet)
{
    // Fifty characters fill the field, so the b that follows, the 51st, is refused.
    const juce::String fifty = juce::String::repeatedString ("a", 50);
    juce::String seen;
    // The second text goes into an emptied field: of A!b_c(1)-2.? the characters !, _, . and ? are
    // dropped, which leaves Abc(1)-2.
    const auto text = run ({ [&] { typeText (fifty + "b"); }, [&] { seen = dialog.getTextField().getText(); },
                             [this] { dialog.getTextField().setText ({}, false); }, [] { typeText ("A!b_c(1)-2.?"); },
                             [this] { clickCentre (dialog.getOkButton()); } });
    EXPECT_EQ (seen, fifty);
    EXPECT_EQ (text, "Abc(1)-2");

    // No limit and no character set: anything goes.
    const juce::String long60 = juce::String::repeatedString ("x!_", 20);
    // A limit of 0 and an empty set switch both restrictions off, so 60 characters with ! and _
    // among them come back unchanged.
    const auto free = run ({ [&] { typeText (long60); }, [this] { clickCentre (dialog.getOkButton()); } }, {}, 0, {});
    EXPECT_EQ (free, long60);
}

TEST_F (TextDialogTest, ADefaultTextIsShownWholeWhateverTheRestrictions)
{
    // This is ten characters over the limit, and every second one is an exclamation mark, which
    // the set leaves out. The restrictions act on typing, not on the text the dialog starts with.
    const juce::String sixty = juce::String::repeatedString ("n!", 30);
    juce::String shown;
    const auto text = run ({ [&] { shown = dialog.getTextField().getText(); },
                             [this] { clickCentre (dialog.getOkButton()); } },
                           sixty);
    EXPECT_EQ (shown, sixty);
    EXPECT_EQ (text, sixty);
}

TEST_F (TextDialogTest, TheFieldAndButtonsFollowTheMeasuredPrompt)
{
    const int bx = dialog.getBoxX();
    const int by = dialog.getBoxY();
    // Asserted first because the expected places below are offsets from this corner.
    ASSERT_EQ (bx, 287);
    ASSERT_EQ (by, 224);

    struct Places
    {
        juce::Rectangle<int> field;
        juce::Point<int> ok, cancel;
    };
    // Shows the dialog once with the given prompt and returns where the field and buttons ended
    // up. The snapshot forces a paint before the next step reads the places, and Cancel then ends
    // the call; the returned text is ignored.
    auto layOutWith = [this] (const juce::String& prompt) {
        Places places;
        run ({ [this] { (void) dialog.createComponentSnapshot (dialog.getLocalBounds()); },
               [&] { places = { dialog.getTextField().getBounds(), dialog.getOkButton().getPosition(),
                                dialog.getCancelButton().getPosition() }; },
               [this] { clickCentre (dialog.getCancelButton()); } },
             {}, 0, {}, prompt);
        return places;
    };

    // An empty prompt leaves the construction places, the buttons at the right.
    const auto empty = layOutWith ({});
    // With the box at (287, 224) the field is at (312, 334), OK at (507, 364) and Cancel at (597,
    // 364).
    EXPECT_EQ (empty.field, juce::Rectangle<int> (bx + 25, by + 110, 200, 18));
    EXPECT_EQ (empty.ok, juce::Point<int> (bx + 220, by + 140));
    EXPECT_EQ (empty.cancel, juce::Point<int> (bx + 310, by + 140));

    // A prompt of two lines: the field under it, the buttons 30 pixels lower at the left.
    const juce::String prompt = "Enter a name for the new preset. It is shown in the browser and, unless the preset "
                                "stays private, to everybody.";
    // Measures the prompt with the dialogs' own layout code, so the expected places follow the
    // font in use; -1 takes in the glyphs up to the end. A height of 30, for example, would put
    // the field at y = 318 and the buttons at y = 348.
    const int h = (int) DialogFrame::layoutMessage (prompt, bx, by).getBoundingBox (0, -1, false).getHeight();
    // Guards the test itself: the prompt has to be tall enough to count as more than one line.
    ASSERT_GT (h, 20);
    const auto placed = layOutWith (prompt);
    EXPECT_EQ (placed.field, juce::Rectangle<int> (bx + 25, by + h + 64, 200, 18));
    EXPECT_EQ (placed.ok, juce::Point<int> (bx + 25, by + h + 94));
    EXPECT_EQ (placed.cancel, juce::Point<int> (bx + 120, by + h + 94));
}

struct UploadDialogTest : public DesktopFixture
{
    UploadDialogTest() { editor.addChildComponent (dialog); }
    ~UploadDialogTest() override { editor.removeChildComponent (&dialog); }

    UploadDialog dialog { &editorSide, editorWidth, editorHeight };
};

TEST_F (UploadDialogTest, ThePrivateSwitchLeavesTheDialogOpenAndStartsOffEachTime)
{
    bool openAfterSwitch = false;
    UploadResult first;
    {
        // The modal state is read between the switch and OK, since the switch is clicked like a
        // button but must not end the dialog. The block destroys this script before the second one
        // is made.
        ScriptedSteps script ({ [] { typeText ("Bass 1"); }, [this] { clickCentre (dialog.getPrivateSwitch()); },
                                [&] { openAfterSwitch = dialog.isCurrentlyModal(); },
                                [this] { clickCentre (dialog.getOkButton()); } });
        first = dialog.show ("Save preset", "Name:", "", "");
        EXPECT_FALSE (script.timedOut());
    }
    EXPECT_TRUE (openAfterSwitch);
    EXPECT_EQ (first.name, "Bass 1");
    EXPECT_TRUE (first.isPrivate);

    // Starts as true, so the check below fails if the step that reads the switch never runs.
    bool switchAtStart = true;
    UploadResult second;
    {
        // The same dialog was last closed with the switch on, so finding it off before anything is
        // typed shows that show resets it. Of the 60 letters 50 are kept, and the # is refused as
        // well.
        ScriptedSteps script ({ [&] { switchAtStart = dialog.getPrivateSwitch().getToggleState(); },
                                [] { typeText (juce::String::repeatedString ("z", 60) + "#"); },
                                [this] { clickCentre (dialog.getOkButton()); } });
        second = dialog.show ("Save preset", "Name:", "", "");
    }
    EXPECT_FALSE (switchAtStart);
    EXPECT_EQ (second.name, juce::String::repeatedString ("z", 50));
    EXPECT_FALSE (second.isPrivate);
}

struct OkCancelDialogTest : public DesktopFixture
{
    OkCancelDialogTest() { editor.addChildComponent (dialog); }
    ~OkCancelDialogTest() override { editor.removeChildComponent (&dialog); }

    OkCancelDialog dialog { &editorSide, editorWidth, editorHeight };
};

TEST_F (OkCancelDialogTest, AnswersByButtonKeyAndFocusLoss)
{
    struct Case
    {
        const char* name;
        bool alternative;
        std::function<void (OkCancelDialogTest&)> act;
        int expected;
    };
    // 1 stands for OK or Yes, 2 for Cancel, No or one of the two keys, and 0 for a dialog that
    // lost the focus without an answer. Return gives 2 just as Escape does, so unlike in the text
    // dialog it does not confirm.
    const Case cases[] = {
        { "OK", false, [] (OkCancelDialogTest& t) { clickCentre (t.dialog.getOkButton()); }, 1 },
        { "Cancel", false, [] (OkCancelDialogTest& t) { clickCentre (t.dialog.getCancelButton()); }, 2 },
        { "Yes", true, [] (OkCancelDialogTest& t) { clickCentre (t.dialog.getYesButton()); }, 1 },
        { "No", true, [] (OkCancelDialogTest& t) { clickCentre (t.dialog.getNoButton()); }, 2 },
        { "Return", false, [] (OkCancelDialogTest&) { pressKey (juce::KeyPress (juce::KeyPress::returnKey)); }, 2 },
        { "Escape", true, [] (OkCancelDialogTest&) { pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); }, 2 },
        { "focus to another window", false, [] (OkCancelDialogTest& t) { t.other.grabKeyboardFocus(); }, 0 },
        { "switch to another application", true,
          [] (OkCancelDialogTest& t) { t.editor.getPeer()->handleFocusLoss(); }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bool keptOpenByOtherKeys = false;
        // A plain y comes first in each case, the Yes/No ones included, and must leave the dialog
        // modal; only then does the case's own action run.
        ScriptedSteps script ({ [] { pressKey (juce::KeyPress ('y', {}, 'y')); },
                                [this, &keptOpenByOtherKeys] { keptOpenByOtherKeys = dialog.isCurrentlyModal(); },
                                [this, &c] { c.act (*this); } });
        const int answer = dialog.runModal ("Delete preset", "Do you really want to delete it?", c.alternative);
        EXPECT_FALSE (script.timedOut());
        EXPECT_TRUE (keptOpenByOtherKeys);
        EXPECT_EQ (answer, c.expected);
        EXPECT_FALSE (dialog.isVisible());
    }
}

TEST (OkCancelDialogOffScreen, AnswersAtOnceWhenItCannotBeSeen)
{
    ControlEditor editorSide { nullptr };
    OkCancelDialog dialog { &editorSide, editorWidth, editorHeight };
    // No script is running, so a dialog that waited here would have nobody to close it. At first
    // it has no parent, later its parent is a window that was never shown; the answer is 0 both
    // times.
    EXPECT_EQ (dialog.runModal ("Delete preset", "Really?", true), 0);
    juce::Component hiddenWindow;
    hiddenWindow.addChildComponent (dialog);
    EXPECT_EQ (dialog.runModal ("Delete preset", "Really?", true), 0);
    EXPECT_FALSE (dialog.isVisible());
    hiddenWindow.removeChildComponent (&dialog);
}

TEST_F (OkCancelDialogTest, ShowsOnePairOfButtonsInTheSamePlaces)
{
    const int bx = dialog.getBoxX();
    const int by = dialog.getBoxY();
    for (const bool alternative : { false, true })
    {
        SCOPED_TRACE (alternative ? "Yes/No" : "OK/Cancel");
        // Holds OK, Cancel, Yes and No in that order. It is filled inside a step because the
        // dialog is hidden again once runModal returns.
        bool shown[4] {};
        juce::Point<int> left, right;
        ScriptedSteps script ({ [&] {
                                   shown[0] = dialog.getOkButton().isShowing();
                                   shown[1] = dialog.getCancelButton().isShowing();
                                   shown[2] = dialog.getYesButton().isShowing();
                                   shown[3] = dialog.getNoButton().isShowing();
                                   // The places are stored in the first step because the second
                                   // step aims its click at the left one.
                                   left = (alternative ? dialog.getYesButton() : dialog.getOkButton()).getPosition();
                                   right = (alternative ? dialog.getNoButton() : dialog.getCancelButton()).getPosition();
                               },
                                // A click at the left button's place answers as that pair's left button.
                                [&] { clickAt (dialog, left + juce::Point<int> (30, 10)); } });
        EXPECT_EQ (dialog.runModal ("Question", "Proceed?", alternative), 1);
        EXPECT_EQ (shown[0], ! alternative);
        EXPECT_EQ (shown[1], ! alternative);
        EXPECT_EQ (shown[2], alternative);
        EXPECT_EQ (shown[3], alternative);
        // For a box at (287, 224) the pair sits at (507, 470) and (597, 470), and the click above
        // went to (537, 480).
        EXPECT_EQ (left, juce::Point<int> (bx + 220, by + 246));
        EXPECT_EQ (right, juce::Point<int> (bx + 310, by + 246));
    }
}

TEST_F (OkCancelDialogTest, TheTitleShowsInTheTitleBand)
{
    // With the box at (287, 224) this band starts at (299, 234). The count without a title has to
    // be 0, so the light pixels found with one come from the title and not from the frame.
    const juce::Rectangle<int> titleBand (dialog.getBoxX() + 12, dialog.getBoxY() + 10, 360, 20);
    int withTitle = 0;
    int withoutTitle = 0;
    for (const juce::String title : { "Attention", "" })
    {
        ScriptedSteps script ({ [&] {
                                   const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
                                   (title.isEmpty() ? withoutTitle : withTitle) = countLightPixels (image, titleBand);
                               },
                                [this] { clickCentre (dialog.getCancelButton()); } });
        dialog.runModal (title, "Something to say.", false);
    }
    EXPECT_EQ (withoutTitle, 0);
    EXPECT_GT (withTitle, 30);
}

struct MessageBoxTest : public DesktopFixture
{
    MessageBoxTest() { editor.addChildComponent (box); }
    ~MessageBoxTest() override { editor.removeChildComponent (&box); }

    // Puts the text into the queue of the editor side's dispatcher; the box does not see it until
    // timerCallback runs.
    void post (const juce::String& text)
    {
        poster.setDispatcher (editorSide.getEventDispatcher());
        poster.postStringEvent (eventids::messageBoxText, text);
    }

    MessageBoxW box { &editorSide, editorWidth, editorHeight };
    EventPoster poster;
};

TEST_F (MessageBoxTest, APostedTextOpensTheBoxWithItsFirstLineAsTitle)
{
    struct Case
    {
        const char* text;
        const char* title;
        const char* message;
    };
    // The text is split at the first line break only: the third case keeps the break between its
    // two message lines, and a leading break gives an empty title.
    const Case cases[] = {
        { "Error\nSomething went wrong. Please try again.", "Error", "Something went wrong. Please try again." },
        { "Only a title", "Only a title", "" },
        { "Error\nFirst line\nSecond line", "Error", "First line\nSecond line" },
        { "\nNo title", "", "No title" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Hides the box left open by the previous case, so that its visibility tells about this
        // post alone.
        box.setVisible (false);
        post (c.text);
        EXPECT_FALSE (box.isVisible()) << "delivered before the editor's tick";
        // Called directly instead of waiting for a timer. No message loop runs between the post
        // and this line, so the check above does not depend on timing.
        editorSide.getEventDispatcher()->timerCallback();
        EXPECT_TRUE (box.isVisible());
        EXPECT_EQ (box.getTitle(), juce::String (c.title));
        EXPECT_EQ (box.getMessage(), juce::String (c.message));
    }

    // Two posts before it is closed: the second replaces the first in the same box.
    post ("First\nOne");
    // Both texts are queued before a single tick delivers them in order, so the later one remains.
    post ("Second\nTwo");
    editorSide.getEventDispatcher()->timerCallback();
    EXPECT_EQ (box.getTitle(), "Second");
    EXPECT_EQ (box.getMessage(), "Two");
}

TEST_F (MessageBoxTest, ClosesWithOkReturnAndEscape)
{
    const std::pair<const char*, std::function<void()>> closings[] = {
        { "OK", [this] { clickCentre (box.getOkButton()); } },
        { "Return", [] { pressKey (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "Escape", [] { pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };
    for (const auto& [name, close] : closings)
    {
        SCOPED_TRACE (name);
        box.showText ("Note\nSaved.");
        // Key presses need a focused component, so the test waits until the box or a child of it
        // holds the focus.
        ASSERT_TRUE (runUntil ([this] { return box.hasKeyboardFocus (true); }));
        pressKey (juce::KeyPress ('q', {}, 'q'));
        EXPECT_TRUE (box.isVisible()) << "other keys are swallowed";
        close();
        // Runs the message loop until the box is hidden, so a closing that takes effect only
        // through a later message passes too.
        EXPECT_TRUE (runUntil ([this] { return ! box.isVisible(); }));
    }
}
} // namespace
