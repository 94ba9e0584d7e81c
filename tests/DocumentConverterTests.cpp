/*
 * Checks the upgrade of binary records through the versions 0 to 12, both as bare records and as
 * documents that put four more bytes in front. An in-memory record builder writes cells as
 * little-endian 32-bit words; the step tests fill it with recognisable values, convert one version
 * up and compare which cells were copied, moved, reset or computed. Later tests run the whole
 * chain to version 12, then feed in refused, non-finite and random input. Two conventions run
 * through the tests: 0.5 is the neutral amount and -1 marks an empty macro target. Targets are
 * parameter indexes, not cell numbers, so they keep their value when the layout shifts.
 */
#include "core/DocumentConverter.h"
#include "core/HostParameterList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using vn::DocumentConverter;
using Bytes = std::vector<std::uint8_t>;

std::size_t recordSize (int v) { return DocumentConverter::programSize (v); }

// A record of version v in the layout of that version, all other bytes zero.
struct Record
{
    int version;
    Bytes bytes;

    // The version goes into cell 0, the first four bytes. A version without a layout has size 0,
    // so setInt then throws from bytes.at instead of yielding an empty record.
    explicit Record (int v) : version (v), bytes (recordSize (v), 0) { setInt (0, v); }

    // Stores the lowest byte first by shifting, so the result is little-endian on any host. The
    // offset is in bytes, and at() throws when the word runs past the record, for example when an
    // old version has no such table.
    void setWord (std::size_t offset, std::uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            bytes.at (offset + static_cast<std::size_t> (i)) = static_cast<std::uint8_t> (w >> (8 * i));
    }
    std::uint32_t word (std::size_t offset) const
    {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= static_cast<std::uint32_t> (bytes.at (offset + static_cast<std::size_t> (i))) << (8 * i);
        return w;
    }
    // Cells count 32-bit words from the start of the record, so cell 7 is byte 28. Copying the
    // bits rather than converting the number lets NaN and infinity reach the converter unchanged.
    void set (int cell, float value)
    {
        std::uint32_t w;
        std::memcpy (&w, &value, 4);
        setWord (4 * static_cast<std::size_t> (cell), w);
    }
    float get (int cell) const
    {
        const auto w = word (4 * static_cast<std::size_t> (cell));
        float f;
        std::memcpy (&f, &w, 4);
        return f;
    }
    void setInt (int cell, std::int32_t v) { setWord (4 * static_cast<std::size_t> (cell), static_cast<std::uint32_t> (v)); }
    std::int32_t getInt (int cell) const { return static_cast<std::int32_t> (word (4 * static_cast<std::size_t> (cell))); }

    // The name starts at byte 4. With 24 bytes it ends at byte 28, which is cell 7, the first
    // parameter up to version 10. With 50 bytes it ends at 54, and two filler bytes lead to cell
    // 14 at byte 56.
    std::size_t nameField() const { return version <= 10 ? 24 : 50; }
    // The names follow the last parameter directly: 10960 is 4 * 2740, just after cell 2739, and
    // 10988 is 4 * 2747, just after cell 2746. Only records of version 8 and later are long enough
    // to hold them.
    std::size_t macroNames() const { return version <= 10 ? 10960 : 10988; }
    // Four names of 16 bytes take 64 bytes, so the targets start at 10960 + 64 = 11024. Their 32
    // words take 128 more and end the record at 11152, or at 11180 in the newer layout.
    std::size_t macroTargets() const { return version <= 10 ? 11024 : 11052; }

    // Copies neither a terminator nor padding and does not check the length: s must fit in
    // nameField(), and the bytes after it stay as they were.
    void setName (const std::string& s) { std::memcpy (bytes.data() + 4, s.data(), s.size()); }
    // Returns the whole field with its NUL bytes, so callers compare a prefix or pad the expected
    // text with zeros.
    std::string name() const { return std::string (reinterpret_cast<const char*> (bytes.data() + 4), nameField()); }
    // Works on the raw pointer without a bounds check, so m must be 0 to 3, s at most 16
    // characters and the version at least 8.
    void setMacroName (int m, const std::string& s)
    {
        std::memcpy (bytes.data() + macroNames() + 16 * static_cast<std::size_t> (m), s.data(), s.size());
    }
    std::string macroName (int m) const
    {
        // A name of 16 characters fills its slot without a NUL, so the search for the end must
        // stop at the slot's own limit or it would run into the next name.
        const auto* p = reinterpret_cast<const char*> (bytes.data() + macroNames() + 16 * static_cast<std::size_t> (m));
        return std::string (p, strnlen (p, 16));
    }
    void setTarget (int m, int s, int v) { setWord (macroTargets() + 4 * static_cast<std::size_t> (8 * m + s), static_cast<std::uint32_t> (v)); }
    int target (int m, int s) const { return static_cast<std::int32_t> (word (macroTargets() + 4 * static_cast<std::size_t> (8 * m + s))); }
    // A zeroed record is not free of targets, because 0 is a valid parameter index. Tests that
    // need empty macros must therefore write -1 to all 32 slots first.
    void clearTargets()
    {
        for (int m = 0; m < 4; ++m)
            for (int s = 0; s < 8; ++s)
                setTarget (m, s, -1);
    }
};

