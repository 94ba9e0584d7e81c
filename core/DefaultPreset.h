#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// The factory preset that the built-in default document holds.
struct DefaultPreset
{
    // Its preset hash: hex MD5 of the base64url text (without '=') of fileBytes(). Selected at
    // start-up without reading any file; the factory archive stores fileBytes() under it.
    static constexpr const char* hash = "5e7fd434ac982a478fa7f87d9daa4650";

    // The preset file: the default document's program record converted to the current version
    // (11,180 bytes), exactly what a fresh instance's copyProgramTo gives once its program name
    // is cleared, as every saved preset is. Empty when the built-in document is missing.
    static juce::MemoryBlock fileBytes();
};
} // namespace vn
