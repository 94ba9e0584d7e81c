// The editor's dialogs under a click-to-focus window manager (openbox on a display of this
// program's own), the editor window inside a host's window as plug-ins are shown: a click on
// a button of a dialog answers it, although its press first reaches the editor as a loss of the
// keyboard focus; a click into another program's window still closes it without an answer.
// Driven with the X server's own pointer.
#include "controls/OkCancelDialog.h"
#include "controls/TextDialog.h"
#include "controls/UploadDialog.h"
#include "support/BaseOnlyEditor.h"
#include "support/DesktopInput.h"
#include "support/ProcessorFixtures.h"
#include "support/WindowManagerDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace vn;
using namespace vn::test;

namespace
{
// The display first: the GUI connects to it.
[[maybe_unused]] auto* const display = testing::AddGlobalTestEnvironment (new WindowManagerDisplay);
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

struct DialogsUnderWindowManager : testing::Test
{
    DialogsUnderWindowManager()
    {
        hostWindow = openOtherWindow (40, 40, 975, 728);
        editor.reset (static_cast<AudioEditorBase*> (processor.createEditor()));
        editor->setVisible (true);
        editor->addToDesktop (0, (void*) hostWindow);
        editor->finishLayout();
        pump (400);
    }

    ~DialogsUnderWindowManager() override
    {
        editor->removeFromDesktop();
        editor.reset();
        closeOtherWindow (hostWindow);
        for (auto& t : clicks)
            t.join();
    }

    // Once the dialog is open (and painted), a real click at the centre of the component the
    // function names, from another thread as a user's hand; where = null: another program's window.
    void clickWhenOpen (juce::Component& dialog, std::function<juce::Component*()> where)
    {
        clicker = std::make_unique<Repeating> ([this, &dialog, where] {
            if (clicked || ! dialog.isShowing() || ! dialog.isCurrentlyModal() || ++openTicks < 6)
                return;
            clicked = true;
            auto* target = where();
            const auto centre = target != nullptr ? target->getScreenBounds().getCentre() : juce::Point<int> (1200, 1000);
            clicks.emplace_back ([centre] { realClickAt (centre.x, centre.y); });
        });
    }

    CallLog log;
    BaseOnlyEditorProcessor processor { log };
    unsigned long hostWindow = 0;
    std::unique_ptr<AudioEditorBase> editor;
    std::unique_ptr<Repeating> clicker;
    std::vector<std::thread> clicks;
    bool clicked = false;
    int openTicks = 0;
};

TEST_F (DialogsUnderWindowManager, AClickOnAButtonOfADialogAnswersIt)
{
    auto& box = editor->getOkCancelDialog();
    auto& text = editor->getTextDialog();
    auto& upload = editor->getUploadDialog();
    const auto question = [this] {
        return juce::String (processor.showOkCancelBox ("Delete Preset", "Do you really want to delete this preset?", true));
    };
    const auto name = [this] { return processor.showTextInputBox ("Set Username", "Name:", "", "typed", 20, {}); };
    const struct
    {
        const char* name;
        juce::Component& dialog;
        std::function<juce::Component*()> where;  // null: another program's window
        std::function<juce::String()> ask;
        const char* answer;
    } cases[] = {
        { "Yes", box, [&] { return &box.getYesButton(); }, question, "1" },
        { "No", box, [&] { return &box.getNoButton(); }, question, "2" },
        { "the question, another program's window", box, [] { return nullptr; }, question, "0" },
        { "OK", text, [&] { return &text.getOkButton(); }, name, "typed" },
        { "Cancel", text, [&] { return &text.getCancelButton(); }, name, "" },
        { "the text, another program's window", text, [] { return nullptr; }, name, "" },
        { "OK of the upload dialog", upload, [&] { return &upload.getOkButton(); },
          [this] { return processor.showUploadDialog ("Set Preset Name", "Name:", "", "Glass Bells").name; }, "Glass Bells" },
    };
    const auto other = openOtherWindow (1150, 950, 100, 70);
    pump (300);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clicked = false;
        openTicks = 0;
        clickWhenOpen (c.dialog, c.where);
        ScriptedSteps guard ({});  // a dialog left open fails the case instead of hanging it
        EXPECT_EQ (c.ask(), c.answer);
        EXPECT_TRUE (clicked);
        EXPECT_FALSE (guard.timedOut());
        EXPECT_FALSE (c.dialog.isVisible());
        pump (200);
    }
    closeOtherWindow (other);
}
} // namespace