// The record converted one step (or to the given version); fails the test when refused.
Record convert (const Record& r, int targetVersion)
{
    // Starts zeroed with the target version already in cell 0. Since the check below does not stop
    // the test, a refusal hands this blank record to the caller, whose own comparisons then fail
    // as well.
    Record out (targetVersion);
    DocumentConverter converter;
    EXPECT_TRUE (converter.convertProgram (r.bytes.data(), r.bytes.size(), out.bytes.data(), targetVersion));
    return out;
}

Record step (const Record& r) { return convert (r, r.version + 1); }

// Every parameter cell set to a value of its own, so that moves and copies show.
void fillPattern (Record& r, int first, int last)
{
    // Dividing by a power of two is exact in float, so tests can compare with EXPECT_EQ. Values
    // stay below 1 (the last cell, 2746, gives about 0.67) and so are not touched by the clamp
    // just above 1.
    for (int c = first; c <= last; ++c)
        r.set (c, static_cast<float> (c) / 4096.0f);
}

// Must stay the same formula as in fillPattern; it is the expected value of a cell that was copied
// from cell c.
float pattern (int c) { return static_cast<float> (c) / 4096.0f; }

TEST (DocumentConverter, SizesByVersion)
{
    // In bytes: 3920 is 980 cells, 6320 is 1580, 10640 is 2660 and 10960 is 2740. Version 8 adds
    // 192 bytes for macro names and targets. Version 11 adds 28, seven cells, which is the longer
    // name field (26 bytes) plus two filler bytes.
    const int sizes[] = { 3920, 3920, 3920, 6320, 6320, 10640, 10960, 10960, 11152, 11152, 11152, 11180, 11180 };
    for (int v = 0; v <= 12; ++v)
    {
        EXPECT_EQ (DocumentConverter::programSize (v), static_cast<std::size_t> (sizes[v]));
        EXPECT_EQ (DocumentConverter::documentSize (v), static_cast<std::size_t> (sizes[v] + 4));
    }
    // Size 0 is how an unknown version is reported, so callers can test for it without a separate
    // range check.
    EXPECT_EQ (DocumentConverter::programSize (13), 0u);
    EXPECT_EQ (DocumentConverter::programSize (-1), 0u);
}

// The cells the steps name agree with today's host parameters under the cell mapping
// (versions 0-5: c < 375 -> c - 7, else c + 73; 6-10: c - 7).
TEST (DocumentConverter, StepCellsNameTheRightParameters)
{
    struct Case
    {
        int version, cell;
        const char* name;
    };
    const Case cases[] = {
        { 2, 64, "LFO 1 Speed-Type" },     { 2, 72, "LFO 2 Speed-Type" },      { 3, 9, "Play Mode" },
        { 3, 10, "Glide Mode" },           { 3, 20, "OSC 1 Glide" },           { 3, 36, "OSC 3 Glide" },
        { 4, 21, "OSC 1 Wave 2" },         { 4, 38, "OSC 3 Crossfade" },       { 4, 39, "Vol. Attack" },
        { 4, 42, "Vol. Loop" },            { 4, 58, "EG 2 Loop" },             { 4, 331, "Vel. -> OSC 1 Crossfade" },
        { 4, 360, "Keytrack -> OSC 3 Crossfade" }, { 4, 361, "Unisono Voices" }, { 4, 364, "Unisono Damping" },
        { 4, 375, "Visible Wave" },        { 4, 1581, "VolEG Attack 1 Y" },    { 4, 1701, "VolEG Decay 1 Y" },
        { 4, 2301, "EG Attack 1 Y" },      { 1, 120, "EG 1 -> Global Pitch" }, { 1, 247, "EG 1 -> OSC 1 Pitch" },
        { 1, 301, "Vel. -> OSC 1 Vol." },  { 1, 143, "Vel. -> Global Vol." },  { 1, 223, "Velocity -> LFO 1 Speed" },
        { 5, 375, "Visible Wave" },        { 6, 395, "OSC 1 Routing" },        { 6, 397, "OSC 3 Routing" },
        { 7, 399, "Macro1 Value" },        { 7, 427, "Macro4 Factor1" },       { 7, 361, "Unisono Voices" },
        { 8, 457, "Modulation Mode" },     { 8, 96, "Cutoff 1" }        ,    { 9, 67, "LFO 1 Level" },
        { 9, 75, "LFO 2 Level" },          { 9, 377, "EG 1 -> LFO 1 Level" },  { 9, 380, "EG 2 -> LFO 2 Level" },
    };
    for (const auto& c : cases)
    {
        // The 73 is the 80 cells inserted before cell 375 by the step to version 6, less the seven
        // cells of version and name. Cell 375 of version 5 thus gives 448, the same as its new
        // place 455 - 7.
        const int p = c.version >= 6 ? c.cell - 7 : (c.cell < 375 ? c.cell - 7 : c.cell + 73);
        EXPECT_EQ (vn::HostParameterList::find (p)->name, c.name) << "version " << c.version << " cell " << c.cell;
    }
}

TEST (DocumentConverter, Step0To1)
{
    Record r (0);
    r.setName ("Old Lead");
    fillPattern (r, 7, 979);
    const auto out = step (r);
    EXPECT_EQ (out.getInt (0), 1);
    // The explicit length 9 keeps the NUL in the expected string, so the check also proves that
    // the name is still terminated after its eight letters.
    EXPECT_EQ (out.name().substr (0, 9), std::string ("Old Lead\0", 9));
    for (int c = 7; c <= 979; ++c)
    {
        // The step to version 2 reads cells 203, 204, 215 and 216 as sources, so a version 0
        // record passes 0.5 from here on to each oscillator.
        const bool reset = (c >= 203 && c <= 208) || (c >= 215 && c <= 220);
        // ASSERT stops at the first wrong cell; a shifted layout would otherwise report up to 973
        // failures.
        ASSERT_EQ (out.get (c), reset ? 0.5f : pattern (c)) << c;
    }
}

