// The preset database's connection and statement operations, and its first start from the
// factory archive (crash-safe, once, with several processes).
#include "PresetTestSupport.h"

#include "presets/Hashes.h"

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using vn::test::RawDb;
using vn::test::RecordingPoster;

// The store is empty before and after a test. No database is created here, because the first start
// tests need it to be missing; the others call createCurrentDatabase themselves.
class DatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        vn::test::wipeStore();
    }
    void TearDown() override { vn::test::wipeStore(); }

    RecordingPoster poster;
};

// Row callback that counts its calls through the context pointer. Returning 0 asks for the next
// row; in sqlite3_exec any other value stops the statement.
int countRows (void* context, int, char**, char**)
{
    ++*static_cast<int*> (context);
    return 0;
}

TEST_F (DatabaseTest, StatementOperations)
{
    vn::test::createCurrentDatabase();
    vn::Database db (nullptr, &poster, nullptr, 0);
    EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");

    EXPECT_TRUE (db.tableExists ("presets_4"));
    EXPECT_TRUE (db.tableExists ("queue_2"));
    EXPECT_FALSE (db.tableExists ("presets"));
    // The name is matched as text, so the quotes in it cannot widen the condition to other tables.
    EXPECT_FALSE (db.tableExists ("presets_4' OR '1'='1"));
    EXPECT_EQ (db.queryString ("SELECT value1 FROM info WHERE key1='db_version';"), "0");

    // Non-ASCII statements are prepared whole; values travel bound, quotes and all.
    EXPECT_EQ (db.queryString (juce::String::fromUTF8 ("SELECT 'Grüße, 音 – ok';")), juce::String::fromUTF8 ("Grüße, 音 – ok"));
    const auto awkward = juce::String::fromUTF8 ("it's; DROP TABLE presets_4; -- é");
    EXPECT_EQ (db.queryString ("SELECT ?;", { awkward }), awkward);
    // The values are bound in order. The doubled quote in the result comes from joining a' and 'b,
    // not from escaping.
    EXPECT_EQ (db.queryString ("SELECT ? || ?;", { "a'", "'b" }), "a''b");

    EXPECT_EQ (db.queryInt ("SELECT 42;"), 42);
    EXPECT_EQ (db.queryInt ("SELECT -7;"), -7);
    // NULL reads as 0 or as an empty string, and so does a missing row as text. A caller that must
    // tell these apart needs another query.
    EXPECT_EQ (db.queryInt ("SELECT NULL;"), 0);
    EXPECT_EQ (db.queryString ("SELECT NULL;"), "");
    EXPECT_EQ (db.queryString ("SELECT hash FROM presets_4;"), "") << "no row";

    EXPECT_EQ (db.execute ("INSERT INTO presets_4(hash, name) VALUES(?, ?);", { "h1", "One" }), 0);
    // Without bound values the text may hold several statements, and all of them run. With h1 from
    // above this makes the three rows counted below.
    EXPECT_EQ (db.execute ("INSERT INTO presets_4(hash) VALUES('h2'); INSERT INTO presets_4(hash) VALUES('h3');"), 0);
    int rows = 0;
    EXPECT_EQ (db.execute ("SELECT * FROM presets_4;", {}, countRows, &rows), 0);
    EXPECT_EQ (rows, 3);
    rows = 0;
    EXPECT_EQ (db.execute ("SELECT * FROM presets_4 WHERE hash=?;", { "h1" }, countRows, &rows), 0);
    EXPECT_EQ (rows, 1);
    EXPECT_TRUE (poster.getTexts().isEmpty());
}

