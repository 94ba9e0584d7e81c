/*
 * Builds the table of 2733 host parameters once, on the first query, and answers lookups by index,
 * by name and for the parameters that a global modulation amount feeds. A builder appends entries
 * in call order and an entry's index is simply its place, so the order of the add calls is itself
 * the data: inserting, dropping or moving one shifts every later index. Placeholders fill the gaps
 * for that reason. The processor's parameters are added first and the wave points after them, and
 * the finished table is not changed again.
 */
#include "core/HostParameterList.h"

#include <unordered_map>

namespace vn
{
namespace
{
class ListBuilder
{
public:
    std::vector<HostParameterList::Entry> list;

    // The index is the list's size before the push, so it starts at 0 and equals the position that
    // find reads.
    void add (std::string name, int steps = 0, int kind = HostParameterList::standard)
    {
        HostParameterList::Entry e;
        e.index = static_cast<int> (list.size());
        e.name = std::move (name);
        e.steps = steps;
        e.kind = kind;
        list.push_back (std::move (e));
    }

    // Adds an entry of kind 2. The calls must yield exactly the indices that
    // modulationAmountTargets tests: 113-118, 122-127 and 136-142, 19 in all.
    void amount (std::string name) { add (std::move (name), 0, HostParameterList::modulationAmount); }

