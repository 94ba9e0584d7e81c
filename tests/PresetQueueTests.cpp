// The upload queue: its rows, the commands and how they change the tables, the pattern that
// drops replaced commands, the exact removal of uploaded rows, and hostile texts in every field.
#include "PresetTestSupport.h"

#include "presets/QueueRow.h"

namespace
{
using vn::test::RawDb;

// The seven calls leave five pairs. The empty key is dropped, the second "name" replaces the first
// instead of adding a pair, and "parent_hash" counts although its value is empty.
TEST (QueueRow, PairsAreKeptInAscendingKeyOrder)
{
    vn::QueueRow row ("new_preset", "h");
    row.setParam ("version", "12");
    row.setParam ("name", "first");
    row.setParam ("", "dropped");
    row.setParam ("created_on", "2024-01-01");
    row.setParam ("parent_hash", "");
    row.setParam ("name", "second");
    row.setParam ("Zeta", "upper case sorts first");

    EXPECT_EQ (row.getNumParams(), 5);
    // Keys sort by character code, so "Zeta" comes before all the lower case keys. Positions
    // therefore depend only on the keys and not on the order of the calls, which is why index 2 is
    // "name" below.
    const char* keys[] = { "Zeta", "created_on", "name", "parent_hash", "version" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (row.getParamKey (i), keys[i]);
    EXPECT_EQ (row.getParamValue (2), "second");
    // With five pairs the valid positions are 0 to 4. One past the end and -1 both give an empty
    // text, so a caller may ask for a fixed number of pairs without checking first.
    EXPECT_EQ (row.getParamKey (5), "");
    EXPECT_EQ (row.getParamValue (-1), "");
    EXPECT_TRUE (row.hasParam ("parent_hash"));
    EXPECT_FALSE (row.hasParam (""));
    EXPECT_EQ (row.getParam ("missing"), "");
    EXPECT_FALSE (row.hasParam ("missing")) << "getParam does not add the pair";
    EXPECT_TRUE (row.isCommand ("new_preset"));
    // Command names are compared with regard to case, unlike the LIKE patterns that drop pending
    // commands further down.
    EXPECT_FALSE (row.isCommand ("New_preset"));
}

// Each test starts with an empty catalogue in which both table sets exist: the current tables, and
// the tmp tables that applyCommand changes when its second argument is false. The library under
// test and the raw connections work on the same file, so a test can check what was really stored.
class QueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters. The wipe removes what an earlier test left, the current tables are
        // made next, and the tmp tables must be there before a test applies a command to them.
        vn::test::wipeStore();
        vn::test::createCurrentDatabase();
        RawDb raw (vn::test::databaseFile());
        raw.exec (vn::Database::createPresetsTmpTable);
        raw.exec (vn::Database::createUsersTmpTable);
        db = std::make_unique<vn::Database> (nullptr, &poster, nullptr, 0);
    }
    void TearDown() override
    {
        // The library is closed before its files are wiped. The check for messages comes after the
        // reset, so that anything posted while closing counts too; a test that expects silence
        // needs no check of its own.
        db.reset();
        EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
        vn::test::wipeStore();
    }

    void addPreset (const char* table, const char* hash, const char* parent, const char* name)
    {
        // A table name cannot be bound as a parameter, so it is joined into the text while the
        // three values that vary are bound. The fixed values give author alice, community tag
        // "pad", user tag "untagged", community rating 150, user rating 0, not verified, version
        // 12 and not private.
        db->execute (juce::String ("INSERT INTO ") + table + " VALUES(?, ?, ?, 'alice', '2024-01-01', 'pad', 'untagged', "
                     "'150', '0', '0', '12', '0');", { hash, parent, name });
    }

    // Each call opens a connection of its own, so the tests see what has reached the file and not
    // what the library may hold in memory.
    std::vector<std::vector<std::string>> rows (const juce::String& sql) { return RawDb (vn::test::databaseFile()).rows (sql); }
    std::string value (const juce::String& sql) { return RawDb (vn::test::databaseFile()).value (sql); }

    vn::test::RecordingPoster poster;
    std::unique_ptr<vn::Database> db;
};

