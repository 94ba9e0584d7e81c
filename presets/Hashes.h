#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vn
{
// MD5 of the text's UTF-8 bytes (without the terminating zero) as 32 lower-case hex digits.
juce::String md5Hex (juce::String text);

// The same 16-byte digest as raw bytes.
juce::MemoryBlock md5Digest (juce::String text);

// Hash of a preset file: md5Hex of the base64url text (no '=' padding) of its bytes.
juce::String presetHash (const void* data, int size);

// Hash of a profile picture: md5Hex of JUCE's memory-block text ("<size>.<bits>") of its PNG bytes.
// Not the same rule as presetHash: identical bytes give different hashes.
juce::String pictureHash (const void* data, std::size_t size);

// Whether the text can name a store file: exactly 32 lower-case hexadecimal digits.
bool isValidHash (const juce::String& hash);

// Whether the bytes are the content that the hash names: a preset or a picture of that hash.
bool isHashOf (const juce::String& hash, const void* data, std::size_t size);
} // namespace vn
