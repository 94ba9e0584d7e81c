// Catalogue queries: pages of 26 under a filter, counts, lookups by hash, the page of a preset
// and stepping to the previous or next one, across page boundaries and dates.
#include "PresetTestSupport.h"

namespace
{
using vn::test::RawDb;

// The browser's start filter shape: always some conditions, so more can be appended with AND.
const juce::String allShown = " WHERE user_rating >= '0' AND version <= '12' ";

// Gives the index plus one as 32 hex digits, so hashOf (26) ends in "1b". The fixed width makes
// text order the same as index order.
juce::String hashOf (int i)
{
    return juce::String::toHexString (i + 1).paddedLeft ('0', 32);
}

// Each test starts on a database without presets. Rows go in through a raw connection first, and
// db is opened after that, by fill or by the test itself.
class CatalogueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        vn::test::wipeStore();
        vn::test::createCurrentDatabase();
    }
    void TearDown() override
    {
        // The database is closed before its files are wiped. A test that provokes an error message
        // has to clear the poster itself, or the check below fails.
        db.reset();
        EXPECT_TRUE (poster.getTexts().isEmpty()) << poster.getTexts().joinIntoString ("|");
        vn::test::wipeStore();
    }

    // n presets in date order, three per date; every seventh is hidden (negative rating) when asked.
    void fill (int n, bool withHidden = false)
    {
        {
            RawDb raw (vn::test::databaseFile());
            juce::String sql ("BEGIN;");
            for (int i = 0; i < n; ++i)
            {
                // i / 3 is the day number and a month has 28 days, so the dates stay valid and
                // sort as text: i = 84 gives day 28, which is 2013-02-01. Above 1008 presets the
                // month would pass 12.
                const auto date = juce::String::formatted ("2013-%02d-%02d", 1 + (i / 3) / 28, 1 + (i / 3) % 28);
                const bool hidden = withHidden && i % 7 == 6;
                // The community rating is stored in hundredths: i = 29 writes 290, which is read
                // back as 2.9. Visible presets get user ratings from 0 to 4.
                sql << "INSERT INTO presets_4 VALUES('" << hashOf (i) << "', '', 'Preset " << i << "', 'alice', '" << date
                    << "', 'pad', '" << (i % 2 == 0 ? "bass" : "untagged") << "', '" << (i * 10) << "', '"
                    << (hidden ? -1 : i % 5) << "', '1', '12', '0');";
            }
            raw.exec (sql + "COMMIT;");
        }
        db = std::make_unique<vn::Database> (nullptr, &poster, nullptr, 0);
    }

    // Declared before db, so it outlives the database that was given its address.
    vn::test::RecordingPoster poster;
    std::unique_ptr<vn::Database> db;
};

TEST_F (CatalogueTest, PagesAndCounts)
{
    // The sizes sit on both sides of the page limits: 26 fills one page, 27 starts a second with a
    // single row, 52 fills two and 53 starts a third.
    for (const int n : { 0, 26, 27, 52, 53, 60 })
    {
        SCOPED_TRACE (n);
        db.reset();
        vn::test::wipeStore();
        vn::test::createCurrentDatabase();
        fill (n);

        EXPECT_EQ (db->countPresets (allShown), n);
        int listed = 0;
        for (int pageIndex = 0; pageIndex * 26 < n; ++pageIndex)
        {
            // -1 is no possible result, so a query that leaves count unset fails the next check.
            int count = -1;
            const auto* page = db->queryPresetPage (allShown, pageIndex * 26, count);
            EXPECT_EQ (count, std::min (26, n - pageIndex * 26));
            for (int i = 0; i < count; ++i)
                EXPECT_EQ (page[i].hash, hashOf (listed + i)) << "table order";
            listed += count;
        }
        EXPECT_EQ (listed, n);
    }
}