TEST_F (DatabaseTest, CallbackSeesTextsNullsAndNames)
{
    vn::test::createCurrentDatabase();
    vn::Database db (nullptr, &poster, nullptr, 0);
    // NULL columns are counted apart and add nothing to texts, so texts can be shorter than names.
    struct Seen { juce::StringArray texts, names; int nulls = 0; } seen;
    // The lambda captures nothing, so it converts to a plain function pointer; its state travels
    // through the context pointer.
    auto callback = [] (void* c, int n, char** texts, char** names) {
        auto& s = *static_cast<Seen*> (c);
        for (int i = 0; i < n; ++i)
        {
            // An SQL NULL arrives as a null pointer, not as an empty text.
            if (texts[i] == nullptr)
                ++s.nulls;
            else
                s.texts.add (juce::String::fromUTF8 (texts[i]));
            s.names.add (names[i]);
        }
        return 0;
    };
    // Statements with and without bound values must hand the callback the same rows, names and
    // nulls.
    for (const bool boundPath : { false, true })
    {
        seen = {};
        if (boundPath)
            db.execute ("SELECT ? AS a, NULL AS b, 3 AS c;", { juce::String::fromUTF8 ("ä") }, callback, &seen);
        else
            db.execute (juce::String::fromUTF8 ("SELECT 'ä' AS a, NULL AS b, 3 AS c;"), {}, callback, &seen);
        // The number 3 arrives as text, and the NULL between the two values leaves no gap in the
        // list.
        EXPECT_EQ (seen.texts.joinIntoString ("|"), juce::String::fromUTF8 ("ä|3")) << boundPath;
        EXPECT_EQ (seen.names.joinIntoString (","), "a,b,c");
        EXPECT_EQ (seen.nulls, 1);
    }
}

TEST_F (DatabaseTest, FailuresPostSqlErrorAndTheNextStatementReopens)
{
    vn::test::createCurrentDatabase();
    vn::Database db (nullptr, &poster, nullptr, 0);

    // A failed query returns the same empty string as a query without rows; just the posted
    // message tells them apart.
    EXPECT_EQ (db.queryString ("SELEKT 1;"), "");
    ASSERT_EQ (poster.getTexts().size(), 1);
    EXPECT_EQ (poster.getTexts()[0], "SQL Error\nnear \"SELEKT\": syntax error");

    poster.clear();
    EXPECT_NE (db.execute ("INSERT INTO nosuch VALUES(1);"), 0);
    ASSERT_EQ (poster.getTexts().size(), 1);
    EXPECT_EQ (poster.getTexts()[0], "SQL Error\nno such table: nosuch");

    poster.clear();
    // A statement with bound values fails in the same way as a plain one: non-zero result and
    // exactly one message.
    EXPECT_NE (db.execute ("UPDATE nosuch SET a=? WHERE b=?;", { "1", "2" }), 0);
    EXPECT_EQ (poster.getTexts(), juce::StringArray ("SQL Error\nno such table: nosuch"));

    // The connection was closed; the next statement opens it again.
    poster.clear();
    EXPECT_EQ (db.queryString ("SELECT value1 FROM info;"), "0");
    EXPECT_TRUE (poster.getTexts().isEmpty());
}

TEST_F (DatabaseTest, AFailedBatchLeavesTheTablesAsBefore)
{
    vn::test::createCurrentDatabase();
    vn::Database db (nullptr, &poster, nullptr, 0);
    // This row is committed on its own first, so the failing batch has something to delete and
    // then give back.
    ASSERT_EQ (db.executeInTransaction ("INSERT INTO presets_4(hash) VALUES('kept');"), 0);

    // The first two statements succeed and the third fails. The rollback has to undo both the
    // insert of 'a' and the delete of 'kept'.
    EXPECT_NE (db.executeInTransaction ("INSERT INTO presets_4(hash) VALUES('a');DELETE FROM presets_4 WHERE hash='kept';"
                                        "INSERT INTO nosuch VALUES(1);"), 0);
    // One message for the whole batch: undoing it must not post a second one.
    EXPECT_EQ (poster.getTexts().size(), 1);
    EXPECT_EQ (db.queryString ("SELECT group_concat(hash) FROM presets_4;"), "kept");
    // And the file is not left in a transaction: another connection can write.
    RawDb raw (vn::test::databaseFile());
    // With a transaction still open on the first connection, this write would find the database
    // locked.
    raw.exec ("INSERT INTO presets_4(hash) VALUES('other');");
    EXPECT_EQ (db.countPresets (" WHERE 1=1"), 2);
}

