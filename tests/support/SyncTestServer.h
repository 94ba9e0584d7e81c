#pragma once

// The loopback stand-in for the web service (tests/support/sync_test_server.py), started per
// test, and the pieces of the catalogues and files it serves.
#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>

namespace vn::test
{
// Started with its configuration; stopped by a marker file (and by its own time limit).
class SyncTestServer
{
public:
    explicit SyncTestServer (const juce::var& config);
    ~SyncTestServer();

    SyncTestServer (const SyncTestServer&) = delete;
    SyncTestServer& operator= (const SyncTestServer&) = delete;

    // Read again by the server for every request.
    void setConfig (const juce::var& config);
    juce::String url() const;

    // Every request as the server decoded it.
    juce::Array<juce::var> requests() const;
    bool hasRequest (const juce::String& action) const;
    // How often the server has begun a slow reply ("replying") or written a whole reply
    // ("replied") to a request of that action.
    int countLogged (const juce::String& event, const juce::String& action) const;

    static juce::String action (const juce::var& request);
    static juce::String pairText (const juce::var& request);

private:
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::File configFile = dir.getChildFile ("sync-server-" + juce::String (juce::Random().nextInt64()) + ".json");
    juce::File logFile = configFile.withFileExtension ("log");
    juce::ChildProcess process;
    int port = 0;
};

// A store file as the service sends it: its bytes, their text payload and its hash.
struct ServedFile
{
    juce::String hash, payload;
    juce::MemoryBlock bytes;
};

// 300 random bytes of the seed, as a preset file.
ServedFile makeServedPreset (int seed);

juce::var varList (std::initializer_list<juce::var> items);
juce::var presetTableHeader();
// An approved, shared preset row of the catalogue.
juce::var presetTableLine (const juce::String& hash, const juce::String& name, const juce::String& author = "alice");
juce::var userTableHeader();
juce::var userTableLine (const juce::String& name, const juce::String& teaser, const juce::String& image);

// Polls the condition (without running the message loop) until it holds or the time is up.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000);
} // namespace vn::test
