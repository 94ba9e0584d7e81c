/*
 * Shortens long names in two stages: "Filter 1 Envelope 2" (19 characters) becomes "Filter1
 * Envelope2" (17), which fits, so the second stage is skipped.
 */
#include "controls/MacroTargetName.h"

namespace vn
{
juce::String shortenMacroTargetName (juce::String name)
{
    constexpr int fits = 17;
    if (name.length() <= fits)
        return name;
    for (const char* digit : { "1", "2", "3", "4" })
        name = name.replace (juce::String (" ") + digit, digit);
    if (name.length() > fits)
        name = name.replace (" -> ", "->").replace (" * ", "*");
    return name;
}
} // namespace vn
