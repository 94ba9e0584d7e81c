// The window's top bars and browser page on the synth processor, with its preset library in the
// test's own home: places of the bars, pages and widgets, the list refresh and paging over a
// catalogue of known size, loading, saving and stepping through presets with the real dialogs
// answered on the desktop, the profile dialog, and the sync progress handed over to the timer.
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/ImagePanel.h"
#include "controls/InfoLabel.h"
#include "controls/KnobUnit.h"
#include "controls/Label.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "controls/MessageBoxW.h"
#include "controls/OkCancelDialog.h"
#include "controls/ProgressPanel.h"
#include "controls/Splash.h"
#include "controls/UploadDialog.h"
#include "core/AudioProcessorBase.h"
#include "core/Document.h"
#include "core/DocumentConverter.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"
#include "core/HostParameterList.h"
#include "editor/AudioEditor.h"
#include "controls/ModalTextEditor.h"
#include "editor/PresetDetails.h"
#include "editor/PresetFilter.h"
#include "editor/PresetLine.h"
#include "editor/PresetNameDisplay.h"
#include "editor/ProfileDialog.h"
#include "plugin/AudioProcessor.h"
#include "presets/Files.h"
#include "presets/Hashes.h"
#include "presets/PresetManager.h"
#include "PresetTestSupport.h"
#include "support/DesktopInput.h"
#include "support/EditorFixtures.h"
#include "support/SynthWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// Each test changes something through the window, the processor or the database, ticks the editor
// by hand and then compares what the widgets show with what the manager, the program record and
// the SQL tables hold. Actions that open a dialog run the dialog's own loop and do not return
// until it is answered, so a scripted or repeating helper is set up before the action and plays
// the user from inside that loop. Rows written straight to the database reach the list when it is
// refreshed. Tests that click or answer dialogs call putOnDesktop() first, and the editor has to
// be gone before the processor is released.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using namespace vn;
namespace ids = vn::eventids;

// Initialising this variable registers the environment before main() runs the tests. GoogleTest
// takes ownership of the object, so it is not deleted here, and the variable itself is not read
// again.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new test::GuiEnvironment);

// Returns a copy of program 0, not a view of it, so a record taken before a load can still be
// compared once the processor's document has changed.
std::vector<std::uint8_t> recordOf (AudioProcessorBase& p)
{
    const auto* r = p.getDocument().getProgram (0);
    return { r, r + Document::programSize };
}

// A fresh factory library for each test, the synth processor and its window made by createEditor.
class BrowserWindow : public testing::Test
{
protected:
    // The window stays off the desktop here; tests that need the pointer or a dialog put it there
    // themselves. The one tick brings the display up to date before the test body starts.
    BrowserWindow()
    {
        processor = test::makeSynthOnFreshLibrary();
        editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        tick();
    }

    // A test may have closed its window already, hence the null check. The order matters: JUCE
    // requires an editor to be deleted before the processor that created it.
    ~BrowserWindow() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    // On the desktop, so that the dialogs can be shown and answered.
    void putOnDesktop()
    {
        // Style flags of 0 give a bare window without a title bar. The pump runs the message loop
        // for a moment so that the new native window can appear before input is sent to it.
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        test::pump (50);
    }

    // Tests step the window with this instead of waiting for its timer, so what they check does
    // not depend on timing. It dereferences the editor, so it must not be called while the window
    // is closed.
    void tick() { test::tickEditor (*editor); }
    void post (int id) { test::postActionAndTick (*editor, id); }

    // Reached through the editor, so it needs an open window. Tests that have closed theirs go
    // through processor->getPresetManager() or keep a reference taken earlier, as the manager
    // belongs to the processor.
    PresetManager& manager() { return *editor->getPresetManager(); }

    // Replaces the catalogue with n approved presets named "Row 00", "Row 01", ...
    void fillCatalogue (int n)
    {
        // Writes through a connection of its own, behind the manager's back, so a caller has to
        // refresh the list before the window shows the new rows.
        test::RawDb db (test::databaseFile());
        db.exec ("DELETE FROM presets_4;");
        for (int i = 0; i < n; ++i)
        {
            // Two digits keep the names alike in form: 7 becomes "Row 07", and 26 is the first row
            // of the second page.
            const auto name = "Row " + juce::String (i).paddedLeft ('0', 2);
            // The hash is the md5 of the name, which gives each row a distinct one but no store
            // file: these rows can be listed, not loaded. The temporary from md5Hex lives until
            // the whole statement ends, so its raw pointer stays valid during the call.
            db.bound ("INSERT INTO presets_4 VALUES (?, '', ?, 'Vantorel', '2024-01-01', 'bass', 'untagged', 0, 0, 1, 12, 0);",
                      { md5Hex (name).toRawUTF8(), name.toRawUTF8() });
        }
    }

    std::vector<juce::String> shownNames() { return test::shownPresetNames (*editor); }

    // A store file with these bytes under their hash; returns the hash.
    juce::String storeFile (const std::vector<std::uint8_t>& bytes)
    {
        // The path follows from the hash of the content, and its directory may not exist yet. No
        // catalogue row is added, so tests hand the returned hash to loadPreset directly.
        const auto hash = presetHash (bytes.data(), (int) bytes.size());
        const juce::File file (Files().getPathForHash (hash));
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return hash;
    }

    int indexOf (const char* name) { return HostParameterList::indexOf (name); }

    // Declared before the editor, so that member destruction, which runs in reverse, would also
    // release the editor first.
    std::unique_ptr<vn::AudioProcessor> processor;
    std::unique_ptr<AudioEditor> editor;
};

//==============================================================================
// Places

