#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// Where the preset library sends its message boxes. The processor implements it by posting the
// text as string event 4 (messageBoxText) on its event bus; the first line is the box's title.
// Posting never waits for the box.
class MessageBoxPoster
{
public:
    virtual ~MessageBoxPoster() = default;
    virtual void postMessageBox (const juce::String& text) = 0;
};
} // namespace vn
