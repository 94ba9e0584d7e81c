#include "presets/PresetManager.h"

#include "core/AudioProcessorBase.h"
#include "core/Document.h"
#include "core/EventIds.h"
#include "core/Settings.h"
#include "presets/Database.h"
#include "presets/Files.h"
#include "presets/Hashes.h"
#include "presets/MessageBoxPoster.h"
#include "presets/PresetListener.h"
#include "presets/StoreWriter.h"
#include "presets/SyncThread.h"
#include "presets/WebAccess.h"

#include <juce_events/juce_events.h>

#include <set>

namespace vn
{
// The database's message boxes go out as string event 4 through the processor's node.
class PresetManager::MessageBoxRelay : public MessageBoxPoster
{
public:
    explicit MessageBoxRelay (EventPoster* p) : poster (p) {}

    void postMessageBox (const juce::String& text) override
    {
        // With no processor the text is dropped.
        if (poster != nullptr)
            poster->postStringEvent (eventids::messageBoxText, text);
    }

private:
    EventPoster* poster;
};

// Starts the sync thread once a run that was still ending has ended.
class PresetManager::PendingStart : public juce::Timer
{
public:
    explicit PendingStart (SyncThread& t) : thread (t) {}

    void timerCallback() override
    {
        // startThread gives false while the old run is still ending; the timer then keeps ticking
        // and the next tick tries again.
        if (thread.startThread())
            stopTimer();
    }

private:
    SyncThread& thread;
};

namespace
{
// The inside of an SQL string literal: every single quote doubled.
juce::String literal (const juce::String& text)
{
    // O'Neil becomes O''Neil, so the quote cannot end the literal early. The characters % and _
    // stay as they are and act as wildcards inside a LIKE.
    return text.replace ("'", "''");
}

const char* const saveTitle = "Set Preset Name";
const char* const savePrompt =
    "Please set a preset name.\n\nNote: Preset names should contain only Roman letters, numbers, spaces, hyphens "
    "and brackets:";
const char* const saveNote =
    "If you share this preset with the community, you are agreeing that other users can download, modify and use "
    "it for free. You are also giving us permission to include it in our software, and - in the case of a melodic "
    "pattern - you are confirming that it does not infringe a copyright. Preset names should not be offensive.";

// The profile columns of users_4 (the only texts that may name a column).
const char* const userColumns[] = { "name", "teaser", "image_hash", "website", "soundcloud", "facebook", "twitter" };

// getUserField puts the column name straight into its SQL, because a name cannot be bound as a
// parameter. Only an exact match with the list above may therefore pass.
bool isUserColumn (const juce::String& column)
{
    for (auto* c : userColumns)
        if (column == c)
            return true;
    return false;
}
} // namespace

//==============================================================================
PresetManager::PresetManager (AudioProcessorBase* processor_)
    : processor (processor_)
{
    // The conversion to the base pointer keeps null as null, so the relay and the workers then
    // receive a null poster.
    EventPoster* node = processor;
    messageBoxes = std::make_unique<MessageBoxRelay> (node);
    // The database is given a plain pointer to the relay, so the relay has to exist first and live
    // longer.
    database = std::make_unique<Database> (this, messageBoxes.get());
    webAccess = std::make_unique<WebAccess> (node, this);
    files = std::make_unique<Files>();
    storeWriter = std::make_unique<StoreWriter>();
    syncThread = std::make_unique<SyncThread> (node, this);
    // Holds a reference to the sync thread, so it is created after it and dropped before it.
    pendingStart = std::make_unique<PendingStart> (*syncThread);

    const auto name = getSetting ("Username");
    const auto address = getSetting ("Email");
    const juce::ScopedLock sl (lock);
    userName = name;
    email = address;
}

PresetManager::~PresetManager()
{
    // Both are asked first, so neither waits on the other; the sync thread is the request
    // thread's client and ends first. Neither is ever ended by force: a killed worker could
    // leave the database lock held. Every wait of theirs ends on the exit request (a transfer
    // within about a second, pauses and polls at once, a dialog request is withdrawn or answered
    // by the closing editor), so they end promptly.
    pendingStart.reset();
    // The retry timer is already gone here. Were it still running, a tick could start a new sync
    // run after the exit request.
    signalThreadsToExit();
    for (juce::Thread* worker : { static_cast<juce::Thread*> (syncThread.get()), static_cast<juce::Thread*> (webAccess.get()) })
    {
        // The first wait has a limit only so that a slow end gets logged; the second, with -1,
        // waits for as long as it takes.
        if (! worker->waitForThreadToExit (workerStopTimeoutMs))
            juce::Logger::writeToLog ("Waiting for the " + worker->getThreadName() + " thread to end");
        worker->stopThread (-1);
    }

    // Explicit resets fix the order: the sync thread object goes before the database and the
    // request client. The message box relay is left to member destruction after this body, so it
    // outlives the database that points to it.
    files.reset();
    syncThread.reset();
    database.reset();
    webAccess.reset();
}

//==============================================================================
juce::String PresetManager::getUserName() const
{
    const juce::ScopedLock sl (lock);
    return userName;
}

void PresetManager::setUserName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    userName = name;
}

