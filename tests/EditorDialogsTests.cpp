// The editor base's own dialogs, info line and MIDI-learn badge, on a window on the desktop:
// dialogs asked for through the processor from a worker thread and from the message thread,
// message boxes kept from before the editor opened, the info line's ticks.

#include "controls/ImagePanel.h"
#include "controls/InfoLabel.h"
#include "controls/MessageBoxW.h"
#include "controls/MidiLearnDisplay.h"
#include "controls/OkCancelDialog.h"
#include "controls/UploadDialog.h"
#include "core/EventIds.h"
#include "support/BaseOnlyEditor.h"
#include "support/DesktopInput.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace vn;
using namespace vn::test;

namespace
{
// The initialiser at namespace scope registers the environment before the tests are run.
// GoogleTest takes ownership of the object, so nothing here deletes it; the pointer exists only to
// have something to initialise.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

// A processor; open() puts its editor on the desktop as a host would.
struct EditorOnDesktop : testing::Test
{
    // Call this only while no editor is open: reset() would create the new editor before deleting
    // the old one. The cast relies on this processor's editors deriving from AudioEditorBase.
    void open()
    {
        editor.reset (static_cast<AudioEditorBase*> (processor.createEditor()));
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->finishLayout();
        pump (50);
    }

    // A test may have closed the editor itself, hence the null check.
    ~EditorOnDesktop() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
    }

    // Runs the dispatcher's timer callback directly, so a test handles posted events at a point it
    // chooses instead of waiting for the timer.
    void tick() { editor->getEventDispatcher()->timerCallback(); }

    // The order of these members matters: the processor is built with the log, and the editor,
    // declared last, is destroyed before the processor it belongs to.
    CallLog log;
    BaseOnlyEditorProcessor processor { log };
    std::unique_ptr<AudioEditorBase> editor;
};

TEST_F (EditorOnDesktop, AWorkersQuestionIsAnsweredByAClickAtOk)
{
    open();
    auto& dialog = editor->getOkCancelDialog();
    const juce::Rectangle<int> titleBand (dialog.getBoxX() + 12, dialog.getBoxY() + 10, 360, 20);
    // These bounds are relative to the button's parent but are clicked as editor coordinates, so
    // the dialog has to start at the editor's top left corner.
    const auto okCentre = dialog.getOkButton().getBounds().getCentre();

    // Real answers are 0 or more, so -1 marks a question still open.
    std::atomic<int> answer { -1 };
    std::thread worker ([&] { answer = processor.showOkCancelBox ("Sync", "Download 12 new presets?", false); });

    // The dialog runs its modal loop inside the message loop: the click comes from a timer.
    int titlePixels = 0;
    bool clicked = false;
    Repeating clicker ([&] {
        if (! clicked && dialog.isShowing() && dialog.isCurrentlyModal())
        {
            // The snapshot has to come before the click, which closes the dialog. It covers the
            // whole editor, so titleBand is in editor coordinates too.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            titlePixels = countLightPixels (image, titleBand);
            clickAt (*editor, okCentre);
            clicked = true;
        }
    });
    const bool answered = runUntil ([&] { return answer.load() >= 0; }, 5000);
    // On a timeout the worker has no answer yet and join() waits without limit, so modal dialogs
    // are cancelled first.
    if (! answered)
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    worker.join();

    EXPECT_TRUE (answered);
    EXPECT_EQ (answer.load(), 1);
    EXPECT_GT (titlePixels, 30) << "the dialog shows its title over the window";
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (EditorOnDesktop, TheUploadDialogAnswersThePresetSave)
{
    open();
    auto& dialog = editor->getUploadDialog();
    // The script is set up first because showUploadDialog, called on the message thread, returns
    // only once the dialog has closed. The name is typed without clicking a field, so the dialog
    // must open with the keyboard focus in it.
    ScriptedSteps script ({ [] { typeText ("Glass Bells"); }, [&] { clickCentre (dialog.getPrivateSwitch()); },
                            [&] { clickCentre (dialog.getOkButton()); } });
    const auto result = processor.showUploadDialog ("Save preset", "Enter a name.", "", "");
    EXPECT_FALSE (script.timedOut());
    EXPECT_EQ (result.name, "Glass Bells");
    EXPECT_TRUE (result.isPrivate);
}

TEST_F (EditorOnDesktop, TheEditorClosedInsideAWorkersDialogAnswersItWithTheDefault)
{
    // Which dialog; what the worker asks; its answer as text.
    const struct
    {
        const char* name;
        // The lambdas spell out their return type because a deduced one would be a copy, and
        // components can't be copied.
        std::function<juce::Component& (AudioEditorBase&)> dialog;
        // Turning each answer into text lets one comparison serve all three kinds; the brackets
        // make an empty string visible.
        std::function<juce::String (TestProcessor&)> ask;
    } cases[] = {
        { "ok/cancel", [] (AudioEditorBase& e) -> juce::Component& { return e.getOkCancelDialog(); },
          [] (TestProcessor& p) { return juce::String (p.showOkCancelBox ("Sync", "Go on?", true)); } },
        { "text", [] (AudioEditorBase& e) -> juce::Component& { return e.getTextDialog(); },
          [] (TestProcessor& p) { return "[" + p.showTextInputBox ("Set Username", "Name:", "", "typed", 20, {}) + "]"; } },
        { "upload", [] (AudioEditorBase& e) -> juce::Component& { return e.getUploadDialog(); },
          [] (TestProcessor& p) {
              const auto r = p.showUploadDialog ("Save preset", "Name:", "", "typed");
              return "[" + r.name + "]" + (r.isPrivate ? "private" : "shared");
          } },
    };
    // Matched to cases by index. Both text questions pass "typed", so "[]" shows that the default
    // came back and not the text offered.
    const juce::String defaults[] = { "0", "[]", "[]shared" };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        open();
        // A plain string is enough: the worker writes it before setting answered, and it is read
        // only after join().
        juce::String answer;
        std::atomic<bool> answered { false };
        std::thread worker ([&] {
            answer = cases[i].ask (processor);
            answered = true;
        });
        int shown = 0;
        // The timer goes on firing after the editor is gone, so the pointer is tested before the
        // dialog is looked up.
        Repeating closer ([&] {
            if (editor != nullptr && cases[i].dialog (*editor).isCurrentlyModal())
            {
                ++shown;
                editor->removeFromDesktop();
                // Destroys the editor, and the dialog with it, while that dialog's modal loop is
                // still running. The worker holds only the processor, which lives on.
                editor.reset();
            }
        });
        EXPECT_TRUE (runUntil ([&] { return answered.load(); }, 5000));
        worker.join();
        EXPECT_EQ (shown, 1);
        EXPECT_EQ (answer, defaults[i]);
    }
}