TEST_F (BrowserWindow, TopBarsNameLinesAndPagingButtonsSitAtTheirPlaces)
{
    // Both pages are cast to the common base so that the conditional expressions below have one
    // type, which also matches what getParentComponent() returns.
    auto* synth = (juce::Component*) editor->getSynthPage();
    auto* browser = (juce::Component*) editor->getBrowserPage();
    // Bounds are relative to the page holding the button. The top buttons stand 12 pixels apart
    // (11 + 62 = 73, the next at 85), while the paging buttons overlap by 2 (20 + 22 = 42, the
    // next at 40). Of these buttons, MIDI learn alone keeps a toggled state after a click.
    const struct
    {
        int id;
        bool onBrowser;
        juce::Rectangle<int> bounds;
        bool toggles;
    } cases[] = {
        { ids::showPresetBrowser, false, { 11, 5, 62, 17 }, false },
        { ids::loadInitPreset, false, { 85, 5, 46, 17 }, false },
        { ids::savePreset, false, { 143, 5, 47, 17 }, false },
        { ids::midiLearnButton, false, { 913, 5, 47, 17 }, true },
        { ids::showSynthPage, true, { 11, 5, 46, 17 }, false },
        { ids::startSync, true, { 69, 5, 49, 17 }, false },
        { ids::showProfileDialog, true, { 911, 6, 53, 14 }, false },
        { ids::showFirstPresetPage, true, { 20, 697, 22, 17 }, false },
        { ids::showPreviousPresetPage, true, { 40, 697, 16, 17 }, false },
        { ids::showNextPresetPage, true, { 54, 697, 16, 17 }, false },
        { ids::showLastPresetPage, true, { 68, 697, 22, 17 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* button = editor->getTopButton (c.id);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getParentComponent(), c.onBrowser ? browser : synth);
        EXPECT_EQ (button->getBounds(), c.bounds);
        EXPECT_EQ (button->getButton().getClickingTogglesState(), c.toggles);
        EXPECT_TRUE (button->isVisible());
    }
    EXPECT_EQ (editor->getSyncButton(), editor->getTopButton (ids::startSync));

    // Both name lines alike, each on its page.
    for (bool onBrowser : { false, true })
    {
        auto* page = onBrowser ? browser : synth;
        auto* display = editor->getNameDisplay (onBrowser);
        EXPECT_EQ (display->getParentComponent(), page);
        EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (386, 4, 202, 13));
        // The arrows frame the name: the left one covers 371 to 387 and the name starts at 386,
        // one pixel under it; the name ends at 386 + 202 = 588, where the right arrow begins.
        EXPECT_EQ (editor->getTopButton (ids::previousPreset, onBrowser)->getBounds(), juce::Rectangle<int> (371, 4, 16, 16));
        EXPECT_EQ (editor->getTopButton (ids::nextPreset, onBrowser)->getBounds(), juce::Rectangle<int> (588, 4, 16, 16));
        EXPECT_EQ (editor->getTopButton (ids::nextPreset, onBrowser)->getParentComponent(), page);
    }
    EXPECT_EQ (editor->getTopButton (ids::previousPreset)->getHelpText(),
               "Load previous preset, according to your preset filter settings.");
}

TEST_F (BrowserWindow, TheBrowserPageHoldsItsWidgetsAndStartsHidden)
{
    auto* browser = editor->getBrowserPage();
    EXPECT_FALSE (browser->isVisible());
    EXPECT_TRUE (editor->getSynthPage()->isVisible());
    EXPECT_EQ (browser->getBounds(), juce::Rectangle<int> (0, 0, 975, 728));
    // JUCE paints children in index order, so the higher index puts the browser page above the
    // synth page.
    EXPECT_GT (editor->getIndexOfChildComponent (browser), editor->getIndexOfChildComponent (editor->getSynthPage()));

    EXPECT_EQ (editor->getBrowserInfoLabel()->getBounds(), juce::Rectangle<int> (666, 640, 227, 71));
    EXPECT_EQ (editor->getPresetFilter()->getBounds(), juce::Rectangle<int> (756, 68, 194, 160));
    EXPECT_EQ (editor->getPresetDetails()->getPosition(), juce::Point<int> (669, 357));
    EXPECT_EQ (editor->getPageLabel()->getBounds(), juce::Rectangle<int> (92, 699, 150, 12));
    EXPECT_EQ (editor->getProgressPanel()->getPosition(), juce::Point<int> (216, 696));
    EXPECT_FALSE (editor->getProgressPanel()->getBar().isVisible());
    for (int i = 0; i < AudioEditor::numPresetRows; ++i)
    {
        EXPECT_EQ (editor->getPresetRow (i)->getParentComponent(), (juce::Component*) browser);
        // Rows are 24 pixels apart without gaps: row 25 starts at 68 + 600 = 668, and its bottom
        // at 692 shows that it is 24 high.
        EXPECT_EQ (editor->getPresetRow (i)->getY(), 68 + 24 * i);
    }
    EXPECT_EQ (editor->getPresetRow (25)->getBottom(), 692) << "above the paging buttons at 697";

    // The macro knobs of both pages show the same parameters.
    for (int k = 0; k < 4; ++k)
    {
        auto* knob = editor->getBrowserMacroKnob (k);
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getParentComponent(), (juce::Component*) browser);
        EXPECT_EQ (knob->getPosition(), juce::Point<int> (676 + 73 * k, 246));
        // Equal indices mean that the knob on either page controls the same parameter, so the pair
        // cannot drift apart in what it edits.
        EXPECT_EQ (knob->getParameterIndex(), editor->getSynthMacroKnob (k)->getParameterIndex());
        EXPECT_TRUE (knob->getHelpText().startsWith ("Macros allow you to change multiple parameters quickly."));
        EXPECT_FALSE (knob->getHelpText().contains ("arrow button"));
    }
    // The click area is found by its type among the page's direct children. Exactly one is
    // expected, so a second one stacked on it would fail the test as well.
    int hotSpots = 0;
    for (auto* child : browser->getChildren())
        hotSpots += dynamic_cast<SplashClickArea*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (hotSpots, 1);

    // The profile dialog lies above both pages and the splash, hidden.
    auto* profile = editor->getProfileDialog();
    EXPECT_FALSE (profile->isVisible());
    EXPECT_GT (editor->getIndexOfChildComponent (profile), editor->getIndexOfChildComponent (browser));
    EXPECT_GT (editor->getIndexOfChildComponent (profile), editor->getIndexOfChildComponent (editor->getSplash()));
}

