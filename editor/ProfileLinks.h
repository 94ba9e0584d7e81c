#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// The four profile links in their order: website, SoundCloud, Facebook, Twitter.
constexpr int numProfileLinks = 4;

// "http://" for the website, else "http://" + the service's host + "/".
juce::String profileLinkBase (int link);

/*  The address of a stored link text: the base followed by the text, each character outside
    letters, digits and "-_./" percent-encoded (its UTF-8 bytes), so that no stored text can
    carry quotes, spaces or shell signs into the address.
*/
juce::String profileLinkAddress (int link, const juce::String& storedText);
} // namespace vn
