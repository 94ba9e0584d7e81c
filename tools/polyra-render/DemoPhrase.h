#pragma once

#include <vector>

namespace vn::render
{
// A timed MIDI message of a phrase, in seconds from its start.
struct TimedMidi
{
    double seconds = 0.0;
    unsigned char bytes[3] {};
};

// The built-in demo: a few bars of chords and a melody at 120 BPM, notes sorted by time.
std::vector<TimedMidi> demoPhrase();
} // namespace vn::render