TEST (DocumentConverter, Step1To2GivesEachOscillatorTheGlobalAmounts)
{
    Record r (1);
    fillPattern (r, 7, 979);
    const auto out = step (r);
    for (int c = 223; c <= 244; ++c)
        EXPECT_EQ (out.get (c), 0.5f) << c;
    // The oscillator groups lie 10 cells apart, except the one at 277, which has a stride of 8.
    // For o = 2, cells 267, 293 and 321 receive the old values of cells 120, 129 and 143.
    for (int o = 0; o < 3; ++o)
    {
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (out.get (247 + 10 * o + i), pattern (120 + i));
            EXPECT_EQ (out.get (277 + 8 * o + i), pattern (129 + i));
        }
        EXPECT_EQ (out.get (253 + 10 * o), pattern (203));
        EXPECT_EQ (out.get (254 + 10 * o), pattern (215));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (out.get (301 + 10 * o + i), pattern (143 + i));
        EXPECT_EQ (out.get (308 + 10 * o), pattern (204));
        EXPECT_EQ (out.get (309 + 10 * o), pattern (216));
    }
    // Cells outside the written groups are copied.
    for (int c : { 7, 120, 222, 245, 246, 255, 256, 276, 283, 299, 300, 310, 330, 979 })
        EXPECT_EQ (out.get (c), pattern (c)) << c;
}

TEST (DocumentConverter, Step2To3RemapsLfoSpeedTypes)
{
    struct Case
    {
        float in, out;
    };
    // The inputs probe the edges of three ranges: 0.33 and 0.34 fall on different sides of one
    // third, and 0.67 lies just above two thirds. -0.2 still counts as the first range, as if 3 *
    // -0.2 were truncated to 0, while -0.5 drops below it. NaN and huge values must land on an end
    // value.
    const Case cases[] = {
        { 0.0f, 1.0f / 6.0f + 0.00001f },  { 0.33f, 1.0f / 6.0f + 0.00001f }, { 0.34f, 4.0f / 6.0f + 0.00001f },
        { 0.5f, 4.0f / 6.0f + 0.00001f },  { 0.67f, 1.00001f },               { 1.0f, 1.00001f },
        { 7.0f, 1.00001f },                { -0.2f, 1.0f / 6.0f + 0.00001f }, { -0.5f, 0.00001f },
        { std::numeric_limits<float>::quiet_NaN(), 0.00001f }, { -1.0e30f, 0.00001f }, { 1.0e30f, 1.00001f },
    };
    for (const auto& c : cases)
    {
        Record r (2);
        fillPattern (r, 7, 979);
        r.set (64, c.in);
        r.set (72, c.in);
        const auto out = step (r);
        ASSERT_EQ (out.bytes.size(), 6320u);
        // The comparison is exact, so the converter has to produce the same float as the
        // expression in the table, including the small 0.00001 offset.
        EXPECT_EQ (out.get (64), c.out) << c.in;
        EXPECT_EQ (out.get (72), c.out) << c.in;
        EXPECT_EQ (out.get (65), pattern (65));
        EXPECT_EQ (out.get (979), pattern (979));
        // The record grows from 980 to 1580 cells, and the 600 new ones start at zero.
        for (int cell = 980; cell < 1580; ++cell)
            ASSERT_EQ (out.get (cell), 0.0f);
    }
}

TEST (DocumentConverter, Step3To4ClampsJustAboveOneAndResetsGlides)
{
    Record r (3);
    fillPattern (r, 7, 1579);
    // Only a small overshoot is pulled back: 1.005 becomes 1, whereas 1.01 is already outside the
    // clamped range and is kept. Cell 1579 tests the last cell of the record.
    r.set (100, 1.005f);
    r.set (101, 1.01f);
    r.set (102, 1.0f);
    r.set (1579, 1.0001f);
    // These are the play mode, glide mode and glide cells. A non-zero value beforehand makes the
    // reset visible.
    for (int c : { 9, 10, 20, 28, 36 })
        r.set (c, 0.75f);
    const auto out = step (r);
    EXPECT_EQ (out.get (100), 1.0f);
    EXPECT_EQ (out.get (101), 1.01f);
    EXPECT_EQ (out.get (102), 1.0f);
    EXPECT_EQ (out.get (1579), 1.0f);
    EXPECT_EQ (out.get (1578), pattern (1578));
    for (int c : { 9, 10, 20, 28, 36 })
        EXPECT_EQ (out.get (c), 0.0f) << c;
    EXPECT_EQ (out.get (11), pattern (11));
}