TEST_F (QueueTest, NewPresetIsAppliedAndQueuedInColumnOrder)
{
    // One call does two things: it changes the current tables at once and stores the command for a
    // later upload. The command and its target come first, then the pairs.
    db->enqueueCommand ("new_preset", "h1", "created_on", "2024-02-03", "name", "My Pad", "parent_hash", "p0", "version", "12");

    // The command names only four columns. The others get their starting values: no author, both
    // tags "untagged", ratings and verified 0, and private 1, since a new preset is not public
    // until set_public says so.
    EXPECT_EQ (rows ("SELECT * FROM presets_4;"),
               (std::vector<std::vector<std::string>> { { "h1", "p0", "My Pad", "", "2024-02-03", "untagged", "untagged",
                                                          "0", "0", "0", "12", "1" } }));
    // A queue row has sixteen columns: the command, its target and seven pairs. Four pairs fill
    // columns three to ten, and the six left over hold empty texts.
    EXPECT_EQ (rows ("SELECT * FROM queue_2;"),
               (std::vector<std::vector<std::string>> { { "new_preset", "h1", "created_on", "2024-02-03", "name", "My Pad",
                                                          "parent_hash", "p0", "version", "12", "", "", "", "", "", "" } }));
    EXPECT_EQ (db->countQueueRows(), 1);

    const auto row = db->readQueueRow (0);
    EXPECT_EQ (row.getKey1(), "new_preset");
    EXPECT_EQ (row.getValue1(), "h1");
    EXPECT_EQ (row.getParam ("name"), "My Pad");
    EXPECT_EQ (row.getNumParams(), 4);
    // The row id travels with the row that was read; deleteQueueRow needs it to tell this row from
    // another with the same texts.
    EXPECT_GE (row.getRowId(), 0);
    EXPECT_EQ (db->presetByHash ("h1").version, 12);
    EXPECT_TRUE (db->presetByHash ("h1").isPrivate);
}