TEST_F (DatabaseTest, ABatchThatCommittedSucceedsWhenTheCompactionAfterItFails)
{
    vn::test::createCurrentDatabase();
    vn::Database db (nullptr, &poster, nullptr, 0);
    ASSERT_EQ (db.executeInTransaction ("INSERT INTO presets_4(hash) VALUES('first');"), 0);
    // VACUUM works through an attached scratch database: with no attachment allowed it fails.
    ASSERT_NE (db.getConnection(), nullptr);
    sqlite3_limit (db.getConnection(), SQLITE_LIMIT_ATTACHED, 0);
    // Shows that the limit really makes VACUUM fail; without this check the test could pass with a
    // compaction that worked.
    ASSERT_NE (sqlite3_exec (db.getConnection(), "VACUUM;", nullptr, nullptr, nullptr), SQLITE_OK);

    // The rows are committed before the compaction starts, so its failure must change neither the
    // result nor the poster.
    EXPECT_EQ (db.executeInTransaction ("INSERT INTO presets_4(hash) VALUES('second');"), 0);
    EXPECT_TRUE (poster.getTexts().isEmpty());
    EXPECT_EQ (db.queryString ("SELECT group_concat(hash) FROM presets_4 ORDER BY hash;"), "first,second");
    RawDb raw (vn::test::databaseFile());
    raw.exec ("INSERT INTO presets_4(hash) VALUES('other');");
    EXPECT_EQ (db.countPresets (" WHERE 1=1"), 3);
}

TEST_F (DatabaseTest, BatchesNeverInterleaveWithOtherThreads)
{
    vn::test::createCurrentDatabase();
    vn::Database db (nullptr, &poster, nullptr, 0);
    std::atomic<bool> done { false };
    std::atomic<int> oddCounts { 0 };

    // The reader uses the same Database object and so the same connection, where SQLite itself
    // would show the rows of an unfinished transaction. Database has to keep other threads out
    // while a batch runs. Each batch adds two rows, so an odd count means the reader got in
    // between.
    std::thread reader ([&] {
        while (! done)
            if (db.queryInt ("SELECT COUNT(hash) FROM presets_4;") % 2 != 0)
                ++oddCounts;
    });
    for (int i = 0; i < 40; ++i)
        db.executeInTransaction ("INSERT INTO presets_4(hash) VALUES('a" + juce::String (i) + "');"
                                 "INSERT INTO presets_4(hash) VALUES('b" + juce::String (i) + "');");
    // Must be set before the join, because the reader loops until it sees the flag.
    done = true;
    reader.join();

    EXPECT_EQ (db.countPresets (" WHERE 1=1"), 80);
    EXPECT_EQ (oddCounts.load(), 0);
    EXPECT_TRUE (poster.getTexts().isEmpty());
}

//==============================================================================
// First start

