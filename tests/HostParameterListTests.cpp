/*
 * Pins the table of 2733 host parameters, in which an entry's position is its index, so one
 * inserted or removed entry shifts all that follow. The processor section, 0 to 452, is compared
 * with literal tables, while the wave and envelope points from 453 on are compared with computed
 * positions. Lookups are tried in both directions, from name to index and from index to entry,
 * including values that match nothing. The last test follows each modulation amount to the three
 * entries it drives.
 */
#include "core/HostParameterList.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using vn::HostParameterList;

TEST (HostParameterList, CountsByKindAndSection)
{
    const auto& list = HostParameterList::entries();
    // The size is asserted first, since the counts and positions below mean little for a table of
    // another length.
    ASSERT_EQ (list.size(), 2733u);

    int kinds[4] = {}, reservedInProcessorSection = 0, reservedInWaveSection = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const auto& e = list[i];
        ASSERT_EQ (e.index, static_cast<int> (i));
        // The kind is used as an index into the four counters below, so a value outside 0 to 3 has
        // to end the test here.
        ASSERT_GE (e.kind, 0);
        ASSERT_LE (e.kind, 3);
        ++kinds[e.kind];
        if (e.kind == HostParameterList::reserved)
        {
            EXPECT_EQ (e.name, "X (Reserved)") << i;
            EXPECT_EQ (e.steps, 0) << i;
            // The conditional picks which counter is incremented: index 452 still counts for the
            // processor section, index 1653 for the wave section.
            ++(i < 453 ? reservedInProcessorSection : reservedInWaveSection);
        }
        else
        {
            EXPECT_NE (e.name, "X (Reserved)") << i;
        }
        // Compares two truth values, so it fails both for a wave shape entry below 453 and for an
        // entry from 453 on that is neither wave shape nor reserved.
        EXPECT_EQ (e.kind == HostParameterList::waveShape, i >= 453 && e.kind != HostParameterList::reserved) << i;
    }
    // The four counts add up to the whole table: 257 + 2262 + 19 + 195 = 2733.
    EXPECT_EQ (kinds[0], 257);
    // 10 waves of 40 points with 3 values give 1200, and 9 envelope segments of 40 points give
    // 1080 less 18 reserved places, together 2262.
    EXPECT_EQ (kinds[1], 2262);
    EXPECT_EQ (kinds[2], 19);
    EXPECT_EQ (kinds[3], 195);
    EXPECT_EQ (reservedInProcessorSection, 177);
    // Two places, X and Type of the first point, in each of the 9 envelope segments.
    EXPECT_EQ (reservedInWaveSection, 18);
}

TEST (HostParameterList, NamesAreUniqueAndFoundByName)
{
    std::set<std::string> names;
    for (const auto& e : HostParameterList::entries())
    {
        // Reserved entries share one name, so they would fail the uniqueness check and cannot be
        // looked up by it.
        if (e.kind == HostParameterList::reserved)
            continue;
        // The second member of insert's result is false when the name is already in the set.
        EXPECT_TRUE (names.insert (e.name).second) << "duplicate " << e.name;
        EXPECT_EQ (HostParameterList::indexOf (e.name), e.index);
    }
    // The placeholder name stands in the table many times, yet a lookup must not hand out any of
    // those entries.
    EXPECT_EQ (HostParameterList::indexOf ("X (Reserved)"), -1);
    EXPECT_EQ (HostParameterList::indexOf ("EG 2 Loop 40 Type"), -1);
    EXPECT_EQ (HostParameterList::indexOf (""), -1);
    EXPECT_EQ (HostParameterList::find (-1), nullptr);
    // One past the end, as the last valid index is 2732.
    EXPECT_EQ (HostParameterList::find (2733), nullptr);
}

// One expected entry; the name is compared by content, as the table's side is a std::string.
struct Spot
{
    int index;
    const char* name;
    // Number of steps, or 0 for a continuous or reserved entry.
    int steps;
    // 0 is a plain parameter, 1 a wave shape value, 2 a modulation amount and 3 a reserved place.
    int kind;
};

