// The preset record, its tag, filter and rating vocabulary and its conversion from table rows.
#include "presets/Preset.h"

#include <gtest/gtest.h>

namespace
{
// Pins down how preset fields are translated between stored text and typed values. The vocabulary
// tests cover the small converters for tags, filters, ratings, flags and integers, including what
// each gives for unknown input. The record tests then pass whole rows of text to fromRow, where
// the same kinds of conversion meet column order and missing columns. Bad input is expected to
// fall back to a default instead of being reported, so a caller cannot tell it from a real zero,
// "untagged" or false.
TEST (PresetVocabulary, TagTable)
{
    struct Row { int index; const char* display; const char* key; };
    const Row rows[] = {
        { 0, "Untagged", "untagged" }, { 1, "Bass", "bass" },           { 2, "Lead", "lead" },
        { 3, "Keys", "keys" },         { 4, "Synth", "synth" },         { 5, "Pad", "pad" },
        { 6, "FX", "fx" },             { 7, "Drums", "drums" },         { 8, "Bassline", "bassline" },
        { 9, "Synthline", "synthline" }, { 10, "Drumloop", "drumloop" },
        { 11, "Untagged", "untagged" }, { -1, "Untagged", "untagged" }, { 1000, "Untagged", "untagged" },
    };
    for (const auto& row : rows)
    {
        // Adds the index to the failure messages of the checks below, which do not print it
        // themselves.
        SCOPED_TRACE (row.index);
        EXPECT_EQ (vn::tagDisplayName (row.index), row.display);
        EXPECT_EQ (vn::tagKey (row.index), row.key);
        // Only 0 to 10 survive the round trip: 11, -1 and 1000 also show "untagged", and that key
        // leads back to 0.
        if (row.index >= 0 && row.index <= 10)
            EXPECT_EQ (vn::tagIndexFromKey (row.key), row.index);
    }
}

// Keys are neither trimmed nor case-folded, and a longer word such as "basss" is no match. A miss
// gives 0, the same index as a real "untagged".
TEST (PresetVocabulary, KeysAreMatchedExactly)
{
    const std::pair<const char*, int> cases[] = {
        { "drumloop", 10 }, { "bass", 1 }, { "Bass", 0 }, { "BASS", 0 }, { "bass ", 0 },
        { " bass", 0 }, { "", 0 }, { "Untagged", 0 }, { "fx", 6 }, { "FX", 0 }, { "basss", 0 },
    };
    for (const auto& [key, index] : cases)
        EXPECT_EQ (vn::tagIndexFromKey (key), index) << '"' << key << '"';
}

// Filter ids start at 1 for "everything", a pattern of wildcards, and tags follow two places
// higher, so id 10 selects tag 8, "bassline".
TEST (PresetVocabulary, TagFilterPatterns)
{
    EXPECT_EQ (vn::tagFilterPattern (1), "%%");
    for (int index = 0; index <= 10; ++index)
        EXPECT_EQ (vn::tagFilterPattern (index + 2), vn::tagKey (index));
    // 13 is the first id past the last tag, since 10 + 2 = 12. Ids out of range give empty text
    // and not the match-everything pattern.
    for (int id : { 0, -1, 13, 100 })
        EXPECT_EQ (vn::tagFilterPattern (id), "") << id;
}

// Ids 3 to 8 give a threshold of id minus 2, and the rest give 0, so 9 is not clamped to the top
// rating. Community thresholds are a hundred times larger because that rating is stored in
// hundredths: id 5 means "3" for the user's rating and "300" for the community's.
TEST (PresetVocabulary, RatingThresholds)
{
    struct Row { int menuId; const char* user; const char* community; };
    const Row rows[] = {
        { 1, "0", "0" },   { 2, "0", "0" },   { 3, "1", "100" }, { 4, "2", "200" },  { 5, "3", "300" },
        { 6, "4", "400" }, { 7, "5", "500" }, { 8, "6", "600" }, { 9, "0", "0" },    { 0, "0", "0" },
        { -3, "0", "0" },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (vn::ratingFilterValue (row.menuId), row.user) << row.menuId;
        EXPECT_EQ (vn::communityRatingFilterValue (row.menuId), row.community) << row.menuId;
    }
}

// Only the exact text "1" is true, so other spellings of yes, and even "1" with a space beside it,
// read as false. Both texts that boolToString writes are read back correctly.
TEST (PresetVocabulary, FlagTexts)
{
    EXPECT_EQ (vn::boolToString (true), "1");
    EXPECT_EQ (vn::boolToString (false), "0");
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { "0", false }, { "true", false }, { "2", false }, { "", false },
        { " 1", false }, { "1 ", false }, { "01", false }, { "yes", false },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ (vn::stringToBool (text), value) << '"' << text << '"';
}

// An optional sign and the leading digits count, and reading stops at the first other character,
// so "3.9" gives 3. A leading space already ends it, giving 0. Values too large for an int stick
// at its limits instead of wrapping.
TEST (PresetVocabulary, DecimalIntegers)
{
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal,
    // and negating it would give a wider type.
    const std::pair<const char*, int> cases[] = {
        { "12", 12 }, { "-3", -3 }, { "+7", 7 }, { "", 0 }, { "abc", 0 }, { "5stars", 5 },
        { " 5", 0 }, { "3.9", 3 }, { "-", 0 }, { "2147483647", 2147483647 },
        { "99999999999999", 2147483647 }, { "-99999999999999", -2147483647 - 1 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ (vn::parseDecimalInt (text), value) << '"' << text << '"';
}

// Builds a table row in the column order fromRow expects: hash, parent, name, author, creation
// date, community tag, user tag, community rating, user rating, verified, version, private.
// Decoding as UTF-8 keeps accented names intact.
juce::StringArray row (std::initializer_list<const char*> texts)
{
    juce::StringArray columns;
    for (auto* t : texts)
        columns.add (juce::String::fromUTF8 (t));
    return columns;
}

// Numbers and flags have no defined value in C++ unless the type initialises them, so each one is
// checked.
TEST (PresetRecord, EmptyPreset)
{
    const vn::Preset p;
    EXPECT_TRUE (p.hash.isEmpty() && p.parentHash.isEmpty() && p.name.isEmpty() && p.author.isEmpty()
                 && p.createdOn.isEmpty());
    EXPECT_EQ (p.communityTag, 0);
    EXPECT_EQ (p.userTag, 0);
    EXPECT_EQ (p.communityRating, 0.0f);
    EXPECT_EQ (p.userRating, 0);
    EXPECT_FALSE (p.verified);
    EXPECT_EQ (p.version, 0);
    EXPECT_FALSE (p.isPrivate);
}

TEST (PresetRecord, FromRowConversions)
{
    // Neighbouring columns of the same kind hold different values, so reading two of them in
    // swapped order would fail a check.
    const auto p = vn::Preset::fromRow (row ({ "0123456789abcdef0123456789abcdef", "fedcba9876543210fedcba9876543210",
                                               "Warm Päd's", "alice", "2013-01-02", "pad", "bassline", "350", "4",
                                               "1", "12", "0" }));
    EXPECT_EQ (p.hash, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (p.parentHash, "fedcba9876543210fedcba9876543210");
    EXPECT_EQ (p.name, juce::String::fromUTF8 ("Warm Päd's"));
    EXPECT_EQ (p.author, "alice");
    EXPECT_EQ (p.createdOn, "2013-01-02");
    EXPECT_EQ (p.communityTag, 5);
    EXPECT_EQ (p.userTag, 8);
    // The community column holds hundredths, so 350 becomes 3.5, while the user's rating below is
    // taken as it stands.
    EXPECT_FLOAT_EQ (p.communityRating, 3.5f);
    EXPECT_EQ (p.userRating, 4);
    EXPECT_TRUE (p.verified);
    EXPECT_EQ (p.version, 12);
    EXPECT_FALSE (p.isPrivate);
}

TEST (PresetRecord, FromRowFieldCases)
{
    struct Case { const char* what; juce::StringArray columns; std::function<bool (const vn::Preset&)> check; };
    // Starts from a valid row and replaces one column, so the outcome depends on that column
    // alone. The flags start as "1", which makes a result of false meaningful.
    const auto base = [] (int column, const char* text) {
        auto r = row ({ "h", "p", "n", "a", "2013-01-02", "bass", "lead", "100", "1", "1", "12", "1" });
        r.set (column, juce::String::fromUTF8 (text));
        return r;
    };
    // An empty text stands for a NULL column. The fractional rating 2.75 shows that hundredths are
    // not lost to integer division, and the last case shows that a row may end early.
    const Case cases[] = {
        { "parent None", base (1, "None"), [] (auto& p) { return p.parentHash.isEmpty(); } },
        { "parent empty", base (1, ""), [] (auto& p) { return p.parentHash.isEmpty(); } },
        { "parent none lower case kept", base (1, "none"), [] (auto& p) { return p.parentHash == "none"; } },
        { "rating 0", base (7, "0"), [] (auto& p) { return p.communityRating == 0.0f; } },
        { "rating 600", base (7, "600"), [] (auto& p) { return p.communityRating == 6.0f; } },
        { "rating NULL", base (7, ""), [] (auto& p) { return p.communityRating == 0.0f; } },
        { "rating 275", base (7, "275"), [] (auto& p) { return p.communityRating == 2.75f; } },
        { "verified true", base (9, "true"), [] (auto& p) { return ! p.verified; } },
        { "verified 2", base (9, "2"), [] (auto& p) { return ! p.verified; } },
        { "verified NULL", base (9, ""), [] (auto& p) { return ! p.verified; } },
        { "private 0", base (11, "0"), [] (auto& p) { return ! p.isPrivate; } },
        { "private 1", base (11, "1"), [] (auto& p) { return p.isPrivate; } },
        { "user rating negative", base (8, "-1"), [] (auto& p) { return p.userRating == -1; } },
        { "user rating text", base (8, "five"), [] (auto& p) { return p.userRating == 0; } },
        { "version NULL", base (10, ""), [] (auto& p) { return p.version == 0; } },
        { "tag unknown", base (5, "Bass"), [] (auto& p) { return p.communityTag == 0; } },
        { "tag NULL", base (6, ""), [] (auto& p) { return p.userTag == 0; } },
        { "short row", row ({ "h", "None" }), [] (auto& p) { return p.hash == "h" && p.parentHash.isEmpty() && p.version == 0; } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (c.check (vn::Preset::fromRow (c.columns))) << c.what;
}

// The constructor treats "None" as no parent just as fromRow does, but it takes the community
// rating already scaled, so 1.5 stays 1.5.
TEST (PresetRecord, ConstructorDropsNoneParentAndCopies)
{
    vn::Preset p ("h", "None", "n", "a", "2014-02-03", 1, 2, 1.5f, 3, true, 12, true);
    EXPECT_TRUE (p.parentHash.isEmpty());
    vn::Preset q;
    // Assigning to an existing object exercises copy assignment; initialising q from p would call
    // the copy constructor instead.
    q = p;
    EXPECT_EQ (q.hash, "h");
    EXPECT_EQ (q.name, "n");
    EXPECT_EQ (q.createdOn, "2014-02-03");
    EXPECT_EQ (q.communityTag, 1);
    EXPECT_EQ (q.userTag, 2);
    EXPECT_EQ (q.communityRating, 1.5f);
    EXPECT_EQ (q.userRating, 3);
    EXPECT_TRUE (q.verified && q.isPrivate);
    EXPECT_EQ (q.version, 12);
}

// A preset is local when it has no author or is private, so only an authored, public one is not.
TEST (PresetRecord, IsLocal)
{
    auto make = [] (const char* author, bool isPrivate) {
        return vn::Preset ("h", "", "n", author, "", 0, 0, 0, 0, false, 12, isPrivate);
    };
    EXPECT_TRUE (make ("", false).isLocal());
    EXPECT_TRUE (make ("", true).isLocal());
    EXPECT_TRUE (make ("bob", true).isLocal());
    EXPECT_FALSE (make ("bob", false).isLocal());
}
} // namespace
