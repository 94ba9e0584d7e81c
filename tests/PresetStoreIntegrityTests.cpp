// Store files written whole or not at all (a full disk, a file-size limit), factory files mended
// at a later start, and a library that heals from an empty, table-less, unreadable or foreign
// presets.db without losing what the file held.
#include "PresetTestSupport.h"

#include "core/Resources.h"
#include "presets/Hashes.h"
#include "presets/StoreWriter.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace
{
using vn::test::FileSizeLimit;
using vn::test::RawDb;
using Rows = std::vector<std::vector<std::string>>;

// Smaller than a program record (11,180 bytes), larger than the small files of these tests.
constexpr rlim_t limit = 8192;

// The block is filled with zeros and every 97th byte is set to the seed plus its position, cut to
// one byte: with seed 1, position 0 holds 1, 97 holds 98 and 291 holds 292 - 256 = 36. Different
// seeds differ from the first byte on, so they give records with different hashes.
juce::MemoryBlock recordBytes (int seed)
{
    juce::MemoryBlock record (11180, true);
    for (size_t i = 0; i < record.getSize(); i += 97)
        static_cast<unsigned char*> (record.getData())[i] = (unsigned char) (seed + (int) i);
    return record;
}

juce::String hashOf (const juce::MemoryBlock& bytes)
{
    return vn::presetHash (bytes.getData(), (int) bytes.getSize());
}

// A file that cannot be read gives an empty block and no failure, so a comparison with the
// expected bytes fails by itself when the file is missing.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// The store files of the built-in archive: hash -> bytes.
std::map<juce::String, juce::MemoryBlock> factoryStoreFiles()
{
    std::map<juce::String, juce::MemoryBlock> result;
    const auto blob = vn::resources::find ("factory.zip");
    // The stream does not copy the archive (the false), and the zip reads through the stream. Both
    // must stay alive until the last entry is read, so the order of these declarations matters.
    juce::MemoryInputStream in (blob.data, blob.size, false);
    juce::ZipFile zip (in);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        if (! name.endsWith (".dat"))
            continue;
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock (bytes);
        // Characters 4 to 35 of the entry name, 32 in all, are the hash. The folder part before it
        // and the ".dat" after it are cut off.
        result[name.substring (4, 36)] = bytes;
    }
    return result;
}

// Every file of the store is either presets.db or the complete content its name says.
void expectNoDamagedFile()
{
    const auto root = vn::test::storeRoot();
    for (const auto& name : vn::test::filesBelow (root))
    {
        if (name == "presets.db")
            continue;
        // The name without its extension must be the hash of the content. A file left under any
        // other name, such as a temporary one, is reported as well and not only a short one.
        const auto hash = juce::File (root.getChildFile (name)).getFileNameWithoutExtension();
        const auto bytes = contentOf (root.getChildFile (name));
        // EXPECT lets the loop go on, so one run lists every damaged file with its size.
        EXPECT_TRUE (vn::isHashOf (hash, bytes.getData(), bytes.getSize())) << name << ", " << bytes.getSize() << " bytes";
    }
}

class StoreIntegrityTest : public testing::Test
{
protected:
    void SetUp() override { vn::test::wipeStore(); }
    void TearDown() override { vn::test::wipeStore(); }

    vn::test::RecordingPoster poster;
    const vn::StoreWriter writer;
    const vn::Files files;
    // Members are built in the order they are declared: the hash needs the record, and the path
    // needs both the hash and files. Moving one of these lines above what it uses would read a
    // member that is not built yet.
    const juce::MemoryBlock record = recordBytes (1);
    const juce::String hash = hashOf (record);
    const juce::File file { files.getPathForHash (hash) };
};