TEST (DocumentConverter, Step4To5BuildsTheDrawnEnvelopes)
{
    Record r (4);
    fillPattern (r, 7, 1579);
    // Volume envelope: a = 0.5, no second stage; EG 1: a = b = 1; EG 2: all zero.
    r.set (39, 0.5f);
    // Each envelope has its cells eight apart: first stage at 39, 47 and 55, second stage one cell
    // further on, and level at 42, 50 and 58.
    r.set (40, 0.0f);
    r.set (42, 0.8f);
    r.set (47, 1.0f);
    r.set (48, 1.0f);
    r.set (50, 0.3f);
    r.set (55, 0.0f);
    r.set (56, 0.0f);
    r.set (58, 0.0f);
    const auto out = step (r);
    ASSERT_EQ (out.bytes.size(), 10640u);

    // 0.4204482 is the fourth root of 1/32, where the 1 is 16 * 0.5^4. 0.9306049 is the fourth
    // root of 24/32, with 16 from the first stage and 8 from the second at full value. Two zero
    // stages stay at zero.
    EXPECT_FLOAT_EQ (out.get (39), 0.4204482f);
    EXPECT_FLOAT_EQ (out.get (47), 0.9306049f);
    EXPECT_EQ (out.get (55), 0.0f);
    EXPECT_EQ (out.get (40), 0.0f); // the second stage cell itself is kept
    EXPECT_EQ (out.get (48), 1.0f);

    const float levels[] = { 0.8f, 0.3f, 0.0f };
    for (int e = 0; e < 3; ++e)
    {
        // Each envelope owns 360 new cells, in three tables of 120 made of points of three cells.
        // The third block ends at 1580 + 3 * 360 = 2660, exactly the new record size in cells.
        const int E = 1580 + 360 * e;
        EXPECT_EQ (out.get (E), 0.0f);
        EXPECT_EQ (out.get (E + 1), 0.0f);
        EXPECT_EQ (out.get (E + 2), 0.75f);
        EXPECT_EQ (out.get (E + 120), 0.0f);
        EXPECT_EQ (out.get (E + 121), 1.0f);
        EXPECT_EQ (out.get (E + 122), 0.75f);
        EXPECT_EQ (out.get (E + 240), 0.0f);
        // The old level moves into the first point of the third table. Its former cell then only
        // tells whether there was a level: 0.8 and 0.3 both become 0.5, and 0 stays 0.
        EXPECT_EQ (out.get (E + 241), levels[e]);
        EXPECT_EQ (out.get (E + 242), 0.75f);
        EXPECT_EQ (out.get (42 + 8 * e), levels[e] != 0.0f ? 0.5f : 0.0f);
    }
    // Only EG 1 has a second attack point, at the first stage's share 16 / 24.
    EXPECT_EQ (out.get (1580 + 3), 0.0f);
    EXPECT_EQ (out.get (1580 + 5), 0.0f);
    // The block at 1940 belongs to EG 1. The other two have a zero second stage, so the position
    // cell of their second attack point stays 0.
    EXPECT_FLOAT_EQ (out.get (1940 + 3), 16.0f / 24.0f);
    EXPECT_EQ (out.get (1940 + 4), 1.0f);
    EXPECT_EQ (out.get (1940 + 5), 0.75f);
    EXPECT_EQ (out.get (2300 + 3), 0.0f);

    for (int c : { 21, 22, 29, 30, 37, 38, 361, 375 })
        EXPECT_EQ (out.get (c), 0.0f) << c;
    // The 30 velocity and key tracking amounts for the crossfades get the neutral 0.5, not 0.
    for (int c = 331; c <= 360; ++c)
        EXPECT_EQ (out.get (c), 0.5f) << c;
    EXPECT_EQ (out.get (362), 0.05f);
    EXPECT_EQ (out.get (363), 0.5f);
    EXPECT_EQ (out.get (364), 0.5f);
    // Neighbours of the rewritten cells, to show that no reset range reaches too far.
    for (int c : { 7, 41, 330, 365, 374, 376, 1579 })
        EXPECT_EQ (out.get (c), pattern (c)) << c;
}

TEST (DocumentConverter, Step5To6InsertsEightyCells)
{
    Record r (5);
    fillPattern (r, 7, 2659);
    const auto out = step (r);
    ASSERT_EQ (out.bytes.size(), 10960u);
    for (int c = 7; c <= 374; ++c)
        ASSERT_EQ (out.get (c), pattern (c)) << c;
    // Old cell 375 moves to 455 and the last one, 2659, to 2739, so everything behind the
    // insertion keeps its order.
    for (int c = 375; c <= 2659; ++c)
        ASSERT_EQ (out.get (c + 80), pattern (c)) << c;
    // The inserted cells that start at the neutral 0.5; the other cells of the block must be 0.
    const std::vector<int> half = { 375, 376, 381, 382, 383, 385, 386, 387, 388, 391, 392 };
    for (int c = 375; c <= 454; ++c)
    {
        const bool isHalf = std::find (half.begin(), half.end(), c) != half.end();
        EXPECT_EQ (out.get (c), isHalf ? 0.5f : 0.0f) << c;
    }
}

TEST (DocumentConverter, Step6To7ClearsRoutings)
{
    Record r (6);
    fillPattern (r, 7, 2739);
    const auto out = step (r);
    // The pattern is not zero in any cell from 7 on, so a zero here can only come from the reset
    // of the three routings.
    for (int c = 7; c <= 2739; ++c)
        ASSERT_EQ (out.get (c), c >= 395 && c <= 397 ? 0.0f : pattern (c)) << c;
}