TEST_F (BrowserWindow, TheBrowserAndSynthButtonsSwapThePagesAndTheBrowserEndsMidiLearn)
{
    test::EventCapture capture;
    capture.setDispatcher (editor->getEventDispatcher());
    // Registered before the page is switched, otherwise the event would be over before anyone
    // counted it. The exact count of one also catches a switch that sends it twice.
    capture.registerForEvent (actionEventType, ids::midiLearnModeOff);

    post (ids::showPresetBrowser);
    // post() has ticked once already; this second tick leaves room for events that were posted
    // while the first was being handled.
    tick();
    EXPECT_TRUE (editor->getBrowserPage()->isVisible());
    EXPECT_FALSE (editor->getSynthPage()->isVisible());
    EXPECT_EQ (capture.count (actionEventType, ids::midiLearnModeOff), 1);

    post (ids::showSynthPage);
    EXPECT_FALSE (editor->getBrowserPage()->isVisible());
    EXPECT_TRUE (editor->getSynthPage()->isVisible());
}

TEST_F (BrowserWindow, AChangedSoundShowsItsMarkInBothNameLinesAsSoonAsAWindowOpens)
{
    // The parameter changes while no window exists to hear of it, so the new window has to take
    // the mark from the processor's documentModified flag and not from a change event.
    editor.reset();
    processor->setParameter (indexOf ("Master Volume"), 0.123f);
    ASSERT_TRUE (processor->documentModified.load());
    editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
    tick();
    const auto name = processor->getProgramName (0);
    EXPECT_EQ (editor->getNameDisplay (false)->getText(), name + "*");
    EXPECT_EQ (editor->getNameDisplay (true)->getText(), name + "*");
}

//==============================================================================
// The list

TEST_F (BrowserWindow, TheListShowsTheCataloguesPageInOrderWithTheHintAndThePageLine)
{
    // The cases lie around the page size of 26: 26 presets fill one page, and 27 need a second.
    // The hint appears where the page has free rows, so a full first page goes without it.
    const struct
    {
        int presets, rows;
        const char* pageLine;
        bool hint;
    } cases[] = { { 0, 0, "Page 1/1", true }, { 1, 1, "Page 1/1", true }, { 26, 26, "Page 1/1", false }, { 27, 26, "Page 1/2", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.presets);
        fillCatalogue (c.presets);
        manager().setPage (0);
        editor->refreshPresetList (false);

        std::vector<juce::String> expected;
        // The expected names come from the database without an ORDER BY, so the list must keep the
        // order in which the query delivers the rows. LIMIT 26 cuts 27 presets down to the first
        // page.
        for (const auto& row : test::RawDb (test::databaseFile()).rows ("SELECT name FROM presets_4 WHERE verified = 1 LIMIT 26;"))
            expected.push_back (juce::String (row[0]));
        EXPECT_EQ (shownNames(), expected);
        EXPECT_EQ ((int) expected.size(), c.rows);
        // Rows past the last preset must be hidden, not left showing an earlier page. With no
        // presets this covers all 26 rows; with a full page the loop does nothing.
        for (int i = c.rows; i < AudioEditor::numPresetRows; ++i)
            EXPECT_FALSE (editor->getPresetRow (i)->isVisible()) << i;
        EXPECT_EQ (editor->getPageLabel()->getText(), c.pageLine);
        EXPECT_EQ (editor->getMorePresetsLabel()->isVisible(), c.hint);
        // The hint sits just under the last used row: 73 on an empty page, 1 * 24 + 73 = 97 under
        // a single row.
        if (c.hint)
            EXPECT_EQ (editor->getMorePresetsLabel()->getY(), c.rows * 24 + 73);
    }

    // The last page of 27: one row and the hint under it.
    post (ids::showLastPresetPage);
    // Relies on the last case having left 27 presets in the catalogue. The second page starts at
    // offset 26 and so holds "Row 26" alone.
    EXPECT_EQ (shownNames(), std::vector<juce::String> { "Row 26" });
    EXPECT_EQ (editor->getPageLabel()->getText(), "Page 2/2");
    EXPECT_TRUE (editor->getMorePresetsLabel()->isVisible());
    EXPECT_EQ (editor->getMorePresetsLabel()->getY(), 97);
    EXPECT_EQ (editor->getMorePresetsLabel()->getX(), 150);
}

TEST_F (BrowserWindow, ThePagingButtonsStopAtTheFirstAndLastPage)
{
    // 26 + 26 + 8 rows, so the last page is only partly filled.
    fillCatalogue (60);  // three pages
    manager().setPage (0);
    editor->refreshPresetList (false);
    // The steps run in sequence, each starting from the page where the one before ended. Pressing
    // previous on page 0 or next on page 2 must leave the page alone instead of wrapping round.
    const struct
    {
        int id;
        int page;
    } steps[] = { { ids::showPreviousPresetPage, 0 }, { ids::showFirstPresetPage, 0 }, { ids::showNextPresetPage, 1 },
                  { ids::showNextPresetPage, 2 },     { ids::showNextPresetPage, 2 },  { ids::showPreviousPresetPage, 1 },
                  { ids::showLastPresetPage, 2 },     { ids::showLastPresetPage, 2 },  { ids::showFirstPresetPage, 0 } };
    for (const auto& s : steps)
    {
        post (s.id);
        EXPECT_EQ (manager().getPage(), s.page) << s.id;
        // The manager counts pages from 0 and the label from 1: page 2 reads "Page 3/3" and begins
        // with row 26 * 2, "Row 52".
        EXPECT_EQ (editor->getPageLabel()->getText(), "Page " + juce::String (s.page + 1) + "/3");
        EXPECT_EQ (shownNames().front(), "Row " + juce::String (26 * s.page).paddedLeft ('0', 2));
    }
}

