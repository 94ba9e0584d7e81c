/*
 * Appends the stored text to the link's base one UTF-8 byte at a time, escaping whatever lies
 * outside a small ASCII set.
 */
#include "editor/ProfileLinks.h"

namespace vn
{
juce::String profileLinkBase (int link)
{
    switch (link)
    {
        case 1: return "http://soundcloud.com/";
        case 2: return "http://www.facebook.com/";
        case 3: return "http://twitter.com/";
        default: return "http://";
    }
}

juce::String profileLinkAddress (int link, const juce::String& storedText)
{
    juce::String address = profileLinkBase (link);
    const char* utf8 = storedText.toRawUTF8();
    for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        const auto c = static_cast<char> (*p);
        // The 0x80 test keeps bytes of multi-byte characters from passing as letters. A space
        // becomes %20, and an e with acute accent, bytes C3 A9, becomes %C3%A9.
        if (juce::CharacterFunctions::isLetterOrDigit (c) && *p < 0x80)
            address += c;
        else if (c == '-' || c == '_' || c == '.' || c == '/')
            address += c;
        else
            address += "%" + juce::String::toHexString (static_cast<int> (*p)).paddedLeft ('0', 2).toUpperCase();
    }
    return address;
}
} // namespace vn
