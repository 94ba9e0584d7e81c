/*
 * Resolves a picture hash to a store path, reads that file and keeps the decoded image for paint.
 * setImageHash does the lookup and hands the bytes to loadPicture, whose null result leaves the
 * default in use. paint touches no file, so a changed store file shows only after the next
 * setImageHash.
 */
#include "editor/ProfileImage.h"

#include "controls/BuiltInImage.h"
#include "presets/Files.h"
#include "presets/PngCheck.h"

#include <cstring>

namespace vn
{
ProfileImage::ProfileImage (ControlEditor* owner) : Control (owner, {}), files (std::make_unique<Files>())
{
    setImageHash ({});
    setSize (80, 80);
    setOpaque (false);
}

ProfileImage::~ProfileImage()
{
    deleteAllChildren();
}

juce::Image ProfileImage::loadPicture (const juce::MemoryBlock& bytes)
{
    static const unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // The size test comes first, so memcmp never reads past a block shorter than the signature.
    const bool looksLikePng = bytes.getSize() >= sizeof (pngSignature)
                              && std::memcmp (bytes.getData(), pngSignature, sizeof (pngSignature)) == 0;
    if (looksLikePng && ! isDecodablePng (bytes.getData(), bytes.getSize()))
        return {};
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

void ProfileImage::setImageHash (const juce::String& hash)
{
    imageHash = hash;
    // The default goes in first and is replaced only once every later step has succeeded, so no
    // failure needs its own branch.
    picture = builtInImage ("profile-default.png");
    isDefault = true;
    if (hash.isNotEmpty())
    {
        const auto path = files->getPathForHash (hash);
        juce::MemoryBlock bytes;
        if (path.isNotEmpty() && juce::File (path).existsAsFile() && juce::File (path).loadFileAsData (bytes))
            if (const auto loaded = loadPicture (bytes); loaded.isValid())
            {
                picture = loaded;
                isDefault = false;
            }
    }
    repaint();
}

void ProfileImage::paint (juce::Graphics& g)
{
    juce::Path clip;
    clip.addRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.reduceClipRegion (clip);
    g.fillAll (juce::Colour (0x1affffff));
    g.drawImageAt (picture, (getWidth() - picture.getWidth()) / 2, (getHeight() - picture.getHeight()) / 2);
}
} // namespace vn
