#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vn
{
class EventPoster;
class Files;
class PresetManager;
class StoreWriter;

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

    // The steps of one run, in order; each returns false to end the run.
    bool askEmail();
    bool getUsername();
    bool setUsername();
    bool uploadQueue();
    bool downloadDatabase();
    bool downloadFiles();
    // The second half of downloadDatabase: reads the catalogue text and stores it in the
    // working tables; false when cancelled, refused or not stored.
    bool storeCatalogue (const juce::String& catalogue);
    bool finalize();

    // Items of the last file download that were skipped as unusable.
    int getRejectedFiles() const noexcept { return rejectedFiles; }

    // A queued file larger than this is never sent.
    static constexpr juce::int64 maxUploadFileSize = 0x100000;
    static constexpr const char* corruptDownloadText = "Error\nDownloaded preset corrupt. Please try again.";
    static constexpr const char* unreadableCatalogueText =
        "Error\nThe preset list from the server could not be read. Please try again later.";
    static constexpr const char* droppedRowText =
        "Error\nA queued change could not be sent and was removed from the queue.";

private:
    EventPoster* poster = nullptr;
    PresetManager* presetManager = nullptr;
    std::unique_ptr<Files> files;
    std::unique_ptr<StoreWriter> storeWriter;
    int rejectedFiles = 0;

    void postMessageBox (const juce::String& text);
    bool storeDownload (bool isPreset, const juce::String& hash, const juce::String& payload);
};
} // namespace vn
