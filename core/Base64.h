#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

namespace vn
{
// base64url (RFC 4648 section 5) without '=' padding: the text of the web-service protocol and
// of preset hashes.
juce::String encodeBase64 (const void* data, std::size_t length);

// The bytes of a base64url text. No validation: every character maps to some 6-bit value, and
// a single trailing character is ignored.
std::string decodeBase64 (const juce::String& text);

// The 6-bit value the decoder gives one character.
int base64CharValue (unsigned char character) noexcept;
} // namespace vn
