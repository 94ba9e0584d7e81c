/*
 * Names store content by MD5 and checks bytes against such a name. Both content hashes run over a
 * text encoding of the bytes, so a change of encoding would change every name. isHashOf accepts
 * either rule, since a hash alone does not tell a preset from a picture.
 */
#include "presets/Hashes.h"

#include "core/Base64.h"

#include <juce_cryptography/juce_cryptography.h>

#include <limits>

namespace vn
{
juce::String md5Hex (juce::String text)
{
    return juce::MD5 (text.toUTF8()).toHexString();
}

juce::MemoryBlock md5Digest (juce::String text)
{
    return juce::MD5 (text.toUTF8()).getRawChecksumData();
}

juce::String presetHash (const void* data, int size)
{
    return md5Hex (encodeBase64 (data, size > 0 ? (std::size_t) size : 0));
}

juce::String pictureHash (const void* data, std::size_t size)
{
    return md5Hex (juce::MemoryBlock (data, size).toBase64Encoding());
}

bool isValidHash (const juce::String& hash)
{
    if (hash.length() != 32)
        return false;
    for (auto p = hash.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool isHashOf (const juce::String& hash, const void* data, std::size_t size)
{
    // The size limit must come before the hashing: presetHash takes an int, and the cast below
    // would narrow a larger size.
    if (! isValidHash (hash) || (data == nullptr && size > 0) || size > (std::size_t) std::numeric_limits<int>::max())
        return false;
    return presetHash (data, (int) size) == hash || pictureHash (data, size) == hash;
}
} // namespace vn