// Twenty commands run against both table sets. Every run starts from the same four presets and one
// user, so the cases do not depend on each other's order.
TEST_F (QueueTest, CommandsChangeTheirTables)
{
    struct Case
    {
        const char* what;
        vn::QueueRow row;
        const char* query;   // over P (presets) or U (users); the result expected
        const char* expected;
    };
    // Without a key the pair is empty and setParam drops it, so make ("delete", "h2") gives a row
    // that has a target and no pairs.
    auto make = [] (const char* command, const char* target, const char* key = "", const char* v = "") {
        vn::QueueRow r (command, target);
        r.setParam (key, v);
        return r;
    };
    // The presets form a small tree: h1 is the root, h2 its child, and h3 and h4 are children of
    // h2. Deleting h2 moves h3 and h4 up to h1, hence "h1,h1"; deleting h1 leaves h2 with an empty
    // parent. For set_public only the text "1" makes a preset public, so "true" and an empty value
    // both give private 1. In set_user_info the key names a column, so a key that is no known
    // field must change nothing and add no user.
    const Case cases[] = {
        { "set_public 1", make ("set_public", "h1", "value", "1"), "SELECT private FROM P WHERE hash='h1'", "0" },
        { "set_public 0", make ("set_public", "h1", "value", "0"), "SELECT private FROM P WHERE hash='h1'", "1" },
        { "set_public true", make ("set_public", "h1", "value", "true"), "SELECT private FROM P WHERE hash='h1'", "1" },
        { "set_public empty", make ("set_public", "h1", "value", ""), "SELECT private FROM P WHERE hash='h1'", "1" },
        { "set_tag", make ("set_tag", "h1", "value", "bass"), "SELECT user_tag FROM P WHERE hash='h1'", "bass" },
        { "set_rating", make ("set_rating", "h1", "value", "4"), "SELECT user_rating FROM P WHERE hash='h1'", "4" },
        { "verify", make ("verify", "h1", "value", "1"), "SELECT verified FROM P WHERE hash='h1'", "1" },
        { "rename", make ("rename_preset", "h1", "value", "It's new"), "SELECT name FROM P WHERE hash='h1'", "It's new" },
        { "change_author", make ("change_author", "h1", "value", "bob"), "SELECT author FROM P WHERE hash='h1'", "bob" },
        { "other target untouched", make ("set_tag", "h1", "value", "bass"), "SELECT user_tag FROM P WHERE hash='h2'", "untagged" },
        { "delete removes the row", make ("delete", "h2"), "SELECT COUNT(*) FROM P WHERE hash='h2'", "0" },
        { "delete re-parents children", make ("delete", "h2"), "SELECT group_concat(parent_hash, ',') FROM P WHERE hash IN ('h3', 'h4')", "h1,h1" },
        { "delete of a root gives children no parent", make ("delete", "h1"), "SELECT parent_hash FROM P WHERE hash='h2'", "" },
        { "delete of a missing preset", make ("delete", "zz"), "SELECT COUNT(*) FROM P", "4" },
        { "set_user_info existing", make ("set_user_info", "alice", "website", "example.org/a'b"), "SELECT website FROM U WHERE name='alice'", "example.org/a'b" },
        { "set_user_info new user", make ("set_user_info", "carol", "teaser", "Hi"), "SELECT name || '|' || teaser || '|' || IFNULL(website, 'NULL') FROM U WHERE name='carol'", "carol|Hi|NULL" },
        { "set_user_info unknown field", make ("set_user_info", "dave", "name", "x"), "SELECT COUNT(*) FROM U", "1" },
        { "set_user_info column injection", make ("set_user_info", "alice", "teaser='x', website", "y"), "SELECT teaser || website FROM U WHERE name='alice'", "old teaserold site" },
        { "unknown command", make ("set_everything", "h1", "value", "1"), "SELECT name || user_tag || private FROM P WHERE hash='h1'", "Rootuntagged0" },
        { "empty command", vn::QueueRow(), "SELECT COUNT(*) FROM P", "4" },
    };

    for (const bool current : { true, false })
    {
        const juce::String presets (current ? "presets_4" : "presets_tmp");
        const juce::String users (current ? "users_4" : "users_tmp");
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (current ? " (current)" : " (downloaded)"));
            // One batch, so that the fixture costs one write to disk.
            juce::String setup ("BEGIN; DELETE FROM presets_4; DELETE FROM presets_tmp; DELETE FROM users_4; DELETE FROM users_tmp;");
            for (const char* table : { "presets_4", "presets_tmp" })
            {
                setup << "INSERT INTO " << table << " VALUES('h1', '', 'Root', 'alice', '2024-01-01', 'pad', 'untagged', '150', '0', '0', '12', '0');"
                      << "INSERT INTO " << table << " VALUES('h2', 'h1', 'Child', 'alice', '2024-01-01', 'pad', 'untagged', '150', '0', '0', '12', '0');"
                      << "INSERT INTO " << table << " VALUES('h3', 'h2', 'Grandchild 1', 'alice', '2024-01-01', 'pad', 'untagged', '150', '0', '0', '12', '0');"
                      << "INSERT INTO " << table << " VALUES('h4', 'h2', 'Grandchild 2', 'alice', '2024-01-01', 'pad', 'untagged', '150', '0', '0', '12', '0');";
            }
            for (const char* table : { "users_4", "users_tmp" })
                setup << "INSERT INTO " << table << "(name, teaser, website) VALUES('alice', 'old teaser', 'old site');";
            // A result of 0 is SQLite's code for success. ASSERT stops the test here, because the
            // cases mean nothing on tables that were only partly filled.
            ASSERT_EQ (db->execute (setup + "COMMIT;"), 0);

            // The row is applied directly and not through enqueueCommand, because only this call
            // lets the test choose the table set.
            db->applyCommand (c.row, current);
            // The space belongs to the pattern: " P" and " U" occur only where a table is named,
            // so "FROM P WHERE" becomes "FROM presets_4 WHERE" while column names stay as they
            // are.
            const auto sql = juce::String (c.query).replace (" P", " " + presets).replace (" U", " " + users);
            EXPECT_EQ (value (sql + ";"), c.expected);

            // The other table set is never touched.
            const juce::String otherPresets (current ? "presets_tmp" : "presets_4");
            // Each preset is joined into one text. In "h2h1Childuntagged000alice" h2 is the hash,
            // h1 the parent, and the three zeros are private, user_rating and verified.
            EXPECT_EQ (value ("SELECT group_concat(hash || parent_hash || name || user_tag || private || user_rating || verified || author, ';') FROM " + otherPresets + ";"),
                       "h1Rootuntagged000alice;h2h1Childuntagged000alice;h3h2Grandchild 1untagged000alice;h4h2Grandchild 2untagged000alice");
        }
    }
}

