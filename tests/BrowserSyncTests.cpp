// The sync driven through the window: the browser page's sync button and the progress panel's
// cancel button on the synth processor's editor, against the loopback stand-in service, with
// the window closed and opened again while a sync runs or waits on a dialog.
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/ProgressPanel.h"
#include "controls/TextDialog.h"
#include "core/EventIds.h"
#include "editor/AudioEditor.h"
#include "editor/PresetLine.h"
#include "plugin/AudioProcessor.h"
#include "presets/PresetManager.h"
#include "presets/StoreWriter.h"
#include "presets/SyncThread.h"
#include "presets/WebAccess.h"
#include "PresetTestSupport.h"
#include "support/DesktopInput.h"
#include "support/EditorFixtures.h"
#include "support/SynthWindow.h"
#include "support/SyncTestServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using namespace vn;
namespace ids = vn::eventids;

[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new test::GuiEnvironment);

// What the window shows of the sync at one moment.
struct SyncView
{
    bool syncButton, panel, cancelButton;
    juce::String status;
    float progress;
};

// The synth processor on a fresh factory library, its window on the desktop at the browser page,
// the manager's web access pointed at a stand-in service.
class BrowserSync : public testing::Test
{
protected:
    BrowserSync()
    {
        processor = test::makeSynthOnFreshLibrary();
        openEditor();
        manager().setEmail ("tester@example.org");
        manager().setUserName ("tester");
    }

    ~BrowserSync() override
    {
        closeEditor();
        processor.reset();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        test::pump (50);
        test::postActionAndTick (*editor, ids::showPresetBrowser);
    }

    void closeEditor()
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
    }

    // Its 50 ms tick, with the message loop run around it.
    void tick()
    {
        test::pump (10);
        test::tickEditor (*editor);
        test::pump (10);
    }

    PresetManager& manager() { return *processor->getPresetManager(); }
    SyncThread& syncThread() { return manager().getSyncThread(); }

    void connect (test::SyncTestServer& server)
    {
        ASSERT_TRUE (manager().getWebAccess().setTestServer (server.url(), 10, 40, 5000, 2000));
    }

    SyncView view()
    {
        auto& panel = *editor->getProgressPanel();
        return { editor->getSyncButton()->isVisible(), panel.getBar().isVisible(), panel.getCancelButton().isVisible(),
                 panel.getStatusLabel().getText(), panel.getBar().fillFraction };
    }

    void expectIdle()
    {
        const auto v = view();
        EXPECT_TRUE (v.syncButton);
        EXPECT_FALSE (v.panel);
        EXPECT_FALSE (v.cancelButton);
    }

    // Ticks until the sync thread has ended, noting what the window showed at every tick.
    std::vector<SyncView> tickUntilTheSyncEnds (int timeoutMs = 30000)
    {
        std::vector<SyncView> seen;
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (syncThread().isThreadRunning() && juce::Time::getMillisecondCounter() < until)
        {
            tick();
            seen.push_back (view());
        }
        EXPECT_FALSE (syncThread().isThreadRunning());
        tick();
        return seen;
    }

    std::vector<juce::String> shownNames() { return test::shownPresetNames (*editor); }

    static bool contains (const std::vector<juce::String>& names, const juce::String& name)
    {
        return std::find (names.begin(), names.end(), name) != names.end();
    }

    std::string presetNames()
    {
        return test::RawDb (test::databaseFile()).value ("SELECT group_concat(name, '|') FROM (SELECT name FROM presets_4 ORDER BY rowid);");
    }

    /*  The service's catalogue: a preset the store already holds and one only the server has.
        The first request of the given action sends keep-alive lines for waitSeconds and then
        drops the connection (all of them when limited is false), so that phase is slow.
    */
    juce::var catalogue (const juce::String& slowAction, double waitSeconds, bool limited = true)
    {
        StoreWriter().writeStoreFile (held.hash, held.bytes.getData(), held.bytes.getSize());
        auto* o = new juce::DynamicObject();
        o->setProperty ("username", "tester");
        o->setProperty ("catalogue", test::varList ({ test::presetTableHeader(), test::presetTableLine (held.hash, "Held Preset"),
                                                      test::presetTableLine (serverOnly.hash, "Server Only"),
                                                      test::userTableHeader(), test::userTableLine ("alice", "Hi", "None") }));
        auto* f = new juce::DynamicObject();
        f->setProperty (serverOnly.hash, serverOnly.payload);
        o->setProperty ("files", f);
        auto* m = new juce::DynamicObject();
        m->setProperty (slowAction, "endless_wait");
        o->setProperty ("misbehave", m);
        if (limited)
        {
            auto* l = new juce::DynamicObject();
            l->setProperty (slowAction, 1);
            o->setProperty ("misbehave_limit", l);
        }
        o->setProperty ("wait_seconds", waitSeconds);
        return o;
    }

    std::unique_ptr<vn::AudioProcessor> processor;
    std::unique_ptr<AudioEditor> editor;
    test::ServedFile held = test::makeServedPreset (11), serverOnly = test::makeServedPreset (12);
};