TEST_F (BrowserWindow, AFilterEventNarrowsTheListAndJumpsToTheSelectedPresetsPage)
{
    EventPoster poster;
    poster.setDispatcher (editor->getEventDispatcher());
    poster.postStringEvent (ids::presetNameFilter, "Bass");
    tick();
    EXPECT_EQ (manager().getNameFilter(), "Bass");
    const auto names = shownNames();
    // Without this check an empty list would pass the loop below without testing a single name.
    ASSERT_FALSE (names.empty());
    for (const auto& n : names)
        EXPECT_TRUE (n.containsIgnoreCase ("Bass")) << n;

    // Two events go out before one tick, and both must have taken effect after it: the name filter
    // is cleared and the scope set.
    poster.postStringEvent (ids::presetNameFilter, {});
    poster.postIntEvent (ids::scopeFilter, 3);
    tick();
    EXPECT_EQ (manager().getAuthorMode(), 3);
    EXPECT_EQ (manager().getNameFilter(), "");
}

TEST_F (BrowserWindow, TheWindowOpensWithTheManagersFiltersAndLeavesItAsItCloses)
{
    // The window is the manager's listener while it is open. The cast yields the address of the
    // listener base, which is the pointer the manager hands back.
    EXPECT_EQ (manager().getListener(), static_cast<PresetListener*> (editor.get()));
    editor.reset();
    // The manager outlives the window, so a listener still set here would point at a deleted
    // editor.
    EXPECT_EQ (processor->getPresetManager()->getListener(), nullptr);

    // Set while no window is open. The next one therefore has to read the filters from the manager
    // as it is built; the checks below run without a tick in between.
    processor->getPresetManager()->setTagFilter (5);
    processor->getPresetManager()->setAuthorMode (3);
    editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
    EXPECT_EQ (editor->getPresetFilter()->getTagMenu().getMenu().getSelectedId(), 5);
    EXPECT_EQ (editor->getPresetFilter()->getScopeMenu().getMenu().getSelectedId(), 3);
    // The details show the selected preset.
    EXPECT_TRUE (editor->getPresetDetails()->isVisible());
    EXPECT_EQ (editor->getPresetDetails()->getNameLabel().getText(),
               manager().getPreset (manager().getSelectedPresetHash()).name);
}

//==============================================================================
// Loading

TEST_F (BrowserWindow, LoadingAnOlderFileConvertsItAndNamesTheProgram)
{
    // A version-10 record: its own, shorter layout, all values zero.
    std::vector<std::uint8_t> old (DocumentConverter::programSize (10), 0);
    // The first byte of a record holds its version. Without it the file would not be recognised as
    // version 10.
    old[0] = 10;
    const auto hash = storeFile (old);
    std::vector<std::uint8_t> expected (Document::programSize);
    // The expected record comes from the same converter, so this test covers loading and not the
    // conversion itself. The 12 is the version to convert to, the one the current programSize
    // belongs to.
    ASSERT_TRUE (DocumentConverter().convertProgram (old.data(), old.size(), expected.data(), 12));

    editor->loadPreset (hash, "Old Timer");
    tick();
    auto record = recordOf (*processor);
    EXPECT_EQ (processor->getProgramName (0), "Old Timer");
    // Loading gives the program its name, which the converted file lacks, so these 50 bytes, 4 to
    // 53, are blanked in both records. The remaining bytes must then match exactly.
    std::memset (record.data() + 4, 0, 50);
    std::memset (expected.data() + 4, 0, 50);
    EXPECT_EQ (record, expected);
    // The selection keeps the hash of the old file as stored, not one worked out from the
    // converted record.
    EXPECT_EQ (manager().getSelectedPresetHash(), hash);
    EXPECT_FALSE (processor->documentModified.load());
    EXPECT_EQ (editor->getNameDisplay (true)->getText(), "Old Timer");
}

TEST_F (BrowserWindow, ANewerFileIsRefusedWithTheStatusTextAndLeavesTheRecordAsItWas)
{
    std::vector<std::uint8_t> newer (Document::programSize, 0);
    // One above version 12, the smallest version that counts as newer. The size is that of a
    // current record, so it is the version byte that gets the file refused.
    newer[0] = 13;
    const auto hash = storeFile (newer);
    const auto before = recordOf (*processor);
    const auto name = processor->getProgramName (0);

    editor->loadPreset (hash, "From The Future");
    tick();
    EXPECT_EQ (recordOf (*processor), before);
    EXPECT_EQ (processor->getProgramName (0), name);
    EXPECT_EQ (editor->getInfoLabel().getText(),
               "Unable to load preset. It has been saved with a newer version of the software.");
    // The message has to appear on both pages, whichever of them is showing.
    EXPECT_EQ (editor->getBrowserInfoLabel()->getText(), editor->getInfoLabel().getText());
    EXPECT_EQ (manager().getSelectedPresetHash(), hash) << "still marked as selected";
}

TEST_F (BrowserWindow, AMissingFileChangesNothing)
{
    const auto before = recordOf (*processor);
    const auto selected = manager().getSelectedPresetHash();
    // The hash of an arbitrary text, for which no store file exists. Unlike a file that is refused
    // for its version, a missing one must not move the selection either.
    editor->loadPreset (md5Hex ("no such preset"), "Nothing");
    tick();
    EXPECT_EQ (recordOf (*processor), before);
    EXPECT_EQ (manager().getSelectedPresetHash(), selected);
    EXPECT_NE (processor->getProgramName (0), "Nothing");
}

//==============================================================================
// Saving, on the desktop

struct SaveCase
{
    const char* name;     // typed into the dialog; null cancels it
    bool makePrivate;
    const char* title;    // of the message box afterwards, "" for none
    const char* messageStart;
};

