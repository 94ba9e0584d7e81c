#pragma once

#include "controls/Button.h"
#include "controls/ButtonControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
// A built-in PNG by resource name (an invalid image when there is none).
juce::Image builtInImage (const char* resourceName);

// A vn::Button from a built-in strip of `frames` bands.
std::unique_ptr<Button> makeBuiltInButton (const char* resourceName, int frames, bool clickingTogglesState);

// A push ButtonControl from a built-in two-band strip that posts actionId (an int event with
// intValue unless that is -1; nothing for actionId 0) when clicked.
std::unique_ptr<ButtonControl> makeBuiltInButtonControl (ControlEditor* owner, const char* resourceName, int actionId,
                                                         int intValue, const juce::String& helpText);
} // namespace vn
