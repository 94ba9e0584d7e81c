/*
 * Checks the byte image behind a Document against fixed offsets, so that a change to the stored
 * layout, the name encoding or the refusal rules makes a test fail. The tests write through the
 * setters and read the raw bytes with wordAt and floatAt, or place bytes and read them through the
 * getters. Refusals are proved by taking the whole state with copyStateTo before and after the
 * calls and comparing the two blocks. The last test feeds an older, shorter program through
 * loadProgram and hands the resulting state to a second Document.
 */
#include "core/Document.h"
#include "core/DocumentConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using vn::Document;
using Bytes = std::vector<std::uint8_t>;

// Builds the word lowest byte first, so the expected values do not depend on the byte order of the
// machine running the tests.
std::uint32_t wordAt (const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift. A bare uint8_t would be promoted to int,
    // where 0xff shifted by 24 does not fit.
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
           | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

float floatAt (const std::uint8_t* p)
{
    const auto w = wordAt (p);
    float f;
    // Copying the bits avoids reading an integer through a float pointer, which the aliasing rules
    // forbid.
    std::memcpy (&f, &w, 4);
    return f;
}

TEST (Document, FreshChunkIsVersionTwelve)
{
    Document document;
    // The seven bytes already in the block must be replaced, not kept in front: the size is then
    // exactly 4 + 11180 = 11184.
    juce::MemoryBlock state ("garbage", 7);
    document.copyStateTo (state);
    ASSERT_EQ (state.getSize(), 11184u);
    const auto* bytes = static_cast<const std::uint8_t*> (state.getData());
    EXPECT_EQ (wordAt (bytes), 12u);
    // The version is stored twice, at offset 0 for the document and again as the first word of the
    // program.
    EXPECT_EQ (wordAt (bytes + 4), 12u);
    // The 50-byte name fills program bytes 4 to 53, so 54 and 55 are the gap before the parameter
    // cells at 56.
    EXPECT_EQ (bytes[4 + 54], 0);
    EXPECT_EQ (bytes[4 + 55], 0);

    // Starts larger than a program, so the copy has to shrink the block.
    juce::MemoryBlock program (20000, true);
    document.copyProgramTo (program, 0);
    ASSERT_EQ (program.getSize(), 11180u);
    EXPECT_EQ (std::memcmp (program.getData(), bytes + 4, 11180), 0);
    document.copyProgramTo (program, 1);
    EXPECT_EQ (program.getSize(), 11180u);
}

TEST (Document, ByteLayout)
{
    Document document;
    auto* program = document.getProgram (0);
    ASSERT_NE (program, nullptr);
    EXPECT_EQ (program, document.getData() + 4);
    EXPECT_EQ (document.getProgram (1), nullptr);
    EXPECT_EQ (document.getProgram (-1), nullptr);

    document.setParameter (0, 0, 0.125f);
    document.setParameter (0, 1000, 0.5f);
    document.setParameter (0, 2732, 0.75f);
    // Cells are four bytes wide from offset 56: index 2732 sits at 56 + 10928 = 10984 and ends at
    // 10988. The test values are exact binary fractions, so plain equality holds.
    EXPECT_EQ (floatAt (program + 56), 0.125f);
    EXPECT_EQ (floatAt (program + 56 + 4 * 1000), 0.5f);
    EXPECT_EQ (floatAt (program + 56 + 4 * 2732), 0.75f);
    EXPECT_EQ (document.getParameter (0, 2732), 0.75f);

    // Out-of-range indices touch nothing.
    juce::MemoryBlock before;
    document.copyStateTo (before);
    document.setParameter (0, 2733, 1.0f);
    document.setParameter (0, -1, 1.0f);
    document.setParameter (1, 0, 1.0f);
    // Macros run from 0 to 3 and slots from 0 to 7, so 4 and 8 are the first values out of range.
    document.setMacroTarget (0, 4, 0, 7);
    document.setMacroTarget (0, 0, 8, 7);
    document.setMacroName (0, 4, "No");
    juce::MemoryBlock after;
    document.copyStateTo (after);
    EXPECT_EQ (before, after);
    EXPECT_EQ (document.getParameter (0, 2733), 0.0f);

    const char* const names[] = { "One", "Two", "Three", "Four" };
    for (int m = 0; m < 4; ++m)
    {
        document.setMacroName (0, m, names[m]);
        EXPECT_STREQ (reinterpret_cast<const char*> (program + 10988 + 16 * m), names[m]);
        EXPECT_EQ (document.getMacroName (0, m), names[m]);
        for (int s = 0; s < 8; ++s)
            document.setMacroTarget (0, m, s, s == 7 ? -1 : 100 * m + s);
    }
    for (int m = 0; m < 4; ++m)
        for (int s = 0; s < 8; ++s)
        {
            // Eight slots per macro, row after row: macro 1, slot 2 is cell 10, at 11052 + 40 =
            // 11092, and holds 102.
            const auto* cell = program + 11052 + 4 * (8 * m + s);
            if (s == 7)
            {
                // An empty slot is -1, stored as four 0xff bytes.
                const std::uint8_t empty[] = { 0xff, 0xff, 0xff, 0xff };
                EXPECT_EQ (std::memcmp (cell, empty, 4), 0);
            }
            else
                EXPECT_EQ (wordAt (cell), static_cast<std::uint32_t> (100 * m + s));
            EXPECT_EQ (document.getMacroTarget (0, m, s), s == 7 ? -1 : 100 * m + s);
        }
    // The parameter cells end exactly where the macro names begin.
    document.setParameter (0, 2732, 1.0f);
    EXPECT_EQ (document.getMacroName (0, 0), "One");
    // Unlike a bad macro or slot number, a target past the last parameter is not ignored: the slot
    // held 0 before and now reads as empty.
    document.setMacroTarget (0, 0, 0, 2733);
    EXPECT_EQ (document.getMacroTarget (0, 0, 0), -1);
}

TEST (Document, NameTruncation)
{
    struct Case
    {
        juce::String name;
        std::size_t field;
        juce::String stored;
    };
    const juce::String euro = juce::String::fromUTF8 ("\xe2\x82\xac");
    const juce::String eAcute = juce::String::fromUTF8 ("\xc3\xa9");
    const juce::String grin = juce::String::fromUTF8 ("\xf0\x9f\x98\x80");
    const auto a = [] (int n) { return juce::String::repeatedString ("a", n); };
    // The field size includes the closing NUL, so 50 leaves 49 bytes of text and 16 leaves 15.
    // Characters are kept whole: six euro signs need 18 bytes, and exactly five fit in 15.
    const Case cases[] = {
        { "", 50, "" },
        { "Init", 50, "Init" },
        { a (49), 50, a (49) },
        { a (50), 50, a (49) },
        { a (80), 50, a (49) },
        { a (47) + eAcute, 50, a (47) + eAcute },   // 49 bytes: fits
        { a (48) + eAcute, 50, a (48) },            // the 49th byte would split the character
        { a (46) + euro, 50, a (46) + euro },
        { a (47) + euro, 50, a (47) },
        { a (48) + euro, 50, a (48) },
        { a (45) + grin, 50, a (45) + grin },
        { a (46) + grin, 50, a (46) },
        { a (20) + euro + a (40), 50, a (20) + euro + a (26) },
        { "Fatness", 16, "Fatness" },
        { a (15), 16, a (15) },
        { a (16), 16, a (15) },
        { a (13) + eAcute, 16, a (13) + eAcute },
        { a (14) + eAcute, 16, a (14) },
        { euro + euro + euro + euro + euro + euro, 16, euro + euro + euro + euro + euro },
    };
    for (const auto& c : cases)
    {
        std::uint8_t field[64];
        // A non-zero filler shows both that the rest of the field is cleared and that the byte
        // after it is untouched.
        std::memset (field, 0x77, sizeof (field));
        Document::writeName (field, c.field, c.name);
        const auto stored = c.stored.toStdString();
        ASSERT_LT (stored.size(), c.field);
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (field), stored.size()), stored) << c.name;
        for (std::size_t i = stored.size(); i < c.field; ++i)
            EXPECT_EQ (field[i], 0) << c.name << " byte " << i;
        EXPECT_EQ (field[c.field], 0x77) << "wrote past the field";
        EXPECT_EQ (Document::readName (field, c.field), c.stored);
    }

    Document document;
    document.setProgramName (0, a (50));
    EXPECT_EQ (document.getProgramName (0), a (49));
    document.setMacroName (0, 3, a (16));
    EXPECT_EQ (document.getMacroName (0, 3), a (15));
}