TEST_F (QueueTest, ReplacedCommandsAreDroppedByPattern)
{
    addPreset ("presets_4", "h1", "", "Root");
    addPreset ("presets_4", "h2", "", "Other");

    // Rating twice before a sync leaves one row with the second value.
    for (const char* rating : { "3", "5" })
    {
        // enqueueCommand only adds a row, so a caller who wants the new value to replace the
        // waiting one must remove that first. The "%" stands for any earlier value; without this
        // step both 3 and 5 would be waiting.
        db->removePendingCommands ("set_rating", "h1", "value", "%");
        db->enqueueCommand ("set_rating", "h1", "value", rating);
    }
    db->enqueueCommand ("set_rating", "h2", "value", "1");
    EXPECT_EQ (rows ("SELECT value1, value2 FROM queue_2;"),
               (std::vector<std::vector<std::string>> { { "h1", "5" }, { "h2", "1" } }));
    EXPECT_EQ (value ("SELECT user_rating FROM presets_4 WHERE hash='h1';"), "5");

    // LIKE: "_" matches one character, letters match regardless of case, the pairs must agree.
    db->enqueueCommand ("set_user_info", "alice", "website", "abc");
    db->enqueueCommand ("set_user_info", "alice", "teaser", "abc");
    // The target "ALICE" matches "alice" and "a_c" matches "abc", so the website row goes. The
    // teaser row holds the same value but stays, because its key is different.
    db->removePendingCommands ("set_user_info", "ALICE", "website", "a_c");
    EXPECT_EQ (value ("SELECT group_concat(key2) FROM queue_2 WHERE key1='set_user_info';"), "teaser");

    // A target "%" matches every target; a different command matches nothing.
    db->removePendingCommands ("set_tag", "%", "value", "%");
    // Three rows wait here: the ratings of h1 and h2 and the teaser of alice. The set_rating
    // pattern then takes both ratings and leaves the teaser.
    EXPECT_EQ (db->countQueueRows(), 3);
    db->removePendingCommands ("set_rating", "%", "value", "%");
    EXPECT_EQ (db->countQueueRows(), 1);

    // An empty pattern value matches only the empty text; fewer pairs than the row has match nothing.
    db->enqueueCommand ("delete", "h9");
    db->removePendingCommands ("set_user_info", "alice", "teaser", "");
    // A pattern without pairs asks for empty pair columns, so it does not mean "any pairs". It
    // fits the delete row, which was stored without pairs, but not the teaser row.
    db->removePendingCommands ("set_user_info", "alice");
    EXPECT_EQ (db->countQueueRows(), 2);
    db->removePendingCommands ("delete", "h9");
    EXPECT_EQ (db->countQueueRows(), 1);
}