juce::String PresetManager::getEmail() const
{
    const juce::ScopedLock sl (lock);
    return email;
}

void PresetManager::setEmail (const juce::String& address)
{
    {
        const juce::ScopedLock sl (lock);
        email = address;
    }
    // Written after the lock is released, so no other thread waits for the lock while the setting
    // is stored.
    setSetting ("Email", address);
}

//==============================================================================
int PresetManager::getPage() const noexcept
{
    // The two indices are independent, so leaving the family tree brings back the browse page that
    // was showing before.
    return familyTreeHash.isNotEmpty() ? familyPage : browsePage;
}

void PresetManager::setPage (int page) noexcept
{
    if (familyTreeHash.isNotEmpty())
        familyPage = page;
    else
        browsePage = page;
}

juce::String PresetManager::buildWhereClause() const
{
    // The conditions are joined with AND, so a condition containing OR must bring its own
    // brackets. With the initial filters the result is WHERE verified = 1 AND user_rating >= '0'
    // AND version <= '12', with a space at each end so it can be placed inside a statement.
    juce::StringArray conditions;
    const juce::String untagged ("untagged");
    const juce::String unrated ("0");

    if (familyTreeHash.isNotEmpty())
    {
        // A shown family tree replaces the menu and text filters. For preset T with ancestors P
        // and G the condition is: hash is P or G or T, or parent_hash is T. Siblings of T are
        // therefore left out.
        juce::String tree ("(");
        for (const auto& g : ancestorHashes)
            tree << "hash LIKE '" << literal (g) << "' OR ";
        tree << "hash LIKE '" << literal (familyTreeHash) << "' OR parent_hash LIKE '" << literal (familyTreeHash) << "')";
        conditions.add (tree);
    }
    else
    {
        if (nameFilter.isNotEmpty())
            conditions.add ("name LIKE '%" + literal (nameFilter) + "%'");

        // My presets means those without an author plus those whose author contains the user name;
        // the author text filter is ignored in this mode. As it is a contains match, the user Ann
        // also gets presets by Anna.
        if (authorMode == 2)
        {
            const auto user = getUserName();
            if (user.isNotEmpty())
                conditions.add ("(author LIKE '' OR author LIKE '%" + literal (user) + "%')");
            else
                conditions.add ("(author LIKE '')");
        }
        else if (authorFilter.isNotEmpty())
        {
            conditions.add ("author LIKE '%" + literal (authorFilter) + "%'");
        }

        // Approved only is added on top of an author text filter, not instead of it.
        if (authorMode == 1)
            conditions.add ("verified = 1");

        if (tagFilter == 2)
        {
            // Untagged requires that neither the user nor the community has set a tag.
            conditions.add ("user_tag LIKE '" + untagged + "' AND community_tag LIKE '" + untagged + "'");
        }
        else if (tagFilter != 1)
        {
            // The user's own tag wins; the community tag counts only where the user chose none.
            // With bass selected, a preset the user tagged lead stays out even if the community
            // calls it bass.
            const auto k = tagFilterPattern (tagFilter);
            conditions.add ("(user_tag LIKE '" + k + "' OR (user_tag LIKE '" + untagged + "' AND community_tag LIKE '"
                            + k + "'))");
        }

        if (ratingFilter == 2)
        {
            // Unrated needs both ratings at zero, so a preset with only a community rating is not
            // listed here.
            conditions.add ("user_rating = '" + unrated + "' AND community_rating = '" + unrated + "'");
        }
        else if (ratingFilter != 1)
        {
            // The user's rating takes precedence in the same way. Menu id 5 asks for a user rating
            // of at least 3, or a user rating of 0 with a community rating of at least 300. A
            // preset the user gave 2 stars stays out however high the community rates it.
            conditions.add ("(user_rating >= '" + ratingFilterValue (ratingFilter) + "' OR (user_rating = '" + unrated
                            + "' AND community_rating >= '" + communityRatingFilterValue (ratingFilter) + "'))");
        }
    }

    // Negative ratings mark hidden presets, which are dropped from the family tree as well as from
    // normal browsing.
    conditions.add ("user_rating >= '0'");
    // The limit equals the version saveNewPreset records, so presets of a higher version are not
    // listed. The two values need to change together.
    conditions.add ("version <= '12'");
    return " WHERE " + conditions.joinIntoString (" AND ") + " ";
}