TEST (Document, NamesAreReadLeniently)
{
    struct Case
    {
        Bytes field;
        juce::String text;
    };
    // U+FFFD, the replacement character. One is expected for each undecodable byte, not one per
    // broken sequence, hence three for the surrogate.
    const auto bad = juce::String::fromUTF8 ("\xef\xbf\xbd");
    const Case cases[] = {
        { { 0, 'A', 'B' }, "" },                                    // first byte NUL: empty
        { { 'A', 'B', 0, 'C' }, "AB" },                             // stops at the first NUL
        { { 'A', 0xff, 'B' }, "A" + bad + "B" },                    // invalid byte
        { { 'A', 0xc3 }, "A" + bad },                               // character cut at the field end
        { { 0xe2, 0x82, 'x' }, bad + bad + "x" },                   // truncated sequence
        { { 0xc0, 0xaf }, bad + bad },                              // overlong form
        { { 0xed, 0xa0, 0x80 }, bad + bad + bad },                  // surrogate
        { { 0xc3, 0xa9 }, juce::String::fromUTF8 ("\xc3\xa9") },   // valid two-byte character
    };
    for (const auto& c : cases)
        EXPECT_EQ (Document::readName (c.field.data(), c.field.size()), c.text);

    // A name field without any NUL is read to its end (50 bytes), never beyond.
    Document document;
    // Fills the name and the two gap bytes after it, so no NUL stops the read and only the field
    // size can end it at 50.
    std::memset (document.getProgram (0) + 4, 'z', 52);
    EXPECT_EQ (document.getProgramName (0), juce::String::repeatedString ("z", 50));
}

