#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
class EventPoster;
class PresetManager;

// The community web service's request client: one request at a time, each transfer on this
// worker thread ("WebAccess"). The preset manager creates it, never starts it itself, and
// stops it (asking it to exit and waking it) before deleting it.
class WebAccess : public juce::Thread
{
public:
    // poster: the processor's node, for message boxes (null posts none).
    WebAccess (EventPoster* poster, PresetManager* presetManager);
    ~WebAccess() override;

    void run() override;

private:
    EventPoster* poster = nullptr;
    PresetManager* presetManager = nullptr;
};
} // namespace vn