const Preset* PresetManager::queryPresetPage (int& count)
{
    // The second argument is the index of the page's first row: page 2 starts at 52.
    return database->queryPresetPage (buildWhereClause(), getPage() * presetsPerPage, count);
}

int PresetManager::countPresetPages()
{
    const int n = database->countPresets (buildWhereClause());
    // Rounds up: 26 presets give 25 / 26 + 1 = 1 page and 27 give 2. An empty listing still has
    // one page, since -1 / 26 truncates to 0.
    return juce::jmax (1, (n - 1) / presetsPerPage + 1);
}

int PresetManager::pageOfPreset (const juce::String& hash)
{
    return database->pageOfPreset (buildWhereClause(), hash);
}

bool PresetManager::neighbourPreset (bool next, juce::String& hash, juce::String& name)
{
    // The search starts from the current preset, not from the first row of the shown page.
    Preset neighbour;
    if (! database->neighbourPreset (next, buildWhereClause(), getCurrentPresetHash(), neighbour))
        return false;
    hash = neighbour.hash;
    name = neighbour.name;
    return true;
}

Preset PresetManager::getPreset (const juce::String& hash)
{
    return database->presetByHash (hash);
}

//==============================================================================
void PresetManager::showFamilyTree (const juce::String& hash)
{
    // Setting the hash also switches getPage and setPage to the family page index. When the hash
    // is empty the old ancestor list stays behind, but buildWhereClause does not read it in that
    // state.
    familyTreeHash = hash;
    if (hash.isEmpty())
        return;

    ancestorHashes.clear();
    // Catalogue data may loop back on itself: the walk ends at a hash it has already met.
    std::set<juce::String> seen { hash };
    auto p = getPreset (hash);
    // The walk stops at a preset without a parent, at a hash already met, or at a parent the
    // catalogue lacks. If A names B as its parent and B names A, showing A collects only B,
    // because A was in the set from the start.
    while (p.parentHash.isNotEmpty() && seen.count (p.parentHash) == 0 && database->hasPreset (p.parentHash))
    {
        const auto parent = p.parentHash;
        ancestorHashes.push_back (parent);
        seen.insert (parent);
        p = getPreset (parent);
    }
}

int PresetManager::countChildren (const juce::String& hash)
{
    return database->queryInt ("SELECT COUNT(name) FROM presets_4 WHERE parent_hash=? AND user_rating >= 0;", { hash });
}

//==============================================================================
void PresetManager::selectPreset (const juce::String& hash, bool jumpToPage)
{
    {
        const juce::ScopedLock sl (lock);
        selectedHash = hash;
        // neighbourPreset steps from this hash, so the next step continues from the preset
        // selected last.
        currentHash = hash;
    }

    // The page query runs outside the lock: the sync thread calls in while it may hold the
    // database's lock.
    if (jumpToPage)
        setPage (juce::jmax (0, pageOfPreset (hash)));
}

juce::String PresetManager::getSelectedPresetHash() const
{
    const juce::ScopedLock sl (lock);
    return selectedHash;
}

juce::String PresetManager::getCurrentPresetHash() const
{
    const juce::ScopedLock sl (lock);
    return currentHash;
}

//==============================================================================
void PresetManager::setListener (PresetListener* newListener)
{
    // The listener is called under this same lock, so detaching from another thread waits for a
    // call in progress. Once this returns, the old listener can be deleted.
    const juce::ScopedLock sl (lock);
    listener = newListener;
}

PresetListener* PresetManager::getListener() const
{
    // The lock covers only the reading of the pointer. A caller using it afterwards must make sure
    // that the listener is not detached meanwhile.
    const juce::ScopedLock sl (lock);
    return listener;
}

void PresetManager::replaySyncState (PresetListener* target)
{
    if (! syncThread->isThreadRunning())
        return;

    const juce::ScopedLock sl (lock);
    if (target != nullptr)
    {
        // These values go to the target, which need not be the attached listener; syncStarted
        // below goes to the attached one.
        target->setCancelButtonVisible (cancelButtonVisible.load());
        target->setProgress (progress.load());
        target->setStatusText (syncStatusText);
    }
    if (listener != nullptr)
        listener->syncStarted();
}