//==============================================================================
TEST_F (BrowserSync, TheSyncButtonRunsASyncThePanelShowsItAndTheListShowsTheDownloadedCatalogue)
{
    test::SyncTestServer server (catalogue ("get_file", 1.5));
    connect (server);
    ASSERT_FALSE (contains (shownNames(), "Server Only"));
    expectIdle();

    test::clickCentre (editor->getSyncButton()->getButton());
    tick();
    ASSERT_TRUE (syncThread().isThreadRunning() || server.hasRequest ("get_username"));
    const auto seen = tickUntilTheSyncEnds();

    // Every tick of the run showed the panel in place of the sync button, up to its end (the
    // thread may still be ending once the window went back to idle).
    ASSERT_FALSE (seen.empty());
    EXPECT_TRUE (seen.front().panel);
    juce::StringArray statuses;
    bool sawSlowFile = false, ended = false;
    for (const auto& v : seen)
    {
        ended = ended || v.syncButton;
        EXPECT_EQ (v.syncButton, ended) << v.status;
        EXPECT_EQ (v.panel, ! ended) << v.status;
        statuses.addIfNotAlreadyThere (v.status);
        // Of the three files (two presets, one picture named "None") the second is the one
        // fetched: a third of the way, keep-alive dots after the text.
        if (v.status.startsWith ("Get file 1/3 New: 0"))
        {
            sawSlowFile = true;
            EXPECT_FLOAT_EQ (v.progress, 1.0f / 3.0f);
            EXPECT_TRUE (v.cancelButton);
        }
    }
    EXPECT_TRUE (sawSlowFile) << statuses.joinIntoString ("|");

    expectIdle();
    EXPECT_EQ (presetNames(), "Held Preset|Server Only");
    EXPECT_TRUE (contains (shownNames(), "Server Only"));
    EXPECT_TRUE (StoreWriter().holdsStoreFile (serverOnly.hash, (std::int64_t) serverOnly.bytes.getSize()));
}

TEST_F (BrowserSync, ThePanelsCancelButtonEndsASlowDownloadAndKeepsTheCatalogue)
{
    const auto namesBefore = presetNames();
    const auto rowsBefore = shownNames();
    test::SyncTestServer server (catalogue ("get_db", 10.0, false));
    connect (server);
    test::postActionAndTick (*editor, ids::startSync);

    ASSERT_TRUE (test::runUntil ([&] {
        tick();
        return server.hasRequest ("get_db") && view().cancelButton && view().status == "Download database";
    }, 10000));
    EXPECT_FALSE (view().syncButton);

    const auto started = juce::Time::getMillisecondCounter();
    test::clickCentre (editor->getProgressPanel()->getCancelButton().getButton());
    tickUntilTheSyncEnds (5000);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);

    expectIdle();
    EXPECT_EQ (presetNames(), namesBefore);
    EXPECT_EQ (shownNames(), rowsBefore);
}

TEST_F (BrowserSync, TheWindowClosedAndOpenedDuringASyncLeavesItRunningAndShowsItsPanelAtOnce)
{
    test::SyncTestServer server (catalogue ("get_db", 1.5));
    connect (server);
    test::postActionAndTick (*editor, ids::startSync);
    ASSERT_TRUE (test::waitUntil ([&] { return server.hasRequest ("get_db"); }));

    // Closed while the catalogue downloads, then a new window: the panel at its first tick.
    closeEditor();
    EXPECT_TRUE (syncThread().isThreadRunning());
    editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
    test::tickEditor (*editor);
    auto v = view();
    EXPECT_TRUE (v.panel);
    EXPECT_FALSE (v.syncButton);
    EXPECT_TRUE (v.cancelButton);
    EXPECT_EQ (v.status, manager().getStatusText());

    // Closed again: the sync ends with no window and swaps in the catalogue.
    closeEditor();
    ASSERT_TRUE (syncThread().waitForThreadToExit (30000));
    EXPECT_EQ (manager().getListener(), nullptr);
    EXPECT_EQ (presetNames(), "Held Preset|Server Only");

    openEditor();
    tick();
    expectIdle();
    EXPECT_TRUE (contains (shownNames(), "Server Only"));
}

TEST_F (BrowserSync, TheWindowClosedWhileTheSyncWaitsOnTheEmailDialogEndsTheSync)
{
    manager().setEmail ({});
    const auto namesBefore = presetNames();
    test::SyncTestServer server (catalogue ("get_db", 0.1));
    connect (server);
    test::postActionAndTick (*editor, ids::startSync);
    // The thread asks for the address first; its request waits for the message loop.
    juce::Thread::sleep (300);
    EXPECT_TRUE (syncThread().isThreadRunning());
    closeEditor();
    ASSERT_TRUE (syncThread().waitForThreadToExit (5000));
    test::pump (50);

    EXPECT_EQ (manager().getEmail(), "");
    EXPECT_TRUE (server.requests().isEmpty());
    EXPECT_EQ (presetNames(), namesBefore);
    openEditor();
    tick();
    expectIdle();
}

TEST_F (BrowserSync, TheWindowClosedWhileTheUserNameDialogIsOpenEndsTheSync)
{
    // No saved name, the service knows none and a shared preset of this user awaits upload.
    manager().setUserName ({});
    test::RawDb (test::databaseFile()).exec ("UPDATE presets_4 SET author='', private=0 WHERE rowid=1;");
    const auto namesBefore = presetNames();
    auto config = catalogue ("get_db", 0.1);
    config.getDynamicObject()->setProperty ("username", "Unknown");
    test::SyncTestServer server (config);
    connect (server);

    int shown = 0;
    test::Repeating closer ([&] {
        if (editor != nullptr && editor->getTextDialog().isCurrentlyModal())
        {
            ++shown;
            closeEditor();
        }
    });
    test::postActionAndTick (*editor, ids::startSync);
    ASSERT_TRUE (test::runUntil ([&] { return ! syncThread().isThreadRunning(); }, 10000));

    EXPECT_EQ (shown, 1);
    EXPECT_EQ (editor, nullptr);
    EXPECT_EQ (manager().getUserName(), "");
    EXPECT_FALSE (server.hasRequest ("set_username"));
    EXPECT_FALSE (server.hasRequest ("get_db"));
    EXPECT_EQ (presetNames(), namesBefore);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
