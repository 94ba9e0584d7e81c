/*
 * Runs one community sync on its own thread as a fixed chain of steps, where the first step to
 * return false ends the run. The user's e-mail address and name are settled first, then pending
 * queue rows are sent, and a fresh catalogue is written to presets_tmp and users_tmp. Those two
 * tables carry the state from there on: the download step fetches the files they name, and the
 * last step replays the remaining queue and swaps them in for the live tables. Cancelling is
 * cooperative, through threadShouldExit, so a run that ends before the swap leaves the live tables
 * in place.
 */
#include "presets/SyncThread.h"

#include "core/AudioProcessorBase.h"
#include "core/Base64.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"
#include "core/Settings.h"
#include "presets/CatalogueReader.h"
#include "presets/Database.h"
#include "presets/Files.h"
#include "presets/Hashes.h"
#include "presets/PngCheck.h"
#include "presets/PresetManager.h"
#include "presets/StoreWriter.h"
#include "presets/WebAccess.h"

#include <sqlite3.h>

namespace vn
{
namespace
{
// Neither set contains '&' or '=', the two characters isSendable rejects.
const char* const nameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789()-";
const char* const emailCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@.-_";

bool isSendable (const juce::String& text)
{
    return ! text.containsChar ('&') && ! text.containsChar ('=');
}

// A column's values in table order (NULL as the empty text).
juce::StringArray readColumn (Database& db, const juce::String& sql)
{
    juce::StringArray values;
    // The callback returns 0 because SQLite aborts a query on any other value. A NULL still adds
    // an entry, so list positions match the rows.
    db.execute (sql, {}, [] (void* context, int, char** texts, char**) {
        static_cast<juce::StringArray*> (context)->add (texts[0] != nullptr ? juce::String::fromUTF8 (texts[0]) : juce::String());
        return 0;
    }, &values);
    return values;
}
} // namespace

// Does not start the thread. Both pointers may be null: without a poster message boxes are
// dropped, without a manager run returns at once.
SyncThread::SyncThread (EventPoster* poster_, PresetManager* presetManager_)
    : juce::Thread ("SyncThread"), poster (poster_), presetManager (presetManager_),
      files (std::make_unique<Files>()), storeWriter (std::make_unique<StoreWriter>())
{
}

SyncThread::~SyncThread()
{
    // The owner stops the thread first; this only guards against a thread left running, and
    // never ends it by force (it could hold the database lock).
    stopThread (-1);
    files.reset();
}

void SyncThread::postMessageBox (const juce::String& text)
{
    if (poster != nullptr)
        poster->postStringEvent (eventids::messageBoxText, text);
}

void SyncThread::run()
{
    if (presetManager == nullptr)
        return;

    using Step = bool (SyncThread::*)();
    // The order matters. setUsername asks only if getUsername left the name empty, uploadQueue
    // empties what it can before finalize replays the rest, and the last two steps read the tables
    // that downloadDatabase commits.
    const Step steps[] = { &SyncThread::askEmail, &SyncThread::getUsername, &SyncThread::setUsername,
                           &SyncThread::uploadQueue, &SyncThread::downloadDatabase, &SyncThread::downloadFiles,
                           &SyncThread::finalize };
    presetManager->getWebAccess().beginSync();
    // The exit flag is tested before each step too, so a step that finished normally after a
    // cancel is not followed by another.
    for (auto step : steps)
        if (threadShouldExit() || ! (this->*step)())
            break;

    // Reached after a complete, failed or cancelled run alike, so the listener learns of the end
    // in each case.
    presetManager->notifySyncFinished();
}

bool SyncThread::askEmail()
{
    if (presetManager->getEmail().isNotEmpty())
        return true;
    auto* processor = presetManager->getProcessor();
    if (processor == nullptr)
        return false;
    const auto address = processor->showTextInputBox ("Set Email", "Please enter your e-mail address:",
                                                      "It identifies you to the community service.", {}, 100,
                                                      emailCharacters);
    if (address.isEmpty())
        return false;
    // Kept in the settings file, so later syncs skip the question.
    presetManager->setEmail (address);
    return true;
}

bool SyncThread::getUsername()
{
    presetManager->setStatusText ("Contact server");
    const auto reply = presetManager->getWebAccess().request ("get_username", presetManager->getEmail());
    if (! reply.ok)
        return false;
    // An empty answer would wipe the saved name: it is kept, as for "Unknown".
    if (reply.payload != "Unknown" && reply.payload.isNotEmpty())
    {
        presetManager->setUserName (reply.payload);
        setSetting ("Username", reply.payload);
    }
    return true;
}

bool SyncThread::setUsername()
{
    // A name is needed only once a preset with an empty author and private=0 exists. A user
    // without one passes this step unnamed and is not asked.
    if (presetManager->getUserName().isNotEmpty()
        || presetManager->getDatabase().countPresets (" WHERE author='' AND private=0") == 0)
        return true;

    auto* processor = presetManager->getProcessor();
    juce::String prompt = "Please set a username:";
    // The reply "Exists" leaves the name empty, so the loop asks again with the changed prompt;
    // any other successful reply accepts the name and ends it.
    while (presetManager->getUserName().isEmpty())
    {
        if (processor == nullptr)
            return false;
        const auto name = processor->showTextInputBox ("Set Username", prompt, "Usernames should not be offensive.",
                                                       {}, 50, nameCharacters);
        // The exit request may have come while the dialog was open, hence the test before
        // contacting the server.
        if (name.isEmpty() || threadShouldExit())
            return false;
        presetManager->setStatusText ("Contact server");
        const auto reply = presetManager->getWebAccess().request ("set_username", presetManager->getEmail(),
                                                                  "username", name);
        if (! reply.ok)
            return false;
        if (reply.payload == "Exists")
            prompt = "Sorry, the username already exists.\n\nPlease set a different username:";
        else
            presetManager->setUserName (name);
    }
    setSetting ("Username", presetManager->getUserName());
    return true;
}

// Sends one request per row and deletes the row only after a successful reply. A failed request
// ends the sync with that row still queued, so the next sync takes it up again.
bool SyncThread::uploadQueue()
{
    auto& db = presetManager->getDatabase();
    presetManager->setCancelButtonVisible (true);
    presetManager->setProgress (0.0f);
    presetManager->setStatusText ("Upload queue");

    // Counted once. Rows the user adds during the loop may stay behind; finalize applies them to
    // the new catalogue and a later sync sends them.
    const int n = db.queryInt ("SELECT COUNT(1) FROM queue_2;");
    int skipped = 0;
    bool dropped = false;
    for (int i = 0; i < n; ++i)
    {
        presetManager->setProgress ((float) i / (float) n);
        // Handled rows leave the table, so the read position is the number of rows skipped, not i.
        // With rows A, blank, C: A is read at 0 and deleted, the blank is then at 0 and raises
        // skipped to 1, and C is read at 1.
        const auto row = db.readQueueRow (skipped);
        if (row.getKey1().isEmpty())
        {
            ++skipped;  // neither sent nor deleted: the next row moves into view
            continue;
        }

        juce::String fileText;
        bool sendable = true;
        const bool isPreset = row.isCommand ("new_preset");
        const bool isPicture = row.isCommand ("set_user_info") && row.hasParam ("image_hash");
        if (isPreset || isPicture)
        {
            const auto path = files->getPathForHash (isPreset ? row.getValue1() : row.getParam ("image_hash"));
            const juce::File file (path);
            juce::MemoryBlock bytes;
            if (path.isNotEmpty() && file.existsAsFile())
            {
                // The size is tested before loading, so an oversized file is never read into
                // memory; its row is dropped below.
                if (file.getSize() > maxUploadFileSize)
                    sendable = false;
                else
                    file.loadFileAsData (bytes);
            }
            // The two kinds use different encodings. Pictures use JUCE's own base64 form with '+'
            // sent as '_', which storeDownload reverses on the way back.
            if (isPreset)
                fileText = bytes.isEmpty() ? juce::String() : encodeBase64 (bytes.getData(), bytes.getSize());
            else
                fileText = bytes.toBase64Encoding().replaceCharacter ('+', '_');
        }

        // The command is pair 0 and its parameters follow from 1. A change_author row becomes
        // key0_change_author=<hash> and key1_value=<name>. Seven parameters and the command fill
        // the table's 16 columns.
        WebPairs pairs { { "action", "queue" }, { "key0_" + row.getKey1(), row.getValue1() } };
        for (int p = 0; p < juce::jmin (7, row.getNumParams()); ++p)
            pairs.emplace_back ("key" + juce::String (p + 1) + "_" + row.getParamKey (p), row.getParamValue (p));
        if (fileText.isNotEmpty())
            pairs.emplace_back ("file_data", fileText);
        for (auto& [key, value] : pairs)
            sendable = sendable && isSendable (key) && isSendable (value);

        // A row that can never be sent would hold up every later sync: it leaves the queue.
        if (! sendable)
        {
            db.deleteQueueRow (row);
            dropped = true;
            continue;
        }

        if (! presetManager->getWebAccess().performRequest (pairs, presetManager->getEmail(), 12).ok)
        {
            // Rows dropped earlier in this run are already deleted, so the user is told even
            // though the upload failed.
            if (dropped)
                postMessageBox (droppedRowText);
            return false;
        }
        db.deleteQueueRow (row);

        if (row.isCommand ("set_public") && row.getParam ("value") == "1")
        {
            // The author is set in the local database directly; no further row is queued for it.
            QueueRow change ("change_author", row.getValue1());
            change.setParam ("value", presetManager->getUserName());
            db.applyCommand (change, true);
        }
    }
    if (dropped)
        postMessageBox (droppedRowText);
    return true;
}

bool SyncThread::downloadDatabase()
{
    auto& db = presetManager->getDatabase();
    presetManager->setCancelButtonVisible (true);
    presetManager->setProgress (0.0f);
    presetManager->setStatusText ("Download database");

    const auto reply = presetManager->getWebAccess().request ("get_db", presetManager->getEmail());
    // A cancel during the request discards the reply before any parsing.
    if (threadShouldExit() || ! reply.ok)
        return false;
    return storeCatalogue (reply.payload);
}

// Fills the _tmp tables and leaves the live ones alone, so the browser keeps its old catalogue
// until finalize.
bool SyncThread::storeCatalogue (const juce::String& catalogue)
{
    auto& db = presetManager->getDatabase();
    presetManager->setStatusText ("Parse data");

    // Read first, without the database lock, so that the browser's queries go on meanwhile.
    CatalogueReader reader;
    // Returning false from the callback makes the reader stop, which ends the step quietly; a
    // refused catalogue is reported to the user instead.
    const auto result = reader.read (catalogue.toRawUTF8(), catalogue.getNumBytesAsUTF8(), [this] (int i, int m) {
        if (threadShouldExit())
            return false;
        presetManager->setProgress ((float) i / (float) m);
        return true;
    });
    if (result == CatalogueReader::Result::stopped)
        return false;
    if (result == CatalogueReader::Result::refused)
    {
        postMessageBox (unreadableCatalogueText);
        return false;
    }

    const auto stop = [this] { return threadShouldExit(); };
    const juce::ScopedLock sl (db.getLock());
    // IMMEDIATE takes SQLite's write lock at once, so a competing writer makes this statement fail
    // rather than a later one.
    if (db.execute ("BEGIN IMMEDIATE TRANSACTION;") != SQLITE_OK)
        return false;
    // A failed statement closes the connection, which rolls the transaction back.
    for (const bool presetTable : { true, false })
    {
        const auto* name = presetTable ? "presets_tmp" : "users_tmp";
        const auto& rows = presetTable ? reader.presetRows() : reader.userRows();
        // A sync that ended before finalize leaves its _tmp tables behind; they must go before new
        // ones can be created.
        if (db.execute (juce::String ("DROP TABLE IF EXISTS ") + name + ";") != SQLITE_OK
            || db.execute (presetTable ? Database::createPresetsTmpTable : Database::createUsersTmpTable) != SQLITE_OK)
            return false;
        const int rc = db.executeForEachRow (CatalogueReader::insertStatement (presetTable), rows.values,
                                             rows.columnsPerRow, stop);
        // An interrupt comes from the stop check and leaves the connection open, so the
        // transaction has to be rolled back explicitly here.
        if (rc == SQLITE_INTERRUPT)
        {
            db.execute ("ROLLBACK;");
            return false;
        }
        if (rc != SQLITE_OK)
            return false;
    }
    if (db.execute ("COMMIT;") != SQLITE_OK)
        return false;
    // Must follow the COMMIT: SQLite refuses VACUUM inside a transaction.
    db.vacuum();
    return true;
}

bool SyncThread::storeDownload (bool isPreset, const juce::String& hash, const juce::String& payload)
{
    if (isPreset)
    {
        // The hash covers the encoded text as received, not the decoded bytes, so it is checked
        // before decoding.
        if (md5Hex (payload) != hash)
            return false;
        const auto bytes = decodeBase64 (payload);
        if ((juce::int64) bytes.size() > StoreWriter::maxStoreFileSize)
            return false;
        return storeWriter->writeStoreFile (hash, bytes.data(), bytes.size()).wasOk();
    }

    // The '+' characters must be restored first, as both the hash and the decoder expect them.
    const auto text = payload.replaceCharacter ('_', '+');
    juce::MemoryBlock bytes;
    // The order bounds the work: the PNG is decoded last, once hash and size have passed. Exactly
    // 1048576 bytes are still accepted.
    if (md5Hex (text) != hash || ! bytes.fromBase64Encoding (text) || bytes.isEmpty()
        || (juce::int64) bytes.getSize() > StoreWriter::maxStoreFileSize
        || ! isDecodablePng (bytes.getData(), bytes.getSize()))
        return false;
    return storeWriter->writeStoreFile (hash, bytes.getData(), bytes.getSize()).wasOk();
}

bool SyncThread::downloadFiles()
{
    auto& db = presetManager->getDatabase();
    presetManager->setCancelButtonVisible (true);
    presetManager->setProgress (0.0f);
    presetManager->setStatusText ("Download files");

    const int p = db.queryInt ("SELECT COUNT(hash) FROM presets_tmp;");
    const int n = p + db.queryInt ("SELECT COUNT(image_hash) FROM users_tmp;");
    // The items in table order, read once: one query per item would visit every earlier row.
    const auto presetHashes = readColumn (db, "SELECT hash FROM presets_tmp;");
    const auto imageHashes = readColumn (db, "SELECT image_hash FROM users_tmp;");
    int k = 0;
    rejectedFiles = 0;
    bool corruptPreset = false;
    for (int j = 0; j < n; ++j)
    {
        if (threadShouldExit())
            return false;
        presetManager->setProgress ((float) j / (float) n);
        presetManager->setStatusText ("Get file " + juce::String (j) + "/" + juce::String (n) + " New: " + juce::String (k));
        const bool isPreset = j < p;
        // Indices from p on address the pictures: with p = 3, j = 3 reads imageHashes[0].
        const auto hash = isPreset ? presetHashes[j] : imageHashes[j - p];
        // A hash from the service names a file only when it is a valid hash.
        if (hash.isEmpty() || hash == "None")
            continue;
        if (! isValidHash (hash) || files->getPathForHash (hash).isEmpty())
        {
            ++rejectedFiles;
            continue;
        }
        // Complete files are not requested again, so a sync after an interrupted one fetches just
        // what is still absent or damaged.
        if (storeWriter->holdsStoreFile (hash))
            continue;

        const auto reply = presetManager->getWebAccess().request ("get_file", presetManager->getEmail(), "file_hash", hash);
        if (threadShouldExit())
            return false;
        // A file the service refuses is skipped like an unusable one (its box shows once); a
        // request that got no answer ends the run.
        if (reply.refused)
        {
            ++rejectedFiles;
            continue;
        }
        if (! reply.ok)
            return false;

        // A bad item is skipped, so that one corrupt file cannot block every later sync.
        if (! storeDownload (isPreset, hash, reply.payload))
        {
            ++rejectedFiles;
            corruptPreset = corruptPreset || isPreset;
        }
        ++k;
    }
    // Rejected pictures are counted but raise no box. The step still succeeds, so the new
    // catalogue is swapped in despite rejected files.
    if (corruptPreset)
        postMessageBox (corruptDownloadText);
    return true;
}

bool SyncThread::finalize()
{
    auto& db = presetManager->getDatabase();
    // The exit flag is not polled in this step, so the replay and swap run through once begun.
    presetManager->setCancelButtonVisible (false);
    presetManager->setProgress (0.0f);
    presetManager->setStatusText ("Finalize");

    // The queue may change on the message thread meanwhile: reading it, applying it and the swap
    // are one transaction under the database's lock.
    const juce::ScopedLock sl (db.getLock());
    if (! db.tableExists ("presets_tmp") || ! db.tableExists ("users_tmp"))
        return false;
    if (db.execute ("BEGIN IMMEDIATE TRANSACTION;") != SQLITE_OK)
        return false;
    const int n = db.queryInt ("SELECT COUNT(1) FROM queue_2;");
    for (int i = 0; i < n; ++i)
    {
        presetManager->setProgress ((float) i / (float) n);
        // Without this replay, changes still queued would vanish from view when the downloaded
        // tables replace the live ones. The loop deletes no row, so i itself is the position,
        // unlike in uploadQueue.
        db.applyCommand (db.readQueueRow (i), false);
    }
    // Each old table is dropped first to free its name. SQLite's schema changes are transactional,
    // so a failure before the COMMIT keeps the old tables. Afterwards no _tmp table is left, and
    // finalize needs a new download to run again.
    if (db.execute ("DROP TABLE presets_4;ALTER TABLE presets_tmp RENAME TO presets_4;DROP TABLE users_4;"
                    "ALTER TABLE users_tmp RENAME TO users_4;") != SQLITE_OK)
        return false;
    if (db.execute ("COMMIT;") != SQLITE_OK)
        return false;
    db.vacuum();
    return true;
}
} // namespace vn