void PresetManager::setProgress (float value)
{
    // Stored even when no editor is attached, so that one opened later in the run can be brought
    // up to date.
    progress = value;
    const juce::ScopedLock sl (lock);
    if (listener != nullptr)
        listener->setProgress (value);
}

void PresetManager::setCancelButtonVisible (bool visible)
{
    cancelButtonVisible = visible;
    const juce::ScopedLock sl (lock);
    if (listener != nullptr)
        listener->setCancelButtonVisible (visible);
}

void PresetManager::setStatusText (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    // The text is a string, not an atomic like the progress and the cancel flag, so it may be read
    // or written only under the lock.
    syncStatusText = text;
    if (listener != nullptr)
        listener->setStatusText (text);
}

juce::String PresetManager::getStatusText() const
{
    const juce::ScopedLock sl (lock);
    return syncStatusText;
}

void PresetManager::notifySyncFinished()
{
    const juce::ScopedLock sl (lock);
    if (listener != nullptr)
        listener->syncFinished();
}

void PresetManager::startSync()
{
    {
        // Held across the whole reset, so the listener cannot change halfway. Clearing progress
        // and status also keeps values of an earlier run from being replayed as part of this one.
        // The lock is released before the thread starts.
        const juce::ScopedLock sl (lock);
        if (listener != nullptr)
            listener->syncStarted();
        progress = 0.0f;
        if (listener != nullptr)
            listener->setProgress (0.0f);
        setStatusText ({});
    }
    // JUCE's startThread does nothing while the previous run is still ending.
    if (! syncThread->startThread())
        pendingStart->startTimer (20);
}

void PresetManager::signalThreadsToExit()
{
    // The exit flag is set before the wake-up, so a worker roused from its wait already finds the
    // request.
    syncThread->signalThreadShouldExit();
    syncThread->notify();
    webAccess->signalThreadShouldExit();
    webAccess->notify();
}

//==============================================================================
void PresetManager::postMessageBox (const juce::String& text)
{
    messageBoxes->postMessageBox (text);
}

UploadResult PresetManager::saveNewPreset (const void* data, int size, const juce::String& defaultName,
                                           const juce::String& parentHash)
{
    // Hashed before the dialog opens; the same value names the store file and identifies the
    // catalogue row.
    const auto hash = presetHash (data, size);

    UploadResult result;
    // Without a processor no dialog runs and the result keeps its initial values.
    if (processor != nullptr)
        result = processor->showUploadDialog (saveTitle, savePrompt, saveNote, defaultName);
    if (result.name.isEmpty())
        return result;

    // The file comes first: a catalogue row or an upload without its file would be a preset
    // that can never be loaded. A complete file of the same hash is kept; a wrong one is replaced.
    if (storeWriter->writeStoreFile (hash, data, size > 0 ? (std::size_t) size : 0).failed())
    {
        postMessageBox ("Error\nThe preset could not be saved: its file\n" + files->getPathForHash (hash)
                        + "\ncannot be written.");
        return {};
    }

    const auto date = juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
    // The argument order here does not set the stored order. After the pair of new_preset and
    // hash, the keys are sorted: created_on, name, parent_hash, version. This puts the name in the
    // third pair, the value3 that renameLocalPreset rewrites; a new key sorting before name would
    // move it.
    database->enqueueCommand ("new_preset", hash, "parent_hash", parentHash, "name", result.name, "created_on", date,
                              "version", "12");
    // A command of its own, so that setPublic can later replace it without touching the queued
    // new_preset. The stored value means public, hence the negation.
    database->enqueueCommand ("set_public", hash, "value", boolToString (! result.isPrivate));
    return result;
}

void PresetManager::renamePreset (const juce::String& hash, const juce::String& name)
{
    // The % stands for any value, so a pending rename goes whatever name it carries. Removal must
    // come first; done after the enqueue, it would take the new command away too. The setters
    // below depend on the same order.
    database->removePendingCommands ("rename_preset", hash, "value", "%");
    database->enqueueCommand ("rename_preset", hash, "value", name);
}

void PresetManager::renameLocalPreset (const juce::String& hash, const juce::String& name)
{
    // Changes the catalogue row directly, since the queue holds the upload itself and needs only
    // its name corrected.
    database->execute ("UPDATE presets_4 SET name=? WHERE hash=?;", { name, hash });
    // The name is the third column of a queued new_preset (its pairs are stored in key order).
    database->execute ("UPDATE queue_2 SET value3=? WHERE key1='new_preset' AND value1=?;", { name, hash });
}

