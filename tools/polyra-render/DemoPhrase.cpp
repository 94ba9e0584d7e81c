/*
 * Builds an eight-second phrase as raw MIDI note-on and note-off messages: four bars of chords,
 * then a melody, merged by the final sort.
 */
#include "DemoPhrase.h"

#include <algorithm>

namespace vn::render
{
namespace
{
void addNote (std::vector<TimedMidi>& out, double start, double length, int key, int velocity)
{
    out.push_back ({ start, { 0x90, static_cast<unsigned char> (key), static_cast<unsigned char> (velocity) } });
    out.push_back ({ start + length, { 0x80, static_cast<unsigned char> (key), 0 } });
}
} // namespace

std::vector<TimedMidi> demoPhrase()
{
    constexpr double beat = 0.5; // 120 BPM
    std::vector<TimedMidi> out;

    // Am - F - C - G, one bar each, held chords.
    const int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
    // Chords end 0.05 s early: bar 0 sounds from 0 to 1.95 s, so key 60 is released before bar 1
    // strikes it again at 2.0 s.
    for (int bar = 0; bar < 4; ++bar)
        for (int key : chords[bar])
            addNote (out, bar * 4 * beat, 4 * beat - 0.05, key, 80);

    // A melody over it in eighths and quarters.
    const struct { double beatPos, beats; int key; } melody[] = {
        { 0, 1, 76 }, { 1, 0.5, 74 }, { 1.5, 0.5, 72 }, { 2, 2, 69 },
        { 4, 1, 72 }, { 5, 1, 74 }, { 6, 2, 77 },
        { 8, 1, 76 }, { 9, 0.5, 79 }, { 9.5, 0.5, 76 }, { 10, 2, 72 },
        { 12, 1, 74 }, { 13, 1, 71 }, { 14, 2, 67 },
    };
    for (const auto& m : melody)
        addNote (out, m.beatPos * beat, m.beats * beat - 0.02, m.key, 100);

    // Chords and melody were appended one after the other; a stable sort keeps messages of equal
    // time in the order added.
    std::stable_sort (out.begin(), out.end(), [] (const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    return out;
}
} // namespace vn::render
