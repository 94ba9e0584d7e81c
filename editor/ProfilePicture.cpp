/*
 * Prepares a picture for the store: squareProfilePicture crops and scales it, then
 * storeProfilePicture encodes it and names the file by its contents.
 */
#include "editor/ProfilePicture.h"

#include "presets/Hashes.h"
#include "presets/StoreWriter.h"

namespace vn
{
namespace
{
constexpr int pictureSide = 80;
}

juce::Image squareProfilePicture (const juce::Image& source)
{
    if (! source.isValid())
        return {};
    const int w = source.getWidth(), h = source.getHeight();
    auto square = source;
    if (w != h)
    {
        // For 200 x 120, s is 120 and the crop starts at x 40, y 0.
        const int s = juce::jmin (w, h);
        square = source.getClippedImage ({ (w - s) / 2, (h - s) / 2, s, s });
    }
    // Both sides are equal by now, so testing the width is enough.
    if (square.getWidth() != pictureSide)
        square = square.rescaled (pictureSide, pictureSide, juce::Graphics::highResamplingQuality);
    return square;
}

juce::String storeProfilePicture (const StoreWriter& store, const juce::Image& picture)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    if (! picture.isValid() || ! format.writeImageToStream (picture, png))
        return {};
    // The hash covers the encoded PNG bytes, not the pixels.
    const auto hash = pictureHash (png.getData(), png.getDataSize());
    return store.writeStoreFile (hash, png.getData(), png.getDataSize()).wasOk() ? hash : juce::String();
}
} // namespace vn