void PresetManager::changeAuthor (const juce::String& hash, const juce::String& author)
{
    // The name must match exactly and have at least one preset in the catalogue; a mere part of a
    // name leads to the suggestion below.
    const int n = database->queryInt ("SELECT COUNT(author) FROM presets_4 WHERE author=? LIMIT 1;", { author });
    if (n != 0)
    {
        database->removePendingCommands ("change_author", hash, "value", "%");
        database->enqueueCommand ("change_author", hash, "value", author);
        return;
    }

    // Looks for any author whose name contains the text, and offers the first row found.
    const auto suggestion = database->queryString ("SELECT author FROM presets_4 WHERE author LIKE ? LIMIT 1;",
                                                   { "%" + author + "%" });
    juce::String text ("Error\nSorry, there is no author with the name \"" + author + "\".");
    if (suggestion.isNotEmpty())
        text << "\n\nDid you mean \"" << suggestion << "\"?";
    postMessageBox (text);
}

void PresetManager::setVerified (const juce::String& hash, bool verified)
{
    database->removePendingCommands ("verify", hash, "value", "%");
    database->enqueueCommand ("verify", hash, "value", boolToString (verified));
}

void PresetManager::setPublic (const juce::String& hash, bool isPrivate)
{
    database->removePendingCommands ("set_public", hash, "value", "%");
    // The parameter says private but the command stores public, so true is queued as 0.
    database->enqueueCommand ("set_public", hash, "value", boolToString (! isPrivate));
}

void PresetManager::setRating (const juce::String& hash, int stars)
{
    database->removePendingCommands ("set_rating", hash, "value", "%");
    // A negative value hides the preset, because buildWhereClause lists only ratings from 0 up.
    database->enqueueCommand ("set_rating", hash, "value", juce::String (stars));
}

void PresetManager::setTag (const juce::String& hash, int tagIndex)
{
    database->removePendingCommands ("set_tag", hash, "value", "%");
    // The key text is stored, not the index; an index outside 0 to 10 is queued as untagged.
    database->enqueueCommand ("set_tag", hash, "value", tagKey (tagIndex));
}

void PresetManager::deletePreset (const juce::String& shownHash)
{
    // A copy: the caller's text may be a browser row's, which names another preset once the
    // page is read again while the question is open (a sync ending, say).
    const juce::String hash (shownHash);
    // Shared presets with an author belong to the community.
    if (! isLocalPreset (hash))
        return;

    const int answer = processor != nullptr
                           ? processor->showOkCancelBox ("Delete Preset", "Do you really want to delete this preset?", true)
                           : 0;
    // The library may have changed meanwhile: the preset may be gone, or shared by now.
    if (answer != 1 || ! presetExists (hash) || ! isLocalPreset (hash))
        return;

    database->removePendingCommands ("set_public", hash, "value", "%");
    database->enqueueCommand ("delete", hash);
}

void PresetManager::setUserInfo (const juce::String& name, const juce::String& field, const juce::String& value)
{
    // Anything else would be queued and uploaded although it changes nothing here.
    if (! Database::isProfileColumn (field))
        return;
    // The user name takes the place of the hash and the field is the key. A new teaser therefore
    // replaces a pending teaser but leaves a pending website alone.
    database->removePendingCommands ("set_user_info", name, field, "%");
    database->enqueueCommand ("set_user_info", name, field, value);
}

bool PresetManager::presetExists (const juce::String& hash)
{
    return database->hasPreset (hash);
}

bool PresetManager::isLocalPreset (const juce::String& hash)
{
    // An unknown hash gives the empty preset, which has no author, so the answer is true for it.
    // Callers that need to tell the two apart ask presetExists.
    return getPreset (hash).isLocal();
}

juce::String PresetManager::getUserField (const juce::String& name, const juce::String& column)
{
    if (! isUserColumn (column))
        return {};
    // The column is joined into the text because it passed the list check above; the user name is
    // bound as a parameter.
    const auto v = database->queryString ("SELECT " + column + " FROM users_4 WHERE name=? LIMIT 1;", { name });
    return v == "None" ? juce::String() : v;
}

bool PresetManager::loadPresetFile (const juce::String& hash, juce::MemoryBlock& data)
{
    // Never more than one record; a damaged file counts as missing.
    juce::MemoryBlock bytes;
    if (! storeWriter->readStoreFile (hash, (std::int64_t) Document::programSize, bytes))
        return false;
    // The bytes are added behind whatever the caller's block already holds, so a caller wanting
    // only this file passes an empty block.
    data.append (bytes.getData(), bytes.getSize());
    return true;
}
} // namespace vn
