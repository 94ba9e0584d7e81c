// The window as the preset manager's listener: loading, saving and stepping through presets,
// the browser's list, details, profile and pages, and the sync progress handed over to the timer.
#include "editor/AudioEditor.h"

#include "controls/ButtonControl.h"
#include "controls/ImagePanel.h"
#include "controls/Label.h"
#include "controls/MacrosControl.h"
#include "controls/ProgressPanel.h"
#include "core/AudioProcessorBase.h"
#include "core/Document.h"
#include "core/EventIds.h"
#include "editor/HelpTexts.h"
#include "editor/PresetDetails.h"
#include "editor/PresetFilter.h"
#include "editor/PresetLine.h"
#include "editor/ProfileDialog.h"
#include "presets/Database.h"
#include "presets/Hashes.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <utility>

// The access to parameters by index in loadPreset goes through calls that JUCE marks as
// deprecated, so that warning is silenced up to the matching end macro.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace vn
{
namespace
{
    // Shown for every record that loadProgram refuses, whatever the reason for the refusal was.
    const char* const newerVersionText = "Unable to load preset. It has been saved with a newer version of the software.";
    // The author's profile fields in the order the details panel and the dialog take them.
    struct Profile
    {
        juce::String teaser, imageHash, website, soundcloud, facebook, twitter;
    };

    // Looks up each field by its own key and assigns it by name, so the order of these lines is
    // free. The order of the arguments passed to setDetails and fill is not: the fields are all
    // strings, and a swap would still compile.
    Profile readProfile (PresetManager& manager, const juce::String& user)
    {
        Profile p;
        p.twitter = manager.getUserField (user, "twitter");
        p.facebook = manager.getUserField (user, "facebook");
        p.soundcloud = manager.getUserField (user, "soundcloud");
        p.website = manager.getUserField (user, "website");
        p.imageHash = manager.getUserField (user, "image_hash");
        p.teaser = manager.getUserField (user, "teaser");
        return p;
    }
} // namespace

// Takes the pointer without owning it. Null disconnects the window, and the methods that use the
// manager test for that first.
void AudioEditor::setPresetManager (PresetManager* manager)
{
    presetManager = manager;
    if (manager == nullptr)
        return;
    presetFilter->setFilters (manager->getAuthorFilter(), manager->getNameFilter(), manager->getTagFilter(),
                              manager->getRatingFilter(), manager->getAuthorMode());
    for (auto* row : presetRows)
        row->setModeratorMode (false);
    // Without a jump, the manager's current page stays the one shown.
    refreshPresetList (false);
    showPresetDetails (nullptr);
}

//==============================================================================
void AudioEditor::loadPreset (const juce::String& hash, const juce::String& name)
{
    // Replaces the current program's record with the stored one, then passes the new values on to
    // the host. Without a manager, or when the file can't be read, sound, name and selection all
    // stay as they are.
    if (presetManager == nullptr)
        return;
    juce::MemoryBlock bytes;
    if (! presetManager->loadPresetFile (hash, bytes))
        return;

    auto& p = getOwner();
    const int program = p.getCurrentProgram();
    // The file's size goes along: a record shorter than its version needs is refused, and a
    // refused one leaves the current record as it was.
    if (p.getDocument().loadProgram (bytes.getData(), bytes.getSize(), program))
    {
        // Comes after the record was replaced and before the loop, which reads each parameter back
        // from the processor and reports it to the host.
        p.setCurrentProgram (program);
        for (int i = 0; i < p.getNumParameters(); ++i)
            setParameterNotifyingHost (i, p.getParameter (i));
        postStringEvent (eventids::presetLoaded, hash);
        // The name has to come from the caller: saveCurrentPreset empties it before it takes the
        // bytes, so a record stored that way carries none.
        p.changeProgramName (program, name);
        p.updateHostDisplay();
    }
    else
    {
        p.postStatusText (newerVersionText);
    }
    // Both branches reach this line, so a refused record becomes the selected one too.
    presetManager->selectPreset (hash, false);
}

// This call and the two below only pass the change to the manager and don't refresh the list. The
// row has already written the change into its own record in pageRecords.
void AudioEditor::setPresetTag (const juce::String& hash, int tag)
{
    if (presetManager != nullptr)
        presetManager->setTag (hash, tag);
}

void AudioEditor::setPresetRating (const juce::String& hash, int rating)
{
    if (presetManager != nullptr)
        presetManager->setRating (hash, rating);
}

void AudioEditor::setPresetPublic (const juce::String& hash, bool isPrivate)
{
    if (presetManager != nullptr)
        presetManager->setPublic (hash, isPrivate);
}

void AudioEditor::renameLocalPreset (const juce::String& hash, const juce::String& name)
{
    if (presetManager != nullptr)
        presetManager->renameLocalPreset (hash, name);
}

void AudioEditor::showFamilyTree (const juce::String& hash)
{
    if (presetManager == nullptr)
        return;
    // The list must be refreshed afterwards, because that is where the rows are handed the new
    // family tree hash.
    presetManager->showFamilyTree (hash);
    refreshPresetList (false);
}

// The moderator's items come after a menu or a name dialog, during which the library may have
// lost the preset: a command for a preset it no longer holds would only be uploaded.
void AudioEditor::setPresetVerified (const juce::String& hash, bool verified)
{
    if (presetManager == nullptr || ! presetManager->presetExists (hash))
        return;
    presetManager->setVerified (hash, verified);
    refreshPresetList (false);
}

void AudioEditor::renamePreset (const juce::String& hash, const juce::String& name)
{
    if (presetManager == nullptr || ! presetManager->presetExists (hash))
        return;
    presetManager->renamePreset (hash, name);
    refreshPresetList (false);
}

void AudioEditor::changePresetAuthor (const juce::String& hash, const juce::String& author)
{
    if (presetManager == nullptr || ! presetManager->presetExists (hash))
        return;
    presetManager->changeAuthor (hash, author);
    refreshPresetList (false);
}

void AudioEditor::deletePreset (const juce::String& hash)
{
    if (presetManager == nullptr)
        return;
    // The question's loop may outlive the window.
    const SafePointer<AudioEditor> alive (this);
    presetManager->deletePreset (hash);
    if (alive != nullptr)
        refreshPresetList (false);
}

//==============================================================================
void AudioEditor::refreshPresetList (bool jumpToSelected)
{
    // Fetches the manager's current page, copies its records into pageRecords and points the rows
    // at the copies. Runs after anything that may change the page, the selection or the records,
    // and does nothing without a manager.
    if (presetManager == nullptr)
        return;
    auto& m = *presetManager;
    if (jumpToSelected)
    {
        const auto selected = m.getSelectedPresetHash();
        // A negative page, such as -1 for a preset that isn't in the list, becomes page 0, and so
        // does an empty selection.
        m.setPage (selected.isNotEmpty() ? std::max (0, m.pageOfPreset (selected)) : 0);
    }

    // The manager's records last only until its next query: the rows get copies of them.
    int n = 0;
    const Preset* records = m.queryPresetPage (n);
    // A null result counts as no records. The upper limit of 26 keeps the copy within the capacity
    // reserved in createBrowserPage, so the vector doesn't reallocate.
    n = records != nullptr ? juce::jlimit (0, numPresetRows, n) : 0;
    // This copy has to come before the other calls to the manager below, as any further query may
    // end the life of the records.
    pageRecords.assign (records, records + n);
    const int pages = m.countPresetPages();
    const auto selected = m.getSelectedPresetHash();
    const auto family = m.getFamilyTreeHash();

    for (int i = 0; i < n; ++i)
    {
        // Has to be a reference: the row keeps the address passed to setPreset, and that must be
        // the element in the vector, not a local copy.
        auto& record = pageRecords[(size_t) i];
        juce::String parentName, parentAuthor;
        // A preset without a parent, or with one the library doesn't hold, gets empty parent
        // texts.
        if (record.parentHash.isNotEmpty() && m.getDatabase().hasPreset (record.parentHash))
        {
            const auto parent = m.getPreset (record.parentHash);
            parentName = parent.name;
            parentAuthor = parent.author;
        }
        auto* row = presetRows[(size_t) i];
        row->setPreset (&record, parentName, parentAuthor, m.countChildren (record.hash));
        row->setSelectedHash (selected);
        row->setFamilyTreeHash (family);
    }
    // Sits 5 pixels below the top of the first free row. With three records that is 3 * 24 + 73 =
    // 145, where row 3 starts at 140. A full page has no free row and hides the label.
    morePresetsLabel->setTopLeftPosition (150, n * 24 + 73);
    morePresetsLabel->setVisible (n < numPresetRows);
    // The free rows must let go of their old records. When a page shrinks from 26 to 5, elements 5
    // to 25 no longer exist, and the rows would still point at them.
    for (int i = n; i < numPresetRows; ++i)
        presetRows[(size_t) i]->setPreset (nullptr, {}, {}, 0);

    // Pages count from 0 in the manager and from 1 on screen: page 0 of 4 reads "Page 1/4".
    pageLabel->setText ("Page " + juce::String (m.getPage() + 1) + "/" + juce::String (pages), juce::dontSendNotification);
}

// Shows the given record together with its author's profile. Null stands for the preset selected
// in the manager, which is looked up and passed to this same method; that second call has a
// record, so it goes no deeper.
void AudioEditor::showPresetDetails (const Preset* preset)
{
    if (preset != nullptr)
    {
        Profile profile;
        // A record without an author is treated as the user's own and gets the user's profile.
        if (presetManager != nullptr)
            profile = readProfile (*presetManager, preset->author.isNotEmpty() ? preset->author : presetManager->getUserName());
        presetDetails->setDetails (preset, profile.teaser, profile.imageHash, profile.website, profile.soundcloud,
                                   profile.facebook, profile.twitter);
        return;
    }
    // Without a manager there is no selection to fall back on, so the panel is emptied.
    if (presetManager == nullptr)
    {
        presetDetails->setDetails (nullptr, {}, {}, {}, {}, {}, {});
        return;
    }
    const auto selected = presetManager->getSelectedPresetHash();
    if (selected.isEmpty())
        return;
    // A selection the catalogue no longer holds has nothing to show.
    const auto record = presetManager->getPreset (selected);
    if (record.hash.isNotEmpty())
        showPresetDetails (&record);
}

//==============================================================================
void AudioEditor::saveCurrentPreset()
{
    // Takes the current sound as bytes, checks by hash whether the library has it, and otherwise
    // lets the manager ask for a name and store it. The program's name is empty from the next step
    // on, so each way out has to set a name again.
    auto& p = getOwner();
    const int program = p.getCurrentProgram();
    const auto oldName = p.getProgramName (program);

    // Without its name the record's bytes, and so its hash, depend on the sound alone.
    p.changeProgramName (program, {});
    juce::MemoryBlock bytes;
    p.getCurrentProgramStateInformation (bytes);
    const auto hash = presetHash (bytes.getData(), (int) bytes.getSize());

    // Used by the exits that don't save while the window still exists. It works through this
    // window as well as the processor, so it must not be called once the window is gone.
    auto restoreName = [&] {
        p.changeProgramName (program, oldName);
        // The restored name keeps the mark of a changed sound.
        if (p.documentModified.load())
            postProgramName();
    };
    // The name has already been emptied here, so even this exit has to restore it.
    if (presetManager == nullptr)
        return restoreName();
    // The hash leaves the name out, so the same sound under a different name counts as known and
    // isn't stored twice.
    if (presetManager->presetExists (hash))
    {
        postStringEvent (eventids::messageBoxText, helpTexts::presetKnownMessage);
        return restoreName();
    }

    // The name dialog's loop may outlive the window: then only the program's name comes back.
    const SafePointer<AudioEditor> alive (this);
    const auto result = presetManager->saveNewPreset (bytes.getData(), (int) bytes.getSize(), oldName,
                                                      presetManager->getCurrentPresetHash());
    // Uses only the processor reference and local values. restoreName could touch the destroyed
    // window through postProgramName.
    if (alive == nullptr)
        return p.changeProgramName (program, oldName);
    // An empty name means that nothing was saved; the program keeps its old name and its changed
    // mark.
    if (result.name.isEmpty())
        return restoreName();

    postStringEvent (eventids::messageBoxText, result.isPrivate ? helpTexts::presetAddedMessage : helpTexts::presetAddedUploadMessage);
    // Selecting comes before the refresh, which reads the selected hash and hands it to the rows.
    presetManager->selectPreset (hash, false);
    refreshPresetList (false);
    // Only a successful save clears the mark, since the sound now matches a stored preset.
    p.documentModified = false;
    p.changeProgramName (program, result.name);
    p.updateHostDisplay();
}

void AudioEditor::loadAdjacentPreset (bool next)
{
    // A second click while the question is open does nothing.
    if (adjacentLoadActive || presetManager == nullptr)
        return;
    // The question below runs its own message loop, so another click can arrive here before the
    // first call has returned. The flag has to be cleared on every path on which the window
    // survives.
    adjacentLoadActive = true;

    juce::String hash, name;
    // Without a neighbour nothing is loaded and only the flag is cleared.
    if (presetManager->neighbourPreset (next, hash, name))
    {
        // Only Yes gives up a changed sound: No, and a box closed by focus loss or by the
        // window closing, keep it. A window closed inside the box is gone when it returns.
        const SafePointer<AudioEditor> alive (this);
        // An unchanged sound skips the question altogether. For a changed one only the result 1
        // goes on, and any other value keeps the sound.
        const bool proceed = ! getOwner().documentModified.load()
                             || showOkCancelDialog ("Attention",
                                                    "If you load a new preset, you will lose all changes to the current "
                                                    "preset.\n\nProceed?",
                                                    true)
                                    == 1;
        // The flag was a member of the window, so there is nothing left to clear.
        if (alive == nullptr)
            return;
        if (proceed)
        {
            // The order matters: loadPreset selects the hash, the refresh then jumps to the page
            // that holds it, and the null record makes the details panel show that selection.
            loadPreset (hash, name);
            refreshPresetList (true);
            showPresetDetails (nullptr);
        }
    }
    adjacentLoadActive = false;
}

void AudioEditor::showProfileDialog()
{
    if (presetManager == nullptr)
        return;
    const auto user = presetManager->getUserName();
    // Without a user name there is no profile to edit, so a message is shown in place of the
    // dialog.
    if (user.isEmpty())
    {
        postStringEvent (eventids::messageBoxText, helpTexts::editProfileText);
        return;
    }
    const auto profile = readProfile (*presetManager, user);
    // The teaser's doubled apostrophes are made single for editing: "it''s" becomes "it's".
    profileDialog->fill (profile.teaser.replace ("''", "'"), profile.imageHash, profile.website, profile.soundcloud,
                         profile.facebook, profile.twitter);
    profileDialog->setVisible (true);
}

void AudioEditor::showPresetBrowser()
{
    browserPage->setVisible (true);
    getSynthPage()->setVisible (false);
    // The button for learn mode is on the synth page, which is now hidden, so the mode is ended
    // here. Going back with showSynthPage doesn't turn it on again.
    postActionEvent (eventids::midiLearnModeOff);
}

void AudioEditor::showSynthPage()
{
    getSynthPage()->setVisible (true);
    browserPage->setVisible (false);
}

//==============================================================================
void AudioEditor::goToPage (int page)
{
    // Asking for the page already shown costs no new query. The range isn't tested here; the four
    // callers below do that.
    if (presetManager == nullptr || page == presetManager->getPage())
        return;
    presetManager->setPage (page);
    refreshPresetList (false);
}

void AudioEditor::showFirstPage()
{
    if (presetManager != nullptr && presetManager->getPage() >= 1)
        goToPage (0);
}

void AudioEditor::showPreviousPage()
{
    if (presetManager != nullptr && presetManager->getPage() >= 1)
        goToPage (presetManager->getPage() - 1);
}

void AudioEditor::showNextPage()
{
    // With four pages the last index is 3, so page 2 moves on and page 3 stays.
    if (presetManager != nullptr && presetManager->getPage() < presetManager->countPresetPages() - 1)
        goToPage (presetManager->getPage() + 1);
}

void AudioEditor::showLastPage()
{
    if (presetManager == nullptr)
        return;
    // With no pages at all this is -1, and page 0 is not below it, so nothing moves.
    const int last = presetManager->countPresetPages() - 1;
    if (presetManager->getPage() < last)
        goToPage (last);
}

//==============================================================================
bool AudioEditor::handleBrowserEvent (const Event& event)
{
    namespace ids = eventids;
    // Returns true when the event belongs to the browser, even if a missing manager means nothing
    // is done, and false to leave it to the caller. The type is tested before each cast, because
    // the cast itself checks nothing.
    if (event.type == stringEventType)
    {
        const auto& text = static_cast<const StringEvent&> (event).text;
        if (event.id != ids::presetNameFilter && event.id != ids::authorFilter)
            return false;
        if (presetManager != nullptr)
        {
            if (event.id == ids::presetNameFilter)
                presetManager->setNameFilter (text);
            else
                presetManager->setAuthorFilter (text);
            // A new filter changes which presets are listed and on which page they fall, so the
            // list jumps to the selected preset, or to page 0 if it has none.
            refreshPresetList (true);
        }
        return true;
    }
    if (event.type == intEventType)
    {
        const int value = static_cast<const IntEvent&> (event).value;
        // The test takes in every id from tagFilter to scopeFilter, and the last branch below
        // handles whatever is neither tag nor rating. A new id placed between them would end up as
        // the author mode.
        if (event.id < ids::tagFilter || event.id > ids::scopeFilter)
            return false;
        if (presetManager != nullptr)
        {
            if (event.id == ids::tagFilter)
                presetManager->setTagFilter (value);
            else if (event.id == ids::ratingFilter)
                presetManager->setRatingFilter (value);
            else
                presetManager->setAuthorMode (value);
            refreshPresetList (true);
        }
        return true;
    }
    if (event.type != actionEventType)
        return false;
    switch (event.id)
    {
        case ids::cancelSync:
            // This only asks the threads to stop. The progress panel is hidden later, when
            // timerCallback picks up syncFinished.
            if (presetManager != nullptr)
                presetManager->signalThreadsToExit();
            return true;
        case ids::savePreset: saveCurrentPreset(); return true;
        case ids::showPresetBrowser: showPresetBrowser(); return true;
        case ids::showSynthPage: showSynthPage(); return true;
        case ids::startSync:
            if (presetManager != nullptr)
            {
                presetManager->startSync();
                refreshPresetList (false);
            }
            return true;
        case ids::showFirstPresetPage: showFirstPage(); return true;
        case ids::showPreviousPresetPage: showPreviousPage(); return true;
        case ids::showNextPresetPage: showNextPage(); return true;
        case ids::showLastPresetPage: showLastPage(); return true;
        case ids::refreshPresetList: refreshPresetList (false); return true;
        case ids::showProfileDialog: showProfileDialog(); return true;
        case ids::previousPreset: loadAdjacentPreset (false); return true;
        case ids::nextPreset: loadAdjacentPreset (true); return true;
        default: return false;
    }
}

//==============================================================================
// The sync operations: any thread; they store and return.
void AudioEditor::syncStarted()
{
    // The flag stays set until the next timer tick clears it, so several calls before that tick
    // count as one. No component is touched here, as the caller may be on another thread.
    const juce::SpinLock::ScopedLockType lock (syncHandOverLock);
    syncStartedPending = true;
}

void AudioEditor::syncFinished()
{
    const juce::SpinLock::ScopedLockType lock (syncHandOverLock);
    syncFinishedPending = true;
}

void AudioEditor::setCancelButtonVisible (bool visible)
{
    // Value and flag change under one lock, so the timer can't see the flag with an older value.
    const juce::SpinLock::ScopedLockType lock (syncHandOverLock);
    cancelButtonVisibleValue = visible;
    cancelButtonPending = true;
}

void AudioEditor::setProgress (float progress)
{
    const juce::SpinLock::ScopedLockType lock (syncHandOverLock);
    // Only the latest value survives until the tick: 0.3 followed by 0.5 shows 0.5.
    progressValue = progress;
    progressPending = true;
}

void AudioEditor::setStatusText (const juce::String& text)
{
    const juce::SpinLock::ScopedLockType lock (syncHandOverLock);
    statusTextValue = text;
    statusPending = true;
}

// Applies what the sync operations stored, on the message thread. Start is handled before finish,
// so a sync that begins and ends between two ticks leaves the panel hidden and the sync button
// visible.
void AudioEditor::timerCallback()
{
    AudioEditorBase::timerCallback();

    // Each step reads and clears its flag and copies its value under the lock, then touches
    // components without it.
    auto take = [this] (bool& flag, const auto& value, auto& copy) {
        // The value comes in by reference, so it is read here, under the lock. Passed by value, it
        // would be copied before the lock was taken, while another thread might be writing it.
        const juce::SpinLock::ScopedLockType lock (syncHandOverLock);
        if (! std::exchange (flag, false))
            return false;
        copy = value;
        return true;
    };
    // Fills the value and copy arguments for the two flags that carry no value.
    bool none = false;
    if (take (syncStartedPending, none, none))
    {
        syncButton->setVisible (false);
        progressPanel->setVisible (true);
    }
    if (take (syncFinishedPending, none, none))
    {
        progressPanel->setVisible (false);
        syncButton->setVisible (true);
        // This stores a request like any other caller and takes the same lock, which is not
        // re-entrant, so it must not run while the lock is held. The last step of this tick
        // applies it, and it replaces an earlier request to show the button.
        setCancelButtonVisible (false);
        refreshPresetList (true);
    }
    // The panel refreshes the list (action 115) once it has painted the new progress.
    if (float progress = 0.0f; take (progressPending, progressValue, progress))
    {
        progressPanel->setProgress (progress);
        progressPanel->repaint();
    }
    // The text is copied under the lock and handed to the panel after the lock is released.
    if (juce::String status; take (statusPending, statusTextValue, status))
        progressPanel->setStatusText (status);
    // Has to stay after the finish step, so that the request to hide the button made there takes
    // effect in the same tick.
    if (bool show = false; take (cancelButtonPending, cancelButtonVisibleValue, show))
        progressPanel->setCancelButtonVisible (show);
}
} // namespace vn

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