TEST_F (BrowserWindow, SavingAsksForANameAndAddsTheSoundToTheLibrary)
{
    putOnDesktop();
    const SaveCase cases[] = {
        { "Glass Bells", true, "Thanks", "The preset has been added to your library." },
        { "Warm Pad", false, "Thanks", "The preset has been added to your library. It will be uploaded" },
        { nullptr, false, "", "" },
    };
    const auto volume = indexOf ("Master Volume");
    // Raised by 0.1 each round (0.3, 0.4, 0.5), so that each case saves a different sound; a
    // repeated one would be reported as known instead of being added.
    float value = 0.2f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name != nullptr ? c.name : "cancelled");
        processor->setParameter (volume, value += 0.1f);  // a sound the library does not know
        ASSERT_TRUE (processor->documentModified.load());
        // Read afresh each round: the second case finds "Glass Bells" from the first, and the
        // dialog must suggest that.
        const auto oldName = processor->getProgramName (0);
        auto& dialog = editor->getUploadDialog();
        std::vector<std::function<void()>> steps;
        if (c.name != nullptr)
        {
            // The dialog suggests the current name.
            steps.push_back ([&] {
                EXPECT_EQ (dialog.getTextField().getText(), oldName);
                dialog.getTextField().setText ({}, false);  // clear() would leave the old value pending
            });
            steps.push_back ([&] { test::typeText (c.name); });
            if (c.makePrivate)
                steps.push_back ([&] { test::clickCentre (dialog.getPrivateSwitch()); });
            steps.push_back ([&] { test::clickCentre (dialog.getOkButton()); });
        }
        else
            steps.push_back ([&] { test::clickCentre (dialog.getCancelButton()); });
        // Has to exist before saveCurrentPreset(), which does not come back until the dialog is
        // closed. The steps capture the locals of this round by reference, so the script must not
        // outlive it.
        test::ScriptedSteps script (steps);
        const auto selectedBefore = manager().getSelectedPresetHash();

        editor->saveCurrentPreset();
        tick();
        EXPECT_FALSE (script.timedOut());

        // Presets are stored without their name, so the hash that the library knows is that of the
        // nameless state. The name is remembered, cleared for the hashing and put back in both
        // branches below.
        const auto savedName = processor->getProgramName (0);
        juce::MemoryBlock bytes;
        processor->changeProgramName (0, {});
        processor->getCurrentProgramStateInformation (bytes);
        const auto hash = presetHash (bytes.getData(), (int) bytes.getSize());
        if (c.name == nullptr)
        {
            processor->changeProgramName (0, oldName);
            EXPECT_FALSE (manager().presetExists (hash));
            // Cancelling must leave no trace: no entry in the library, the same selection, and a
            // sound that still counts as changed.
            EXPECT_EQ (manager().getSelectedPresetHash(), selectedBefore);
            EXPECT_TRUE (processor->documentModified.load());
            EXPECT_EQ (editor->getNameDisplay (false)->getText(), oldName + "*") << "the mark stays";
            EXPECT_FALSE (editor->getMessageBox().isVisible());
            continue;
        }
        EXPECT_EQ (editor->getNameDisplay (false)->getText(), c.name) << "no mark";
        EXPECT_EQ (savedName, c.name);
        processor->changeProgramName (0, c.name);
        EXPECT_TRUE (manager().presetExists (hash));
        EXPECT_EQ (manager().getSelectedPresetHash(), hash);
        EXPECT_FALSE (processor->documentModified.load());
        // The switch in the dialog ends up in the private column, read here directly from the
        // table.
        EXPECT_EQ (test::RawDb (test::databaseFile()).value ("SELECT private FROM presets_4 WHERE hash = '" + hash + "';"),
                   c.makePrivate ? "1" : "0");
        EXPECT_EQ (editor->getMessageBox().getTitle(), c.title);
        EXPECT_TRUE (editor->getMessageBox().getMessage().startsWith (c.messageStart)) << editor->getMessageBox().getMessage();
        // The box is closed so that the next round starts without it; the cancelled case expects
        // to find no box at all.
        test::clickCentre (editor->getMessageBox().getOkButton());
    }
}

TEST_F (BrowserWindow, SavingTheSameSoundTwiceSaysItIsKnownAndKeepsTheName)
{
    putOnDesktop();
    processor->setParameter (indexOf ("Master Volume"), 0.77f);
    {
        // The inner scope ends this script before the second one is created, so two scripts never
        // answer the same dialog.
        test::ScriptedSteps name ({ [&] { editor->getUploadDialog().getTextField().setText ({}, false); },
                                    [] { test::typeText ("Once"); },
                                    [&] { test::clickCentre (editor->getUploadDialog().getOkButton()); } });
        editor->saveCurrentPreset();
        tick();
        ASSERT_EQ (processor->getProgramName (0), "Once");
        test::clickCentre (editor->getMessageBox().getOkButton());
    }

    // Should the dialog come up again, it is cancelled (and the test fails below).
    test::ScriptedSteps cancel ({ [] {}, [&] { test::clickCentre (editor->getUploadDialog().getCancelButton()); } });
    // Nothing changed since the first save, so the sound has the hash of the stored preset and
    // should be recognised without asking for a name.
    editor->saveCurrentPreset();
    tick();
    EXPECT_EQ (processor->getProgramName (0), "Once");
    EXPECT_EQ (editor->getMessageBox().getTitle(), "Preset Already Known");
    EXPECT_EQ (editor->getMessageBox().getMessage(), "This preset is already in your library.");
}

