/*
 * Derives the preset store's root folder from the plug-in's name once, at construction, then maps
 * each valid hash to a .dat path beneath it.
 */
#include "presets/Files.h"

#include "presets/Hashes.h"

namespace vn
{
namespace
{
struct Edition
{
    const char* identity;
    const char* family;
    const char* word;
};

// Rows with equal family and word share one store folder; identity only selects the row.
const Edition editions[] = {
    { "Polyra2", "Polyra", "polyra2" },
    { "Polyra2QX", "Polyra", "polyra2" },
    { "Polyra2RZ", "Polyra", "polyra2" },
    { "TandrelQX", "Tandrel", "tandrel2" },
};
} // namespace

juce::String Files::storeFoldersFor (const juce::String& productIdentity)
{
    // An unlisted identity keeps the first row's folder.
    const Edition* edition = &editions[0];
    for (const auto& e : editions)
        if (productIdentity == e.identity)
            edition = &e;

    return juce::String ("Vantorel/") + edition->family + "/" + "4" + edition->word + "/presets/";
}

Files::Files()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
    const juce::File root (appData + "/" + storeFoldersFor (JucePlugin_Name));
    // JUCE drops the trailing slash, and getPathForHash appends directly to this text.
    rootPath = root.getFullPathName() + "/";
}

Files::~Files() = default;

juce::String Files::getRootPath() const
{
    return rootPath;
}

juce::String Files::getPathForHash (const juce::String& hash) const
{
    // An invalid hash yields an empty path, never the root.
    if (! isValidHash (hash))
        return {};
    // A hash starting "ab" goes under a/b/.
    return rootPath + hash.substring (0, 1) + "/" + hash.substring (1, 2) + "/" + hash + ".dat";
}
} // namespace vn