TEST (DocumentConverter, Step7To8AddsTheMacros)
{
    struct Case
    {
        float voices;
        bool reset;
    };
    // The limit is 1/16 = 0.0625: a smaller voices value switches to 0.375 and clears the three
    // cells after it, while the limit itself leaves all four as they were.
    for (const auto& c : { Case { 0.0f, true }, Case { 0.0624f, true }, Case { 0.0625f, false }, Case { 0.5f, false } })
    {
        Record r (7);
        fillPattern (r, 7, 2739);
        r.set (361, c.voices);
        const auto out = step (r);
        ASSERT_EQ (out.bytes.size(), 11152u);
        EXPECT_EQ (out.get (361), c.reset ? 0.375f : c.voices);
        for (int cell = 362; cell <= 364; ++cell)
            EXPECT_EQ (out.get (cell), c.reset ? 0.0f : pattern (cell));

        const char* const names[] = { "MWheel", "ATouch", "Macro 3", "Fatness" };
        const float factors[] = { 0.625f, 1.0f, 1.0f, 0.375f };
        // Parameter indexes, which are cells minus 7 in this version: 355 to 357 are cells 362 to
        // 364, the ones cleared above, and 4 is cell 11.
        const int fatness[] = { 355, 356, 357, 4 };
        for (int m = 0; m < 4; ++m)
        {
            EXPECT_EQ (out.macroName (m), names[m]);
            // A macro takes nine cells, its value followed by eight factors. Macro 4 therefore has
            // its value in cell 426 and its factors in 427 to 434.
            EXPECT_EQ (out.get (399 + 9 * m), 0.5f);
            // The test f < 4 comes before factors[f] is read, which keeps the index inside the
            // array of four. Slots without a target get the factor 0.75.
            for (int f = 0; f < 8; ++f)
                EXPECT_EQ (out.get (400 + 9 * m + f), m == 3 && f < 4 ? factors[f] : 0.75f);
            for (int s = 0; s < 8; ++s)
                EXPECT_EQ (out.target (m, s), m == 3 && s < 4 ? fatness[s] : -1);
        }
        EXPECT_EQ (out.get (398), pattern (398));
        EXPECT_EQ (out.get (436), pattern (436));
    }
}

TEST (DocumentConverter, Step8To9MovesOldRoutingsToMacros)
{
    Record r (8);
    // With each amount at the neutral 0.5 there is nothing to move, so only the sources changed
    // below can fill macro slots.
    for (int c = 7; c <= 2739; ++c)
        r.set (c, 0.5f);
    r.clearTargets();
    // Macro 1: ten of its 17 sources differ from 0.5; only the first eight are taken.
    const int wheelSources[] = { 198, 200, 228, 231, 246, 266, 301, 321, 331, 351 };
    const int wheelTargets[] = { 89, 97, 59, 83, 9, 25, 12, 28 };
    // Sources are parameter indexes, hence the 7 added to reach the cell. Each one gets a
    // different value, so the order in which the slots are filled can be checked.
    for (int i = 0; i < 10; ++i)
        r.set (7 + wheelSources[i], 0.1f + 0.05f * static_cast<float> (i));
    // Macro 2 already has a target: it is left alone even though a source differs.
    r.setTarget (1, 5, 90);
    r.set (7 + 210, 0.9f);
    const auto out = step (r);

    EXPECT_EQ (out.get (457), 1.0f);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (out.target (0, k), wheelTargets[k]) << k;
        // The old amount becomes the factor of the slot that took its target. The expected value
        // uses the same expression as the input, so it matches exactly.
        EXPECT_EQ (out.get (400 + k), 0.1f + 0.05f * static_cast<float> (k)) << k;
    }
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (out.target (1, s), s == 5 ? 90 : -1);
    // Cell 409 is the first factor of macro 2 (400 + 9). One occupied slot, here slot 5, is enough
    // to keep the whole macro unchanged.
    EXPECT_EQ (out.get (409), 0.5f);
    EXPECT_EQ (out.get (7 + 210), 0.9f);

    // Pressure routings move to macro 2 when it is free; a source of exactly 0.5 is skipped.
    Record p (8);
    for (int c = 7; c <= 2739; ++c)
        p.set (c, 0.5f);
    p.clearTargets();
    p.set (7 + 212, 0.25f);
    p.set (7 + 352, 0.0f);
    const auto q = step (p);
    // Slots are filled in sequence, without gaps for skipped sources. Source 212 gives target 97
    // in slot 0 and source 352 gives target 31 in slot 1; an amount of 0.0 counts as a difference
    // and is moved too.
    EXPECT_EQ (q.target (1, 0), 97);
    EXPECT_EQ (q.target (1, 1), 31);
    EXPECT_EQ (q.target (1, 2), -1);
    EXPECT_EQ (q.get (409), 0.25f);
    EXPECT_EQ (q.get (410), 0.0f);
    EXPECT_EQ (q.target (0, 0), -1);
}

TEST (DocumentConverter, Step9To10RescalesLfoLevelAmounts)
{
    Record r (9);
    fillPattern (r, 7, 2739);
    r.setMacroName (2, "Shine");
    r.setTarget (2, 7, 1234);
    const auto out = step (r);
    EXPECT_EQ (out.get (67), 1.0f);
    EXPECT_EQ (out.get (75), 1.0f);
    // The amounts are squeezed from 0..1 into the upper half 0.5..1: 0 becomes 0.5 and 0.5 becomes
    // 0.75. Both operations are exact for the pattern values.
    for (int c = 377; c <= 380; ++c)
        EXPECT_EQ (out.get (c), pattern (c) * 0.5f + 0.5f) << c;
    EXPECT_EQ (out.get (376), pattern (376));
    EXPECT_EQ (out.get (381), pattern (381));
    EXPECT_EQ (out.macroName (2), "Shine");
    EXPECT_EQ (out.target (2, 7), 1234);
}