    void reserved (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            add (HostParameterList::reservedName, 0, HostParameterList::reserved);
    }
};

std::string num (int n) { return std::to_string (n); }

// Indices 0-452, in host order.
void addProcessorParameters (ListBuilder& b)
{
    b.add ("Quality", 5);
    b.reserved();
    b.add ("Play Mode", 3);
    b.add ("Glide Mode", 2);
    b.add ("Master Volume");
    b.reserved();
    b.add ("Pitchbend Range", 11);
    b.reserved();

    // Each block takes eight slots, so oscillator n starts at 8 + 8 * (n - 1): OSC 2 Pan is 16 + 3
    // = 19.
    for (int n = 1; n <= 3; ++n) // 8-31
    {
        const auto osc = "OSC " + num (n) + " ";
        b.add (osc + "Wave 1", 12);
        b.add (osc + "Pitch");
        b.add (osc + "Detune");
        b.add (osc + "Pan");
        b.add (osc + "Volume");
        b.add (osc + "Glide");
        b.add (osc + "Wave 2", 12);
        b.add (osc + "Crossfade");
    }

    for (const char* eg : { "Vol.", "EG 1", "EG 2" }) // 32-55
    {
        const std::string prefix = std::string (eg) + " ";
        b.add (prefix + "Attack");
        b.reserved();
        b.add (prefix + "Decay");
        b.add (prefix + "Loop");
        b.add (prefix + "Release");
        b.reserved (3);
    }

    for (int n = 1; n <= 2; ++n) // 56-71
    {
        const auto lfo = "LFO " + num (n) + " ";
        b.add (lfo + "Wave", 12);
        b.add (lfo + "Speed-Type", 7);
        b.add (lfo + "Loop Length", 18);
        b.add (lfo + "Speed");
        b.add (lfo + "Level");
        b.reserved (3);
    }

    // These two have no Level entry; a fourth placeholder keeps the block at eight slots, so LFO 4
    // starts at 80.
    for (int n = 3; n <= 4; ++n) // 72-87
    {
        const auto lfo = "LFO " + num (n) + " ";
        b.add (lfo + "Wave", 12);
        b.add (lfo + "Speed-Type", 2);
        b.add (lfo + "Loop Length", 18);
        b.add (lfo + "Speed");
        b.reserved (4);
    }

    b.add ("Filter 1 Type", 11); // 88
    b.add ("Cutoff 1");
    b.add ("Resonance 1");
    b.reserved (5);
    b.add ("Filter 2 Type", 11); // 96
    b.add ("Cutoff 2");
    b.add ("Resonance 2");
    b.reserved (9);

    b.add ("Vel. -> EG 1"); // 108
    b.add ("Vel. -> EG 2");
    b.reserved (3);

    // The order matters beyond the names: modulationAmountTargets adds the same source offset to a
    // global block and to its per-oscillator blocks, so these must run through the sources alike.
    const char* const egLfoSources[] = { "EG 1", "EG 2", "LFO 1", "LFO 2", "LFO 3", "LFO 4" };

    for (const char* s : egLfoSources) // 113-118
        b.amount (std::string (s) + " -> Global Pitch");
    b.reserved (3);
    for (const char* s : egLfoSources) // 122-127
        b.amount (std::string (s) + " -> Global FM");

    b.add ("OSC 1 -> OSC 2 FM"); // 128
    b.add ("OSC 1 -> OSC 3 FM");
    b.add ("OSC 2 -> OSC 3 FM");
    b.reserved (5);

    b.amount ("Vel. -> Global Vol."); // 136
    for (const char* s : egLfoSources)
        b.amount (std::string (s) + " -> Global Vol.");
    b.reserved();

    for (int f = 1; f <= 2; ++f) // 144-159
    {
        const auto dest = " -> Cutoff " + num (f);
        b.add ("Vel." + dest);
        for (const char* s : egLfoSources)
            b.add (s + dest);
        b.add ("Key" + dest);
    }

    for (int f = 1; f <= 2; ++f) // 160-174
    {
        const auto dest = " -> Res. " + num (f);
        b.add ("Vel." + dest);
        for (const char* s : egLfoSources)
            b.add (s + dest);
        // Resonance has no Key entry. For filter 1 this placeholder takes its slot; for filter 2
        // the first of the nine reserved below (175) does. The blocks thus start eight apart, at
        // 160 and 168.
        if (f == 1)
            b.reserved(); // 167
    }
    b.reserved (9); // 175-183

    b.add ("EG 1 * OSC 1 -> OSC 2 FM"); // 184
    b.add ("EG 2 * OSC 1 -> OSC 2 FM");
    b.add ("EG 1 * OSC 1 -> OSC 3 FM");
    b.add ("EG 2 * OSC 1 -> OSC 3 FM");
    b.add ("EG 1 * OSC 2 -> OSC 3 FM");
    b.add ("EG 2 * OSC 2 -> OSC 3 FM");
    b.reserved (26); // 190-215

    b.add ("Velocity -> LFO 1 Speed"); // 216
    b.add ("Velocity -> LFO 2 Speed");
    b.add ("EG 1 -> LFO 1 Speed");
    b.add ("EG 1 -> LFO 2 Speed");
    b.add ("EG 2 -> LFO 1 Speed");
    b.add ("EG 2 -> LFO 2 Speed");
    b.add ("LFO 1 -> LFO 2 Speed");
    b.add ("LFO 3 -> LFO 1 Speed");
    b.add ("LFO 3 -> LFO 2 Speed");
    b.reserved(); // 225
    b.add ("LFO 4 -> LFO 1 Speed");
    b.add ("LFO 4 -> LFO 2 Speed");
    b.reserved (8); // 228-235
    b.add ("Key -> LFO 1 Speed");
    b.add ("Key -> LFO 2 Speed");
    b.reserved (2); // 238, 239

    for (int n = 1; n <= 3; ++n) // 240-269
    {
        for (const char* s : egLfoSources)
            b.add (std::string (s) + " -> OSC " + num (n) + " Pitch");
        b.reserved (4);
    }
    for (int n = 1; n <= 3; ++n) // 270-293
    {
        for (const char* s : egLfoSources)
            b.add (std::string (s) + " -> OSC " + num (n) + " FM");
        b.reserved (2);
    }
    // Velocity leads each block, as it does in the global volume amounts from 136, so offset 0
    // means Vel. in both.
    for (int n = 1; n <= 3; ++n) // 294-323
    {
        b.add ("Vel. -> OSC " + num (n) + " Vol.");
        for (const char* s : egLfoSources)
            b.add (std::string (s) + " -> OSC " + num (n) + " Vol.");
        b.reserved (3);
    }
    for (int n = 1; n <= 3; ++n) // 324-353
    {
        const auto dest = " -> OSC " + num (n) + " Crossfade";
        b.add ("Vel." + dest);
        for (const char* s : egLfoSources)
            b.add (s + dest);
        b.reserved (2);
        b.add ("Keytrack" + dest);
    }

    b.add ("Unisono Voices", 16); // 354
    b.add ("Unisono Detune");
    b.add ("Unisono Spread");
    b.add ("Unisono Damping");
    b.reserved (10); // 358-367

    // Repeats the layout of the speed entries 216-227 exactly 152 higher: EG 2 -> LFO 1 Speed is
    // 220 and EG 2 -> LFO 1 Level is 372.
    b.add ("Velocity -> LFO 1 Level"); // 368
    b.add ("Velocity -> LFO 2 Level");
    b.add ("EG 1 -> LFO 1 Level");
    b.add ("EG 1 -> LFO 2 Level");
    b.add ("EG 2 -> LFO 1 Level");
    b.add ("EG 2 -> LFO 2 Level");
    b.add ("LFO 1 -> LFO 2 Level");
    b.add ("LFO 3 -> LFO 1 Level");
    b.add ("LFO 3 -> LFO 2 Level");
    b.reserved(); // 377
    b.add ("LFO 4 -> LFO 1 Level");
    b.add ("LFO 4 -> LFO 2 Level");
    b.reserved (8); // 380-387

    for (int n = 1; n <= 3; ++n) // 388-390
        b.add ("OSC " + num (n) + " Routing", 6);
    b.reserved(); // 391

    // Nine slots per macro, the value followed by its eight factors: Macro2 Factor3 is 392 + 9 + 3
    // = 404.
    for (int m = 1; m <= 4; ++m) // 392-427
    {
        const auto macro = "Macro" + num (m);
        b.add (macro + " Value");
        for (int f = 1; f <= 8; ++f)
            b.add (macro + " Factor" + num (f));
    }
    b.reserved (20); // 428-447

    b.add ("Visible Wave", 13); // 448
    b.add ("Visible EG", 3);
    b.add ("Modulation Mode", 2);
    b.reserved (2); // 451, 452
}

// A point takes three consecutive slots in the order X, Y, Type, so the same field of the next
// point lies 3 further on.
void addPoint (ListBuilder& b, const std::string& prefix)
{
    b.add (prefix + " X", 8192, HostParameterList::waveShape);
    b.add (prefix + " Y", 0, HostParameterList::waveShape);
    b.add (prefix + " Type", 4, HostParameterList::waveShape);
}

// Indices 453-2732: points 1-20 of the ten oscillator waves, then points 21-40, then the nine
// envelope waves with 40 points each.
void addWaveParameters (ListBuilder& b)
{
    // The halves form the outer loop, so a wave's points 21-40 do not follow its points 1-20 but
    // start 600 entries after them (10 waves * 20 points * 3). Wave2.1 X is 453 + 60 = 513, and
    // Wave2.21 X is 1113.
    for (int half = 0; half < 2; ++half)
        for (int w = 1; w <= 10; ++w)
            for (int m = 1 + 20 * half; m <= 20 + 20 * half; ++m)
                addPoint (b, "Wave" + num (w) + "." + num (m));

    const char* const prefixes[] = { "VolEG", "EG1", "EG" };
    const char* const segments[] = { "Attack", "Decay", "Loop" };
    for (const char* prefix : prefixes)
        for (const char* segment : segments)
        {
            // Each shape fills 120 slots, the placeholders included. In the first one 1653 is
            // reserved, 1654 is "VolEG Attack 1 Y", 1655 is reserved and 1656 is "VolEG Attack 2
            // X".
            const auto base = std::string (prefix) + " " + segment + " ";
            // The first point of an envelope shape is fixed: its X and Type are placeholders.
            b.reserved();
            b.add (base + "1 Y", 0, HostParameterList::waveShape);
            b.reserved();
            for (int m = 2; m <= 40; ++m)
                addPoint (b, base + num (m));
        }
}

// The map's keys are views into the name strings held by entries. The map is therefore filled
// after the list has moved to its final place, and neither the names nor the vector may change
// later; a copied ListData would hold keys pointing into the source object.
struct ListData
{
    std::vector<HostParameterList::Entry> entries;
    std::unordered_map<std::string_view, int> byName;

