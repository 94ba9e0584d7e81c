#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// The preset store: a folder tree under the user's application-data folder that holds one file
// per preset and per profile picture, each named by the hash of its content, and presets.db.
class Files
{
public:
    // Computes the store root for this product; creates no folder.
    Files();
    virtual ~Files();

    // The store root, an absolute path ending in "/".
    juce::String getRootPath() const;

    // root + h[0] + "/" + h[1] + "/" + h + ".dat". Only a valid hash (32 lower-case hex digits)
    // names a store file: anything else gives the empty text, which callers treat as "no file",
    // so no text from a table or the web service can reach a path outside the store.
    juce::String getPathForHash (const juce::String& hash) const;

    // The store folders below the application-data folder for a product identity, e.g.
    // "Vantorel/Polyra/4polyra2/presets/" for "Polyra2". Every edition shares one store.
    static juce::String storeFoldersFor (const juce::String& productIdentity);

private:
    juce::String rootPath;
};
} // namespace vn