TEST_F (QueueTest, TheUploaderRemovesExactlyTheRowItSent)
{
    // Sent: website "my_site". Meanwhile the user changes it to "my-site", which replaces the
    // pending row. Removing the sent row must keep the newer one ("_" would match "-" as a pattern).
    db->enqueueCommand ("set_user_info", "alice", "website", "my_site");
    // The row read here is a copy that outlives the stored one, as it would while an upload is
    // under way. By the time it is handed to deleteQueueRow, the stored row is gone and another
    // stands in its place.
    const auto sent = db->readQueueRow (0);
    db->removePendingCommands ("set_user_info", "alice", "website", "%");
    db->enqueueCommand ("set_user_info", "alice", "website", "my-site");
    // The row id alone would not be enough here. Unless a table uses AUTOINCREMENT, SQLite gives a
    // new row the largest id in use plus one, so a row added to a queue that has just been emptied
    // can get the id of the removed one. The texts have to agree as well, and exactly.
    db->deleteQueueRow (sent);
    EXPECT_EQ (rows ("SELECT value2 FROM queue_2;"), (std::vector<std::vector<std::string>> { { "my-site" } }));

    // The same with letters that differ only in case.
    db->enqueueCommand ("rename_preset", "h1", "value", "Foo");
    // Index 0 is still the website row from above, so the rename is at index 1.
    const auto renamed = db->readQueueRow (1);
    db->removePendingCommands ("rename_preset", "h1", "value", "%");
    db->enqueueCommand ("rename_preset", "h1", "value", "FOO");
    db->deleteQueueRow (renamed);
    EXPECT_EQ (value ("SELECT value2 FROM queue_2 WHERE key1='rename_preset';"), "FOO");

    // The row that was read goes, and only that one, even when an identical command follows it.
    db->enqueueCommand ("set_tag", "h1", "value", "pad");
    db->enqueueCommand ("set_tag", "h1", "value", "pad");
    const int before = db->countQueueRows();
    // Four rows wait: website, rename and two equal tags. Index 4 - 2 = 2 is the first of the two
    // tags, and its twin at index 3 has to survive, so equal texts alone must not decide.
    db->deleteQueueRow (db->readQueueRow (before - 2));
    EXPECT_EQ (db->countQueueRows(), before - 1);
    EXPECT_EQ (value ("SELECT COUNT(*) FROM queue_2 WHERE key1='set_tag';"), "1");
    db->deleteQueueRow (db->readQueueRow (0));
    // The website row for alice was the oldest. With it gone the rename for h1 moves up to index
    // 0, which shows that rows are read in the order in which they were queued.
    EXPECT_EQ (db->readQueueRow (0).getValue1(), "h1");
}

// Rows as another writer (an older migration, a hand edit) may have stored them: the uploader
// still removes exactly the row it read, by its row id, and nothing else; otherwise the same row
// would be sent again and again and the queue would never drain.
TEST_F (QueueTest, RowsOfAnyStoredShapeAreRemovedExactly)
{
    // Each entry fills the first ten of the sixteen columns. What they share is that the pairs,
    // once read, no longer line up with the columns they came from, so a delete that compared the
    // row pair by pair with its columns would miss them.
    const char* const shapes[][2] = {
        { "keys out of order", "('new_preset', 'h1', 'version', '12', 'name', 'N', 'created_on', '2024-01-01', 'parent_hash', '')" },
        { "a key twice", "('set_tag', 'h1', 'value', 'pad', 'value', 'bass', '', '', '', '')" },
        { "a value under an empty key", "('set_tag', 'h1', '', 'lost', 'value', 'pad', '', '', '', '')" },
        { "NULL columns", "('set_user_info', NULL, 'teaser', NULL, NULL, NULL, '', '', '', '')" },
        { "a gap between pairs", "('set_rating', 'h1', '', '', 'value', '3', '', '', 'zzz', 'x')" },
    };
    const juce::String insert ("INSERT INTO queue_2(key1, value1, key2, value2, key3, value3, key4, value4, key5, value5) VALUES");
    for (const auto& [what, values] : shapes)
    {
        SCOPED_TRACE (what);
        {
            RawDb raw (vn::test::databaseFile());
            raw.exec ("DELETE FROM queue_2;");
            raw.exec (insert + values + ";");
        }
        const auto read = db->readQueueRow (0);
        // Behind it another command, then what the row reads as, stored in order.
        db->enqueueCommand ("unknown", "x");
        // This stores the same content in tidy form. The plain INSERT leaves the preset and user
        // tables alone, which enqueueCommand would change for a known command.
        db->execute ("INSERT INTO queue_2(key1, value1, key2, value2, key3, value3, key4, value4, key5, value5, key6, value6, "
                     "key7, value7, key8, value8) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                     [&read] {
                         juce::StringArray columns { read.getKey1(), read.getValue1() };
                         // Seven pairs are always asked for. Positions past the last pair give
                         // empty texts, so the list has 2 + 7 * 2 = 16 entries, one for each
                         // placeholder.
                         for (int i = 0; i < 7; ++i)
                             columns.addArray ({ read.getParamKey (i), read.getParamValue (i) });
                         return columns;
                     }());
        ASSERT_EQ (db->countQueueRows(), 3);

        db->deleteQueueRow (read);
        EXPECT_EQ (db->countQueueRows(), 2) << "the row that was read is gone";
        EXPECT_EQ (db->readQueueRow (0).getKey1(), "unknown");
        // With the first row gone, "unknown" is at index 0 and the tidy copy at index 1. The copy
        // reads the same as the deleted row, so only its row id keeps it from being taken for that
        // row.
        const auto normalised = db->readQueueRow (1);
        EXPECT_EQ (normalised.getKey1(), read.getKey1()) << "the same command stored in order stays";

        // Deleting the same read row again removes nothing, even where its columns now match.
        db->deleteQueueRow (read);
        EXPECT_EQ (db->countQueueRows(), 2);
        db->deleteQueueRow (normalised);
        EXPECT_EQ (db->countQueueRows(), 1);
    }
}