TEST (Document, LoadProgramAndDocument)
{
    Document document;
    document.setProgramName (0, "Keep");
    document.setParameter (0, 4, 0.3f);
    juce::MemoryBlock before;
    document.copyStateTo (before);

    // Refused input leaves everything as it was.
    Bytes newer (11180, 0);
    // The size is that of a valid program, so the version, one above 12, is what gets it refused.
    newer[0] = 13;
    EXPECT_FALSE (document.loadProgram (newer.data(), newer.size(), 0));
    EXPECT_FALSE (document.loadDocument (newer.data(), newer.size()));
    // One byte less than the 3920 accepted further down.
    Bytes shortOld (3919, 0);
    EXPECT_FALSE (document.loadProgram (shortOld.data(), shortOld.size(), 0));
    Bytes valid (11180, 0);
    valid[0] = 12;
    EXPECT_FALSE (document.loadProgram (valid.data(), valid.size(), 1));
    juce::MemoryBlock after;
    document.copyStateTo (after);
    EXPECT_EQ (before, after);

    // An old preset file becomes the current program; the document version stays 12.
    Bytes old (3920, 0);
    old[0] = 0;
    std::memcpy (old.data() + 4, "Vintage", 7);
    const float volume = 0.6f;
    // In the old layout the parameter cells start at byte 28, so parameter 4 lies at 44 instead of
    // 72.
    std::memcpy (old.data() + 4 * (7 + 4), &volume, 4);
    ASSERT_TRUE (document.loadProgram (old.data(), old.size(), 0));
    EXPECT_EQ (document.getProgramName (0), "Vintage");
    EXPECT_EQ (document.getParameter (0, 4), 0.6f);
    EXPECT_EQ (wordAt (document.getData()), 12u);
    EXPECT_EQ (wordAt (document.getProgram (0)), 12u);

    juce::MemoryBlock state;
    document.copyStateTo (state);
    Document other;
    ASSERT_TRUE (other.loadDocument (state.getData(), state.getSize()));
    juce::MemoryBlock copy;
    other.copyStateTo (copy);
    EXPECT_EQ (copy, state);
}
} // namespace