TEST (HostParameterList, SpotChecks)
{
    // Many rows sit on either side of a border, such as 452 and 453, 1052 and 1053, or 1652 to
    // 1654, where a shift by one place shows first.
    const Spot spots[] = {
        { 0, "Quality", 5, 0 },
        { 1, "X (Reserved)", 0, 3 },
        { 2, "Play Mode", 3, 0 },
        { 4, "Master Volume", 0, 0 },
        { 6, "Pitchbend Range", 11, 0 },
        { 8, "OSC 1 Wave 1", 12, 0 },
        { 14, "OSC 1 Wave 2", 12, 0 },
        { 23, "OSC 2 Crossfade", 0, 0 },
        { 30, "OSC 3 Wave 2", 12, 0 },
        { 32, "Vol. Attack", 0, 0 },
        { 36, "Vol. Release", 0, 0 },
        { 52, "EG 2 Release", 0, 0 },
        { 57, "LFO 1 Speed-Type", 7, 0 },
        { 66, "LFO 2 Loop Length", 18, 0 },
        { 73, "LFO 3 Speed-Type", 2, 0 },
        { 83, "LFO 4 Speed", 0, 0 },
        { 88, "Filter 1 Type", 11, 0 },
        { 98, "Resonance 2", 0, 0 },
        { 113, "EG 1 -> Global Pitch", 0, 2 },
        { 125, "LFO 2 -> Global FM", 0, 2 },
        { 130, "OSC 2 -> OSC 3 FM", 0, 0 },
        { 136, "Vel. -> Global Vol.", 0, 2 },
        { 142, "LFO 4 -> Global Vol.", 0, 2 },
        { 151, "Key -> Cutoff 1", 0, 0 },
        { 155, "LFO 1 -> Cutoff 2", 0, 0 },
        { 166, "LFO 4 -> Res. 1", 0, 0 },
        { 167, "X (Reserved)", 0, 3 },
        { 174, "LFO 4 -> Res. 2", 0, 0 },
        { 189, "EG 2 * OSC 2 -> OSC 3 FM", 0, 0 },
        { 216, "Velocity -> LFO 1 Speed", 0, 0 },
        { 224, "LFO 3 -> LFO 2 Speed", 0, 0 },
        { 227, "LFO 4 -> LFO 2 Speed", 0, 0 },
        { 237, "Key -> LFO 2 Speed", 0, 0 },
        { 245, "LFO 4 -> OSC 1 Pitch", 0, 0 },
        { 265, "LFO 4 -> OSC 3 Pitch", 0, 0 },
        { 273, "LFO 2 -> OSC 1 FM", 0, 0 },
        { 291, "LFO 4 -> OSC 3 FM", 0, 0 },
        { 294, "Vel. -> OSC 1 Vol.", 0, 0 },
        { 320, "LFO 4 -> OSC 3 Vol.", 0, 0 },
        { 324, "Vel. -> OSC 1 Crossfade", 0, 0 },
        { 333, "Keytrack -> OSC 1 Crossfade", 0, 0 },
        { 353, "Keytrack -> OSC 3 Crossfade", 0, 0 },
        { 354, "Unisono Voices", 16, 0 },
        { 357, "Unisono Damping", 0, 0 },
        { 368, "Velocity -> LFO 1 Level", 0, 0 },
        { 376, "LFO 3 -> LFO 2 Level", 0, 0 },
        { 379, "LFO 4 -> LFO 2 Level", 0, 0 },
        { 388, "OSC 1 Routing", 6, 0 },
        { 392, "Macro1 Value", 0, 0 },
        { 400, "Macro1 Factor8", 0, 0 },
        { 419, "Macro4 Value", 0, 0 },
        { 427, "Macro4 Factor8", 0, 0 },
        { 448, "Visible Wave", 13, 0 },
        { 449, "Visible EG", 3, 0 },
        { 450, "Modulation Mode", 2, 0 },
        { 452, "X (Reserved)", 0, 3 },
        { 453, "Wave1.1 X", 8192, 1 },
        { 454, "Wave1.1 Y", 0, 1 },
        { 455, "Wave1.1 Type", 4, 1 },
        { 513, "Wave2.1 X", 8192, 1 },
        { 1052, "Wave10.20 Type", 4, 1 },
        { 1053, "Wave1.21 X", 8192, 1 },
        { 1652, "Wave10.40 Type", 4, 1 },
        { 1653, "X (Reserved)", 0, 3 },
        { 1654, "VolEG Attack 1 Y", 0, 1 },
        { 1655, "X (Reserved)", 0, 3 },
        { 1656, "VolEG Attack 2 X", 8192, 1 },
        { 1773, "X (Reserved)", 0, 3 },
        { 1774, "VolEG Decay 1 Y", 0, 1 },
        { 2013, "X (Reserved)", 0, 3 },
        { 2014, "EG1 Attack 1 Y", 0, 1 },
        { 2372, "EG1 Loop 40 Type", 4, 1 },
        { 2373, "X (Reserved)", 0, 3 },
        { 2374, "EG Attack 1 Y", 0, 1 },
        { 2732, "EG Loop 40 Type", 4, 1 },
    };
    for (const auto& s : spots)
    {
        const auto* e = HostParameterList::find (s.index);
        // Asserted because the lines below dereference the pointer.
        ASSERT_NE (e, nullptr) << s.index;
        EXPECT_EQ (e->name, s.name) << s.index;
        EXPECT_EQ (e->steps, s.steps) << s.index;
        EXPECT_EQ (e->kind, s.kind) << s.index;
    }
}

