#include "presets/SyncThread.h"

#include "presets/PresetManager.h"

namespace vn
{
SyncThread::SyncThread (EventPoster* poster_, PresetManager* presetManager_)
    : juce::Thread ("SyncThread"), poster (poster_), presetManager (presetManager_)
{
}

SyncThread::~SyncThread()
{
    // The owner stops the thread first; this only guards against a thread left running.
    stopThread (1000);
}

void SyncThread::run()
{
    // No sync step runs yet; the end of the run is announced all the same.
    if (presetManager != nullptr)
        presetManager->notifySyncFinished();
}
} // namespace vn