TEST_F (QueueTest, ReadingRows)
{
    RawDb raw (vn::test::databaseFile());
    raw.exec ("INSERT INTO queue_2(key1, value1, key2, value2, key3, value3) VALUES('set_tag', 'h', '', 'lost', 'value', 'pad');");
    raw.exec ("INSERT INTO queue_2(key1, value1, key2, value2) VALUES('set_user_info', NULL, 'teaser', NULL);");

    // The pair with the empty key is skipped, and the one stored after it is still found. A gap
    // does not end the reading of a row.
    const auto first = db->readQueueRow (0);
    EXPECT_EQ (first.getNumParams(), 1) << "a pair with an empty key is not kept";
    EXPECT_EQ (first.getParam ("value"), "pad");

    const auto second = db->readQueueRow (1);
    EXPECT_EQ (second.getValue1(), "");
    // A NULL value is not the same as a missing pair: the key is kept with an empty text.
    EXPECT_TRUE (second.hasParam ("teaser"));
    EXPECT_EQ (second.getParam ("teaser"), "");
    // NULL columns read as empty texts, so such a row can still be removed once sent.
    db->deleteQueueRow (second);
    EXPECT_EQ (db->countQueueRows(), 1);

    // The index equal to the count is one past the last row. It gives an empty row and no error,
    // as -1 does, so a caller can recognise the end by an empty command.
    const auto past = db->readQueueRow (db->countQueueRows());
    EXPECT_EQ (past.getKey1(), "");
    EXPECT_EQ (past.getNumParams(), 0);
    EXPECT_EQ (db->readQueueRow (-1).getKey1(), "");
    const auto presetsBefore = value ("SELECT COUNT(*) FROM presets_4;");
    // An empty row names no command, so applying it is harmless; a caller that reads past the end
    // does no damage.
    db->applyCommand (past, true);
    EXPECT_EQ (value ("SELECT COUNT(*) FROM presets_4;"), presetsBefore);
}