TEST (HostParameterList, SteppedProcessorParameters)
{
    // Every stepped entry of the processor section, with its steps; everything else there is continuous.
    const std::pair<int, int> stepped[] = {
        { 0, 5 }, { 2, 3 }, { 3, 2 }, { 6, 11 }, { 8, 12 }, { 14, 12 }, { 16, 12 }, { 22, 12 }, { 24, 12 },
        { 30, 12 }, { 56, 12 }, { 57, 7 }, { 58, 18 }, { 64, 12 }, { 65, 7 }, { 66, 18 }, { 72, 12 },
        { 73, 2 }, { 74, 18 }, { 80, 12 }, { 81, 2 }, { 82, 18 }, { 88, 11 }, { 96, 11 }, { 354, 16 },
        { 388, 6 }, { 389, 6 }, { 390, 6 }, { 448, 13 }, { 449, 3 }, { 450, 2 },
    };
    int found = 0;
    for (int i = 0; i < 453; ++i)
    {
        const auto* e = HostParameterList::find (i);
        // Stays 0 for an index the list does not name, so a parameter that becomes stepped without
        // being listed fails as well.
        int expected = 0;
        for (const auto& [index, steps] : stepped)
            if (index == i)
                expected = steps;
        EXPECT_EQ (e->steps, expected) << i << " " << e->name;
        found += e->steps > 0 ? 1 : 0;
    }
    // The loop cannot notice a row listed twice or one with an index of 453 or more; the count
    // can, as such a row adds to the size but not to found.
    EXPECT_EQ (found, static_cast<int> (std::size (stepped)));
}

TEST (HostParameterList, WavePointLayout)
{
    const char* const suffixes[] = { " X", " Y", " Type" };
    for (int w = 1; w <= 10; ++w)
        for (int m = 1; m <= 40; ++m)
            for (int k = 0; k < 3; ++k)
            {
                // A wave's 20 points take 60 places, so points 1 to 20 of all ten waves fill 453
                // to 1052 and points 21 to 40 start over at 1053. For wave 10, point 20 the base
                // is 453 + 540 + 57 = 1050, which puts its Type at 1052.
                const int base = m <= 20 ? 453 + 60 * (w - 1) + 3 * (m - 1) : 1053 + 60 * (w - 1) + 3 * (m - 21);
                const auto name = "Wave" + std::to_string (w) + "." + std::to_string (m) + suffixes[k];
                ASSERT_EQ (HostParameterList::indexOf (name), base + k) << name;
            }

    const char* const prefixes[] = { "VolEG", "EG1", "EG" };
    const char* const segments[] = { "Attack", "Decay", "Loop" };
    for (int e = 0; e < 9; ++e)
        for (int m = 1; m <= 40; ++m)
            for (int k = 0; k < 3; ++k)
            {
                // Each segment takes 120 places, 40 points of 3 values. The last one, e = 8, m =
                // 40, k = 2, gives 1653 + 960 + 117 + 2 = 2732, the end of the table.
                const int index = 1653 + 120 * e + 3 * (m - 1) + k;
                const auto* entry = HostParameterList::find (index);
                // The first point of a segment has only a Y; the places of its X and Type are kept
                // as reserved entries, so the stride stays even.
                if (m == 1 && k != 1)
                {
                    EXPECT_EQ (entry->kind, HostParameterList::reserved) << index;
                    continue;
                }
                // The quotient picks the envelope and the remainder the segment: e = 5 is "EG1"
                // with "Loop".
                const auto name = std::string (prefixes[e / 3]) + " " + segments[e % 3] + " " + std::to_string (m) + suffixes[k];
                EXPECT_EQ (entry->name, name) << index;
            }
}

TEST (HostParameterList, ModulationAmountFanOut)
{
    int amounts = 0;
    for (const auto& e : HostParameterList::entries())
    {
        const auto targets = HostParameterList::modulationAmountTargets (e.index);
        if (e.kind != HostParameterList::modulationAmount)
        {
            // A first target of -1 marks an entry that drives nothing.
            EXPECT_EQ (targets[0], -1) << e.index;
            continue;
        }
        ++amounts;
        // "LFO 2 -> Global FM" drives "LFO 2 -> OSC n FM" for n = 1, 2, 3.
        const auto global = e.name.find ("Global ");
        // Must stop the test when the word is absent, because replace throws for a position beyond
        // the end of the string.
        ASSERT_NE (global, std::string::npos) << e.name;
        for (int n = 0; n < 3; ++n)
        {
            auto expected = e.name;
            // The 7 characters are "Global" and its blank, so the replacement brings a blank of
            // its own.
            expected.replace (global, 7, "OSC " + std::to_string (n + 1) + " ");
            EXPECT_EQ (HostParameterList::find (targets[static_cast<std::size_t> (n)])->name, expected);
        }
    }
    EXPECT_EQ (amounts, 19);
    // Literal indices for one amount, independent of the name lookup; they lie 8 apart, one for
    // each oscillator.
    EXPECT_EQ (HostParameterList::modulationAmountTargets (125), (std::array<int, 3> { 273, 281, 289 }));
}
} // namespace