    ListData()
    {
        ListBuilder b;
        b.list.reserve (HostParameterList::numParameters);
        addProcessorParameters (b);
        addWaveParameters (b);
        entries = std::move (b.list);
        // Placeholders are skipped because emplace keeps the first of equal keys: their shared
        // name would otherwise resolve to index 1.
        for (const auto& e : entries)
            if (e.kind != HostParameterList::reserved)
                byName.emplace (e.name, e.index);
    }
};

const ListData& data()
{
    // A function-local static is built by the first caller while concurrent callers wait, so the
    // cost of building the whole table falls on the first query.
    static const ListData d;
    return d;
}
} // namespace

const std::vector<HostParameterList::Entry>& HostParameterList::entries() { return data().entries; }

const HostParameterList::Entry* HostParameterList::find (int index) noexcept
{
    const auto& list = data().entries;
    // The range is tested before the cast, since a negative index would become a huge unsigned
    // one.
    if (index < 0 || index >= static_cast<int> (list.size()))
        return nullptr;
    return &list[static_cast<std::size_t> (index)];
}

int HostParameterList::indexOf (std::string_view name) noexcept
{
    // The match is exact, including case and spaces. A miss gives -1 because 0 is a real index,
    // that of "Quality".
    const auto& map = data().byName;
    const auto it = map.find (name);
    return it == map.end() ? -1 : it->second;
}

std::array<int, 3> HostParameterList::modulationAmountTargets (int index) noexcept
{
    // Global pitch and FM amounts (EG 1, EG 2, LFO 1-4) feed the per-oscillator blocks that
    // start at 240 / 250 / 260 and 270 / 278 / 286; the global volume amounts (Vel. first)
    // those at 294 / 304 / 314.
    if (index >= 113 && index <= 118)
    {
        // Index 115 (LFO 1 -> Global Pitch) gives s = 2 and so 242, 252 and 262, the LFO 1 pitch
        // amounts of the three oscillators.
        const int s = index - 113;
        return { 240 + s, 250 + s, 260 + s };
    }
    if (index >= 122 && index <= 127)
    {
        const int s = index - 122;
        return { 270 + s, 278 + s, 286 + s };
    }
    // Seven sources here instead of six: 138 (EG 2) gives s = 2 and so 296, 306 and 316.
    if (index >= 136 && index <= 142)
    {
        const int s = index - 136;
        return { 294 + s, 304 + s, 314 + s };
    }
    return { -1, -1, -1 };
}
} // namespace vn
