// The plug-in in a host under a click-to-focus window manager (openbox on a display of this
// program's own): the press of a click first reaches the plug-in as a loss of the keyboard
// focus, as the window manager focuses the host's window. A dialog of the editor must take
// that click as its answer; a real focus loss (another program's window clicked) still closes it
// without one. Driven with the X server's own pointer.
#include "PresetTestSupport.h"
#include "core/HostParameterList.h"
#include "support/PluginLoader.h"
#include "support/TestEnvironment.h"
#include "support/WindowManagerDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
using vn::host::VstHost;

[[maybe_unused]] auto* const display = testing::AddGlobalTestEnvironment (new vn::test::WindowManagerDisplay);

// Places in the editor window: the next-preset button, and Yes of the question box.
constexpr int nextX = 588 + 8, nextY = 4 + 8;
constexpr int yesX = 287 + 220 + 36, yesY = 224 + 246 + 10;

struct FocusInHost : testing::Test
{
    void SetUp() override
    {
        vn::test::useTemporaryHome();
        plugin = vn::test::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        // The library's first preset made the user's own (never uploaded), before the window
        // reads its first page.
        {
            vn::test::RawDb db (vn::test::databaseFile());
            db.exec ("UPDATE presets_4 SET author = '', private = 1 WHERE rowid = 1;");
            firstHash = db.value ("SELECT hash FROM presets_4 WHERE rowid = 1;");
        }
        plugin->start (48000.0, 512);
        std::string error;
        ASSERT_TRUE (plugin->openEditor (error)) << error;
        idleFor (600);
        vn::test::screenPositionOf (plugin->editorChildWindow(), editorX, editorY);
        startName = programName();
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->closeEditor();
    }

    // Idle calls for about the given time; one of them runs a dialog's loop while it is open.
    void idleFor (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            const auto before = std::chrono::steady_clock::now();
            plugin->idleEditor();
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - before);
            longestIdleMs = std::max (longestIdleMs, (int) took.count());
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    std::string programName()
    {
        char text[64] = {};
        plugin->dispatch (Vst2::effGetProgramName, 0, 0, text);
        return text;
    }

    // Clicks at a place of the editor from another thread, the way a user does while the host's
    // thread is inside the dialog's loop.
    void clickEditorLater (int delayMs, int x, int y)
    {
        clicks.emplace_back ([this, delayMs, x, y] {
            std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
            vn::test::realClickAt (editorX + x, editorY + y);
        });
    }

    void joinClicks()
    {
        for (auto& t : clicks)
            t.join();
        clicks.clear();
    }

    std::unique_ptr<VstHost> plugin;
    int editorX = 0, editorY = 0;
    std::string startName, firstHash;
    std::vector<std::thread> clicks;
    int longestIdleMs = 0;  // an idle call that ran a dialog's loop lasts as long as the dialog
};

TEST_F (FocusInHost, YesInTheQuestionOfNextOverAChangedSoundLoadsTheNextPreset)
{
    // A changed sound: the next button asks first.
    plugin->setParameter (vn::HostParameterList::indexOf ("Master Volume"), 0.37f);
    idleFor (200);

    plugin->recordAutomation (true);
    longestIdleMs = 0;
    clickEditorLater (0, nextX, nextY);
    clickEditorLater (1200, yesX, yesY);
    idleFor (2500);
    joinClicks();
    idleFor (300);
    plugin->recordAutomation (false);

    EXPECT_GT (longestIdleMs, 900) << "the question was open until Yes";
    EXPECT_NE (programName(), startName) << "Yes loads the next preset";
    EXPECT_GT (plugin->takeAutomation().size(), 2000u) << "and tells the host of its parameters";
}

TEST_F (FocusInHost, YesInTheQuestionOfADeleteDeletesThePreset)
{
    ASSERT_FALSE (firstHash.empty());
    vn::test::realClickAt (editorX + 11 + 31, editorY + 5 + 8);  // the browser page
    idleFor (600);

    longestIdleMs = 0;
    clickEditorLater (0, 14 + 593 + 5, 68 + 5 + 8);  // the first row's delete button
    clickEditorLater (1200, yesX, yesY);
    idleFor (2500);
    joinClicks();
    idleFor (300);

    EXPECT_GT (longestIdleMs, 900) << "the question was open until Yes";
    vn::test::RawDb db (vn::test::databaseFile());
    EXPECT_EQ (db.value ("SELECT COUNT(*) FROM presets_4 WHERE hash = '" + firstHash + "';"), "0") << "deleted";
    EXPECT_EQ (db.value ("SELECT key1 FROM queue_2 WHERE value1 = '" + firstHash + "';"), "delete");
}

TEST_F (FocusInHost, AnotherProgramsWindowTakingTheFocusClosesTheQuestionWithoutAnAnswer)
{
    plugin->setParameter (vn::HostParameterList::indexOf ("Master Volume"), 0.41f);
    idleFor (200);
    const auto other = vn::test::openOtherWindow (1100, 900, 120, 80);
    ASSERT_NE (other, 0u);
    idleFor (300);

    plugin->recordAutomation (true);
    longestIdleMs = 0;
    clickEditorLater (0, nextX, nextY);
    std::atomic<bool> done { false };
    clicks.emplace_back ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (1200));
        vn::test::realClickAt (1160, 940);  // the other window
        // Where Yes was: the box is gone, so this click answers nothing.
        std::this_thread::sleep_for (std::chrono::milliseconds (600));
        vn::test::realClickAt (editorX + yesX, editorY + yesY);
        done = true;
    });
    idleFor (3000);
    joinClicks();
    idleFor (300);
    plugin->recordAutomation (false);
    vn::test::closeOtherWindow (other);

    EXPECT_TRUE (done.load());
    EXPECT_GT (longestIdleMs, 900) << "the question was open";
    EXPECT_LT (longestIdleMs, 1600) << "until the other window took the focus";
    EXPECT_EQ (programName(), startName) << "nothing loads";
    EXPECT_TRUE (plugin->takeAutomation().empty());
}
} // namespace