// Counts the calls of the hook that runs when the step from version 10 to 11 has built its record.
// The count adds up over conversions, so a test must read it before it converts again with the
// same object.
struct CountingConverter : vn::DocumentConverter
{
    int calls = 0;
    int version = -1;
    void version11RecordBuilt (std::uint8_t* record, std::size_t size) override
    {
        ++calls;
        // The lowest version byte comes first, so this records the version that the buffer already
        // carries when the hook is called.
        version = record[0];
        EXPECT_EQ (size, 11180u);
    }
};

TEST (DocumentConverter, Step10To11MovesToTheNewLayout)
{
    Record r (10);
    // Reaches from cell 7 at byte 28 to the last parameter, so it leaves the name bytes before it
    // alone.
    fillPattern (r, 7, 2739);
    r.setName ("ABCDEFGHIJKLMNOPQRSTUVWX"); // fills all 24 bytes, no NUL
    for (int m = 0; m < 4; ++m)
        r.setMacroName (m, "Macro name " + std::to_string (m));
    for (int m = 0; m < 4; ++m)
        for (int s = 0; s < 8; ++s)
            r.setTarget (m, s, 100 * m + s);

    CountingConverter converter;
    Record out (11);
    ASSERT_TRUE (converter.convertProgram (r.bytes.data(), r.bytes.size(), out.bytes.data(), 11));
    EXPECT_EQ (converter.calls, 1);
    EXPECT_EQ (converter.version, 11);
    // The new field has 50 bytes: the 24 letters, then 26 zeros. Reading on past the full old
    // field would bring parameter bytes into the name.
    EXPECT_EQ (out.name(), std::string ("ABCDEFGHIJKLMNOPQRSTUVWX") + std::string (26, '\0'));
    EXPECT_EQ (out.bytes[54], 0);
    EXPECT_EQ (out.bytes[55], 0);
    // The larger name field pushes the parameters seven cells back, from 7..2739 to 14..2746.
    for (int c = 7; c <= 2739; ++c)
        ASSERT_EQ (out.get (c + 7), pattern (c)) << c;
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (out.macroName (m), "Macro name " + std::to_string (m));
        // Unlike the cells, the targets are not shifted by seven, because they hold parameter
        // indexes.
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (out.target (m, s), 100 * m + s);
    }
}

TEST (DocumentConverter, Step11To12CopiesAndVersion12IsCopiedByteForByte)
{
    Record r (11);
    fillPattern (r, 14, 2746);
    r.setName ("Eleven");
    r.setMacroName (0, "A");
    r.clearTargets();
    // 2732 is the highest valid index, since cells 14 to 2746 hold 2733 parameters; it must
    // survive the step.
    r.setTarget (0, 0, 2732);
    const auto out = step (r);
    Record expected = r;
    // The version word is the only difference allowed between the two records.
    expected.setInt (0, 12);
    EXPECT_EQ (out.bytes, expected.bytes);

    // Version 12 to 12: identical, and bytes beyond the record are ignored.
    Bytes input = out.bytes;
    input.resize (input.size() + 100, 0xee);
    Record again (12);
    DocumentConverter converter;
    ASSERT_TRUE (converter.convertProgram (input.data(), input.size(), again.bytes.data(), 12));
    EXPECT_EQ (again.bytes, out.bytes);

    Bytes document (11184, 0);
    document[0] = 12;
    std::memcpy (document.data() + 4, out.bytes.data(), out.bytes.size());
    // A fill value that differs from the expected bytes reveals any byte of the document that the
    // converter leaves unwritten.
    Bytes target (11184, 0xcd);
    ASSERT_TRUE (converter.convertDocument (document.data(), document.size(), target.data()));
    EXPECT_EQ (target, document);
}

TEST (DocumentConverter, EveryVersionChainsToTwelve)
{
    for (int v = 0; v <= 12; ++v)
    {
        Record r (v);
        r.setName ("Chain");
        const int first = v <= 10 ? 7 : 14;
        // Finds the last parameter cell. From version 8 on, names and targets take 192 bytes, or
        // 48 cells, at the end: 11152 / 4 - 49 = 2739, and 11180 / 4 - 49 = 2746.
        fillPattern (r, first, static_cast<int> (r.bytes.size() / 4) - (v >= 8 ? 49 : 1));
        // Older records have no target table, and writing to it would throw from bytes.at.
        if (v >= 8)
            r.clearTargets();

        CountingConverter converter;
        Record out (12);
        ASSERT_TRUE (converter.convertProgram (r.bytes.data(), r.bytes.size(), out.bytes.data(), 12)) << v;
        EXPECT_EQ (out.getInt (0), 12);
        EXPECT_EQ (out.name().substr (0, 6), std::string ("Chain\0", 6)) << v;
        // Versions up to 10 pass through the step to 11 exactly once; 11 and 12 start behind it.
        // This must be checked before the document conversion below, which uses the same
        // converter.
        EXPECT_EQ (converter.calls, v <= 10 ? 1 : 0) << v;
        for (int c = 14; c < 14 + 2733; ++c)
            ASSERT_TRUE (std::isfinite (out.get (c)));

        // The same record as a document.
        Bytes document (DocumentConverter::documentSize (v), 0);
        document[0] = static_cast<std::uint8_t> (v);
        std::memcpy (document.data() + 4, r.bytes.data(), r.bytes.size());
        Bytes target (11184, 0);
        ASSERT_TRUE (converter.convertDocument (document.data(), document.size(), target.data())) << v;
        EXPECT_EQ (target[0], 12);
        // Both entry points must give the same record, with the document version in front of it.
        EXPECT_EQ (Bytes (target.begin() + 4, target.end()), out.bytes) << v;
    }
}

