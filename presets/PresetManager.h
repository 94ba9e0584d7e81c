#pragma once

#include "core/EditorInterface.h"
#include "presets/Preset.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vn
{
class AudioProcessorBase;
class Database;
class Files;
class PresetListener;
class StoreWriter;
class SyncThread;
class WebAccess;

/*  The model behind the preset browser, one per processor and kept for its whole life.

    It owns the preset database, the store paths and the two workers of the community sync
    (the request client and the sync thread; both are created here but only started when the
    user asks for a sync). It holds the browser's filters and pages, the selected and current
    presets and the family tree being shown, relays a running sync's progress to the attached
    editor, and carries out the user's changes to the library, each made locally at once and
    queued for the web service.

    Threads: everything runs on the message thread except construction and the first
    selectPreset (the host thread that initialises the processor), selectPreset from a state
    restore (a host thread) and the sync operations (the sync thread). One lock of the manager's
    own guards the listener, every call into it, the user name, the status text and the selected
    and current hashes; it is never held across a database statement. Database statements are
    serialised by the database itself.
*/
class PresetManager
{
public:
    static constexpr int presetsPerPage = 26;
    // After this long the destructor notes a worker that is still ending; it goes on waiting,
    // as a worker is never ended by force.
    static constexpr int workerStopTimeoutMs = 35000;

    // Opens (or on first start unpacks) the preset library; starts no thread. The processor
    // runs the dialogs and receives the message boxes; null runs without either.
    explicit PresetManager (AudioProcessorBase* processor);
    // Asks both workers to exit, waits until they have ended, then deletes the owned objects.
    virtual ~PresetManager();

    PresetManager (const PresetManager&) = delete;
    PresetManager& operator= (const PresetManager&) = delete;

    //==============================================================================
    // Filter state, as the browser's menus send it (menu ids from 1). Setting one changes
    // nothing else: the editor refreshes its list afterwards.
    int getTagFilter() const noexcept { return tagFilter; }
    void setTagFilter (int menuId) noexcept { tagFilter = menuId; }
    int getRatingFilter() const noexcept { return ratingFilter; }
    void setRatingFilter (int menuId) noexcept { ratingFilter = menuId; }
    // 1 approved only, 2 my presets only, anything else all presets.
    int getAuthorMode() const noexcept { return authorMode; }
    void setAuthorMode (int menuId) noexcept { authorMode = menuId; }
    const juce::String& getNameFilter() const noexcept { return nameFilter; }
    void setNameFilter (const juce::String& text) { nameFilter = text; }
    const juce::String& getAuthorFilter() const noexcept { return authorFilter; }
    void setAuthorFilter (const juce::String& text) { authorFilter = text; }

    // A copy taken under the lock: the sync thread may replace the name at any time.
    juce::String getUserName() const;
    void setUserName (const juce::String& name);
    juce::String getEmail() const;
    // Stored in the settings file as "Email".
    void setEmail (const juce::String& address);
    AudioProcessorBase* getProcessor() const noexcept { return processor; }

    //==============================================================================
    // Pages of 26 presets under the current filter. The family tree has a page index of its own.
    int getPage() const noexcept;
    void setPage (int page) noexcept;
    juce::String buildWhereClause() const;
    // The database's page records (valid until the next page query; message thread only).
    const Preset* queryPresetPage (int& count);
    int countPresetPages();
    // -1 when the preset is not listed under the filter.
    int pageOfPreset (const juce::String& hash);
    // The listing's neighbour of the current preset; hash and name untouched when there is none.
    bool neighbourPreset (bool next, juce::String& hash, juce::String& name);
    // The empty preset when the catalogue has no such hash.
    Preset getPreset (const juce::String& hash);

    //==============================================================================
    // Family tree: the preset, its direct children and its ancestors. The empty hash returns
    // to normal browsing.
    void showFamilyTree (const juce::String& hash);
    juce::String getFamilyTreeHash() const { return familyTreeHash; }
    // Nearest first.
    const std::vector<juce::String>& getAncestorHashes() const noexcept { return ancestorHashes; }
    // Children that are not hidden.
    int countChildren (const juce::String& hash);

    //==============================================================================
    // Records the hash as selected and as current (the parent of the next saved preset); with
    // jumpToPage the browse page becomes the page that lists it (0 when none does).
    void selectPreset (const juce::String& hash, bool jumpToPage);
    juce::String getSelectedPresetHash() const;
    juce::String getCurrentPresetHash() const;

    //==============================================================================
    // The open editor, or null to detach it; no call reaches a listener after it is detached.
    void setListener (PresetListener* newListener);
    PresetListener* getListener() const;
    // When a sync runs: the cancel-button flag, progress and status to the target, then
    // syncStarted to the attached listener. Nothing when no sync runs.
    void replaySyncState (PresetListener* target);

    // Stored, then passed on to the attached listener.
    void setProgress (float value);
    void setCancelButtonVisible (bool visible);
    void setStatusText (const juce::String& text);
    juce::String getStatusText() const;
    // The sync thread's last word: syncFinished to the attached listener.
    void notifySyncFinished();

    // When the previous run is still ending, the new one starts as soon as it has ended (checked
    // by a message-thread timer); the caller never waits.
    void startSync();
    // Asks the sync thread, then the request thread, to exit and wakes them; does not wait.
    void signalThreadsToExit();

    SyncThread& getSyncThread() noexcept { return *syncThread; }
    WebAccess& getWebAccess() noexcept { return *webAccess; }
    Database& getDatabase() noexcept { return *database; }
    Files& getFiles() noexcept { return *files; }

    //==============================================================================
    // The user's changes. Each is applied to the catalogue at once and queued for the web
    // service, replacing a pending change of the same kind.

    // Asks for a name, writes the store file and queues the new preset. The empty name when
    // the dialog was cancelled or the file could not be written (the user is told why).
    UploadResult saveNewPreset (const void* data, int size, const juce::String& defaultName,
                                const juce::String& parentHash);
    void renamePreset (const juce::String& hash, const juce::String& name);
    // For a preset not uploaded yet: the catalogue and its pending upload carry the new name;
    // nothing is queued.
    void renameLocalPreset (const juce::String& hash, const juce::String& name);
    // Only to an author the catalogue knows; otherwise a message box, perhaps with a suggestion.
    void changeAuthor (const juce::String& hash, const juce::String& author);
    void setVerified (const juce::String& hash, bool verified);
    void setPublic (const juce::String& hash, bool isPrivate);
    void setRating (const juce::String& hash, int stars);
    void setTag (const juce::String& hash, int tagIndex);
    // Local presets only, after the user confirmed.
    void deletePreset (const juce::String& hash);
    // field: a column of the user's profile ("teaser", "image_hash", "website", ...); any other
    // field is ignored.
    void setUserInfo (const juce::String& userName, const juce::String& field, const juce::String& value);

    bool presetExists (const juce::String& hash);
    bool isLocalPreset (const juce::String& hash);
    // One profile column of a user; empty when unknown, empty or "None".
    juce::String getUserField (const juce::String& name, const juce::String& column);
    // Appends the store file's bytes to data; false (data untouched) when it cannot be read, is
    // longer than a program record or is not the content its hash names.
    bool loadPresetFile (const juce::String& hash, juce::MemoryBlock& data);

private:
    class MessageBoxRelay;
    class PendingStart;

    void postMessageBox (const juce::String& text);

    AudioProcessorBase* processor = nullptr;
    PresetListener* listener = nullptr;
    std::unique_ptr<MessageBoxRelay> messageBoxes;
    std::unique_ptr<Database> database;
    std::unique_ptr<WebAccess> webAccess;
    std::unique_ptr<Files> files;
    std::unique_ptr<StoreWriter> storeWriter;
    juce::String email;
    juce::String userName;
    juce::String nameFilter;
    juce::String authorFilter;
    int tagFilter = 1;
    int ratingFilter = 1;
    int authorMode = 1;
    int browsePage = 0;
    int familyPage = 0;
    juce::String selectedHash;
    juce::String currentHash;
    juce::String familyTreeHash;
    std::vector<juce::String> ancestorHashes;
    std::unique_ptr<SyncThread> syncThread;
    std::unique_ptr<PendingStart> pendingStart;
    std::atomic<bool> cancelButtonVisible { false };
    std::atomic<float> progress { 0.0f };
    juce::String syncStatusText;

    // Recursive: startSync calls the listener and then setStatusText.
    juce::CriticalSection lock;
};
} // namespace vn