// Texts from the user or the web service in every field they can set go into SQL bound, come
// back unchanged and change nothing else.
TEST_F (QueueTest, HostileTextsRoundTripUnchanged)
{
    // The texts cover quotes, statements that would take effect if they were joined into SQL,
    // comment marks, LIKE wildcards, letters outside ASCII, 10,000 characters and a line break.
    const juce::String texts[] = {
        "it's",
        "'; DROP TABLE presets_4; --",
        "x'); DELETE FROM queue_2; INSERT INTO queue_2(key1) VALUES('",
        "--",
        "a;b;c",
        "\"double\" and `back`",
        "%_ wild %",
        juce::String::fromUTF8 ("Grüße, 音楽, ½ – é"),
        juce::String::repeatedString ("long'text;", 1000),
        "line\nbreak",
    };
    addPreset ("presets_4", "bystander", "", "Bystander");
    db->execute ("INSERT INTO users_4(name, teaser) VALUES('bystander', 'unchanged');");
    // Every column of the preset is joined into one text before the loop. Any statement that
    // reaches beyond its own target shows up as a difference at the end.
    const auto bystanderPreset = value ("SELECT group_concat(hash || parent_hash || name || author || created_on || community_tag || user_tag || community_rating || user_rating || verified || version || private) FROM presets_4;");
    const auto bystanderUser = value ("SELECT group_concat(name || teaser) FROM users_4;");

    int n = 0;
    for (const auto& text : texts)
    {
        SCOPED_TRACE (n);
        // The hashes are plain, h0 to h9, so each preset can be found without relying on the text
        // being tested. The users below do the opposite and carry the text as their name.
        const auto hash = "h" + juce::String (n++);

        db->enqueueCommand ("new_preset", hash, "created_on", text, "name", text, "parent_hash", text, "version", "12");
        auto p = db->presetByHash (hash);
        EXPECT_EQ (p.name, text);
        EXPECT_EQ (p.createdOn, text);
        EXPECT_EQ (p.parentHash, text);

        db->enqueueCommand ("rename_preset", hash, "value", text);
        db->enqueueCommand ("change_author", hash, "value", text);
        db->enqueueCommand ("set_tag", hash, "value", text);
        p = db->presetByHash (hash);
        EXPECT_EQ (p.name, text);
        EXPECT_EQ (p.author, text);
        EXPECT_EQ (db->queryString ("SELECT user_tag FROM presets_4 WHERE hash=?;", { hash }), text);
        EXPECT_TRUE (db->hasPreset (hash));

        for (const char* field : { "teaser", "image_hash", "website", "soundcloud", "facebook", "twitter" })
        {
            // The text is both the target and the value here. The first field adds the user and
            // the other five must find that same user again, which is why the count below is 1 and
            // not 6.
            db->enqueueCommand ("set_user_info", text, field, text);
            EXPECT_EQ (db->queryString (juce::String ("SELECT ") + field + " FROM users_4 WHERE name=?;", { text }), text);
        }
        EXPECT_EQ (db->queryInt ("SELECT COUNT(*) FROM users_4 WHERE name=?;", { text }), 1);

        // The queued rows come back as they were written, and the pattern finds them.
        const auto last = db->readQueueRow (db->countQueueRows() - 1);
        EXPECT_EQ (last.getValue1(), text);
        EXPECT_EQ (last.getParam ("twitter"), text);
        const auto queued = db->readQueueRow (db->countQueueRows() - 10);
        EXPECT_EQ (queued.getKey1(), "new_preset");
        EXPECT_EQ (queued.getParam ("name"), text);
        EXPECT_EQ (queued.getParam ("created_on"), text);

        // The value pattern "%" must match whatever was stored, including a text with wildcards of
        // its own or a line break.
        db->removePendingCommands ("rename_preset", hash, "value", "%");
        EXPECT_EQ (db->queryInt ("SELECT COUNT(*) FROM queue_2 WHERE key1='rename_preset' AND value1=?;", { hash }), 0);

        db->enqueueCommand ("delete", hash);
        EXPECT_FALSE (db->hasPreset (hash));
    }

    // Each round deletes its own preset, so only the bystander should be left in the whole table.
    // The users of the texts remain, so the next check asks for the bystander by name.
    EXPECT_EQ (value ("SELECT group_concat(hash || parent_hash || name || author || created_on || community_tag || user_tag || community_rating || user_rating || verified || version || private) FROM presets_4;"), bystanderPreset);
    EXPECT_EQ (value ("SELECT group_concat(name || teaser) FROM users_4 WHERE name='bystander';"), bystanderUser);
    EXPECT_EQ (RawDb (vn::test::databaseFile()).tables(),
               (std::vector<std::string> { "info", "presets_4", "presets_tmp", "queue_2", "users_4", "users_tmp" }));
    // Ten commands of each text are still queued (the rename was dropped, the delete added).
    EXPECT_EQ (db->countQueueRows(), (int) std::size (texts) * 10);
}
} // namespace
