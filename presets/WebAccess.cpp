#include "presets/WebAccess.h"

namespace vn
{
WebAccess::WebAccess (EventPoster* poster_, PresetManager* presetManager_)
    : juce::Thread ("WebAccess"), poster (poster_), presetManager (presetManager_)
{
}

WebAccess::~WebAccess()
{
    // The owner stops the thread first; this only guards against a thread left running.
    stopThread (1000);
}

void WebAccess::run()
{
    // No request is sent yet.
}
} // namespace vn