// Saves the sound unchanged and expects it known: a name dialog, should one come up, is
// cancelled; the message box is closed afterwards.
void saveUnchangedExpectingKnown (AudioEditor& editor, vn::AudioProcessor& processor, const juce::String& name)
{
    // Needs the editor on the desktop, since it clicks in dialogs. The row count is compared as
    // text, which is enough to show that nothing was added or removed.
    const auto rowsBefore = test::RawDb (test::databaseFile()).value ("SELECT COUNT(*) FROM presets_4;");
    test::ScriptedSteps cancel ({ [] {}, [&] { test::clickCentre (editor.getUploadDialog().getCancelButton()); } });
    editor.saveCurrentPreset();
    test::tickEditor (editor);
    EXPECT_EQ (editor.getMessageBox().getTitle(), "Preset Already Known");
    EXPECT_EQ (editor.getMessageBox().getMessage(), "This preset is already in your library.");
    EXPECT_EQ (processor.getProgramName (0), name) << "the name comes back";
    EXPECT_EQ (test::RawDb (test::databaseFile()).value ("SELECT COUNT(*) FROM presets_4;"), rowsBefore) << "no new row";
    // Closed so that the next call starts without a box and clicks reach the rows again.
    if (editor.getMessageBox().isVisible())
        test::clickCentre (editor.getMessageBox().getOkButton());
}

// Factory presets are stored nameless like every saved one, so an unchanged one is known.
TEST_F (BrowserWindow, SavingAnUnchangedFactoryPresetSaysItIsKnown)
{
    putOnDesktop();

    // A fresh instance holds the default preset under its name.
    EXPECT_EQ (processor->getProgramName (0), "Polyra Warm");
    saveUnchangedExpectingKnown (*editor, *processor, "Polyra Warm");

    post (ids::showPresetBrowser);
    editor->refreshPresetList (true);
    // Samples from the whole first page, including its first row (0) and its last (25).
    for (const int row : { 0, 1, 7, 18, 25 })
    {
        auto& line = *editor->getPresetRow (row);
        ASSERT_TRUE (line.isVisible()) << row;
        ASSERT_NE (line.getPreset(), nullptr) << row;
        // Hash and name are copied before the click, so the expectations do not depend on what the
        // row shows after the preset has loaded.
        const auto hash = line.getPreset()->hash;
        const auto name = line.getPreset()->name;
        SCOPED_TRACE (name);

        test::pump (450); // clicks at one place shortly after another would count as one double click
        test::movePointer (line, { 200, 12 });
        for (int click = 0; click < 2; ++click)
        {
            // One click is a press with the left button followed by an event with no button held.
            // Two of them at the same spot make the double click that loads the preset; y = 12 is
            // the middle of a 24 pixel row.
            test::sendMouse (line, { 200, 12 }, juce::ModifierKeys::leftButtonModifier);
            test::sendMouse (line, { 200, 12 }, {});
        }
        tick();
        ASSERT_EQ (manager().getSelectedPresetHash(), hash);
        EXPECT_EQ (processor->getProgramName (0), name);
        EXPECT_FALSE (processor->documentModified.load());

        saveUnchangedExpectingKnown (*editor, *processor, name);
        EXPECT_EQ (manager().getSelectedPresetHash(), hash);
    }
}

//==============================================================================
// Deleting

// The row's delete button asks first; while the question is open the page is read again (a sync
// ends) over a library that changed meanwhile. Yes deletes the preset the user confirmed, only
// while it is still there and still local, and never the one the row shows by then.
TEST_F (BrowserWindow, DeleteRemovesThePresetTheUserConfirmedWhateverTheRowShowsByThen)
{
    putOnDesktop();
    post (ids::showPresetBrowser);
    // The same hash as in the inserted rows, so that the queued command can later be traced back
    // to "Audit Two".
    const auto hashOf = [] (const char* name) { return md5Hex (name); };
    const struct
    {
        const char* name;
        const char* meanwhile;              // what the library undergoes while the box is open
        std::vector<juce::String> remaining; // the catalogue afterwards
        bool deleteQueued;                   // a "delete" of "Audit Two", and no other
    } cases[] = {
        { "the rows move up onto a shared preset", "DELETE FROM presets_4 WHERE name = 'Audit One';",
          { "Audit Three" }, true },
        { "the page gets shorter", "DELETE FROM presets_4 WHERE name <> 'Audit Two';", {}, true },
        { "the confirmed preset is gone", "DELETE FROM presets_4 WHERE name = 'Audit Two';",
          { "Audit One", "Audit Three" }, false },
        { "the confirmed preset was shared meanwhile", "UPDATE presets_4 SET author = 'Tester', private = 0 WHERE name = 'Audit Two';",
          { "Audit One", "Audit Two", "Audit Three" }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            // Two local presets, then a shared one of another author.
            test::RawDb db (test::databaseFile());
            // Both tables are emptied for each case: the queue is compared as a whole below, and a
            // command left by the case before would be counted too.
            db.exec ("DELETE FROM presets_4; DELETE FROM queue_2;");
            for (const auto* row : { "Audit One|", "Audit Two|", "Audit Three|Someone" })
            {
                // Splits the name from the author. Nothing follows the bar in "Audit One|", so its
                // author is empty, which marks the preset as local.
                const auto parts = juce::StringArray::fromTokens (row, "|", "");
                db.bound ("INSERT INTO presets_4 VALUES (?, '', ?, ?, '2024-01-01', 'bass', 'untagged', 0, 0, 1, 12, 0);",
                          { hashOf (parts[0].toRawUTF8()).toRawUTF8(), parts[0].toRawUTF8(), parts[1].toRawUTF8() });
            }
        }
        editor->refreshPresetList (false);
        ASSERT_EQ (shownNames(), (std::vector<juce::String> { "Audit One", "Audit Two", "Audit Three" }));
        // Row 1 shows "Audit Two" at this point, the preset that the user is about to confirm.
        auto& row = *editor->getPresetRow (1);
        ASSERT_TRUE (row.getDeleteButton().isVisible());

        auto& box = editor->getOkCancelDialog();
        int step = 0, ticksOpen = 0;
        std::vector<juce::String> shownAtYes;
        // Plays the user and the sync from inside the box's loop. Step 0 waits for the box and
        // changes the library, step 1 lets eight calls pass so the page is read again, step 2
        // means Yes was clicked, and step 3 that the box closed by itself. In the first case row 1
        // has become "Audit Three" by then, yet Yes must delete "Audit Two".
        test::Repeating user ([&] {
            if (step == 0 && box.isCurrentlyModal())
            {
                test::RawDb (test::databaseFile()).exec (c.meanwhile);
                editor->syncFinished();  // the window reads the page again at its next tick
                step = 1;
            }
            else if (step == 1 && ! box.isCurrentlyModal())
                step = 3;
            else if (step == 1 && ++ticksOpen == 8)  // several of the window's ticks later
            {
                shownAtYes = shownNames();
                test::clickCentre (box.getYesButton());
                step = 2;
            }
        });
        // Returns once the box has been answered, so the whole exchange above takes place within
        // this click.
        test::clickCentre (row.getDeleteButton());
        // Should the box still be open, it is dismissed here, so that a failing assertion does not
        // leave a modal dialog behind for the teardown.
        if (box.isCurrentlyModal())
            box.exitModalState (0);
        ASSERT_EQ (step, 2) << "the box stayed open until Yes";
        tick();

        std::vector<juce::String> names;
        for (const auto& r : test::RawDb (test::databaseFile()).rows ("SELECT name FROM presets_4 ORDER BY rowid;"))
            names.push_back (r[0]);
        EXPECT_EQ (names, c.remaining);
        // Compared in the refused cases alone, where Yes changes nothing. In the others "Audit
        // Two" is still listed when Yes is clicked and is missing from the final catalogue.
        if (! c.deleteQueued)
            EXPECT_EQ (shownAtYes, c.remaining) << "the page was read again before Yes";
        const auto queued = test::RawDb (test::databaseFile()).rows ("SELECT key1, value1 FROM queue_2;");
        // A deletion that goes through leaves exactly one command naming the confirmed preset. A
        // refused one must leave none, or a preset that is gone or shared by now would still be up
        // for deletion.
        if (c.deleteQueued)
        {
            ASSERT_EQ (queued.size(), 1u);
            EXPECT_EQ (queued[0][0], "delete");
            EXPECT_EQ (queued[0][1], hashOf ("Audit Two").toStdString());
        }
        else
            EXPECT_TRUE (queued.empty()) << queued.size() << " commands, the first " << queued[0][0];
        EXPECT_EQ (shownNames(), c.remaining) << "the list shows the library";
    }
}

