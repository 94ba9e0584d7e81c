#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace vn::factory
{
struct WavePoint
{
    int x = 0;      // 0..8191
    float y = 0.0f; // 0..1, 0.5 the centre line
    int type = 0;   // 0 off, 1..3 how hard the curve is pulled to the point
};

// One preset of the factory library as read from its readable source file.
struct PresetSource
{
    juce::String fileName;
    juce::String name;
    juce::String tag;        // stored tag key
    juce::String createdOn;  // "%Y-%m-%d"
    juce::StringArray macroNames;
    std::vector<std::pair<juce::String, juce::String>> settings; // parameter name, value text
    std::map<int, std::vector<WavePoint>> waves;                 // redrawn oscillator waves 1..10
    bool isDefault = false;  // the preset that the default document holds
};

struct AuthorSource
{
    juce::String name, teaser, website, soundcloud, facebook, twitter;
};

// Parses a preset source: header lines "key: value" (name, tag, date, macro 1..4, wave 1..10
// with its points, default) and parameter lines "Host Parameter Name = value", where the value
// is a normalised number 0..1, or the step number of a stepped parameter; "#" starts a comment.
// Returns an error text, or empty.
juce::String parsePreset (const juce::String& text, PresetSource& out);
juce::String parseAuthor (const juce::String& text, AuthorSource& out);

// The program record of a preset: the default program with the source's settings applied and
// the program name left empty (the catalogue holds the name).
// Returns an error text, or empty.
juce::String buildRecord (const PresetSource& source, const juce::MemoryBlock& defaultDocument, juce::MemoryBlock& record);

// The author's 80 x 80 profile picture as PNG bytes, drawn here.
juce::MemoryBlock drawProfilePicture();

// Builds the whole archive (store files at their store paths, then presets.db) from the source
// folder. Returns an error text, or empty.
juce::String buildArchive (const juce::File& sourceFolder, const juce::MemoryBlock& defaultDocument,
                           juce::MemoryBlock& archive, juce::String& summary);
} // namespace vn::factory
