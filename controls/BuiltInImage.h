#pragma once

#include "controls/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
// A built-in PNG by resource name (an invalid image when there is none).
juce::Image builtInImage (const char* resourceName);

// A vn::Button from a built-in strip of `frames` bands.
std::unique_ptr<Button> makeBuiltInButton (const char* resourceName, int frames, bool clickingTogglesState);
} // namespace vn
