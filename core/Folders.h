#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// Makes the folder and every missing parent. Unlike juce::File::createDirectory it holds up when
// another process (a second plug-in instance) makes the same folders at the same moment.
// True when the folder exists afterwards.
bool makeFolder (const juce::File& folder);
} // namespace vn
