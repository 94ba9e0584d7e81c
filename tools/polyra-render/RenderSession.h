#pragma once

#include "DemoPhrase.h"
#include "VstHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vn::render
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 1.0; // rendered after the last event
    double warmupSeconds = 0.0; // rendered without events before the phrase, neither kept nor timed
    // Called on the rendering thread before every block, with the block's first sample; hosts
    // automate parameters and load chunks between blocks.
    std::function<void (host::VstHost&, long long samplePosition)> beforeBlock;
};

struct RenderResult
{
    std::vector<float> left, right;
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0; // processing time of the plug-in alone, on this thread
    // Per host block, in order (block i starts at sample i x block size): CPU and wall time.
    std::vector<double> blockCpuSeconds, blockWallSeconds;
};

// Plays the timed messages through the opened plug-in block by block.
RenderResult renderPhrase (host::VstHost& plugin, const std::vector<TimedMidi>& phrase, const RenderSettings& settings);

// count notes held together from the start for holdSeconds, then released: keys from 36 up in
// steps of two semitones (velocity 100), so that no two share a key.
std::vector<TimedMidi> heldNotes (int count, double holdSeconds);

// The note and controller messages of a standard MIDI file, all tracks merged; empty with error set on failure.
std::vector<TimedMidi> readMidiFile (const std::string& path, std::string& error);

// Writes 32-bit float stereo WAV; false when the file cannot be written.
bool writeWav (const std::string& path, const RenderResult& result, double sampleRate);

// One setting made before rendering: a host parameter by name or index, or the "Polyphony"
// setting (read by an instance when it starts, so it must be written before loading).
struct Assignment
{
    int parameter = -1;         // host parameter index, or -1 for the polyphony setting
    float normalised = 0.0f;    // the value handed to setParameter
    int polyphony = 0;          // the voices of the polyphony setting
    std::string text;           // as written, for messages
};

/*  Parses "name = value". name is a host parameter name, a host parameter index (digits only)
    or "Polyphony" (1, 2, 4, 8, 12, 16, 24 or 32). A stepped parameter's value is its step index
    (0 .. steps - 1, stored as step / steps with the top step as 1.0), as in the document sources;
    a continuous one's is a number from 0 to 1. False with the reason in error.
*/
bool parseAssignment (const std::string& text, Assignment& out, std::string& error);

// Every assignment of a file of such lines (blank lines and '#' comments ignored).
bool readAssignmentFile (const std::string& path, std::vector<Assignment>& out, std::string& error);

// Writes the polyphony setting of the assignments that carry one (before an instance starts).
void applyPolyphonySetting (const std::vector<Assignment>& assignments);

// Hands every parameter assignment to the plug-in, in order.
void applyParameters (host::VstHost& plugin, const std::vector<Assignment>& assignments);

// A place on the synth page's browser button, at the top left of the window.
inline constexpr std::pair<int, int> browserButton { 42, 13 };

// Opens the plug-in's editor in an X window, runs the host's idle calls for idleMilliseconds and
// writes the window's pixels as a PNG file; the editor is closed again. With browserPage the
// window's browser button is clicked first, as a user would. False with the reason.
bool writeEditorSnapshot (host::VstHost& plugin, const std::string& path, int idleMilliseconds, std::string& error,
                          bool browserPage = false);

// The whole file as bytes (a saved state chunk); empty when unreadable.
std::vector<std::uint8_t> readBinaryFile (const std::string& path);
bool writeBinaryFile (const std::string& path, const std::vector<std::uint8_t>& data);

// The resident memory of this process in bytes (from /proc/self/statm), 0 when unknown.
std::int64_t residentBytes();
} // namespace vn::render