//==============================================================================
// Previous and next

TEST_F (BrowserWindow, PreviousAndNextAskBeforeTheyDropAChangedSoundAndOnlyYesLoads)
{
    putOnDesktop();
    auto& dialog = editor->getOkCancelDialog();
    juce::String nextHash, nextName;
    // Asks the manager beforehand which preset comes next, so the test does not depend on the
    // order of the factory library.
    ASSERT_TRUE (manager().neighbourPreset (true, nextHash, nextName));
    const auto startName = processor->getProgramName (0);
    const auto startHash = manager().getCurrentPresetHash();

    // 0: closed (focus lost, or the window closing); 2: No; 1: Yes.
    const struct
    {
        int answer;
        bool loads;
    } cases[] = { { 0, false }, { 2, false }, { 1, true } };
    // The loading case comes last because the first two must end on the starting preset. The
    // volume differs each round (0.31, 0.51, 0.41), so the sound is changed anew before each
    // question.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        processor->setParameter (indexOf ("Master Volume"), 0.31f + 0.1f * (float) c.answer);
        int asked = 0;
        // Runs while the post below is held up by the dialog. The count would exceed one if the
        // question came back after being answered.
        test::Repeating answer ([&] {
            if (! dialog.isCurrentlyModal())
                return;
            ++asked;
            if (c.answer == 0)
                dialog.exitModalState (0);
            else
                test::clickCentre (c.answer == 1 ? dialog.getYesButton() : dialog.getNoButton());
        });
        post (ids::nextPreset);
        EXPECT_EQ (asked, 1);
        EXPECT_EQ (processor->getProgramName (0), c.loads ? nextName : startName);
        EXPECT_EQ (manager().getCurrentPresetHash(), c.loads ? nextHash : startHash);
        EXPECT_EQ (processor->documentModified.load(), ! c.loads);
    }

    // An unchanged sound steps back at once.
    int asked = 0;
    // This helper watches and does not answer. The preset has just been loaded and is unmodified,
    // so no question may appear, and stepping back from the next preset returns to the starting
    // one.
    test::Repeating count ([&] { asked += dialog.isCurrentlyModal() ? 1 : 0; });
    post (ids::previousPreset);
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (processor->getProgramName (0), startName);
    EXPECT_EQ (manager().getCurrentPresetHash(), startHash);
}