//==============================================================================
TEST_F (StoreIntegrityTest, OnlyACompleteFileCountsAsPresent)
{

    juce::MemoryBlock longer (record);
    longer.append ("x", 1);
    juce::MemoryBlock otherByte (record);
    // The last byte is at 11179. Changing one bit there keeps the size and everything before it,
    // so only a check over the whole content notices.
    static_cast<char*> (otherByte.getData())[11179] ^= 1;
    // A case without content stands for no file at all. Only the last case is the record itself,
    // so it is the only one that may count as present.
    const std::pair<const char*, std::optional<juce::MemoryBlock>> cases[] = {
        { "missing", std::nullopt },
        { "cut short", juce::MemoryBlock (record.getData(), 8192) },
        { "one byte longer", longer },
        { "one byte changed", otherByte },
        { "empty", juce::MemoryBlock() },
        { "complete", record },
    };
    for (const auto& [what, content] : cases)
    {
        SCOPED_TRACE (what);
        // The previous round ended with a complete file. It must go first, or the "missing" case
        // would find it.
        file.deleteFile();
        if (content)
        {
            // In the first round no store folder exists yet, and the test writes the file itself
            // without the writer's help.
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithData (content->getData(), content->getSize()));
        }
        const bool complete = content && *content == record;
        EXPECT_EQ (writer.holdsStoreFile (hash, (std::int64_t) record.getSize()), complete);
        EXPECT_EQ (writer.holdsStoreFile (hash), complete) << "the same before its size is known";

        // Writing mends whatever is there, and leaves a complete file alone.
        const auto identifier = file.getFileIdentifier();
        // The call succeeds in every case, but for different reasons: the damaged ones are written
        // anew, and the complete one is recognised and left.
        EXPECT_TRUE (writer.writeStoreFile (hash, record.getData(), record.getSize()).wasOk());
        EXPECT_EQ (contentOf (file), record);
        // On POSIX systems the identifier is the file's inode number, and a file renamed over the
        // old one brings its own. An unchanged identifier therefore shows that nothing was
        // replaced, which equal content could not show.
        if (complete)
            EXPECT_EQ (file.getFileIdentifier(), identifier) << "not written again";
    }
    // The file is complete after the loop, with 11,180 bytes. A wrong size is refused even though
    // the content fits the name.
    EXPECT_FALSE (writer.holdsStoreFile (hash, 8192)) << "the size asked for must be the file's";

    // A picture is checked by its own rule; bytes that their hash does not name are refused.
    const auto picture = vn::test::bytesOf ("not really a PNG, but named as a picture");
    // Pictures and programs are named by different hash functions. A store file is valid if its
    // name fits under either, so the writer needs no hint about the kind.
    const auto pictureHash = vn::pictureHash (picture.getData(), picture.getSize());
    EXPECT_TRUE (writer.writeStoreFile (pictureHash, picture.getData(), picture.getSize()).wasOk());
    EXPECT_TRUE (writer.holdsStoreFile (pictureHash, (std::int64_t) picture.getSize()));
    // The name comes from the record with seed 2 and the bytes from the one with seed 1. Both are
    // well formed but do not belong together, so nothing may be created under that name.
    const auto wrongName = hashOf (recordBytes (2));
    const auto refused = writer.writeStoreFile (wrongName, record.getData(), record.getSize());
    EXPECT_TRUE (refused.failed());
    EXPECT_FALSE (juce::File (files.getPathForHash (wrongName)).exists());
    // A name that is no hash is refused too; otherwise this one would lead out of the store
    // folder.
    EXPECT_TRUE (writer.writeStoreFile ("../../escape", record.getData(), record.getSize()).failed());
}

TEST_F (StoreIntegrityTest, AWriteCutShortLeavesNothingBehind)
{
    const juce::File other (vn::test::storeRoot().getChildFile ("whole.bin"));

    {
        // The limit holds for the whole process until this object goes out of scope at the end of
        // the block. The writes after the block depend on that.
        const FileSizeLimit full (limit);
        const auto result = writer.writeStoreFile (hash, record.getData(), record.getSize());
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFullPathName())) << result.getErrorMessage();
        // The write gets exactly as far as the limit allows before it fails. The message names the
        // target file and both counts, so a user can see that space was the cause.
        EXPECT_TRUE (result.getErrorMessage().contains ("8192 of 11180")) << result.getErrorMessage();
        EXPECT_FALSE (file.exists());
        EXPECT_EQ (vn::test::filesBelow (vn::test::storeRoot()), juce::StringArray()) << "no temporary file is left";

        // A short file under its name stays as it was: nothing is renamed over it.
        ASSERT_TRUE (file.replaceWithData (record.getData(), 100));
        EXPECT_TRUE (writer.writeStoreFile (hash, record.getData(), record.getSize()).failed());
        EXPECT_EQ (contentOf (file).getSize(), 100u);

        // What fits is written.
        EXPECT_TRUE (vn::StoreWriter::writeFile (other, record.getData(), 4000).wasOk());
        EXPECT_TRUE (vn::StoreWriter::writeFile (other, record.getData(), record.getSize()).failed());
        EXPECT_EQ (contentOf (other), juce::MemoryBlock (record.getData(), 4000)) << "the old file stays";
    }

    // With the limit gone the same call replaces the 100 bytes, so an earlier failure does not
    // block a later attempt.
    EXPECT_TRUE (writer.writeStoreFile (hash, record.getData(), record.getSize()).wasOk());
    EXPECT_EQ (contentOf (file), record);
    EXPECT_EQ (vn::test::filesBelow (vn::test::storeRoot()).size(), 2) << "the store file and whole.bin";
}