TEST (DocumentConverter, VersionZeroOfNeutralAmountsEndsWithTheFatnessMacro)
{
    Record r (0);
    // The neutral value in all old amounts leaves the step to version 9 nothing to move, so macros
    // 1 to 3 stay empty and only the targets set up in the step to version 8 remain.
    for (int c = 7; c < 980; ++c)
        r.set (c, 0.5f);
    const auto out = convert (r, 12);
    const char* const names[] = { "MWheel", "ATouch", "Macro 3", "Fatness" };
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (out.macroName (m), names[m]);
    const int fatness[] = { 355, 356, 357, 4 };
    const float factors[] = { 0.625f, 1.0f, 1.0f, 0.375f };
    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (out.target (0, s), -1);
        EXPECT_EQ (out.target (1, s), -1);
        EXPECT_EQ (out.target (2, s), -1);
        EXPECT_EQ (out.target (3, s), s < 4 ? fatness[s] : -1);
    }
    // In version 12 a parameter's cell is its index plus 14, written out as a sum here.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ (out.get (14 + 420 + s), factors[s]); // Macro4 Factor1-4
    EXPECT_EQ (out.get (14 + 450), 1.0f);               // Modulation Mode "Old"
    EXPECT_EQ (out.get (14 + 60), 1.0f);                // LFO 1 Level
}

TEST (DocumentConverter, RefusalsLeaveTheTargetUntouched)
{
    struct Case
    {
        const char* what;
        int version;
        long lengthDelta; // against the version's size (or an absolute length when the size is 0)
        bool document;
        int targetVersion;
    };
    std::vector<Case> cases = {
        { "version 13", 13, 11180, false, 12 },
        { "version -1", -1, 11180, false, 12 },
        { "huge version", 0x7fffffff, 11180, false, 12 },
        { "document version 13", 13, 11184, true, 12 },
        { "document version -1", -1, 11184, true, 12 },
        { "program newer than target", 12, 0, false, 11 },
        { "target version 13", 12, 0, false, 13 },
        { "target version -1", 0, 0, false, -1 },
    };
    // Covers the shortest possible truncation of each version in both forms.
    for (int v = 0; v <= 12; ++v)
    {
        cases.push_back ({ "program one byte short", v, -1, false, 12 });
        cases.push_back ({ "document one byte short", v, -1, true, 12 });
    }

    for (const auto& c : cases)
    {
        const auto size = c.document ? DocumentConverter::documentSize (c.version) : DocumentConverter::programSize (c.version);
        // A version 7 record that is one byte short gives 10960 - 1 = 10959, while version 13 has
        // size 0 and takes 11180 as its length.
        const auto length = static_cast<std::size_t> (size == 0 ? c.lengthDelta : static_cast<long> (size) + c.lengthDelta);
        // At least four bytes, so the version can be copied in whatever the length.
        Bytes source (std::max<std::size_t> (length, 4), 0);
        std::memcpy (source.data(), &c.version, 4);
        // The inner record gets a valid matching version, which leaves the missing byte as the
        // only reason for a refusal.
        if (c.document && c.version >= 0 && c.version <= 12)
            std::memcpy (source.data() + 4, &c.version, 4);
        Bytes target (11184, 0xab);
        DocumentConverter converter;
        const bool ok = c.document ? converter.convertDocument (source.data(), length, target.data())
                                   : converter.convertProgram (source.data(), length, target.data(), c.targetVersion);
        EXPECT_FALSE (ok) << c.what << " v" << c.version;
        EXPECT_EQ (target, Bytes (11184, 0xab)) << c.what;
    }

    // Fewer than four bytes, and a 3,923-byte document that claims version 0.
    Bytes target (11184, 0xab);
    // All zero bytes read as version 0, and 3923 is one less than the 3920 + 4 bytes such a
    // document needs.
    Bytes zeros (3923, 0);
    DocumentConverter converter;
    for (std::size_t n : { 0u, 1u, 3u })
    {
        EXPECT_FALSE (converter.convertProgram (zeros.data(), n, target.data(), 12));
        EXPECT_FALSE (converter.convertDocument (zeros.data(), n, target.data()));
    }
    EXPECT_FALSE (converter.convertDocument (zeros.data(), zeros.size(), target.data()));
    EXPECT_FALSE (converter.convertProgram (nullptr, 11180, target.data(), 12));
    EXPECT_EQ (target, Bytes (11184, 0xab));

    // A document whose record is newer than the document is refused too.
    Bytes mixed (3924, 0);
    // Byte 4 is the first byte of the inner record, so it claims version 5 inside a document of
    // version 0 with the correct length for version 0.
    mixed[4] = 5;
    EXPECT_FALSE (converter.convertDocument (mixed.data(), mixed.size(), target.data()));
    EXPECT_EQ (target, Bytes (11184, 0xab));
}

