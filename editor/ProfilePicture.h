#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vn
{
class StoreWriter;

// A chosen picture made into a profile picture: its centred square, scaled to 80 x 80 unless
// it has that side already.
juce::Image squareProfilePicture (const juce::Image& source);

/*  Encodes the picture as PNG and writes it to the store file of its picture hash unless the
    store holds it already. Returns the hash, or the empty text when the file could not be
    written whole.
*/
juce::String storeProfilePicture (const StoreWriter& store, const juce::Image& picture);
} // namespace vn
