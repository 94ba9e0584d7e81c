// Schema migrations of presets.db from every older table version to the current one: the exact
// end tables and rows, the queued uploads, the profile pictures moved into the store, and a
// failing step that leaves the file as it was.
#include "PresetTestSupport.h"

#include "presets/Hashes.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
using vn::test::RawDb;
using Rows = std::vector<std::vector<std::string>>;

// These old layouts are spelled out as literals, so the input tables stay fixed even if the
// current schema constants change. In this one the date sits in `downloaded`, which the later
// layouts hold as `created_on`, and there are no `verified` or `version` columns, so the upgrade
// has to supply both.
const char* const oldestPresets =
    "CREATE TABLE presets(hash TEXT, parent_hash TEXT, name TEXT, author TEXT, downloaded NUM, community_tag TEXT, "
    "user_tag TEXT, community_rating INT, user_rating INT, modified NUM, state TEXT);";
const char* const oldestUsers = "CREATE TABLE users(name TEXT, teaser TEXT);";
const char* const presets3 =
    "CREATE TABLE presets_3(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  created_on NUM,  community_tag TEXT,  "
    "user_tag TEXT,  community_rating INT,  user_rating INT,  verified NUM DEFAULT 0,  modified NUM,  state TEXT,  version NUM);";
// `image` holds either picture text or an already short hash, and the end table replaces it with
// `image_hash`. `modified` decides whether the profile's fields are queued for upload; users_4 has
// no such column.
const char* const users3 =
    "CREATE TABLE users_3(  name TEXT,  teaser TEXT,  image TEXT,  website TEXT,  soundcloud TEXT,  facebook TEXT,  "
    "twitter TEXT,  modified NUM);";

class MigrationTest : public testing::Test
{
protected:
    // The store is wiped on both sides, so no database or picture file from one test reaches the
    // next, even when an assertion ends a test early.
    void SetUp() override { vn::test::wipeStore(); }
    void TearDown() override { vn::test::wipeStore(); }

    // Opening the database runs the migration, so a test prepares the old file first and then
    // calls this. The database is a local and is gone on return, which lets the tests read the
    // file afterwards through a connection of their own. Messages from an earlier start are
    // cleared, so `poster` reflects the latest start alone.
    void start()
    {
        poster.clear();
        vn::Database db (nullptr, &poster, nullptr, 0);
        // Reads through the database's own statements once migrated.
        startPresets = db.countPresets (" WHERE 1=1");
    }

    vn::test::RecordingPoster poster;
    // -1 cannot be a row count, so a test that reads this before start() does not mistake it for
    // an empty catalogue.
    int startPresets = -1;
};

