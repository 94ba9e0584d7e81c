#pragma once

#include "DemoPhrase.h"
#include "VstHost.h"

#include <string>
#include <vector>

namespace vn::render
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 1.0; // rendered after the last event
};

struct RenderResult
{
    std::vector<float> left, right;
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0; // processing time of the plug-in alone, on this thread
};

// Plays the timed messages through the opened plug-in block by block.
RenderResult renderPhrase (host::VstHost& plugin, const std::vector<TimedMidi>& phrase, const RenderSettings& settings);

// The note and controller messages of a standard MIDI file, all tracks merged; empty with error set on failure.
std::vector<TimedMidi> readMidiFile (const std::string& path, std::string& error);

// Writes 32-bit float stereo WAV; false when the file cannot be written.
bool writeWav (const std::string& path, const RenderResult& result, double sampleRate);
} // namespace vn::render
