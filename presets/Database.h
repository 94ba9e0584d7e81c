#pragma once

#include "presets/Preset.h"
#include "presets/QueueRow.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vn
{
class Files;
class MessageBoxPoster;
class PresetManager;
class StoreWriter;

// The preset library's SQLite file "presets.db" in the preset store: on first start it is
// unpacked from the built-in factory archive, older schemas are migrated step by step, and every
// other part of the library issues its SQL through the statement operations below, each one
// under the database's recursive lock. Failures are posted as message boxes, never thrown.
//
// Each start also mends what an earlier one may have left broken: the archive's store files are
// checked by size and hash and written again when wrong; a file without the current tables gets
// them, and an empty catalogue the factory rows; a file SQLite refuses is kept under a new name
// and replaced by a new library. Nothing that presets.db holds is deleted or overwritten.
class Database
{
public:
    static constexpr int pageSize = 26;

    // Receives one result row: the column texts (null for SQL NULL) and the column names.
    // Returns 0 to go on.
    using RowCallback = int (*) (void* context, int columnCount, char** columnTexts, char** columnNames);

    // Opens the store's database, unpacking the built-in factory archive when there is none.
    Database (PresetManager* owner, MessageBoxPoster* poster);
    // The same with the factory archive given as bytes.
    Database (PresetManager* owner, MessageBoxPoster* poster, const void* factoryArchive, std::size_t factoryArchiveSize);
    virtual ~Database();

    Database (const Database&) = delete;
    Database& operator= (const Database&) = delete;

    //==============================================================================
    // Statement operations. Values are bound to the statement's parameters ("?") in order, as
    // texts; no outside value is ever spliced into the SQL text.

    // The SQLite result code; 0 when a connection is open.
    int open();
    // First column of the first row as text; empty when there is no row, it is NULL or anything fails.
    juce::String queryString (const juce::String& sql, const juce::StringArray& values = {});
    // queryString read as a decimal integer (0 for the empty text).
    int queryInt (const juce::String& sql, const juce::StringArray& values = {});
    // Runs the statement (or, without values, a text of several statements); the SQLite result code.
    // A failure posts "SQL Error" and closes the connection, which rolls back an open transaction.
    int execute (const juce::String& sql, const juce::StringArray& values = {},
                 RowCallback callback = nullptr, void* context = nullptr);
    // Runs one statement, prepared once, for each row of values (columnsPerRow texts a row,
    // bound in order). shouldStop is asked every few hundred rows; a stop ends it with
    // SQLITE_INTERRUPT and no box. Meant for a transaction the caller holds under the lock.
    int executeForEachRow (const juce::String& sql, const std::vector<std::string_view>& values, int columnsPerRow,
                           const std::function<bool()>& shouldStop = {});
    // "BEGIN ... COMMIT;" around the statements, holding the lock for the whole batch, then a
    // VACUUM once it committed. The result is the batch's.
    int executeInTransaction (const juce::String& sql);
    // Compacts the file; a failure leaves the committed data as it is and reports nothing.
    void vacuum();
    bool tableExists (const juce::String& name);
    // The statements' lock, for a caller that runs several statements as one transaction.
    juce::CriticalSection& getLock() noexcept { return lock; }
    // The open connection, or null (for tests that set the connection's limits).
    sqlite3* getConnection() const noexcept { return connection; }

    //==============================================================================
    // The upload queue (table queue_2). Pairs with an empty key are left out.
    void enqueueCommand (const juce::String& key1, const juce::String& value1,
                         const juce::String& key2 = {}, const juce::String& value2 = {},
                         const juce::String& key3 = {}, const juce::String& value3 = {},
                         const juce::String& key4 = {}, const juce::String& value4 = {},
                         const juce::String& key5 = {}, const juce::String& value5 = {},
                         const juce::String& key6 = {}, const juce::String& value6 = {},
                         const juce::String& key7 = {}, const juce::String& value7 = {},
                         const juce::String& key8 = {}, const juce::String& value8 = {});
    // Deletes every queued row matching the pattern: keys equal, target and values LIKE.
    void removePendingCommands (const juce::String& key1, const juce::String& value1,
                                const juce::String& key2 = {}, const juce::String& value2 = {},
                                const juce::String& key3 = {}, const juce::String& value3 = {},
                                const juce::String& key4 = {}, const juce::String& value4 = {},
                                const juce::String& key5 = {}, const juce::String& value5 = {},
                                const juce::String& key6 = {}, const juce::String& value6 = {},
                                const juce::String& key7 = {}, const juce::String& value7 = {},
                                const juce::String& key8 = {}, const juce::String& value8 = {});
    // Deletes exactly the row that readQueueRow gave (same row id, unchanged columns); a row that
    // was not read from the table deletes the rows whose columns equal it. Never a pattern match,
    // so a newer command queued meanwhile stays.
    void deleteQueueRow (const QueueRow& row);
    // The row at that position in table order; an empty row when there is none.
    QueueRow readQueueRow (int index);
    int countQueueRows();
    // Applies a command to presets_4/users_4 (currentTables) or to presets_tmp/users_tmp.
    void applyCommand (const QueueRow& row, bool currentTables);

    //==============================================================================
    // Catalogue queries over presets_4. `where` is the browser's filter, starting with " WHERE ".

    // Fills the page buffer with up to 26 rows from the offset; count receives the rows placed.
    const Preset* queryPresetPage (const juce::String& where, int offset, int& count);
    Preset presetAtOffset (const juce::String& where, int index);
    Preset presetByHash (const juce::String& hash);
    bool hasPreset (const juce::String& hash);
    int countPresets (const juce::String& where);
    // Page index of the preset under the filter, -1 when it is not under it.
    int pageOfPreset (const juce::String& where, const juce::String& hash);
    // The next or previous preset of the listing; false when there is none.
    bool neighbourPreset (bool next, const juce::String& where, const juce::String& hash, Preset& result);

    juce::File getPath() const { return path; }

    //==============================================================================
    // The current tables, each created by exactly this statement.
    static const char* const createPresetsTable;
    static const char* const createUsersTable;
    static const char* const createInfoTable;
    static const char* const createQueueTable;
    static const char* const createPresetsTmpTable;
    static const char* const createUsersTmpTable;

    // The columns of a user's profile that "set_user_info" may set.
    static const char* const profileColumns[6];
    static bool isProfileColumn (const juce::String& field);

    // How long a statement waits for another process that holds the file.
    static constexpr int busyTimeoutMs = 15000;

private:
    std::array<Preset, pageSize> page;
    int pageCount = 0;
    PresetManager* owner = nullptr;
    MessageBoxPoster* poster = nullptr;
    std::unique_ptr<Files> files;
    std::unique_ptr<StoreWriter> storeWriter;
    sqlite3* connection = nullptr;
    juce::File path;
    juce::CriticalSection lock;
    bool mayCreateFile = true;

    void postMessageBox (const juce::String& text);
    void closeConnection();
    int fetchString (const juce::String& sql, const juce::StringArray& values, juce::String& result);
    bool run (const juce::String& sql, const juce::StringArray& values = {});

    bool restoreFactoryFiles (juce::ZipFile& archive, juce::String& error);
    static int findDatabaseEntry (juce::ZipFile& archive);
    bool writeFactoryDatabase (juce::ZipFile& archive, juce::String& error);
    // Whether SQLite refuses the file as "not a database".
    bool refusesFile();
    // Keeps the refused file under a new name and starts a new library; false when it cannot be moved.
    bool replaceUnreadableFile (juce::ZipFile* archive);
    void completeSchema (juce::ZipFile* archive);
    void importFactoryRows (juce::ZipFile& archive);
    void migrate();
    bool runMigration (const std::function<bool()>& body);
    bool extractPictures();

    int countPresets (const juce::String& where, const juce::StringArray& values);
    Preset presetAtOffset (const juce::String& where, int index, const juce::StringArray& values);
    Preset firstPreset (const juce::String& sql, const juce::StringArray& values);
};
} // namespace vn
