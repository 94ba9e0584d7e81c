#pragma once
// Shared fixtures of the preset library's tests: a recording message-box poster, a fresh store,
// raw SQLite access for building and inspecting fixture files, and small ZIP archives.

#include "presets/Database.h"
#include "presets/Files.h"
#include "presets/MessageBoxPoster.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <csignal>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace vn::test
{
class RecordingPoster : public MessageBoxPoster
{
public:
    void postMessageBox (const juce::String& text) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        texts.add (text);
    }

    juce::StringArray getTexts() const
    {
        const std::lock_guard<std::mutex> g (mutex);
        return texts;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> g (mutex);
        texts.clear();
    }

private:
    mutable std::mutex mutex;
    juce::StringArray texts;
};

inline juce::File storeRoot()
{
    return juce::File (Files().getRootPath());
}

inline juce::File databaseFile()
{
    return storeRoot().getChildFile ("presets.db");
}

// Removes the whole store so that each test starts without a library.
inline void wipeStore()
{
    storeRoot().deleteRecursively();
}

// A raw connection to a database file, for building fixtures and checking results behind the
// back of vn::Database.
class RawDb
{
public:
    explicit RawDb (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file.getFullPathName();
        sqlite3_busy_timeout (db, 15000);
    }
    ~RawDb() { sqlite3_close (db); }

    RawDb (const RawDb&) = delete;
    RawDb& operator= (const RawDb&) = delete;

    void exec (const juce::String& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec (db, sql.toRawUTF8(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << "SQL failed: " << (error != nullptr ? error : "?") << "\n" << sql;
        sqlite3_free (error);
    }

    // Executes one statement with values bound as texts (a null pointer binds NULL).
    void bound (const char* sql, std::initializer_list<const char*> values)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2 (db, sql, -1, &s, nullptr) != SQLITE_OK)
        {
            ADD_FAILURE() << sqlite3_errmsg (db) << "\n" << sql;
            return;
        }
        int i = 1;
        for (auto* v : values)
        {
            if (v == nullptr)
                sqlite3_bind_null (s, i++);
            else
                sqlite3_bind_text (s, i++, v, -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step (s) != SQLITE_DONE)
            ADD_FAILURE() << sqlite3_errmsg (db) << "\n" << sql;
        sqlite3_finalize (s);
    }

    // Every row of a query, each column as text, NULL shown as "<null>".
    std::vector<std::vector<std::string>> rows (const juce::String& sql)
    {
        std::vector<std::vector<std::string>> result;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &s, nullptr) != SQLITE_OK)
        {
            ADD_FAILURE() << sqlite3_errmsg (db) << "\n" << sql;
            return result;
        }
        while (sqlite3_step (s) == SQLITE_ROW)
        {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count (s); ++i)
            {
                const auto* t = reinterpret_cast<const char*> (sqlite3_column_text (s, i));
                row.push_back (t != nullptr ? t : "<null>");
            }
            result.push_back (std::move (row));
        }
        sqlite3_finalize (s);
        return result;
    }

    std::string value (const juce::String& sql)
    {
        const auto r = rows (sql);
        return r.empty() || r.front().empty() ? std::string() : r.front().front();
    }

    std::vector<std::string> tables()
    {
        std::vector<std::string> names;
        for (const auto& r : rows ("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"))
            names.push_back (r[0]);
        return names;
    }

    // The CREATE statement of a table as stored by SQLite.
    std::string schemaOf (const char* table)
    {
        return value (juce::String ("SELECT sql FROM sqlite_master WHERE name='") + table + "';");
    }

private:
    sqlite3* db = nullptr;
};

// The current, empty schema written straight into the store's presets.db. Tests that open it
// with vn::Database pass no factory archive (nullptr, 0), so its empty catalogue stays as built.
inline void createCurrentDatabase()
{
    RawDb db (databaseFile());
    db.exec (Database::createPresetsTable);
    db.exec (Database::createUsersTable);
    db.exec (Database::createInfoTable);
    db.exec (Database::createQueueTable);
}

// While it lives, no regular file of this process can grow past `bytes` (as under "ulimit -f"):
// writes beyond it come back short or fail, as on a disk that fills up. The signal that would
// end the process is ignored, as a host that survives such a disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        if (setrlimit (RLIMIT_FSIZE, &limited) != 0)
            ADD_FAILURE() << "cannot set the file-size limit";
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// Every file below the folder (the lock file aside), by path relative to it.
inline juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        if (f.getFileName() != ".presets.lock")
            names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

struct ArchiveEntry
{
    juce::String name;
    juce::MemoryBlock bytes;
};

inline juce::MemoryBlock makeZip (const std::vector<ArchiveEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
    {
        // An empty block has no data pointer to copy from: folder entries get an empty stream.
        auto* stream = e.bytes.isEmpty() ? new juce::MemoryInputStream (nullptr, 0, false)
                                         : new juce::MemoryInputStream (e.bytes, true);
        builder.addEntry (stream, 6, e.name, juce::Time (2024, 0, 1, 0, 0));
    }
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace vn::test