TEST_F (MigrationTest, FromTheOldestTables)
{
    {
        // The inner scope ends this connection before start() opens the same file.
        RawDb raw (vn::test::databaseFile());
        raw.exec (oldestPresets);
        raw.exec (oldestUsers);
        const char* insert = "INSERT INTO presets VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
        // h1 covers the full upload case: state `created` with modified 1 leads to new_preset,
        // set_public, set_tag and set_rating rows. Its parent text "None" must come through
        // literally rather than turn into an empty value.
        raw.bound (insert, { "h1", "None", "It's", "XB", "2013-03-01", "pad", "untagged", "350", "2", "1", "created" });
        // h2 has NULL in every column that may lack a value. The end row must show empty text for
        // the text columns and 0 for the numbers, and its NULL `modified` must not queue a change.
        raw.bound (insert, { "h2", nullptr, nullptr, "bob", "2012-01-01", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr });
        // h3 has rating -1 and is the one row absent from presets_4, yet it is still queued as
        // new_preset. Being private does not by itself drop a row: FromVersionTwo carries its
        // private preset b.
        raw.bound (insert, { "h3", "h1", "Hidden", "carol", "2012-06-01", "bass", "lead", "100", "-1", "0", "private" });
        raw.bound (insert, { "h4", "h2", "Grüße 音", "alice", "2013-03-01", "keys", "fx", "600", "5", "1", "order_7" });
        raw.bound (insert, { "h5", "", "Aaa", "alice", "2013-03-01", "drums", "untagged", "0", "0", "0", "order_1" });
        raw.bound (insert, { "h6", "", "Early order", "XB", "2012-11-30", "synth", "untagged", "0", "0", "0", "order_2" });
        raw.bound ("INSERT INTO users VALUES(?, ?);", { "alice", "Hi, it's me" });
        raw.bound ("INSERT INTO users VALUES(?, ?);", { "bob", nullptr });
        // A NULL user name is kept as a row with an empty name, not skipped.
        raw.bound ("INSERT INTO users VALUES(?, ?);", { nullptr, "nameless" });
    }
    start();
    EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
    // Six rows went in and h3 is left out, so 5 remain.
    EXPECT_EQ (startPresets, 5);

    RawDb raw (vn::test::databaseFile());
    // Each step adds tables beside the old ones and drops none, so starting from the oldest layout
    // leaves the whole chain from `presets` to presets_4 and from `users` to users_4.
    EXPECT_EQ (raw.tables(), (std::vector<std::string> { "info", "presets", "presets_2", "presets_3", "presets_4", "queue_2",
                                                         "users", "users_2", "users_3", "users_4" }));
    // SQLite stores a CREATE statement without its closing semicolon, so it is added back before
    // comparing with the constant.
    EXPECT_EQ (raw.schemaOf ("presets_4") + ";", vn::Database::createPresetsTable);
    EXPECT_EQ (raw.schemaOf ("users_4") + ";", vn::Database::createUsersTable);
    EXPECT_EQ (raw.schemaOf ("queue_2") + ";", vn::Database::createQueueTable);
    // The info constant is two statements, CREATE and then INSERT, so the stored schema can match
    // only its beginning.
    EXPECT_EQ (juce::String (vn::Database::createInfoTable).startsWith (raw.schemaOf ("info") + ";INSERT"), true);
    EXPECT_EQ (raw.rows ("SELECT * FROM info;"), (Rows { { "db_version", "0", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>" } }));

    // Hidden presets are not carried; rows go by date, then author (binary order), then name.
    EXPECT_EQ (raw.rows ("SELECT * FROM presets_4;"),
               (Rows { { "h2", "", "", "bob", "2012-01-01", "", "", "0", "0", "0", "12", "0" },
                       { "h6", "", "Early order", "XB", "2012-11-30", "synth", "untagged", "0", "0", "1", "12", "0" },
                       { "h1", "None", "It's", "XB", "2013-03-01", "pad", "untagged", "350", "2", "1", "12", "0" },
                       { "h5", "", "Aaa", "alice", "2013-03-01", "drums", "untagged", "0", "0", "0", "12", "0" },
                       { "h4", "h2", "Grüße 音", "alice", "2013-03-01", "keys", "fx", "600", "5", "0", "12", "0" } }));
    // The order states are rewritten on the way to presets_3: order_7 and order_1, both dated
    // 2013-03-01, become `loose`, while order_2, dated 2012-11-30, is kept. presets_4 no longer
    // shows this, so the intermediate table is checked.
    EXPECT_EQ (raw.rows ("SELECT hash, state FROM presets_3 WHERE hash IN ('h4', 'h5', 'h6') ORDER BY hash;"),
               (Rows { { "h4", "loose" }, { "h5", "loose" }, { "h6", "order_2" } }));
    EXPECT_EQ (raw.rows ("SELECT * FROM users_4;"),
               (Rows { { "alice", "Hi, it's me", "", "", "", "", "" }, { "bob", "", "", "", "", "", "" },
                       { "", "nameless", "", "", "", "", "" } }));

    // Unsent presets and changes are queued once, in the column layout of the queue.
    EXPECT_EQ (raw.rows ("SELECT * FROM queue_2;"),
               (Rows { { "new_preset", "h1", "created_on", "2013-03-01", "name", "It's", "parent_hash", "None", "version", "12", "", "", "", "", "", "" },
                       { "new_preset", "h3", "created_on", "2012-06-01", "name", "Hidden", "parent_hash", "h1", "version", "12", "", "", "", "", "", "" },
                       { "set_public", "h1", "value", "1", "", "", "", "", "", "", "", "", "", "", "", "" },
                       { "set_tag", "h1", "value", "untagged", "", "", "", "", "", "", "", "", "", "", "", "" },
                       { "set_tag", "h4", "value", "fx", "", "", "", "", "", "", "", "", "", "", "", "" },
                       { "set_rating", "h1", "value", "2", "", "", "", "", "", "", "", "", "", "", "", "" },
                       { "set_rating", "h4", "value", "5", "", "", "", "", "", "", "", "", "", "", "", "" } }));

    // The old tables stay, unchanged; a second start changes nothing.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM presets;"), "6");
    // Queue rows must not be appended again once the current tables exist, or a restart would
    // upload the same changes twice.
    const auto before = raw.rows ("SELECT * FROM queue_2;");
    start();
    EXPECT_TRUE (poster.getTexts().isEmpty());
    EXPECT_EQ (RawDb (vn::test::databaseFile()).rows ("SELECT * FROM queue_2;"), before);
    EXPECT_EQ (startPresets, 5);
}

TEST_F (MigrationTest, FromVersionTwo)
{
    {
        RawDb raw (vn::test::databaseFile());
        raw.exec ("CREATE TABLE presets_2(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  created_on NUM,  "
                  "community_tag TEXT,  user_tag TEXT,  community_rating INT,  user_rating INT,  verified NUM DEFAULT 0,  "
                  "modified NUM,  state TEXT);");
        raw.exec ("CREATE TABLE users_2(  name TEXT,  teaser TEXT,  website TEXT,  soundcloud TEXT,  facebook TEXT,  twitter TEXT);");
        raw.exec ("CREATE TABLE info(  key1 TEXT,  value1 TEXT,  key2 TEXT,  value2 TEXT,  key3 TEXT,  value3 TEXT,  key4 TEXT,  value4 TEXT);"
                  "INSERT INTO info(key1, value1) VALUES('db_version', '0');");
        // Row a is shared and unmodified, so it must queue nothing. Row b is private and modified:
        // it queues new_preset, set_tag and set_rating but no set_public, and its last column in
        // presets_4 becomes 1.
        raw.exec ("INSERT INTO presets_2 VALUES('a', '', 'A', 'XB', '2013-05-05', 'lead', 'untagged', 0, 0, 1, 0, 'shared');"
                  "INSERT INTO presets_2 VALUES('b', 'a', 'B', '', '2013-06-06', 'untagged', 'pad', 0, 3, 0, 1, 'private');");
        raw.exec ("INSERT INTO users_2 VALUES('XB', 'maker', 'example.org', 'sc', 'fb', 'tw');");
    }
    start();
    EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");

    RawDb raw (vn::test::databaseFile());
    EXPECT_EQ (raw.tables(), (std::vector<std::string> { "info", "presets_2", "presets_3", "presets_4", "queue_2", "users_2", "users_3", "users_4" }));
    EXPECT_EQ (raw.rows ("SELECT * FROM presets_4;"),
               (Rows { { "a", "", "A", "XB", "2013-05-05", "lead", "untagged", "0", "0", "1", "12", "0" },
                       { "b", "a", "B", "", "2013-06-06", "untagged", "pad", "0", "3", "0", "12", "1" } }));
    EXPECT_EQ (raw.rows ("SELECT * FROM users_4;"), (Rows { { "XB", "maker", "", "example.org", "sc", "fb", "tw" } }));
    // The queue stores key/value pairs, so a column's meaning depends on the row: for new_preset
    // the third value is the name, here "B", while the set_ rows use two pairs and leave it empty.
    EXPECT_EQ (raw.rows ("SELECT key1, value1, value3 FROM queue_2;"),
               (Rows { { "new_preset", "b", "B" }, { "set_tag", "b", "" }, { "set_rating", "b", "" } }));
    EXPECT_EQ (raw.rows ("SELECT value2 FROM queue_2 WHERE key1 != 'new_preset';"), (Rows { { "pad" }, { "3" } }));
    // `info` already existed with its version row, so the upgrade must not insert a second one.
    EXPECT_EQ (raw.rows ("SELECT COUNT(*) FROM info;"), (Rows { { "1" } }));
}

// Returns a real, decodable PNG, because the migration tells pictures from other data. Different
// colours give different bytes and therefore different hashes.
juce::MemoryBlock pngBytes (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Positional inserts, so the values must follow the column order of presets3. p1 is shared and
// unmodified and queues nothing; p2 is created and modified and yields four rows: new_preset,
// set_public, set_tag and set_rating. users_3 is left empty for the caller to fill.
void createVersionThree (RawDb& raw)
{
    raw.exec (presets3);
    raw.exec (users3);
    raw.exec ("CREATE TABLE info(  key1 TEXT,  value1 TEXT,  key2 TEXT,  value2 TEXT,  key3 TEXT,  value3 TEXT,  key4 TEXT,  value4 TEXT);"
              "INSERT INTO info(key1, value1) VALUES('db_version', '0');");
    raw.exec ("INSERT INTO presets_3 VALUES('p1', '', 'Pad', 'alice', '2014-01-01', 'pad', 'untagged', 100, 0, 0, 0, 'shared', 12);"
              "INSERT INTO presets_3 VALUES('p2', 'p1', 'Mine', '', '2014-02-02', 'untagged', 'bass', 0, 4, 0, 1, 'created', 12);");
}

TEST_F (MigrationTest, ProfilePicturesMoveIntoTheStore)
{
    const auto red = pngBytes (juce::Colours::red), blue = pngBytes (juce::Colours::blue);
    // JUCE's own text form begins with the byte count and a dot and is not standard Base64. The
    // picture hash is taken over this text, so a different encoding of the same bytes would name
    // another file.
    const auto redText = red.toBase64Encoding(), blueText = blue.toBase64Encoding();
    // The phrase has 14 characters, so ten repeats make exactly the 140 bytes passed. It decodes
    // properly but is not a PNG, unlike `garbage`, which is not valid picture text.
    const auto notPng = juce::MemoryBlock (juce::String::repeatedString ("not a picture ", 10).toRawUTF8(), 140).toBase64Encoding();
    // These two lengths lie on either side of the limit for treating the column as picture text:
    // the 50 characters are copied to image_hash unchanged, the 60 question marks are replaced by
    // their MD5.
    const juce::String fifty = juce::String::repeatedString ("0123456789", 5);
    const juce::String garbage = juce::String::repeatedString ("?", 60);
    ASSERT_EQ (fifty.length(), 50);

    const vn::Files files;
    const juce::File existingBlue (files.getPathForHash (vn::md5Hex (blueText)));
    ASSERT_TRUE (existingBlue.getParentDirectory().createDirectory());
    ASSERT_TRUE (existingBlue.replaceWithData (blue.getData(), blue.getSize()));
    // The identifier belongs to the file on disk rather than its contents, so it can reveal a
    // replacement by a new file with identical bytes, which comparing data would miss.
    const auto blueIdentifier = existingBlue.getFileIdentifier();
    // A damaged file under the red picture's name counts as missing.
    const juce::File damagedRed (files.getPathForHash (vn::md5Hex (redText)));
    ASSERT_TRUE (damagedRed.getParentDirectory().createDirectory());
    // Half the bytes leave a file that exists but is no complete PNG, so a plain existence check
    // would wrongly keep it.
    ASSERT_TRUE (damagedRed.replaceWithData (red.getData(), red.getSize() / 2));
    {
        RawDb raw (vn::test::databaseFile());
        createVersionThree (raw);
        const char* insert = "INSERT INTO users_3 VALUES(?, ?, ?, ?, ?, ?, ?, ?);";
        // Of the six users, red and junk have modified 1. With six fields each they give 12
        // set_user_info rows; junk's NULL fields are queued as empty text, and the NULL `modified`
        // of none counts as unchanged.
        raw.bound (insert, { "red", "r", redText.toRawUTF8(), "w", "s", "f", "t", "1" });
        raw.bound (insert, { "blue", "b", blueText.toRawUTF8(), "", "", "", "", "0" });
        raw.bound (insert, { "fifty", "x", fifty.toRawUTF8(), "", "", "", "", "0" });
        raw.bound (insert, { "text", "it's", notPng.toRawUTF8(), "", "", "", "", "0" });
        raw.bound (insert, { "junk", nullptr, garbage.toRawUTF8(), nullptr, nullptr, nullptr, nullptr, "1" });
        raw.bound (insert, { "none", "n", nullptr, "", "", "", "", nullptr });
    }
    start();
    EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");

    RawDb raw (vn::test::databaseFile());
    // The picture hash rule names the file; the PNG bytes are stored unchanged.
    const auto redHash = vn::md5Hex (redText);
    // Both routes must agree: hashing the stored text and hashing the raw bytes through
    // pictureHash. Otherwise the migrated name would not match the one computed from the picture
    // itself.
    EXPECT_EQ (redHash, vn::pictureHash (red.getData(), red.getSize()));
    juce::MemoryBlock stored;
    ASSERT_TRUE (juce::File (files.getPathForHash (redHash)).loadFileAsData (stored));
    EXPECT_EQ (stored, red);
    EXPECT_EQ (existingBlue.getFileIdentifier(), blueIdentifier) << "a complete store file is not rewritten";
    juce::MemoryBlock storedBlue;
    ASSERT_TRUE (existingBlue.loadFileAsData (storedBlue));
    EXPECT_EQ (storedBlue, blue);
    EXPECT_FALSE (juce::File (files.getPathForHash (vn::md5Hex (notPng))).exists()) << "not a PNG";
    EXPECT_FALSE (juce::File (files.getPathForHash (vn::md5Hex (garbage))).exists());

    // The hash is recorded even where no file was written, as for text and junk, so a value in
    // image_hash does not prove that the store holds the picture.
    EXPECT_EQ (raw.rows ("SELECT name, image_hash FROM users_4;"),
               (Rows { { "red", redHash.toStdString() }, { "blue", vn::md5Hex (blueText).toStdString() },
                       { "fifty", fifty.toStdString() }, { "text", vn::md5Hex (notPng).toStdString() },
                       { "junk", vn::md5Hex (garbage).toStdString() }, { "none", "" } }));
    EXPECT_EQ (raw.tables(), (std::vector<std::string> { "info", "presets_3", "presets_4", "queue_2", "users_3", "users_4" }));

    // Changed profiles: one row per field, field by field, with an empty user name as target.
    EXPECT_EQ (raw.rows ("SELECT key1, value1, key2, value2 FROM queue_2 WHERE key1='set_user_info';"),
               (Rows { { "set_user_info", "", "teaser", "r" }, { "set_user_info", "", "teaser", "" },
                       { "set_user_info", "", "image_hash", redHash.toStdString() },
                       { "set_user_info", "", "image_hash", vn::md5Hex (garbage).toStdString() },
                       { "set_user_info", "", "website", "w" }, { "set_user_info", "", "website", "" },
                       { "set_user_info", "", "soundcloud", "s" }, { "set_user_info", "", "soundcloud", "" },
                       { "set_user_info", "", "facebook", "f" }, { "set_user_info", "", "facebook", "" },
                       { "set_user_info", "", "twitter", "t" }, { "set_user_info", "", "twitter", "" } }));
    EXPECT_EQ (raw.rows ("SELECT key1, value1, value2 FROM queue_2 WHERE key1 != 'set_user_info';"),
               (Rows { { "new_preset", "p2", "2014-02-02" }, { "set_public", "p2", "1" }, { "set_tag", "p2", "bass" },
                       { "set_rating", "p2", "4" } }));
}

TEST_F (MigrationTest, AFailingStepLeavesTheFileAsBefore)
{
    const auto red = pngBytes (juce::Colours::red);
    {
        RawDb raw (vn::test::databaseFile());
        createVersionThree (raw);
        raw.bound ("INSERT INTO users_3 VALUES(?, ?, ?, ?, ?, ?, ?, ?);", { "red", "r", red.toBase64Encoding().toRawUTF8(), "", "", "", "", "1" });
        // A table in the way of a late group of the step: the queue and the catalogue are made first.
        raw.exec ("CREATE TABLE users_4(name TEXT);");
    }
    // The table names are part of the snapshot, so a leftover presets_4 or queue_2 would show up
    // as well as changed rows. It opens a new connection per call and reads what is really in the
    // file.
    const auto snapshot = [] {
        RawDb raw (vn::test::databaseFile());
        return std::make_tuple (raw.tables(), raw.rows ("SELECT * FROM presets_3;"), raw.rows ("SELECT * FROM users_3;"),
                                raw.rows ("SELECT * FROM users_4;"));
    };
    const auto before = snapshot();

    start();
    // Two messages are expected from one start: the failed step, then the count in start(), which
    // queries a presets_4 that was rolled back.
    ASSERT_EQ (poster.getTexts().size(), 2) << poster.getTexts().joinIntoString ("|");
    EXPECT_EQ (poster.getTexts()[0], "SQL Error\ntable users_4 already exists");
    EXPECT_TRUE (poster.getTexts()[1].startsWith ("SQL Error\nno such table: presets_4")) << "the catalogue is still missing";
    EXPECT_EQ (snapshot(), before) << "no half-migrated tables, no queue rows";

    // Once the obstacle is gone, the next start migrates, and queues each row once.
    RawDb (vn::test::databaseFile()).exec ("DROP TABLE users_4;");
    start();
    EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
    EXPECT_EQ (startPresets, 2);
    RawDb raw (vn::test::databaseFile());
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM queue_2 WHERE key1='new_preset';"), "1");
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM queue_2 WHERE key1='set_user_info';"), "6");
    // One new_preset, six profile fields for red, and one each of set_public, set_tag and
    // set_rating for p2 make 10. Rows surviving from the failed attempt would raise the total.
    EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM queue_2;"), "10");
    EXPECT_EQ (raw.tables(), (std::vector<std::string> { "info", "presets_3", "presets_4", "queue_2", "users_3", "users_4" }));
}

TEST_F (MigrationTest, AnInterruptedOlderUpgradeIsRedone)
{
    {
        RawDb raw (vn::test::databaseFile());
        createVersionThree (raw);
        // Working tables left behind by an upgrade that was cut off.
        raw.exec ("CREATE TABLE presets_4_upgrade(hash TEXT); INSERT INTO presets_4_upgrade VALUES('stale');"
                  "CREATE TABLE users_4_upgrade(name TEXT);");
    }
    start();
    EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
    RawDb raw (vn::test::databaseFile());
    // The stale row must not reach the catalogue, and the table list below shows that both
    // leftover working tables are gone afterwards.
    EXPECT_EQ (raw.rows ("SELECT hash FROM presets_4;"), (Rows { { "p1" }, { "p2" } }));
    EXPECT_EQ (raw.tables(), (std::vector<std::string> { "info", "presets_3", "presets_4", "queue_2", "users_3", "users_4" }));
}
} // namespace