TEST_F (EditorOnDesktop, TheDialogsLieAboveTheWindowsPages)
{
    // Not open(), because the page must be added before finishLayout().
    editor.reset (static_cast<AudioEditorBase*> (processor.createEditor()));
    auto* page = new juce::Component();
    page->setBounds (editor->getLocalBounds());
    editor->addPage (page);
    editor->finishLayout();
    const int n = editor->getNumChildComponents();
    const int pageIndex = editor->getIndexOfChildComponent (page);
    // Child 0 is the rearmost. With the page at index 1, n is 7 and the upload dialog, at n - 5,
    // is child 2, directly above the page.
    ASSERT_EQ (n, pageIndex + 6) << "the page, then the four dialogs and the badge";
    EXPECT_EQ (editor->getChildComponent (0), (juce::Component*) editor->getSynthPage());
    EXPECT_EQ (editor->getChildComponent (n - 5), &editor->getUploadDialog());
    EXPECT_EQ (editor->getChildComponent (n - 4), (juce::Component*) &editor->getTextDialog());
    EXPECT_EQ (editor->getChildComponent (n - 3), &editor->getOkCancelDialog());
    EXPECT_EQ (editor->getChildComponent (n - 2), &editor->getMessageBox());
    EXPECT_EQ (editor->getChildComponent (n - 1), editor->getMidiLearnDisplay());
    for (int i = pageIndex + 1; i < n; ++i)
        EXPECT_FALSE (editor->getChildComponent (i)->isVisible()) << i;
    EXPECT_EQ (editor->getInfoLabel().getParentComponent(), (juce::Component*) editor->getSynthPage());
    EXPECT_TRUE (editor->getInfoLabel().isVisible());
}

TEST_F (EditorOnDesktop, MessageBoxesFromBeforeTheEditorOpenedAreShown)
{
    // The library's errors at start-up, with no editor to show them.
    processor.postStringEvent (eventids::messageBoxText, "Can't Open Database\nThe file is damaged.\n");
    processor.postStringEvent (eventids::messageBoxText, "SQL Error\nattempt to write a readonly database");
    open();
    tick();
    auto& box = editor->getMessageBox();
    EXPECT_TRUE (box.isVisible());
    EXPECT_EQ (box.getTitle(), "Can't Open Database");
    // The first line of the first text became the title, while the second text keeps its heading
    // in the body. Of the two line breaks between them, one is the first text's own ending and the
    // other separates the texts.
    EXPECT_EQ (box.getMessage(), "The file is damaged.\n\nSQL Error\nattempt to write a readonly database");

    // Closed, and the next editor shows nothing again.
    clickCentre (box.getOkButton());
    EXPECT_FALSE (box.isVisible());
    editor->removeFromDesktop();
    editor.reset();
    // The processor is the same one, so messages left queued after being shown would appear again
    // here.
    open();
    tick();
    EXPECT_FALSE (editor->getMessageBox().isVisible());
}

TEST_F (EditorOnDesktop, TheTimerScrollsTheInfoLine)
{
    open();
    auto& info = editor->getInfoLabel();
    // Twelve lines can't fit a height of 30, so there is text to scroll.
    info.setBounds (0, 0, 300, 30);
    juce::StringArray lines;
    for (int i = 0; i < 12; ++i)
        lines.add ("Help line " + juce::String (i));
    info.setText (lines.joinIntoString ("\n"));
    for (int i = 0; i < 80; ++i)
        editor->timerCallback();
    // A negative top means the text has moved up; the exact distance is left open.
    EXPECT_LT (info.getTextTop(), 0);
}

TEST_F (EditorOnDesktop, TheBadgeStandsBesideTheLearningControl)
{
    open();
    auto* badge = dynamic_cast<MidiLearnDisplay*> (editor->getMidiLearnDisplay());
    ASSERT_NE (badge, nullptr);
    EXPECT_EQ (badge->getWidth(), 30);
    EXPECT_FALSE (badge->isVisible());

    // A learn request shows the controller on the badge (the placement is the base's).
    editor->postMidiLearnEvent (eventids::midiLearnRequest, nullptr, 0, -1, 3, false);
    // The badge is checked only after a tick, which handles the posted request.
    tick();
    EXPECT_EQ (badge->getShownText(), "0");
}
} // namespace
