/*
 * Keeps the preset library in one SQLite file next to a store of files named by hash, and queues
 * local changes for upload. Construction takes a lock shared between instances, restores the
 * factory files, then brings the tables up to date through migrate and completeSchema. execute,
 * executeForEachRow and fetchString open the one connection on demand under a re-entrant lock. A
 * failed execute closes that connection, which rolls back an open transaction, and the migrations
 * build on this. Commands change the local tables first and are then stored in queue_2; the
 * catalogue queries at the end read presets_4.
 */
#include "presets/Database.h"

#include "presets/Files.h"
#include "presets/Hashes.h"
#include "presets/MessageBoxPoster.h"
#include "presets/PngCheck.h"
#include "presets/StoreWriter.h"

#include "core/Folders.h"
#include "core/Resources.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace vn
{
// "SELECT *" hands its columns to Preset::fromRow in this order, so a column added or moved here
// changes what each position means there.
const char* const Database::createPresetsTable =
    "CREATE TABLE presets_4(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  created_on NUM,  "
    "community_tag TEXT,  user_tag TEXT,  community_rating INT,  user_rating INT,  verified NUM DEFAULT 0,  "
    "version NUM,  private NUM DEFAULT 0);";
const char* const Database::createUsersTable =
    "CREATE TABLE users_4(  name TEXT,  teaser TEXT,  image_hash TEXT,  website TEXT,  soundcloud TEXT,  "
    "facebook TEXT,  twitter TEXT);";
// Two statements in one text: it has to be run without bound values, because execute prepares only
// the first statement when values are given.
const char* const Database::createInfoTable =
    "CREATE TABLE info(  key1 TEXT,  value1 TEXT,  key2 TEXT,  value2 TEXT,  key3 TEXT,  value3 TEXT,  "
    "key4 TEXT,  value4 TEXT);INSERT INTO info(key1, value1) VALUES('db_version', '0');";
// The empty defaults matter to the migration, whose inserts name only two to five of the eight
// pairs and leave the rest to be filled here.
const char* const Database::createQueueTable =
    "CREATE TABLE queue_2(  key1 TEXT DEFAULT '', value1 TEXT DEFAULT '',  key2 TEXT DEFAULT '', value2 TEXT DEFAULT '',  "
    "key3 TEXT DEFAULT '', value3 TEXT DEFAULT '',  key4 TEXT DEFAULT '', value4 TEXT DEFAULT '',  "
    "key5 TEXT DEFAULT '', value5 TEXT DEFAULT '',  key6 TEXT DEFAULT '', value6 TEXT DEFAULT '',  "
    "key7 TEXT DEFAULT '', value7 TEXT DEFAULT '',  key8 TEXT DEFAULT '', value8 TEXT DEFAULT '');";
// The columns of the user tables apart from name. applyCommand pastes one of these into its SQL,
// so the list also limits which columns a command can write.
const char* const Database::profileColumns[6] = { "teaser", "image_hash", "website", "soundcloud", "facebook", "twitter" };

bool Database::isProfileColumn (const juce::String& field)
{
    for (const auto* column : profileColumns)
        if (field == column)
            return true;
    return false;
}

// Same columns as presets_4, which lets applyCommand run the same statements on either table by
// changing only the name.
const char* const Database::createPresetsTmpTable =
    "CREATE TABLE presets_tmp(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  created_on NUM,  "
    "community_tag TEXT,  user_tag TEXT,  community_rating INT,  user_rating INT,  verified NUM DEFAULT 0,  "
    "version NUM,  private NUM DEFAULT 0);";
const char* const Database::createUsersTmpTable =
    "CREATE TABLE users_tmp(  name TEXT,  teaser TEXT,  image_hash TEXT,  website TEXT,  soundcloud TEXT,  "
    "facebook TEXT,  twitter TEXT);";

namespace
{
// Serialises first-start unpacking and the migrations between every plug-in instance, in this
// process or another, that opens the same store. flock locks belong to the open file, so two
// instances in one process exclude each other as well.
class StoreLock
{
public:
    // Polls for up to a minute, then returns without the lock. The caller is not told and goes on,
    // so the lock orders instances that behave but does not guarantee exclusion after a timeout.
    explicit StoreLock (const juce::File& lockFile)
    {
        // O_CLOEXEC keeps the descriptor out of programs the host starts; an inherited copy would
        // hold the lock after this one is closed.
        fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        // A process that hangs holding the lock must not block every other instance for ever.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 60000u;
        // LOCK_NB makes a busy lock return at once, which is what allows the time limit below; a
        // plain LOCK_EX would wait without end.
        while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            if (juce::Time::getMillisecondCounter() > giveUpAt)
                return;
            juce::Thread::sleep (20);
        }
        locked = true;
    }

    ~StoreLock()
    {
        if (fd >= 0)
        {
            if (locked)
                ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }

private:
    // Stays -1 when the lock file cannot be opened; the destructor then has nothing to release.
    int fd = -1;
    bool locked = false;
};

// Lower case only, so an archive folder entry such as "A/" is classed as other and not unpacked.
bool isHexDigit (juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Archive entries are either the database or store files at their store paths (with optional
// folder entries for the two hash digits). Nothing else is unpacked.
enum class EntryKind { database, folder, storeFile, other };

// Decides by the entry's exact shape, so a name with "..", a longer path or another extension
// falls through to other and cannot choose where a file is written.
EntryKind classifyEntry (const juce::String& name)
{
    if (name == "presets.db")
        return EntryKind::database;
    if ((name.length() == 2 && isHexDigit (name[0]) && name[1] == '/')
        || (name.length() == 4 && isHexDigit (name[0]) && name[1] == '/' && isHexDigit (name[2]) && name[3] == '/'))
        return EntryKind::folder;
    // A store path is 4 + 32 + 4 = 40 characters: two one-digit folders, the hash and ".dat". The
    // folders must repeat the first two digits of the hash, as in "3/f/3f….dat".
    if (name.length() == 4 + 32 + 4 && name[1] == '/' && name[3] == '/' && name.endsWith (".dat"))
    {
        const auto hash = name.substring (4, 36);
        if (isValidHash (hash) && name[0] == hash[0] && name[2] == hash[1])
            return EntryKind::storeFile;
    }
    return EntryKind::other;
}

juce::String unpackFailure (const juce::String& error)
{
    return "Can't Open Database\nThe factory presets could not be unpacked: " + error + "\n";
}

// SQLite gives a null pointer for a NULL column, so NULL and the empty text look the same to
// callers.
juce::String textOf (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

int bindValues (sqlite3_stmt* statement, const juce::StringArray& values)
{
    // SQLite counts parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it copy each text, so
    // the strings need not outlive the statement.
    for (int i = 0; i < values.size(); ++i)
    {
        const auto& value = values.getReference (i);
        const int rc = sqlite3_bind_text (statement, i + 1, value.toRawUTF8(), (int) value.getNumBytesAsUTF8(),
                                          SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Only the length is used here: presetColumnsOf passes on no more than these 12 columns. The order
// is that of presets_4.
const char* const presetColumns[] = { "hash", "parent_hash", "name", "author", "created_on", "community_tag",
                                      "user_tag", "community_rating", "user_rating", "verified", "version", "private" };

struct RowsContext
{
    std::vector<juce::StringArray> rows;
};

// The texts belong to SQLite and last only for this call, so they are copied into the row.
// Returning 0 asks for the next row; another value would abort the query.
int collectRows (void* context, int columnCount, char** texts, char**)
{
    juce::StringArray row;
    for (int i = 0; i < columnCount; ++i)
        row.add (textOf (texts[i]));
    static_cast<RowsContext*> (context)->rows.push_back (std::move (row));
    return 0;
}
} // namespace

//==============================================================================
Database::Database (PresetManager* owner_, MessageBoxPoster* poster_)
    : Database (owner_, poster_, resources::find ("factory.zip").data, resources::find ("factory.zip").size)
{
}

Database::Database (PresetManager* owner_, MessageBoxPoster* poster_, const void* factoryArchive,
                    std::size_t factoryArchiveSize)
    : owner (owner_), poster (poster_), files (std::make_unique<Files>()), storeWriter (std::make_unique<StoreWriter>())
{
    // The lock file sits in the same folder as the database, so the folder has to exist before the
    // lock is taken.
    path = juce::File (files->getRootPath() + "presets.db");
    makeFolder (path.getParentDirectory());

    // Held until the constructor returns, so another instance waits here until the file is
    // unpacked and its tables are complete.
    const StoreLock storeLock (path.getSiblingFile (".presets.lock"));

    // Declared before the archive so that it is destroyed after it: the ZipFile reads from this
    // stream for as long as it lives. The stream itself does not copy the factory bytes.
    std::unique_ptr<juce::MemoryInputStream> archiveStream;
    std::unique_ptr<juce::ZipFile> archive;
    if (factoryArchive != nullptr && factoryArchiveSize > 0)
    {
        archiveStream = std::make_unique<juce::MemoryInputStream> (factoryArchive, factoryArchiveSize, false);
        archive = std::make_unique<juce::ZipFile> (*archiveStream);
    }

    // Asked only once the lock is held; earlier, another instance could create the file between
    // this test and the unpacking.
    const bool firstStart = ! path.existsAsFile();
    // Stands when there is no archive, since restoreFactoryFiles is then not called to give its
    // own reason.
    juce::String error ("the archive is missing");
    // At every start: a factory file cut short by an earlier start (a full disk, a size limit)
    // is written again.
    const bool storeFilesComplete = archive != nullptr && restoreFactoryFiles (*archive, error);

    if (firstStart)
    {
        // The database is written after the store files are complete. If those fail, presets.db
        // stays absent and the next start counts as a first start again. The order of the test
        // also keeps a null archive from being dereferenced, as storeFilesComplete is true only
        // with an archive.
        if (! storeFilesComplete || ! writeFactoryDatabase (*archive, error))
        {
            // Without the unpacked database no empty file is created in its place, so that the
            // next start unpacks it again.
            mayCreateFile = false;
            postMessageBox (unpackFailure (error));
            return;
        }
    }
    else
    {
        // An existing library stays usable without some factory files, so this only reports and
        // goes on.
        if (archive != nullptr && ! storeFilesComplete)
            postMessageBox (unpackFailure (error));

        // Returning here leaves a file that SQLite cannot read untouched when it could not be
        // moved aside.
        if (refusesFile() && ! replaceUnreadableFile (archive.get()))
            return;
    }

    // migrate comes first because it builds presets_4 from older tables; completeSchema then
    // creates only what is still missing.
    migrate();
    completeSchema (archive.get());
}

Database::~Database()
{
    if (connection != nullptr)
    {
        // Aborts a statement still running on the connection; it has to come before the close,
        // since the handle is invalid afterwards.
        sqlite3_interrupt (connection);
        sqlite3_close (connection);
        connection = nullptr;
    }
    files.reset();
}

void Database::postMessageBox (const juce::String& text)
{
    if (poster != nullptr)
        poster->postMessageBox (text);
}

// The next statement reopens the file through open. Closing also drops an uncommitted transaction
// and attached databases.
void Database::closeConnection()
{
    const juce::ScopedLock sl (lock);
    if (connection != nullptr)
    {
        sqlite3_close (connection);
        connection = nullptr;
    }
}

//==============================================================================
namespace
{
// The index must be that of an existing entry, as the entry is read without a test.
juce::Result readEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& bytes)
{
    const auto* entry = zip.getEntry (index);
    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
    if (stream == nullptr)
        return juce::Result::fail ("cannot read " + entry->filename + " from the archive");
    bytes.reset();
    stream->readIntoMemoryBlock (bytes);
    // A damaged or cut-off entry can end early without an error from the stream, so the byte count
    // is checked against the size the archive states.
    if ((std::int64_t) bytes.getSize() != entry->uncompressedSize)
        return juce::Result::fail ("cannot read " + entry->filename + " from the archive");
    return juce::Result::ok();
}
} // namespace

// Stops at the first failure and leaves its reason in error. Files written before it remain, and
// the next call passes over them because holdsStoreFile finds them complete.
bool Database::restoreFactoryFiles (juce::ZipFile& zip, juce::String& error)
{
    const juce::File root (files->getRootPath());
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto kind = classifyEntry (entry->filename);

        if (kind == EntryKind::folder)
        {
            if (! makeFolder (root.getChildFile (entry->filename)))
            {
                error = "cannot create " + entry->filename;
                return false;
            }
            continue;
        }
        if (kind != EntryKind::storeFile)
            continue;

        // A complete store file is kept as it is; a missing, short or wrong one is written again.
        const auto hash = entry->filename.substring (4, 36);
        if (storeWriter->holdsStoreFile (hash, entry->uncompressedSize))
            continue;

        juce::MemoryBlock bytes;
        auto result = readEntry (zip, i, bytes);
        if (result.wasOk())
            result = storeWriter->writeStoreFile (hash, bytes.getData(), bytes.getSize());
        if (result.failed())
        {
            error = result.getErrorMessage();
            return false;
        }
    }
    return true;
}

// Returns -1 when no entry is named exactly "presets.db".
int Database::findDatabaseEntry (juce::ZipFile& zip)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (classifyEntry (zip.getEntry (i)->filename) == EntryKind::database)
            return i;
    return -1;
}

bool Database::writeFactoryDatabase (juce::ZipFile& zip, juce::String& error)
{
    const int index = findDatabaseEntry (zip);
    if (index < 0)
    {
        error = "the archive holds no presets.db";
        return false;
    }

    // The database comes last and appears under its name only once complete.
    juce::MemoryBlock bytes;
    auto result = readEntry (zip, index, bytes);
    if (result.wasOk())
        result = StoreWriter::writeFile (path, bytes.getData(), bytes.getSize());
    if (result.failed())
        error = result.getErrorMessage();
    return result.wasOk();
}

// SQLite opens a file without reading it, so a file that is no database shows itself only at the
// first query. An empty file is a valid empty database and is not refused. A failed open returns
// false as well: it is a different problem, already reported by open.
bool Database::refusesFile()
{
    const juce::ScopedLock sl (lock);
    if (open() != SQLITE_OK)
        return false;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2 (connection, "SELECT COUNT(*) FROM sqlite_master;", -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step (statement);
    sqlite3_finalize (statement);
    // The low byte is the primary result code; extended codes carry details in the higher bits.
    return (rc & 0xff) == SQLITE_NOTADB;
}

// Returns false only when the file could not be moved. If the new factory database cannot be
// written it still returns true, and the constructor goes on to create the tables.
bool Database::replaceUnreadableFile (juce::ZipFile* archive)
{
    const juce::ScopedLock sl (lock);
    // Read before the connection is closed, because the message belongs to the handle.
    const auto reason = textOf (sqlite3_errmsg (connection));
    closeConnection();

    // Kept under a new name, never deleted: it may still be worth something to the user.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    // getNonexistentSibling picks another name if two files are set aside within the same second.
    const auto kept = path.getSiblingFile ("presets-unreadable-" + stamp + ".db").getNonexistentSibling (false);
    if (! path.moveFileTo (kept))
    {
        // Nothing has been changed at this point; the file is still under its own name.
        postMessageBox ("Can't Open Database\n" + reason + "\nThe file " + path.getFullPathName()
                        + " cannot be moved aside.\n");
        return false;
    }
    // A journal left beside it belongs to the kept file, not to the new one.
    for (const char* suffix : { "-journal", "-wal", "-shm" })
    {
        // Left under the old name, a journal could be taken by SQLite for that of the new database
        // and replayed into it. It follows the kept file with the matching suffix, as in "x.db"
        // and "x.db-wal".
        const auto leftover = path.getSiblingFile (path.getFileName() + suffix);
        if (leftover.exists())
            leftover.moveFileTo (kept.getSiblingFile (kept.getFileName() + suffix));
    }

    postMessageBox ("Can't Open Database\n" + reason + "\nThe file has been kept as " + kept.getFullPathName()
                    + " and a new preset library has been made.\n");

    juce::String error;
    if (archive != nullptr && ! writeFactoryDatabase (*archive, error))
        postMessageBox (unpackFailure (error));
    return true;
}

//==============================================================================
int Database::open()
{
    // The lock is re-entrant, so callers that already hold it can call this; it costs nothing when
    // the connection is open.
    const juce::ScopedLock sl (lock);
    if (connection != nullptr)
        return SQLITE_OK;

    // With mayCreateFile false a missing file makes the open fail, so a library whose unpacking
    // failed is not replaced by an empty one.
    const int flags = SQLITE_OPEN_READWRITE | (mayCreateFile ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2 (path.getFullPathName().toRawUTF8(), &db, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        // The handle is null only if SQLite could not allocate it; the text then comes from the
        // result code alone.
        const auto message = db != nullptr ? textOf (sqlite3_errmsg (db)) : textOf (sqlite3_errstr (rc));
        // A failed open usually still yields a handle that must be closed; closing a null one does
        // nothing.
        sqlite3_close (db);
        postMessageBox ("Can't Open Database\n" + message + "\n");
        return rc;
    }

    // Other plug-in instances may use the same file: wait for their locks instead of failing.
    sqlite3_busy_timeout (db, busyTimeoutMs);
    connection = db;
    return SQLITE_OK;
}

// Gives the first column of the first row. No row is a success with an empty result, so only the
// return code tells an empty answer from a failure.
int Database::fetchString (const juce::String& sql, const juce::StringArray& values, juce::String& result)
{
    result = {};
    const juce::ScopedLock sl (lock);
    if (const int rc = open(); rc != SQLITE_OK)
        return rc;

    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2 (connection, sql.toRawUTF8(), (int) sql.getNumBytesAsUTF8(), &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = bindValues (statement, values);
    if (rc != SQLITE_OK)
    {
        // Errors in preparing or binding are shown; an error while stepping is only returned.
        // Unlike execute, neither closes the connection, so an open transaction survives and
        // runMigration has to roll it back itself.
        postMessageBox ("SQL Error\n" + textOf (sqlite3_errmsg (connection)));
        sqlite3_finalize (statement);
        return rc;
    }

    rc = sqlite3_step (statement);
    // textOf copies the text, which SQLite frees when the statement is finalized.
    if (rc == SQLITE_ROW)
        result = textOf (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0)));
    sqlite3_finalize (statement);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Drops the result code, so a failed query reads as an empty text; extractPictures calls
// fetchString where the difference matters.
juce::String Database::queryString (const juce::String& sql, const juce::StringArray& values)
{
    juce::String result;
    fetchString (sql, values, result);
    return result;
}

int Database::queryInt (const juce::String& sql, const juce::StringArray& values)
{
    return parseDecimalInt (queryString (sql, values));
}

// Without values the text may hold several statements, all run by sqlite3_exec. With values only
// the first statement is prepared and run. In both cases a failure shows a message and closes the
// connection, which undoes a transaction in progress.
int Database::execute (const juce::String& sql, const juce::StringArray& values, RowCallback callback, void* context)
{
    const juce::ScopedLock sl (lock);
    if (const int rc = open(); rc != SQLITE_OK)
        return rc;

    int rc = SQLITE_OK;
    juce::String message;

    if (values.isEmpty())
    {
        char* error = nullptr;
        rc = sqlite3_exec (connection, sql.toRawUTF8(), callback, context, &error);
        if (rc != SQLITE_OK)
            message = error != nullptr ? textOf (error) : textOf (sqlite3_errstr (rc));
        // The message was allocated by SQLite and is released by it; freeing null is allowed.
        sqlite3_free (error);
    }
    else
    {
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2 (connection, sql.toRawUTF8(), (int) sql.getNumBytesAsUTF8(), &statement, nullptr);
        if (rc == SQLITE_OK)
            rc = bindValues (statement, values);

        while (rc == SQLITE_OK)
        {
            const int step = sqlite3_step (statement);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW)
            {
                rc = step;
                break;
            }
            if (callback != nullptr)
            {
                const int n = sqlite3_column_count (statement);
                // Builds the same arguments sqlite3_exec would pass, so one callback serves both
                // branches.
                std::vector<char*> texts ((size_t) n), names ((size_t) n);
                for (int i = 0; i < n; ++i)
                {
                    // These pointers are valid only until the next step, so a callback has to copy
                    // what it keeps. A NULL column arrives as a null pointer.
                    texts[(size_t) i] = (char*) sqlite3_column_text (statement, i);
                    names[(size_t) i] = (char*) sqlite3_column_name (statement, i);
                }
                // As with sqlite3_exec, a non-zero return ends the query and is reported as
                // SQLITE_ABORT.
                if (callback (context, n, texts.data(), names.data()) != 0)
                {
                    rc = SQLITE_ABORT;
                    break;
                }
            }
        }
        // Taken before the statement is finalized, as later calls on the connection may replace
        // the message.
        if (rc != SQLITE_OK)
            message = rc == SQLITE_ABORT ? juce::String ("query aborted") : textOf (sqlite3_errmsg (connection));
        sqlite3_finalize (statement);
    }

    if (rc != SQLITE_OK)
    {
        postMessageBox ("SQL Error\n" + message);
        // The statement is finalized by now; with one still open, sqlite3_close would refuse and
        // the connection would stay open.
        closeConnection();
    }
    return rc;
}

// Runs one prepared statement per group of columnsPerRow values, which spares parsing the SQL for
// each row. It opens no transaction of its own.
int Database::executeForEachRow (const juce::String& sql, const std::vector<std::string_view>& values, int columnsPerRow,
                                 const std::function<bool()>& shouldStop)
{
    const juce::ScopedLock sl (lock);
    if (const int rc = open(); rc != SQLITE_OK)
        return rc;
    if (columnsPerRow <= 0)
        return SQLITE_OK;

    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2 (connection, sql.toRawUTF8(), (int) sql.getNumBytesAsUTF8(), &statement, nullptr);
    // Rounds down, so values left over after the last full row are not used: 25 values at 12 per
    // row make 2 rows.
    const auto rows = values.size() / (std::size_t) columnsPerRow;
    for (std::size_t row = 0; rc == SQLITE_OK && row < rows; ++row)
    {
        // Asked at rows 0, 256, 512 and so on, which keeps the check cheap. A stop is no error: no
        // message appears and the connection stays open, so a transaction the caller began is
        // still pending.
        if (row % 256 == 0 && shouldStop && shouldStop())
        {
            sqlite3_finalize (statement);
            return SQLITE_INTERRUPT;
        }
        for (int c = 0; c < columnsPerRow && rc == SQLITE_OK; ++c)
        {
            // A default string_view has a null pointer, which SQLite would bind as NULL; it is
            // replaced by "" so that the column gets an empty text.
            const auto& v = values[row * (std::size_t) columnsPerRow + (std::size_t) c];
            // The values outlive the step: no copy.
            rc = sqlite3_bind_text (statement, c + 1, v.data() != nullptr ? v.data() : "", (int) v.size(), SQLITE_STATIC);
        }
        if (rc == SQLITE_OK)
        {
            // The statement is expected to give no rows, so SQLITE_ROW would count as a failure
            // here.
            const int step = sqlite3_step (statement);
            rc = step == SQLITE_DONE ? SQLITE_OK : step;
        }
        // A statement has to be reset before it can be bound and run again; the bindings are then
        // overwritten.
        sqlite3_reset (statement);
    }
    if (rc != SQLITE_OK)
    {
        postMessageBox ("SQL Error\n" + textOf (sqlite3_errmsg (connection)));
        sqlite3_finalize (statement);
        closeConnection();
        return rc;
    }
    sqlite3_finalize (statement);
    return SQLITE_OK;
}

// The text must end its last statement with ";", as COMMIT is appended directly: "DELETE FROM a;"
// becomes "BEGIN IMMEDIATE TRANSACTION; DELETE FROM a; COMMIT;". If a statement fails, COMMIT is
// not reached and execute closes the connection, which rolls back.
int Database::executeInTransaction (const juce::String& sql)
{
    const juce::ScopedLock sl (lock);
    // IMMEDIATE takes the write lock up front, so a batch waits for another process's writer
    // (busy timeout) instead of failing half-way when it upgrades from reading to writing.
    const int rc = execute ("BEGIN IMMEDIATE TRANSACTION; " + sql + " COMMIT;");
    if (rc == SQLITE_OK)
        vacuum();
    return rc;
}

// SQLite refuses VACUUM inside a transaction, so callers run it after the commit. It goes past
// execute, which would show a message and close the connection on failure.
void Database::vacuum()
{
    const juce::ScopedLock sl (lock);
    // Only compaction: the data is committed whether it works or not, so a failure is no error.
    if (open() == SQLITE_OK)
        sqlite3_exec (connection, "VACUUM;", nullptr, nullptr, nullptr);
}

bool Database::tableExists (const juce::String& name)
{
    // sqlite_master without a prefix is that of the main file, so tables of the attached factory
    // database are not found here.
    return queryString ("SELECT name FROM sqlite_master WHERE type='table' AND name=?;", { name }).isNotEmpty();
}

bool Database::run (const juce::String& sql, const juce::StringArray& values)
{
    return execute (sql, values) == SQLITE_OK;
}

//==============================================================================
// Migrations. Each step runs only when its target table is missing and its source exists, as one
// transaction that stops at its first failure: a failed step leaves the file as it was before it
// and runs again at the next start. NULL columns of old rows are carried as empty texts (or 0 in
// the numeric columns), which is how the program reads them.

bool Database::runMigration (const std::function<bool()>& body)
{
    // The lock is held from BEGIN to COMMIT, so that no other thread's statement on the shared
    // connection slips into the transaction.
    const juce::ScopedLock sl (lock);
    if (! run ("BEGIN IMMEDIATE TRANSACTION;"))
        return false;

    // The body must stop at its first failure, hence the chains of &&. After a failed execute the
    // connection is closed; one more statement would reopen it outside the transaction and be kept
    // at once.
    if (! body())
    {
        // A failed execute has closed the connection, which rolled back; a failed query has not.
        if (connection != nullptr && sqlite3_get_autocommit (connection) == 0)
            sqlite3_exec (connection, "ROLLBACK;", nullptr, nullptr, nullptr);
        return false;
    }

    if (! run ("COMMIT;"))
        return false;
    vacuum();
    return true;
}

// The steps run from the oldest tables to the newest, so a file with only presets and users passes
// through every version in one start. The source tables are not dropped; a step is not repeated
// because its target then exists.
void Database::migrate()
{
    const juce::ScopedLock sl (lock);

    if (! tableExists ("presets_2") && tableExists ("presets"))
        runMigration ([this] {
            // The old downloaded column becomes created_on. modified and state are carried along
            // because the step to presets_4 decides from them what to queue.
            return run ("CREATE TABLE presets_2(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  created_on NUM,  "
                        "community_tag TEXT,  user_tag TEXT,  community_rating INT,  user_rating INT,  verified NUM DEFAULT 0,  "
                        "modified NUM,  state TEXT);")
                && run ("INSERT INTO presets_2(hash, parent_hash, name, author, created_on, community_tag, user_tag, "
                        "community_rating, user_rating, verified, modified, state) "
                        "SELECT IFNULL(hash, ''), IFNULL(parent_hash, ''), IFNULL(name, ''), IFNULL(author, ''), "
                        "IFNULL(downloaded, ''), IFNULL(community_tag, ''), IFNULL(user_tag, ''), IFNULL(community_rating, 0), "
                        "IFNULL(user_rating, 0), 0, IFNULL(modified, 0), IFNULL(state, '') FROM presets;")
                && run ("UPDATE presets_2 SET verified='1' WHERE author='XB';");
        });

    if (! tableExists ("users_2") && tableExists ("users"))
        runMigration ([this] {
            // Only name and teaser are taken from the oldest table; the link columns start empty.
            return run ("CREATE TABLE users_2(  name TEXT,  teaser TEXT,  website TEXT,  soundcloud TEXT,  facebook TEXT,  "
                        "twitter TEXT);")
                && run ("INSERT INTO users_2(name, teaser, website, soundcloud, facebook, twitter) "
                        "SELECT IFNULL(name, ''), IFNULL(teaser, ''), '', '', '', '' FROM users;");
        });

    if (! tableExists ("users_3") && tableExists ("users_2"))
        runMigration ([this] {
            // modified starts at 0, so profiles from users_2 are not queued for upload later,
            // where only modified=1 is chosen.
            return run ("CREATE TABLE users_3(  name TEXT,  teaser TEXT,  image TEXT,  website TEXT,  soundcloud TEXT,  "
                        "facebook TEXT,  twitter TEXT,  modified NUM);")
                && run ("INSERT INTO users_3(name, teaser, image, website, soundcloud, facebook, twitter, modified) "
                        "SELECT IFNULL(name, ''), IFNULL(teaser, ''), '', IFNULL(website, ''), IFNULL(soundcloud, ''), "
                        "IFNULL(facebook, ''), IFNULL(twitter, ''), 0 FROM users_2;");
        });

    if (! tableExists ("info"))
        runMigration ([this] { return run (createInfoTable); });

    if (! tableExists ("presets_3") && tableExists ("presets_2"))
        runMigration ([this] {
            // All rows get the same version. States beginning with "order" on rows after the fixed
            // date become "loose", which the next step neither queues nor marks private.
            return run ("CREATE TABLE presets_3(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  created_on NUM,  "
                        "community_tag TEXT,  user_tag TEXT,  community_rating INT,  user_rating INT,  verified NUM DEFAULT 0,  "
                        "modified NUM,  state TEXT,  version NUM);")
                && run ("INSERT INTO presets_3(hash, parent_hash, name, author, created_on, community_tag, user_tag, "
                        "community_rating, user_rating, verified, modified, state, version) "
                        "SELECT IFNULL(hash, ''), IFNULL(parent_hash, ''), IFNULL(name, ''), IFNULL(author, ''), "
                        "IFNULL(created_on, ''), IFNULL(community_tag, ''), IFNULL(user_tag, ''), IFNULL(community_rating, 0), "
                        "IFNULL(user_rating, 0), IFNULL(verified, 0), IFNULL(modified, 0), IFNULL(state, ''), '12' "
                        "FROM presets_2;")
                && run ("UPDATE presets_3 SET state='loose' WHERE state LIKE 'order%' AND created_on > '2012-11-30';");
        });

    // This step reads users_3 as well as presets_3, so the user steps above have to come first.
    if (! tableExists ("presets_4") && tableExists ("presets_3"))
        runMigration ([this] {
            // The upgrade tables are dropped first because a leftover would make their CREATE
            // fail. Copying by rowid keeps the date order. Pictures are extracted before profiles
            // are queued, so that the queue gets the hash and not the picture text. A preset in
            // state "created" with modified=1 queues new_preset, set_public, set_tag and
            // set_rating in that order; a "private" one gets no set_public. The queue is filled
            // from presets_3, so a changed preset with a negative rating is queued though it is
            // not carried over.
            return run ("DROP TABLE IF EXISTS presets_4_upgrade; DROP TABLE IF EXISTS users_4_upgrade;")
                // 1. the queue, unless it is there already (its rows are kept)
                && (tableExists ("queue_2") || run (createQueueTable))
                // 2.-4. the catalogue: hidden presets (negative rating) are not carried; rows by date, author, name
                && run ("CREATE TABLE presets_4_upgrade(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  "
                        "created_on NUM,  community_tag TEXT,  user_tag TEXT,  community_rating INT,  user_rating INT,  "
                        "verified NUM DEFAULT 0,  state TEXT,  version NUM,  private NUM DEFAULT 0);")
                && run ("INSERT INTO presets_4_upgrade(hash, parent_hash, name, author, created_on, community_tag, user_tag, "
                        "community_rating, user_rating, verified, state, version, private) "
                        "SELECT IFNULL(hash, ''), IFNULL(parent_hash, ''), IFNULL(name, ''), IFNULL(author, ''), "
                        "IFNULL(created_on, ''), IFNULL(community_tag, ''), IFNULL(user_tag, ''), IFNULL(community_rating, 0), "
                        "IFNULL(user_rating, 0), IFNULL(verified, 0), IFNULL(state, ''), IFNULL(version, 0), 0 "
                        "FROM presets_3 WHERE IFNULL(user_rating, 0) >= 0 "
                        "ORDER BY IFNULL(created_on, ''), IFNULL(author, ''), IFNULL(name, '');")
                && run ("UPDATE presets_4_upgrade SET private='1' WHERE state='private';")
                && run (createPresetsTable)
                && run ("INSERT INTO presets_4(hash, parent_hash, name, author, created_on, community_tag, user_tag, "
                        "community_rating, user_rating, verified, version, private) "
                        "SELECT hash, parent_hash, name, author, created_on, community_tag, user_tag, community_rating, "
                        "user_rating, verified, version, private FROM presets_4_upgrade ORDER BY rowid;")
                && run ("DROP TABLE presets_4_upgrade;")
                // 5.-6. the users, their pictures moved into the store
                && run ("CREATE TABLE users_4_upgrade(  name TEXT,  teaser TEXT,  image_hash TEXT,  website TEXT,  "
                        "soundcloud TEXT,  facebook TEXT,  twitter TEXT,  modified NUM);")
                && run ("INSERT INTO users_4_upgrade(name, teaser, image_hash, website, soundcloud, facebook, twitter, modified) "
                        "SELECT IFNULL(name, ''), IFNULL(teaser, ''), IFNULL(image, ''), IFNULL(website, ''), "
                        "IFNULL(soundcloud, ''), IFNULL(facebook, ''), IFNULL(twitter, ''), IFNULL(modified, 0) FROM users_3;")
                && extractPictures()
                // 7. changed profiles are queued for upload
                && run ("INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_user_info', '', 'teaser', teaser   FROM users_4_upgrade WHERE modified=1;"
                        "INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_user_info', '', 'image_hash', image_hash   FROM users_4_upgrade WHERE modified=1;"
                        "INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_user_info', '', 'website', website   FROM users_4_upgrade WHERE modified=1;"
                        "INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_user_info', '', 'soundcloud', soundcloud   FROM users_4_upgrade WHERE modified=1;"
                        "INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_user_info', '', 'facebook', facebook   FROM users_4_upgrade WHERE modified=1;"
                        "INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_user_info', '', 'twitter', twitter   FROM users_4_upgrade WHERE modified=1;")
                // 8. the user table
                && run (createUsersTable)
                && run ("INSERT INTO users_4(name, teaser, image_hash, website, soundcloud, facebook, twitter) "
                        "SELECT name, teaser, image_hash, website, soundcloud, facebook, twitter FROM users_4_upgrade;")
                && run ("DROP TABLE users_4_upgrade;")
                // 9.-12. presets and changes not yet sent
                && run ("INSERT INTO queue_2(key1, value1, key2, value2, key3, value3, key4, value4, key5, value5) "
                        "SELECT 'new_preset', IFNULL(hash, ''), 'created_on', IFNULL(created_on, ''), 'name', IFNULL(name, ''), "
                        "'parent_hash', IFNULL(parent_hash, ''), 'version', '12' "
                        "FROM presets_3 WHERE state='created' OR state='private';")
                && run ("INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_public', IFNULL(hash, ''), 'value', '1'   "
                        "FROM presets_3 WHERE state='created';")
                && run ("INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_tag', IFNULL(hash, ''), 'value', "
                        "IFNULL(user_tag, '')   FROM presets_3 WHERE modified=1;")
                && run ("INSERT INTO queue_2(key1, value1, key2, value2)   SELECT 'set_rating', IFNULL(hash, ''), 'value', "
                        "IFNULL(user_rating, 0)   FROM presets_3 WHERE modified=1;");
        });
}

// A library without the current tables (an empty or table-less file, or one whose tables were
// lost) gets them; one whose catalogue is empty gets the factory rows. Nothing already in the
// file is replaced, so a queue that is still waiting keeps its rows. A file still holding
// presets_3 is left to the migration, which makes presets_4 from it.
void Database::completeSchema (juce::ZipFile* archive)
{
    const juce::ScopedLock sl (lock);
    if (tableExists ("presets_3"))
        return;

    // Tested before the transaction too, so an ordinary start with all three tables needs neither
    // a write lock nor the VACUUM that follows a migration.
    if (! tableExists ("presets_4") || ! tableExists ("users_4") || ! tableExists ("queue_2"))
        runMigration ([this] {
            return (tableExists ("presets_4") || run (createPresetsTable))
                && (tableExists ("users_4") || run (createUsersTable))
                && (tableExists ("queue_2") || run (createQueueTable));
        });

    // The table is tested again in case creating it failed; counting a missing table would show a
    // second message.
    if (archive != nullptr && tableExists ("presets_4") && queryInt ("SELECT COUNT(*) FROM presets_4;") == 0)
        importFactoryRows (*archive);
}

// The archive's catalogue and users, read straight from its presets.db in memory.
void Database::importFactoryRows (juce::ZipFile& archive)
{
    // Without a readable database in the archive the library simply stays empty.
    const int index = findDatabaseEntry (archive);
    juce::MemoryBlock bytes;
    if (index < 0 || readEntry (archive, index, bytes).failed() || bytes.isEmpty())
        return;

    const juce::ScopedLock sl (lock);
    // The in-memory database only provides the schema name "factory", whose contents
    // sqlite3_deserialize replaces below.
    if (! run ("ATTACH DATABASE ':memory:' AS factory;"))
        return;

    // SQLite owns the copy: a read-only image would make every transaction on the connection fail.
    const auto size = (sqlite3_int64) bytes.getSize();
    // The image must come from SQLite's allocator because FREEONCLOSE hands it over to be released
    // with sqlite3_free. That also happens when sqlite3_deserialize fails, so it is not freed
    // here.
    auto* image = static_cast<unsigned char*> (sqlite3_malloc64 ((sqlite3_uint64) size));
    if (image != nullptr)
        std::memcpy (image, bytes.getData(), (size_t) size);
    const int rc = image == nullptr ? SQLITE_NOMEM
                                    : sqlite3_deserialize (connection, "factory", image, size, size,
                                                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK)
        postMessageBox ("SQL Error\n" + textOf (sqlite3_errmsg (connection)));
    else
        runMigration ([this] {
            // Presets need no filter, as this runs only on an empty presets_4; users already
            // present are kept and skipped by name. IFNULL is needed there: a single NULL among
            // the names would make NOT IN true for no row, and no user would be imported.
            return run ("INSERT INTO presets_4(hash, parent_hash, name, author, created_on, community_tag, user_tag, "
                        "community_rating, user_rating, verified, version, private) "
                        "SELECT hash, parent_hash, name, author, created_on, community_tag, user_tag, community_rating, "
                        "user_rating, verified, version, private FROM factory.presets_4 ORDER BY rowid;")
                && run ("INSERT INTO users_4(name, teaser, image_hash, website, soundcloud, facebook, twitter) "
                        "SELECT name, teaser, image_hash, website, soundcloud, facebook, twitter FROM factory.users_4 "
                        "WHERE name NOT IN (SELECT IFNULL(name, '') FROM users_4) ORDER BY rowid;");
        });

    // A failed statement has closed the connection, and the attachment with it.
    if (connection != nullptr)
        sqlite3_exec (connection, "DETACH DATABASE factory;", nullptr, nullptr, nullptr);
}

// Old profile rows held the picture itself as JUCE's base64 memory-block text; now the row keeps
// the picture's hash and the PNG bytes live in the store under it.
bool Database::extractPictures()
{
    // fetchString is used so that a failed count ends the migration; queryInt would hide the
    // failure.
    juce::String countText;
    if (fetchString ("SELECT COUNT(name) FROM users_4_upgrade;", {}, countText) != SQLITE_OK)
        return false;
    const int n = parseDecimalInt (countText);

    for (int k = 0; k < n; ++k)
    {
        juce::String text;
        // COUNT(name) includes empty names while this query leaves them out, so the last offsets
        // may find no row; the empty text is then passed over below. The update changes only
        // image_hash, which does not shift the offsets.
        if (fetchString ("SELECT image_hash FROM users_4_upgrade WHERE name != '' LIMIT 1 OFFSET " + juce::String (k) + ";",
                         {}, text) != SQLITE_OK)
            return false;
        // Empty texts and MD5 hashes of 32 characters are no pictures; anything over 50 characters
        // is taken as one.
        if (text.length() <= 50)
            continue;

        // The hash is that of the base64 text, not of the decoded PNG.
        const auto hash = md5Hex (text);
        juce::MemoryBlock bytes;
        // A complete file of that hash is left alone; a missing or damaged one is written.
        if (bytes.fromBase64Encoding (text) && bytes.getSize() > 0 && isDecodablePng (bytes.getData(), bytes.getSize()))
            storeWriter->writeStoreFile (hash, bytes.getData(), bytes.getSize());

        // Replaces the text in all rows with the same picture; when the loop reaches the others,
        // it finds 32 characters and skips them. The row changes even if the text did not decode
        // to a PNG, so a bad picture does not stop the migration.
        if (! run ("UPDATE users_4_upgrade SET image_hash=? WHERE image_hash=?;", { hash, text }))
            return false;
    }
    return true;
}

//==============================================================================
// The upload queue.

namespace
{
// Reads 16 texts: the first pair names the command and its target, the other seven are its
// parameters.
QueueRow buildRow (const juce::String* texts)
{
    QueueRow row (texts[0], texts[1]);
    for (int i = 2; i < 16; i += 2)
        row.setParam (texts[i], texts[i + 1]);
    return row;
}

// Gives 2 + 7 * 2 = 16 texts in the order of the table's columns, matching the 16 placeholders of
// the insert and of matchCondition.
juce::StringArray columnsOf (const QueueRow& row)
{
    juce::StringArray columns { row.getKey1(), row.getValue1() };
    for (int i = 0; i < 7; ++i)
    {
        columns.add (row.getParamKey (i));
        columns.add (row.getParamValue (i));
    }
    return columns;
}

// " IFNULL(key1, '')=? AND IFNULL(value1, '') <op> ? AND ..." over all 16 columns.
juce::String matchCondition (const char* valueOperator)
{
    // The operator becomes part of the SQL, so it must be a fixed text; it applies to values,
    // while keys are compared with "=". IFNULL lets a NULL column match an empty text.
    juce::String condition;
    for (int n = 1; n <= 8; ++n)
    {
        if (n > 1)
            condition << " AND";
        condition << " IFNULL(key" << n << ", '')=? AND IFNULL(value" << n << ", '') " << valueOperator << " ?";
    }
    return condition;
}
} // namespace

void Database::enqueueCommand (const juce::String& key1, const juce::String& value1, const juce::String& key2,
                               const juce::String& value2, const juce::String& key3, const juce::String& value3,
                               const juce::String& key4, const juce::String& value4, const juce::String& key5,
                               const juce::String& value5, const juce::String& key6, const juce::String& value6,
                               const juce::String& key7, const juce::String& value7, const juce::String& key8,
                               const juce::String& value8)
{
    const juce::String texts[16] = { key1, value1, key2, value2, key3, value3, key4, value4,
                                     key5, value5, key6, value6, key7, value7, key8, value8 };
    const auto row = buildRow (texts);

    // Applied locally first so the browser shows the change at once; each step stands alone.
    applyCommand (row, true);
    execute ("INSERT INTO queue_2(key1, value1, key2, value2, key3, value3, key4, value4, key5, value5, "
             "key6, value6, key7, value7, key8, value8) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
             columnsOf (row));
}

void Database::removePendingCommands (const juce::String& key1, const juce::String& value1, const juce::String& key2,
                                      const juce::String& value2, const juce::String& key3, const juce::String& value3,
                                      const juce::String& key4, const juce::String& value4, const juce::String& key5,
                                      const juce::String& value5, const juce::String& key6, const juce::String& value6,
                                      const juce::String& key7, const juce::String& value7, const juce::String& key8,
                                      const juce::String& value8)
{
    const juce::String texts[16] = { key1, value1, key2, value2, key3, value3, key4, value4,
                                     key5, value5, key6, value6, key7, value7, key8, value8 };
    // The values act as LIKE patterns: "%" matches any value, and an empty pattern matches only an
    // empty one. So a row is removed only if all its eight keys fit as well.
    execute ("DELETE FROM queue_2 WHERE" + matchCondition ("LIKE") + ";", columnsOf (buildRow (texts)));
}

void Database::deleteQueueRow (const QueueRow& row)
{
    // A row read from the table is matched as it is stored, which the pairs may not give back.
    const bool stored = row.getRowId() >= 0 && row.getStoredColumns().size() == 16;
    juce::String sql ("DELETE FROM queue_2 WHERE");
    // The contents are compared besides the rowid because SQLite may give a rowid to another row
    // after a delete or a VACUUM; a different command is then not removed. Without a rowid, each
    // row with the same contents goes.
    if (row.getRowId() >= 0)
        sql << " rowid=" << juce::String (row.getRowId()) << " AND";
    execute (sql + matchCondition ("=") + ";", stored ? row.getStoredColumns() : columnsOf (row));
}

// A negative index, an index past the end or a failed query gives a default QueueRow.
QueueRow Database::readQueueRow (int index)
{
    if (index < 0)
        return {};

    RowsContext result;
    execute ("SELECT rowid, key1, value1, key2, value2, key3, value3, key4, value4, key5, value5, key6, value6, "
             "key7, value7, key8, value8 FROM queue_2 LIMIT 1 OFFSET " + juce::String (index) + ";",
             {}, collectRows, &result);
    // Column 0 is the rowid, followed by the 16 texts of the queue.
    if (result.rows.empty() || result.rows.front().size() < 17)
        return {};

    const auto& columns = result.rows.front();
    QueueRow row (columns[1], columns[2]);
    // i takes the values 3, 5 up to 15, which gives the seven parameter pairs after the command in
    // columns 1 and 2.
    for (int i = 3; i < 17; i += 2)
        row.setParam (columns[i], columns[i + 1]);
    row.setRowId (columns[0].getLargeIntValue());
    juce::StringArray stored (columns);
    // Without the rowid, 16 texts remain, the number deleteQueueRow asks for before it matches by
    // them.
    stored.remove (0);
    row.setStoredColumns (stored);
    return row;
}

int Database::countQueueRows()
{
    return queryInt ("SELECT COUNT(1) FROM queue_2;");
}

// Applies a command to the current tables or, with currentTables false, to the tmp ones. Table and
// column names come from fixed texts and the data is bound as parameters. A command that matches
// none of the cases changes nothing.
void Database::applyCommand (const QueueRow& row, bool currentTables)
{
    const juce::String presets (currentTables ? "presets_4" : "presets_tmp");
    const juce::String users (currentTables ? "users_4" : "users_tmp");
    const auto& target = row.getValue1();

    if (row.isCommand ("new_preset"))
    {
        // A new preset starts private, unrated and without an author; later commands such as
        // set_public and change_author fill these in.
        execute ("INSERT INTO " + presets + "(hash, parent_hash, name, author, created_on, community_tag, user_tag, "
                 "community_rating, user_rating, verified, version, private) "
                 "VALUES(?, ?, ?, '', ?, 'untagged', 'untagged', '0', '0', '0', ?, '1');",
                 { target, row.getParam ("parent_hash"), row.getParam ("name"), row.getParam ("created_on"),
                   row.getParam ("version") });
        return;
    }

    if (row.isCommand ("set_public"))
    {
        // The command says whether the preset is public and the column whether it is private, so
        // the value is inverted.
        execute ("UPDATE " + presets + " SET private=? WHERE hash=?;",
                 { boolToString (! stringToBool (row.getParam ("value"))), target });
        return;
    }

    // These commands differ only in the column they set; a further one of this kind needs just a
    // pair here.
    static const std::pair<const char*, const char*> fieldCommands[] = {
        { "set_tag", "user_tag" }, { "set_rating", "user_rating" }, { "verify", "verified" },
        { "rename_preset", "name" }, { "change_author", "author" },
    };
    for (const auto& [command, column] : fieldCommands)
    {
        if (row.isCommand (command))
        {
            execute ("UPDATE " + presets + " SET " + column + "=? WHERE hash=?;", { row.getParam ("value"), target });
            return;
        }
    }

    if (row.isCommand ("delete"))
    {
        // The children of the deleted preset take its parent.
        const auto parent = queryString ("SELECT parent_hash FROM " + presets + " WHERE hash=?;", { target });
        // The parent had to be read while the row still exists. With A as parent of B and B of C,
        // deleting B leaves C under A; if B is not in the table, the parent is empty and its
        // children get no parent.
        execute ("UPDATE " + presets + " SET parent_hash=? WHERE parent_hash=?;", { parent, target });
        execute ("DELETE FROM " + presets + " WHERE hash=?;", { target });
        return;
    }

    if (row.isCommand ("set_user_info"))
    {
        // The field names a column, so only a profile column is accepted, spelt from the list.
        const auto field = row.getParamKey (0);
        for (const auto* column : profileColumns)
        {
            if (field == column)
            {
                // An UPDATE of an unknown user would change no row and lose the value, so a row
                // with just the name is made first.
                if (queryInt ("SELECT COUNT(name) FROM " + users + " WHERE name=?;", { target }) == 0)
                    execute ("INSERT INTO " + users + "(name) VALUES(?);", { target });
                execute ("UPDATE " + users + " SET " + column + "=? WHERE name=?;", { row.getParamValue (0), target });
                return;
            }
        }
    }
}

//==============================================================================
// Catalogue queries.

namespace
{
// Points at the members page and pageCount, so that the plain callback can fill them.
struct PageContext
{
    std::array<Preset, Database::pageSize>* page;
    int* count;
};

juce::StringArray presetColumnsOf (int columnCount, char** texts)
{
    // Takes at most 12 columns, whatever the query returns.
    juce::StringArray columns;
    for (int i = 0; i < columnCount && i < (int) std::size (presetColumns); ++i)
        columns.add (textOf (texts[i]));
    return columns;
}

int fillPage (void* context, int columnCount, char** texts, char**)
{
    auto& c = *static_cast<PageContext*> (context);
    // LIMIT already bounds the rows; this test keeps the array from being overrun by a query
    // without that limit. Further rows are dropped.
    if (*c.count < Database::pageSize)
        (*c.page)[(size_t) (*c.count)++] = Preset::fromRow (presetColumnsOf (columnCount, texts));
    return 0;
}

// Each row overwrites the one before, so the query should give one row at most, as the LIMIT 1 of
// its callers ensures.
int firstRow (void* context, int columnCount, char** texts, char**)
{
    *static_cast<Preset*> (context) = Preset::fromRow (presetColumnsOf (columnCount, texts));
    return 0;
}
} // namespace

// The result points into a member array that the next call overwrites, and only the first count
// entries belong to this query. The condition is joined directly to the table name, so it has to
// begin with a space, and values in it must already be quoted.
const Preset* Database::queryPresetPage (const juce::String& where, int offset, int& count)
{
    pageCount = 0;
    PageContext context { &page, &pageCount };
    execute ("SELECT * FROM presets_4" + where + " LIMIT " + juce::String (pageSize) + " OFFSET "
             + juce::String (juce::jmax (0, offset)) + ";", {}, fillPage, &context);
    count = pageCount;
    return page.data();
}

Preset Database::firstPreset (const juce::String& sql, const juce::StringArray& values)
{
    Preset result;
    execute (sql, values, firstRow, &result);
    return result;
}

// The condition may hold "?" placeholders for the values. An offset past the last row gives a
// default Preset, and a negative index is read as 0.
Preset Database::presetAtOffset (const juce::String& where, int index, const juce::StringArray& values)
{
    return firstPreset ("SELECT * FROM presets_4 " + where + " LIMIT 1 OFFSET " + juce::String (juce::jmax (0, index)) + ";",
                        values);
}

Preset Database::presetAtOffset (const juce::String& where, int index)
{
    return presetAtOffset (where, index, {});
}

Preset Database::presetByHash (const juce::String& hash)
{
    return firstPreset ("SELECT * FROM presets_4 WHERE hash=? LIMIT 1 OFFSET 0;", { hash });
}

bool Database::hasPreset (const juce::String& hash)
{
    return queryInt ("SELECT COUNT(hash) FROM presets_4 WHERE hash=?;", { hash }) > 0;
}

int Database::countPresets (const juce::String& where, const juce::StringArray& values)
{
    return queryInt ("SELECT COUNT(hash) FROM presets_4 " + where + ";", values);
}

int Database::countPresets (const juce::String& where)
{
    return countPresets (where, {});
}

// Returns the page counted from 0, or -1 if the preset is not among the rows. " AND" is appended
// to the condition, so it must be a WHERE clause with at least one term and no ORDER BY. The
// result fits the list as long as the table's rows stand in date order, as the migration writes
// them.
int Database::pageOfPreset (const juce::String& where, const juce::String& hash)
{
    const auto withHash = where + " AND hash=?";
    if (countPresets (withHash, { hash }) == 0)
        return -1;

    const auto date = queryString ("SELECT created_on FROM presets_4 " + withHash + ";", { hash });
    const auto fromDate = where + " AND created_on >= ?";
    const int m = countPresets (fromDate, { date });
    // Several presets can share a date, so the exact position is searched from the first row of
    // that date on; each try is a query of its own.
    for (int i = 0; i < m; ++i)
    {
        if (presetAtOffset (fromDate, i, { date }).hash == hash)
        {
            // The index is the number of older rows plus the position found: with 20 older rows
            // and i = 3 it is 23, and the division gives the page.
            const int before = countPresets (where + " AND created_on < ?", { date });
            return (before + i) / pageSize;
        }
    }
    return -1;
}

// Returns false, leaving result as it was, when the list is empty or the preset stands at its end
// in that direction. Like pageOfPreset, it needs a WHERE clause to extend and rows in date order.
bool Database::neighbourPreset (bool next, const juce::String& where, const juce::String& hash, Preset& result)
{
    if (countPresets (where) == 0)
        return false;

    const auto withHash = where + " AND hash=?";
    if (countPresets (withHash, { hash }) == 0)
    {
        // A preset that is not in the list, perhaps after the filter changed, leads to the first
        // row in either direction.
        result = presetAtOffset (where, 0);
        return true;
    }

    const auto date = queryString ("SELECT created_on FROM presets_4 " + withHash + ";", { hash });
    if (next)
    {
        // The preset stands near the start of this reduced list. With dates 1, 2, 2, 3 and the
        // first 2 as current, the list is 2, 2, 3, the preset is found at i = 0 and the next one
        // is at 1.
        const auto fromDate = where + " AND created_on >= ?";
        const int m = countPresets (fromDate, { date });
        for (int i = 0; i < m; ++i)
        {
            if (presetAtOffset (fromDate, i, { date }).hash == hash)
            {
                if (i + 1 == m)
                    return false;
                result = presetAtOffset (fromDate, i + 1, { date });
                return true;
            }
        }
        return false;
    }

    const auto upToDate = where + " AND created_on <= ?";
    const int m = countPresets (upToDate, { date });
    // Searched from the end, where the rows of the preset's own date stand. In the same example
    // the list is 1, 2, 2, the first 2 is found at n = 1 and the previous preset is at 0.
    for (int n = m - 1; n >= 0; --n)
    {
        if (presetAtOffset (upToDate, n, { date }).hash == hash)
        {
            if (n == 0)
                return false;
            result = presetAtOffset (upToDate, n - 1, { date });
            return true;
        }
    }
    return false;
}
} // namespace vn