// The host may close the window while one of the window's own loops runs (effEditClose deletes
// the editor): nothing of it may be touched once the loop returns. Run under AddressSanitizer.
TEST_F (BrowserWindow, TheWindowClosedInsideItsOwnLoopsTouchesNothingOfIt)
{
    // Without a user name the profile button shows an explanation instead of the dialog, and the
    // third case could not reach the file chooser.
    manager().setUserName ("Tester");
    const struct
    {
        const char* name;
        std::function<void()> start;  // opens the loop (from an event or a click)
        std::function<bool (AudioEditor&)> loopIsOpen;
    } cases[] = {
        { "previous/next over a changed sound",
          [this] {
              processor->setParameter (indexOf ("Master Volume"), 0.61f);
              // The fixture's post() also ticks the editor, which may have been deleted by then,
              // so the event is posted without a tick.
              test::postEvent (*editor, ids::nextPreset);
          },
          [] (AudioEditor& e) { return e.getOkCancelDialog().isCurrentlyModal(); } },
        { "saving a changed sound",
          [this] {
              processor->setParameter (indexOf ("Master Volume"), 0.62f);
              test::postEvent (*editor, ids::savePreset);
          },
          [] (AudioEditor& e) { return e.getUploadDialog().isCurrentlyModal(); } },
        { "the profile picture's file",
          [this] {
              post (ids::showProfileDialog);
              test::pressOnly (editor->getProfileDialog()->getAddImageButton());
          },
          [] (AudioEditor&) {
              // The editor gives no access to the chooser, so it is recognised by its type as the
              // current modal component. This works with JUCE's own file dialog, not with a native
              // one.
              return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) != nullptr;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case ends with its window deleted, so the following one needs a new one.
        if (editor == nullptr)
            editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        putOnDesktop();
        post (ids::showPresetBrowser);
        auto& presets = manager();  // the processor's, outliving the window
        const auto startName = processor->getProgramName (0);
        const auto startHash = presets.getCurrentPresetHash();

        int closed = 0;
        bool leftOpen = false;
        // Deletes the editor from within the loop it is running, as a host might. The reset
        // pointer keeps later calls from doing it again, so the count stays at one. A dialog still
        // modal afterwards is noted and ended, so the test cannot hang in it.
        test::Repeating closer ([&] {
            if (editor != nullptr && c.loopIsOpen (*editor))
            {
                ++closed;
                editor->removeFromDesktop();
                editor.reset();
                // Whatever the window ran must have ended with it.
                if (auto* modal = juce::Component::getCurrentlyModalComponent())
                {
                    leftOpen = true;
                    modal->exitModalState (1);
                }
            }
        });
        c.start();
        EXPECT_TRUE (test::runUntil ([&] { return editor == nullptr; }, 5000));
        // Keeps the message loop going after the close, so that anything still queued for the
        // deleted window runs while the test is watching.
        test::pump (200);

        EXPECT_EQ (closed, 1);
        EXPECT_FALSE (leftOpen) << "a loop of the closed window went on";
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (processor->getProgramName (0), startName) << "nothing loaded or saved";
        EXPECT_EQ (presets.getCurrentPresetHash(), startHash);
    }
}

//==============================================================================
// Profile

TEST_F (BrowserWindow, TheProfileButtonExplainsItselfUntilTheUserHasANameThenOpensTheFilledDialog)
{
    manager().setUserName ({});
    post (ids::showProfileDialog);
    EXPECT_EQ (editor->getMessageBox().getTitle(), "Edit profile");
    EXPECT_TRUE (editor->getMessageBox().getMessage().endsWith ("as soon as you've uploaded your first preset."));
    EXPECT_FALSE (editor->getProfileDialog()->isVisible());

    manager().setUserName ("Tester");
    // Doubled quotes stand for one in SQL, so the four in this literal store two: It''s me. The
    // dialog is expected to undo the remaining doubling and show a single quote.
    test::RawDb (test::databaseFile())
        .exec ("INSERT INTO users_4 VALUES ('Tester', 'It''''s me', '', 'example.org', 'tester', '', 'tweets');");
    post (ids::showProfileDialog);
    auto* dialog = editor->getProfileDialog();
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getTeaserEditor().getText(), "It's me");
    // The four columns from example.org to tweets fill link editors 0 to 3 in order, which puts
    // the last of them at index 3.
    EXPECT_EQ (dialog->getLinkEditor (0).getText(), "example.org");
    EXPECT_EQ (dialog->getLinkEditor (3).getText(), "tweets");
}

//==============================================================================
// Sync progress

TEST_F (BrowserWindow, ValuesStoredByAnotherThreadBetweenTicksAppearTogetherTheLastOneWinning)
{
    std::thread sync ([this] {
        editor->syncStarted();
        editor->setProgress (0.25f);
        editor->setStatusText ("Uploading");
        editor->setProgress (0.5f);
        editor->setStatusText ("Downloading presets");
        editor->setCancelButtonVisible (true);
    });
    // Joining makes sure that the calls have all been made, and that this thread sees their
    // results, before the first check. The bar must still be hidden then, as the other thread may
    // store values but not touch components.
    sync.join();
    auto& panel = *editor->getProgressPanel();
    EXPECT_FALSE (panel.getBar().isVisible()) << "nothing before the tick";
    tick();
    EXPECT_TRUE (panel.getBar().isVisible());
    EXPECT_FALSE (editor->getSyncButton()->isVisible());
    // Progress and status were each set twice; the first values, 0.25 and "Uploading", must not
    // show up.
    EXPECT_FLOAT_EQ (panel.getBar().fillFraction, 0.5f);
    EXPECT_EQ (panel.getStatusLabel().getText(), "Downloading presets");
    EXPECT_TRUE (panel.getCancelButton().isVisible());

    // The end hides the panel and its cancel button in one tick.
    std::thread end ([this] { editor->syncFinished(); });
    end.join();
    tick();
    EXPECT_FALSE (panel.getBar().isVisible());
    EXPECT_FALSE (panel.getCancelButton().isVisible());
    EXPECT_TRUE (editor->getSyncButton()->isVisible());
}

TEST_F (BrowserWindow, AWindowOpenedDuringASyncShowsThePanelAtItsFirstTick)
{
    // What the manager replays to a new listener while a sync runs, before the first tick.
    editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
    // The details arrive before syncStarted(), so starting must not reset the progress, the text
    // or the cancel button stored just before.
    editor->setCancelButtonVisible (true);
    editor->setProgress (0.75f);
    editor->setStatusText ("Downloading");
    editor->syncStarted();
    tick();
    auto& panel = *editor->getProgressPanel();
    EXPECT_TRUE (panel.getBar().isVisible());
    EXPECT_TRUE (panel.getCancelButton().isVisible());
    EXPECT_EQ (panel.getStatusLabel().getText(), "Downloading");
    EXPECT_FLOAT_EQ (panel.getBar().fillFraction, 0.75f);
    EXPECT_FALSE (editor->getSyncButton()->isVisible());
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
