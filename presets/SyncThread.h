#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
class EventPoster;
class PresetManager;

// The worker ("SyncThread") that brings the local preset library and the community web
// service into line. The preset manager creates it and starts it when the user asks for a
// sync; it ends by itself, or early when asked to exit.
class SyncThread : public juce::Thread
{
public:
    // poster: the processor's node, for message boxes (null posts none).
    SyncThread (EventPoster* poster, PresetManager* presetManager);
    ~SyncThread() override;

    void run() override;

private:
    EventPoster* poster = nullptr;
    PresetManager* presetManager = nullptr;
};
} // namespace vn