//==============================================================================
TEST_F (StoreIntegrityTest, AFirstStartUnderAFileSizeLimitLeavesNoShortFile)
{
    const auto factory = factoryStoreFiles();
    ASSERT_GE (factory.size(), 27u);
    {
        const FileSizeLimit full (limit);
        vn::Database db (nullptr, &poster);
        // There is one message for the whole start, not one for each file that could not be
        // written.
        ASSERT_EQ (poster.getTexts().size(), 1) << poster.getTexts().joinIntoString ("|");
        EXPECT_TRUE (poster.getTexts()[0].startsWith ("Can't Open Database\nThe factory presets could not be unpacked: cannot write "))
            << poster.getTexts()[0];
        // No presets.db may exist after the failure. The files are unpacked before the library is
        // made, so a library cannot list presets whose files never arrived. Files small enough for
        // the limit may be there, but only complete.
        EXPECT_FALSE (vn::test::databaseFile().exists());
        expectNoDamagedFile();
    }

    // The next start, with room again, completes the store.
    poster.clear();
    {
        vn::Database db (nullptr, &poster);
        EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
        EXPECT_GT (db.countPresets (" WHERE 1=1"), 26);
    }
    // The bytes are compared with the archive itself and not only with their hashes, so a file
    // missing from the store is noticed too.
    for (const auto& [name, bytes] : factory)
        EXPECT_EQ (contentOf (juce::File (files.getPathForHash (name))), bytes) << name;
    expectNoDamagedFile();
}

TEST_F (StoreIntegrityTest, ALaterStartMendsFactoryFilesLeftShort)
{
    const auto factory = factoryStoreFiles();
    int presets = 0;
    {
        vn::Database db (nullptr, &poster);
        presets = db.countPresets (" WHERE 1=1");
    }
    // As an earlier start on a full disk could leave them: cut short, emptied, gone, replaced.
    int i = 0;
    // The map is sorted by hash, so each file meets the same kind of damage in every run. With at
    // least 27 files each of the four kinds is used six times or more.
    for (const auto& [name, bytes] : factory)
    {
        const juce::File stored (files.getPathForHash (name));
        switch (i++ % 4)
        {
            // The smaller of the two sizes guarantees a file that is really short: a record of
            // 11,180 bytes is cut to 5,590, and one above 16,384 bytes is cut to 8,192.
            case 0: stored.replaceWithData (bytes.getData(), juce::jmin ((size_t) 8192, bytes.getSize() / 2)); break;
            case 1: stored.replaceWithData (nullptr, 0); break;
            case 2: stored.deleteFile(); break;
            default: stored.replaceWithText ("something else"); break;
        }
    }
    // The bytes are taken after the first library has closed, so they are the finished file that
    // the last check compares with.
    const auto database = contentOf (vn::test::databaseFile());

    // With the disk still full, the start says so and the library still opens.
    {
        const FileSizeLimit full (limit);
        vn::Database db (nullptr, &poster);
        ASSERT_EQ (poster.getTexts().size(), 1) << poster.getTexts().joinIntoString ("|");
        EXPECT_TRUE (poster.getTexts()[0].startsWith ("Can't Open Database\nThe factory presets could not be unpacked: "));
        // Unlike a first start, there is a library here already. It opens with all its presets
        // although their files cannot be mended yet, and the message is the only sign.
        EXPECT_EQ (db.countPresets (" WHERE 1=1"), presets);
    }
    poster.clear();
    {
        vn::Database db (nullptr, &poster);
        EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
        EXPECT_EQ (db.countPresets (" WHERE 1=1"), presets);
    }
    for (const auto& [name, bytes] : factory)
        EXPECT_EQ (contentOf (juce::File (files.getPathForHash (name))), bytes) << name;
    expectNoDamagedFile();
    EXPECT_EQ (contentOf (vn::test::databaseFile()), database) << "the library itself is not rewritten";
}