TEST_F (CatalogueTest, APageQueryPastTheEndLeavesTheBuffer)
{
    fill (30);
    int count = 0;
    // The offset counts rows, not pages. Of 30 presets, those from 26 to 29 remain and land in
    // page[0] to page[3].
    const auto* page = db->queryPresetPage (allShown, 26, count);
    ASSERT_EQ (count, 4);
    EXPECT_EQ (page[0].name, "Preset 26");
    EXPECT_EQ (page[3].name, "Preset 29");
    EXPECT_FLOAT_EQ (page[3].communityRating, 2.9f);
    EXPECT_EQ (page[3].userTag, 0);
    EXPECT_EQ (page[2].userTag, 1);

    page = db->queryPresetPage (allShown, 52, count);
    EXPECT_EQ (count, 0);
    EXPECT_EQ (page[0].name, "Preset 26") << "the old contents stay";

    // A filter that the page query appends nothing to; a failing one reports no rows.
    page = db->queryPresetPage (" WHERE user_tag = 'bass' AND user_rating >= '0' ", 0, count);
    // The 15 even indices below 30 carry the tag bass, and the last of them, 28, lands in slot 14.
    EXPECT_EQ (count, 15);
    EXPECT_EQ (page[14].name, "Preset 28");
    page = db->queryPresetPage (" WHERE nosuch = 1 ", 0, count);
    EXPECT_EQ (count, 0);
    EXPECT_EQ (poster.getTexts().size(), 1);
    // The message was expected; left in place it would fail the check in TearDown.
    poster.clear();
}

TEST_F (CatalogueTest, Lookups)
{
    fill (5);
    const auto p = db->presetByHash (hashOf (3));
    EXPECT_EQ (p.name, "Preset 3");
    EXPECT_EQ (p.createdOn, "2013-01-02");
    EXPECT_EQ (p.userRating, 3);
    EXPECT_TRUE (p.verified);
    EXPECT_TRUE (db->hasPreset (hashOf (3)));

    // The second key must be compared as plain text: pasted between quotes it would turn the
    // condition into one that holds for all rows.
    for (const juce::String missing : { hashOf (99), juce::String ("' OR '1'='1"), juce::String() })
    {
        const auto none = db->presetByHash (missing);
        EXPECT_TRUE (none.hash.isEmpty() && none.name.isEmpty() && none.author.isEmpty());
        EXPECT_EQ (none.userTag + none.communityTag + none.userRating, 0);
        EXPECT_EQ (none.communityRating, 0.0f);
        EXPECT_FALSE (db->hasPreset (missing));
    }

    EXPECT_EQ (db->presetAtOffset (allShown, 4).name, "Preset 4");
    EXPECT_TRUE (db->presetAtOffset (allShown, 5).hash.isEmpty());
    EXPECT_EQ (db->countPresets (" WHERE user_tag = 'nothing' "), 0);
}

TEST_F (CatalogueTest, PageOfPreset)
{
    fill (60, true);
    // Visible rows are the ones whose index is not 6 mod 7; their listing position decides the page.
    std::vector<int> visible;
    for (int i = 0; i < 60; ++i)
        if (i % 7 != 6)
            visible.push_back (i);
    // Of the 60 presets 8 are hidden (6, 13, up to 55), which leaves 52, exactly two pages.
    ASSERT_EQ (db->countPresets (" WHERE user_rating >= '0' "), (int) visible.size());

    for (size_t position = 0; position < visible.size(); ++position)
        EXPECT_EQ (db->pageOfPreset (" WHERE user_rating >= '0' ", hashOf (visible[position])), (int) position / 26)
            << "preset " << visible[position];

    EXPECT_EQ (db->pageOfPreset (" WHERE user_rating >= '0' ", hashOf (6)), -1) << "hidden";
    EXPECT_EQ (db->pageOfPreset (" WHERE user_rating >= '0' ", hashOf (99)), -1) << "missing";
    // With the hidden rows counted, position equals index, so 26 opens page 1. Under the rating
    // filter the same preset has three hidden ones before it, stands at position 23 and belongs to
    // page 0.
    EXPECT_EQ (db->pageOfPreset (" WHERE 1=1 ", hashOf (6)), 0);
    EXPECT_EQ (db->pageOfPreset (" WHERE 1=1 ", hashOf (26)), 1);
}