juce::MemoryBlock databaseBytes (int presets)
{
    const auto file = juce::File::createTempFile (".db");
    {
        // The inner block ends the connection before the file is read below, so the bytes form a
        // complete database.
        RawDb raw (file);
        raw.exec (vn::Database::createPresetsTable);
        raw.exec (vn::Database::createUsersTable);
        raw.exec (vn::Database::createInfoTable);
        raw.exec (vn::Database::createQueueTable);
        for (int i = 0; i < presets; ++i)
            raw.exec ("INSERT INTO presets_4 VALUES('" + juce::String::toHexString (i).paddedLeft ('0', 32)
                      + "', '', 'Preset " + juce::String (i) + "', 'Factory', '2024-01-01', 'pad', 'untagged', 0, 0, 1, 12, 0);");
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    file.deleteFile();
    return bytes;
}

// Store files are named by their content, as in the built-in archive.
const juce::String hashA = vn::presetHash ("preset a", 8);
// The 8 is the byte length of the text. Name and content must agree, since an unpacked file whose
// bytes do not match its name counts as missing.
const juce::String hashB = vn::presetHash ("preset b", 8);

// Two folder levels of one character each, then the full hash: "ab12" would give "a/b/ab12.dat".
juce::String storeName (const juce::String& hash)
{
    return hash.substring (0, 1) + "/" + hash.substring (1, 2) + "/" + hash + ".dat";
}

// Besides two proper store files and the database, the archive holds two entries whose ".." parts
// lead out of the store and one file that is not named like a store file. hashB's file has no
// folder entries of its own, so unpacking cannot rely on them.
juce::MemoryBlock testArchive (int presets = 3)
{
    return vn::test::makeZip ({
        { hashA.substring (0, 1) + "/", {} },
        { hashA.substring (0, 1) + "/" + hashA.substring (1, 2) + "/", {} },
        { storeName (hashA), vn::test::bytesOf ("preset a") },
        { storeName (hashB), vn::test::bytesOf ("preset b") },
        { "../escaped.dat", vn::test::bytesOf ("outside") },
        { hashA.substring (0, 1) + "/" + hashA.substring (1, 2) + "/../../../escaped2.dat", vn::test::bytesOf ("outside") },
        { "notes.txt", vn::test::bytesOf ("ignored") },
        { "presets.db", databaseBytes (presets) },
    });
}

TEST_F (DatabaseTest, FirstStartUnpacksTheArchiveIntoTheStore)
{
    const auto archive = testArchive();
    {
        vn::Database db (nullptr, &poster, archive.getData(), archive.getSize());
        EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
        EXPECT_EQ (db.countPresets (" WHERE verified = 1"), 3);
        EXPECT_EQ (db.countQueueRows(), 0);
    }
    const auto root = vn::test::storeRoot();
    EXPECT_EQ (root.getChildFile (storeName (hashA)).loadFileAsString(), "preset a");
    EXPECT_EQ (root.getChildFile (storeName (hashB)).loadFileAsString(), "preset b");
    EXPECT_FALSE (root.getChildFile ("notes.txt").exists());
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("escaped.dat").exists());
    EXPECT_FALSE (root.getParentDirectory().getParentDirectory().getChildFile ("escaped2.dat").exists());
    EXPECT_FALSE (root.getChildFile ("escaped2.dat").exists());

    // No temporary files are left beside the store files.
    juce::StringArray expected { storeName (hashA), storeName (hashB), "presets.db" };
    // The comparison depends on order, and which of the two hashes sorts first is not fixed here.
    // Comparing the complete list also catches any extra file.
    expected.sort (false);
    EXPECT_EQ (vn::test::filesBelow (root), expected);
}

TEST_F (DatabaseTest, AFailedFirstStartLeavesNoDatabaseAndTheNextStartCompletesIt)
{
    const auto archive = testArchive();
    const auto root = vn::test::storeRoot();
    const auto blocked = root.getChildFile (storeName (hashB));
    // Creating a file below this path turns the name of hashB's store file into a folder that is
    // not empty.
    ASSERT_TRUE (blocked.getChildFile ("in-the-way").create()) << "a full folder in the way makes writing that entry fail";

    {
        vn::Database db (nullptr, &poster, archive.getData(), archive.getSize());
        ASSERT_EQ (poster.getTexts().size(), 1);
        EXPECT_TRUE (poster.getTexts()[0].startsWith ("Can't Open Database\n")) << poster.getTexts()[0];
        EXPECT_FALSE (vn::test::databaseFile().exists());

        poster.clear();
        // A later statement tries to open the database again and fails with its own message; the
        // count then reads as 0.
        EXPECT_EQ (db.countPresets (" WHERE 1=1"), 0);
        EXPECT_EQ (poster.getTexts(), juce::StringArray ("Can't Open Database\nunable to open database file\n"));
        EXPECT_FALSE (vn::test::databaseFile().exists()) << "no empty database is created in its place";
    }
    // The entry written before the failure stays, so the next start finds a half-filled store.
    ASSERT_TRUE (root.getChildFile (storeName (hashA)).existsAsFile());

    // An entry already written is checked again: one whose bytes are not the content its name
    // says counts as missing and is written again.
    root.getChildFile (storeName (hashA)).replaceWithText ("damaged");
    blocked.deleteRecursively();
    poster.clear();
    {
        vn::Database db (nullptr, &poster, archive.getData(), archive.getSize());
        EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
        EXPECT_EQ (db.countPresets (" WHERE 1=1"), 3);
    }
    EXPECT_EQ (root.getChildFile (storeName (hashA)).loadFileAsString(), "preset a");
    EXPECT_EQ (blocked.loadFileAsString(), "preset b");
}