//==============================================================================
// A presets.db that is not a usable library as it stands.
struct DamagedLibrary
{
    const char* what;
    std::function<void (const juce::File&)> make;
    // Tables whose rows must come through unchanged.
    std::vector<const char*> kept;
    bool refused;               // SQLite calls it "not a database": kept aside under a new name
    bool migrated;              // presets_4 comes from presets_3, not from the archive
};

// The target h9 is not used by the row that the test queues later (h1), so the two can be told
// apart in the checks.
const char* const queueRow = "INSERT INTO queue_2(key1, value1, key2, value2) VALUES('set_rating', 'h9', 'value', '4');";

// This makes the older tables with one shared preset, p1, and one the user made, p2, which has no
// author and the state "created". The migration has to carry both over and also queue p2 as a new
// preset. There is no queue table here; the case that needs one adds it.
void makeVersionThree (RawDb& raw)
{
    raw.exec ("CREATE TABLE presets_3(  hash TEXT,  parent_hash TEXT,  name TEXT,  author TEXT,  created_on NUM,  "
              "community_tag TEXT,  user_tag TEXT,  community_rating INT,  user_rating INT,  verified NUM DEFAULT 0,  "
              "modified NUM,  state TEXT,  version NUM);"
              "CREATE TABLE users_3(  name TEXT,  teaser TEXT,  image TEXT,  website TEXT,  soundcloud TEXT,  "
              "facebook TEXT,  twitter TEXT,  modified NUM);"
              "INSERT INTO presets_3 VALUES('p1', '', 'Pad', 'alice', '2014-01-01', 'pad', 'untagged', 100, 0, 1, 0, 'shared', 12);"
              "INSERT INTO presets_3 VALUES('p2', 'p1', 'Mine', '', '2014-02-02', 'untagged', 'bass', 0, 4, 0, 1, 'created', 12);");
    raw.exec (vn::Database::createInfoTable);
}

