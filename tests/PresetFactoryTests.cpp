// The built-in factory archive: its layout, its catalogue and files, and a first start from it
// that gives the browser's default view a full page of factory presets.
#include "PresetTestSupport.h"

#include "core/DefaultPreset.h"
#include "core/Document.h"
#include "core/Resources.h"
#include "presets/Hashes.h"
#include "presets/PngCheck.h"

#include <juce_graphics/juce_graphics.h>

#include <set>

namespace
{
using vn::test::RawDb;

// The browser's start filter: approved presets, none hidden, none newer than this program.
const juce::String defaultView = " WHERE verified = 1 AND user_rating >= '0' AND version <= '12' ";

class FactoryTest : public testing::Test
{
protected:
    void SetUp() override { vn::test::wipeStore(); }
    void TearDown() override { vn::test::wipeStore(); }
    vn::test::RecordingPoster poster;
};

TEST_F (FactoryTest, ArchiveLayout)
{
    const auto blob = vn::resources::find ("factory.zip");
    ASSERT_FALSE (blob.isEmpty());
    juce::MemoryInputStream in (blob.data, blob.size, false);
    juce::ZipFile zip (in);
    ASSERT_GT (zip.getNumEntries(), 2);
    EXPECT_EQ (zip.getEntry (zip.getNumEntries() - 1)->filename, "presets.db") << "the database comes last";

    std::set<juce::String> folders;
    int files = 0;
    for (int i = 0; i + 1 < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        if (name.endsWith ("/"))
        {
            folders.insert (name);
            continue;
        }
        ++files;
        ASSERT_EQ (name.length(), 40) << name;
        const auto hash = name.substring (4, 36);
        EXPECT_TRUE (vn::isValidHash (hash)) << name;
        EXPECT_EQ (name, hash.substring (0, 1) + "/" + hash.substring (1, 2) + "/" + hash + ".dat");
        EXPECT_EQ (folders.count (hash.substring (0, 1) + "/"), 1u) << "folder entries come before their files";
        EXPECT_EQ (folders.count (hash.substring (0, 1) + "/" + hash.substring (1, 2) + "/"), 1u);
    }
    EXPECT_GE (files, 27) << "at least 26 presets, the default preset and the author's picture";
}

TEST_F (FactoryTest, FirstStartListsTheFactoryPresets)
{
    vn::Database db (nullptr, &poster);
    EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");

    const int n = db.countPresets (defaultView);
    EXPECT_GE (n, 27);
    EXPECT_EQ (db.countPresets (" WHERE 1=1"), n) << "every factory preset is approved and shown";
    int count = 0;
    const auto* page = db.queryPresetPage (defaultView, 0, count);
    ASSERT_EQ (count, 26) << "a full first page";
    EXPECT_EQ (db.countQueueRows(), 0);
    EXPECT_EQ (db.queryString ("SELECT value1 FROM info WHERE key1='db_version';"), "0");

    // The default document's preset is there under its hash and the default program's name, with
    // the exact bytes of a fresh instance's program but for the name.
    const auto defaultPreset = db.presetByHash (vn::DefaultPreset::hash);
    EXPECT_EQ (defaultPreset.hash, vn::DefaultPreset::hash);
    EXPECT_TRUE (defaultPreset.verified);
    EXPECT_EQ (defaultPreset.name, "Polyra Warm");
    const vn::Files files;
    juce::MemoryBlock defaultFile;
    ASSERT_TRUE (juce::File (files.getPathForHash (vn::DefaultPreset::hash)).loadFileAsData (defaultFile));
    EXPECT_EQ (defaultFile, vn::DefaultPreset::fileBytes());
    EXPECT_EQ (vn::presetHash (defaultFile.getData(), (int) defaultFile.getSize()), vn::DefaultPreset::hash);
    EXPECT_EQ (db.pageOfPreset (defaultView, vn::DefaultPreset::hash), 0);

    // Every row names a program record whose hash is its file name; tags and dates agree, and the
    // record is nameless like every saved preset (the catalogue holds the name).
    std::set<int> tags;
    std::set<juce::String> names;
    juce::String lastDate;
    for (int i = 0; i < n; ++i)
    {
        const auto p = db.presetAtOffset (defaultView, i);
        SCOPED_TRACE (p.name);
        if (i < 26)
            EXPECT_EQ (page[i].hash, p.hash);
        juce::MemoryBlock record;
        ASSERT_TRUE (juce::File (files.getPathForHash (p.hash)).loadFileAsData (record));
        EXPECT_EQ (record.getSize(), vn::Document::programSize);
        EXPECT_EQ (vn::presetHash (record.getData(), (int) record.getSize()), p.hash);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (record.getData()), 12u);
        EXPECT_EQ (p.version, 12);
        EXPECT_EQ (vn::Document::readName (static_cast<const std::uint8_t*> (record.getData()) + vn::Document::nameOffset,
                                           vn::Document::nameSize), "");
        vn::Document loaded;
        EXPECT_TRUE (loaded.loadProgram (record.getData(), record.getSize(), 0));

        EXPECT_GE (p.createdOn, lastDate) << "listed by date";
        lastDate = p.createdOn;
        EXPECT_NE (p.communityTag, 0);
        EXPECT_EQ (p.userTag, 0);
        EXPECT_EQ (p.author, "Vantorel");
        EXPECT_FALSE (p.isLocal());
        EXPECT_TRUE (p.parentHash.isEmpty());
        tags.insert (p.communityTag);
        names.insert (p.name);
    }
    EXPECT_EQ (tags.size(), 10u) << "every tag of the vocabulary has presets";
    EXPECT_EQ (names.size(), (size_t) n) << "distinct sounds, distinct names";

    // The author's profile and picture.
    EXPECT_EQ (db.queryInt ("SELECT COUNT(*) FROM users_4;"), 1);
    const auto imageHash = db.queryString ("SELECT image_hash FROM users_4 WHERE name=?;", { "Vantorel" });
    EXPECT_TRUE (db.queryString ("SELECT teaser FROM users_4 WHERE name=?;", { "Vantorel" }).isNotEmpty());
    juce::MemoryBlock picture;
    ASSERT_TRUE (juce::File (files.getPathForHash (imageHash)).loadFileAsData (picture));
    EXPECT_EQ (vn::pictureHash (picture.getData(), picture.getSize()), imageHash);
    EXPECT_TRUE (vn::isDecodablePng (picture.getData(), picture.getSize()));
    juce::MemoryInputStream pictureStream (picture, false);
    const auto image = juce::PNGImageFormat().decodeImage (pictureStream);
    EXPECT_EQ (image.getWidth(), 80);
    EXPECT_EQ (image.getHeight(), 80);

    // The unpacked file has exactly the current tables.
    RawDb raw (vn::test::databaseFile());
    EXPECT_EQ (raw.tables(), (std::vector<std::string> { "info", "presets_4", "queue_2", "users_4" }));
    EXPECT_EQ (raw.schemaOf ("presets_4") + ";", vn::Database::createPresetsTable);
}
} // namespace