TEST_F (CatalogueTest, SteppingThroughTheListing)
{
    fill (60, true);
    const juce::String shown (" WHERE user_rating >= '0' ");
    std::vector<int> visible;
    for (int i = 0; i < 60; ++i)
        if (i % 7 != 6)
            visible.push_back (i);

    // Steps must skip hidden rows: from preset 5 the next one is 7, and from 7 the previous one is
    // 5.
    for (size_t k = 0; k < visible.size(); ++k)
    {
        SCOPED_TRACE (visible[k]);
        vn::Preset next, previous;
        const bool hasNext = db->neighbourPreset (true, shown, hashOf (visible[k]), next);
        const bool hasPrevious = db->neighbourPreset (false, shown, hashOf (visible[k]), previous);
        EXPECT_EQ (hasNext, k + 1 < visible.size());
        EXPECT_EQ (hasPrevious, k > 0);
        if (hasNext)
            EXPECT_EQ (next.hash, hashOf (visible[k + 1]));
        if (hasPrevious)
            EXPECT_EQ (previous.hash, hashOf (visible[k - 1]));
    }

    // Across the page boundary: the 26th and 27th of the listing.
    vn::Preset across;
    ASSERT_TRUE (db->neighbourPreset (true, shown, hashOf (visible[25]), across));
    EXPECT_EQ (db->pageOfPreset (shown, across.hash), 1);
    // The hash to step from sits in the same preset that receives the result, so the call must not
    // lose it by writing too early.
    ASSERT_TRUE (db->neighbourPreset (false, shown, across.hash, across));
    EXPECT_EQ (across.hash, hashOf (visible[25]));

    // A preset the filter hides steps to the filter's first preset, both ways.
    for (const bool next : { true, false })
    {
        vn::Preset result;
        ASSERT_TRUE (db->neighbourPreset (next, shown, hashOf (6), result));
        EXPECT_EQ (result.hash, hashOf (0));
    }

    // A filter that selects nothing: no neighbour, result untouched.
    for (const bool next : { true, false })
    {
        vn::Preset result ("untouched", "", "", "", "", 0, 0, 0, 0, false, 0, false);
        // Preset 0 exists but fails the filter, and the fallback to the filter's first preset
        // finds no row either.
        EXPECT_FALSE (db->neighbourPreset (next, " WHERE user_tag = 'none' ", hashOf (0), result));
        EXPECT_EQ (result.hash, "untouched");
    }
}

TEST_F (CatalogueTest, PresetsOfOneDateStepInTableOrder)
{
    {
        RawDb raw (vn::test::databaseFile());
        // The three rows of 2013-02-02 go in as C, A, B, so an order by hash or name would give
        // other neighbours than the table order.
        for (const char* row : { "('a1', 'A0', '2013-01-01')", "('C', 'C', '2013-02-02')", "('A', 'A', '2013-02-02')",
                                 "('B', 'B', '2013-02-02')", "('z9', 'Z', '2013-03-03')" })
            raw.exec (juce::String ("INSERT INTO presets_4(hash, name, created_on) VALUES") + row + ";");
    }
    db = std::make_unique<vn::Database> (nullptr, &poster, nullptr, 0);
    const juce::String all (" WHERE 1=1 ");
    // Returns the neighbour's hash, or "-" when there is none.
    auto step = [&] (bool next, const char* from) {
        vn::Preset r;
        return db->neighbourPreset (next, all, from, r) ? r.hash.toStdString() : std::string ("-");
    };
    EXPECT_EQ (step (true, "C"), "A");
    EXPECT_EQ (step (true, "A"), "B");
    EXPECT_EQ (step (true, "B"), "z9");
    EXPECT_EQ (step (false, "B"), "A");
    EXPECT_EQ (step (false, "A"), "C");
    EXPECT_EQ (step (false, "C"), "a1");
    EXPECT_EQ (step (false, "a1"), "-");
    EXPECT_EQ (step (true, "z9"), "-");
    EXPECT_EQ (db->pageOfPreset (all, "B"), 0);
}
} // namespace