TEST_F (StoreIntegrityTest, ADamagedLibraryHealsAndLosesNothing)
{
    // An undamaged first start gives the numbers that the healed libraries are measured against,
    // so the test does not depend on how many presets the archive holds.
    int factoryPresets = 0, factoryUsers = 0;
    {
        vn::Database db (nullptr, &poster);
        factoryPresets = db.countPresets (" WHERE 1=1");
        factoryUsers = db.queryInt ("SELECT COUNT(*) FROM users_4;");
    }
    ASSERT_GT (factoryPresets, 0);

    juce::MemoryBlock noise (5000);
    // The fixed seed gives the same bytes in every run, so the case cannot start with a valid
    // SQLite header by chance.
    juce::Random (22).fillBitsRandomly (noise.getData(), noise.getSize());

    const DamagedLibrary cases[] = {
        { "0 bytes", [] (const juce::File& f) { f.replaceWithData (nullptr, 0); }, {}, false, false },
        { "table-less", [] (const juce::File& f) { RawDb (f).exec ("PRAGMA user_version=7; VACUUM;"); }, {}, false, false },
        { "random bytes", [&noise] (const juce::File& f) { f.replaceWithData (noise.getData(), noise.getSize()); }, {}, true, false },
        { "queue_2 without presets_4",
          [] (const juce::File& f) {
              RawDb raw (f);
              raw.exec (vn::Database::createInfoTable);
              raw.exec (vn::Database::createQueueTable);
              raw.exec (queueRow);
          },
          { "queue_2" }, false, false },
        { "queue_2 beside presets_3 without presets_4",
          [] (const juce::File& f) {
              RawDb raw (f);
              makeVersionThree (raw);
              raw.exec (vn::Database::createQueueTable);
              raw.exec (queueRow);
          },
          { "presets_3", "users_3" }, false, true },
        { "an emptied catalogue",
          [] (const juce::File& f) {
              // The tables are all there, but presets_4 has no rows. Looking only for the table
              // would not be enough; the catalogue must be filled again while the queued row and
              // the user's own profile stay.
              vn::test::createCurrentDatabase();
              RawDb raw (f);
              raw.exec (queueRow);
              raw.exec ("INSERT INTO users_4(name, teaser) VALUES('me', 'my own profile');");
          },
          { "queue_2" }, false, false },
        { "newer schema",
          [] (const juce::File& f) {
              RawDb raw (f);
              raw.exec (vn::Database::createInfoTable);
              raw.exec ("CREATE TABLE presets_5(hash TEXT, name TEXT, rating REAL);"
                        "INSERT INTO presets_5 VALUES('n1', 'From later', 4.5);"
                        "CREATE TABLE users_5(name TEXT, avatar BLOB); INSERT INTO users_5 VALUES('later', x'0102');"
                        "CREATE TABLE queue_3(command TEXT, target TEXT); INSERT INTO queue_3 VALUES('set_rating', 'n1');");
          },
          { "presets_5", "users_5", "queue_3", "info" }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vn::test::wipeStore();
        const auto library = vn::test::databaseFile();
        ASSERT_TRUE (library.getParentDirectory().createDirectory());
        c.make (library);
        // The exact bytes matter for the refused file, which must turn up unchanged under its new
        // name.
        const auto before = contentOf (library);

        std::map<std::string, Rows> keptRows;
        std::string queueBefore;
        // A file that is no database cannot be queried, so its rows are not collected; the
        // comparison of bytes below takes their place.
        if (! c.refused)
        {
            RawDb raw (library);
            for (const auto* table : c.kept)
                keptRows[table] = raw.rows (juce::String ("SELECT * FROM ") + table + ";");
        }

        poster.clear();
        {
            vn::Database db (nullptr, &poster);
            // The library works through its own statements.
            EXPECT_GT (db.countPresets (" WHERE 1=1"), 0);
            // Reading the count is not enough: queueing a command shows that the healed tables can
            // be written as well. The block then closes the library before the checks open the
            // file.
            db.enqueueCommand ("set_tag", "h1", "value", "pad");
        }

        juce::File kept;
        for (const auto& f : library.getParentDirectory().findChildFiles (juce::File::findFiles, false, "presets-unreadable-*"))
            kept = f;
        if (c.refused)
        {
            ASSERT_TRUE (kept.existsAsFile());
            EXPECT_EQ (contentOf (kept), before) << "the refused file is kept byte for byte";
            EXPECT_EQ (poster.getTexts(), juce::StringArray ("Can't Open Database\nfile is not a database\nThe file has been kept as "
                                                             + kept.getFullPathName() + " and a new preset library has been made.\n"));
        }
        else
        {
            EXPECT_FALSE (kept.exists());
            EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
        }

        RawDb raw (library);
        const auto tables = raw.tables();
        // All four current tables must exist in every case, whatever else the file holds. Tables
        // of other versions may stand beside them.
        for (const auto* table : { "info", "presets_4", "users_4", "queue_2" })
            EXPECT_NE (std::find (tables.begin(), tables.end(), table), tables.end()) << table;
        for (const auto& [table, rows] : keptRows)
        {
            auto now = raw.rows (juce::String ("SELECT * FROM ") + table.c_str() + ";");
            if (table == "queue_2")
                now.pop_back();  // the row queued above
            EXPECT_EQ (now, rows) << table;
        }
        EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM queue_2 WHERE key1='set_tag' AND value1='h1';"), "1");

        if (c.migrated)
        {
            // Only the two migrated presets may be there. Had the archive been unpacked into the
            // table too, the factory presets would be listed with them.
            EXPECT_EQ (raw.rows ("SELECT hash FROM presets_4;"), (Rows { { "p1" }, { "p2" } }));
            EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM queue_2 WHERE value1='h9';"), "1") << "the waiting row stays";
            EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM queue_2 WHERE key1='new_preset' AND value1='p2';"), "1");
        }
        else
        {
            EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM presets_4;"), std::to_string (factoryPresets));
            // The profile "me" is the user's own and not from the archive, so it is left out of
            // the count and checked separately below.
            EXPECT_EQ (raw.value ("SELECT COUNT(*) FROM users_4 WHERE name != 'me';"), std::to_string (factoryUsers));
            // Comparing as std::string compares the letters; two char pointers would only compare
            // addresses. Only the case that stored the profile may have it.
            EXPECT_EQ (raw.rows ("SELECT name, teaser FROM users_4 WHERE name='me';").size(),
                       std::string (c.what) == "an emptied catalogue" ? 1u : 0u);
        }
    }

    // A healed library is a library: the next start changes nothing.
    const auto healed = RawDb (vn::test::databaseFile()).rows ("SELECT * FROM presets_4;");
    poster.clear();
    vn::Database again (nullptr, &poster);
    EXPECT_TRUE (poster.getTexts().isEmpty());
    EXPECT_EQ (RawDb (vn::test::databaseFile()).rows ("SELECT * FROM presets_4;"), healed);
}
} // namespace