TEST (DocumentConverter, HostileValuesAreMadeSafe)
{
    // Starts at the newest version, so no upgrade step runs. The plain copy must replace bad
    // values as well; it is byte for byte only for finite cells and targets in range.
    Record r (12);
    r.set (14, std::numeric_limits<float>::quiet_NaN());
    r.set (15, std::numeric_limits<float>::infinity());
    r.set (2746, -std::numeric_limits<float>::infinity());
    r.set (100, 0.25f);
    r.clearTargets();
    // 2733 is one past the last index and -2 one below the empty mark, so both become -1, while
    // the limits 2732 and 0 are kept.
    r.setTarget (0, 0, 2733);
    r.setTarget (1, 1, -2);
    r.setTarget (2, 2, 0x7fffffff);
    r.setTarget (3, 3, 2732);
    r.setTarget (3, 4, 0);
    const auto out = convert (r, 12);
    EXPECT_EQ (out.get (14), 0.0f);
    EXPECT_EQ (out.get (15), 0.0f);
    EXPECT_EQ (out.get (2746), 0.0f);
    EXPECT_EQ (out.get (100), 0.25f);
    EXPECT_EQ (out.target (0, 0), -1);
    EXPECT_EQ (out.target (1, 1), -1);
    EXPECT_EQ (out.target (2, 2), -1);
    EXPECT_EQ (out.target (3, 3), 2732);
    EXPECT_EQ (out.target (3, 4), 0);

    // Huge old values must not leave non-finite cells behind either (the attack rebuild).
    Record old (4);
    // The fourth power of 1e30 is far beyond the float range and would become infinity if it were
    // computed and stored in float.
    old.set (39, 1.0e30f);
    old.set (40, 1.0e30f);
    const auto upgraded = convert (old, 12);
    for (int c = 14; c < 14 + 2733; ++c)
        ASSERT_TRUE (std::isfinite (upgraded.get (c))) << c;
}

// Random and truncated input: never a crash, never a partial write, and every accepted result
// is a complete, safe version-12 record.
TEST (DocumentConverter, FuzzRandomAndTruncatedInput)
{
    // The fixed seed makes a failing iteration repeatable. Adding, removing or reordering a draw
    // changes all input that follows.
    std::mt19937 rng (20261221);
    DocumentConverter converter;
    Bytes target (11184);
    for (int iteration = 0; iteration < 1500; ++iteration)
    {
        const bool document = (iteration & 1) != 0;
        // Gives -1 to 13, so one unknown version on each side of the valid range is tried too.
        const int version = static_cast<int> (rng() % 15) - 1;
        const auto full = document ? DocumentConverter::documentSize (version) : DocumentConverter::programSize (version);
        std::size_t length;
        switch (rng() % 4)
        {
            case 0: length = rng() % 12000; break;
            // Cuts 1 to 64 bytes off the end. The test for 0 comes first, because an unknown
            // version would otherwise lead to a modulo by zero and a length that wraps around.
            case 1: length = full == 0 ? 4 : full - 1 - rng() % std::min<std::size_t> (full, 64); break;
            // Half of the iterations land here with a complete input and up to 15 spare bytes,
            // which gives the conversions themselves a chance to run.
            default: length = full + rng() % 16; break;
        }
        // An exact-size heap buffer, so that any read past its end shows under AddressSanitizer.
        std::vector<std::uint8_t> source (length);
        for (auto& b : source)
            b = static_cast<std::uint8_t> (rng());
        // Seven times in eight the chosen version is written over the random bytes; purely random
        // ones would hardly ever name a valid version.
        if (length >= 4 && rng() % 8 != 0)
            std::memcpy (source.data(), &version, 4);
        if (document && length >= 8 && rng() % 4 != 0)
            std::memcpy (source.data() + 4, &version, 4);

        // Filled anew each time, since an accepted input has overwritten the buffer and the check
        // for an untouched target needs a known content.
        std::fill (target.begin(), target.end(), 0x5a);
        const bool ok = document ? converter.convertDocument (source.data(), length, target.data())
                                 : converter.convertProgram (source.data(), length, target.data(), 12);
        if (! ok)
        {
            ASSERT_EQ (target, Bytes (11184, 0x5a)) << iteration;
            continue;
        }
        const auto* record = target.data() + (document ? 4 : 0);
        // A bare record is 11180 bytes, so the last four bytes of the buffer must keep the fill
        // value. A document uses all 11184.
        if (! document)
            for (std::size_t i = 11180; i < target.size(); ++i)
                ASSERT_EQ (target[i], 0x5a) << "wrote past the record";
        for (int c = 14; c < 14 + 2733; ++c)
        {
            float f;
            std::memcpy (&f, record + 4 * c, 4);
            ASSERT_TRUE (std::isfinite (f)) << iteration;
        }
        // Checks the 32 target words behind the names for the rule that holds after each accepted
        // conversion: -1, or an index from 0 to 2732.
        for (int t = 0; t < 32; ++t)
        {
            std::int32_t v;
            std::memcpy (&v, record + 11052 + 4 * t, 4);
            ASSERT_TRUE (v == -1 || (v >= 0 && v < 2733)) << iteration;
        }
    }
}
} // namespace