TEST_F (DatabaseTest, AMissingOrBrokenArchiveIsReported)
{
    const auto noDatabase = vn::test::makeZip ({ { storeName (hashA), vn::test::bytesOf ("preset a") } });
    const juce::MemoryBlock notAZip = vn::test::bytesOf ("this is no zip archive");
    // The pairs hold bare addresses, so both memory blocks have to live until the loop is done.
    // The three cases are no archive, a proper zip without a database, and bytes that are no zip.
    const std::pair<const void*, size_t> archives[] = {
        { nullptr, 0 }, { noDatabase.getData(), noDatabase.getSize() }, { notAZip.getData(), notAZip.getSize() }
    };
    for (const auto& [data, size] : archives)
    {
        poster.clear();
        vn::Database db (nullptr, &poster, data, size);
        ASSERT_EQ (poster.getTexts().size(), 1);
        EXPECT_TRUE (poster.getTexts()[0].startsWith ("Can't Open Database\n"));
        EXPECT_FALSE (vn::test::databaseFile().exists());
    }
}

// Runs body in a child process; returns its exit code.
template <typename Body>
pid_t runInChild (Body body)
{
    // Returns the child's process id at once, while body still runs there. The child leaves
    // through _exit, so it never returns into the test runner and runs no exit handlers of the
    // parent's copy.
    const pid_t pid = fork();
    if (pid == 0)
        _exit (body());
    return pid;
}

// Waits for the child to end. 100 stands for a child that did not exit by itself, for example one
// ended by a signal.
int exitCodeOf (pid_t pid)
{
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : 100;
}

TEST_F (DatabaseTest, TwoProcessesStartAtOnceAndUnpackOnce)
{
    const auto archive = testArchive (30);
    // The result is 0 when nothing was posted and all 30 presets are there. A wrong count adds 50,
    // so 51 means one message and a wrong count.
    auto start = [&archive] {
        RecordingPoster p;
        vn::Database db (nullptr, &p, archive.getData(), archive.getSize());
        const int n = db.countPresets (" WHERE 1=1");
        return p.getTexts().size() + (n == 30 ? 0 : 50);
    };
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i)
        children.push_back (runInChild (start));
    // The parent starts as well before it waits for anyone, so four processes compete for the
    // first start.
    const int here = start();
    for (auto pid : children)
        EXPECT_EQ (exitCodeOf (pid), 0);
    EXPECT_EQ (here, 0);
}

TEST_F (DatabaseTest, TwoProcessesUseOneDatabaseWithoutErrors)
{
    vn::test::createCurrentDatabase();
    // The database is opened inside the lambda and so after the fork: an SQLite connection must
    // not be carried from a parent into its child.
    auto work = [] (const char* who) {
        RecordingPoster p;
        vn::Database db (nullptr, &p, nullptr, 0);
        for (int i = 0; i < 60; ++i)
        {
            // The prefix keeps the two processes apart: "child0" and "parent0" are different
            // presets.
            const auto hash = juce::String (who) + juce::String (i);
            db.enqueueCommand ("new_preset", hash, "created_on", "2024-01-01", "name", "n", "parent_hash", "", "version", "12");
            db.enqueueCommand ("set_rating", hash, "value", "3");
            // Six times per process, for i = 0, 10 up to 50, a batch transaction joins the single
            // commands and the reads.
            if (i % 10 == 0)
                db.executeInTransaction ("UPDATE presets_4 SET user_tag='pad' WHERE hash='" + hash + "';");
            db.countPresets (" WHERE 1=1");
            db.readQueueRow (0);
        }
        return p.getTexts().size();
    };
    const pid_t child = runInChild ([&] { return work ("child"); });
    const int here = work ("parent");
    EXPECT_EQ (exitCodeOf (child), 0) << "message boxes in the child";
    EXPECT_EQ (here, 0);

    RawDb raw (vn::test::databaseFile());
    // Two processes with 60 presets each make 120 rows, and two commands for each preset make 240
    // queue rows.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM presets_4;"), "120");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM queue_2;"), "240");
}
} // namespace
