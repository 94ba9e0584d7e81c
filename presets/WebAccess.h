#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vn
{
class EventPoster;
class PresetManager;

// The result of one request: ok when the service answered "OK"; payload is the unescaped reply
// text after that first line (empty unless ok).
struct WebReply
{
    bool ok = false;
    juce::String payload;
    // The service answered, and refused the request ("Error").
    bool refused = false;
};

using WebPairs = std::vector<std::pair<juce::String, juce::String>>;

// The community web service's request client: one request at a time, each transfer on this
// worker thread ("WebAccess"). The preset manager creates it, never starts it itself, and
// stops it (asking it to exit and waking it) before deleting it.
//
// Every wait ends by itself: a transfer that receives nothing for readTimeoutMs, or that runs
// longer than the attempt limit, is given up, and an exit request ends it within about a
// second. The transfer runs on libcurl (JUCE's own HTTP backend here) directly, whose progress
// callback lets this thread abort it by itself: JUCE's stream can only be stopped by
// cancelling it from another thread, which races inside the stream.
class WebAccess : public juce::Thread
{
public:
    // poster: the processor's node, for message boxes (null posts none).
    WebAccess (EventPoster* poster, PresetManager* presetManager);
    ~WebAccess() override;

    // The action, then up to nine pairs; pairs with an empty key are left out. 12 retries.
    WebReply request (const juce::String& action, const juce::String& email,
                      const juce::String& key1 = {}, const juce::String& value1 = {},
                      const juce::String& key2 = {}, const juce::String& value2 = {},
                      const juce::String& key3 = {}, const juce::String& value3 = {},
                      const juce::String& key4 = {}, const juce::String& value4 = {},
                      const juce::String& key5 = {}, const juce::String& value5 = {},
                      const juce::String& key6 = {}, const juce::String& value6 = {},
                      const juce::String& key7 = {}, const juce::String& value7 = {},
                      const juce::String& key8 = {}, const juce::String& value8 = {},
                      const juce::String& key9 = {}, const juce::String& value9 = {});
    // pairs begin with the action; blocks the calling thread until the request has ended.
    WebReply performRequest (const WebPairs& pairs, const juce::String& email, int retriesLeft);

    void run() override;
    static bool keepGoing (void* context, int bytesSent, int totalBytes);

    //==============================================================================
    // Wire format, exposed for the tests.

    // "action=...&k=v...&email=..."; empty when a key or value holds "&" or "=".
    static juce::String buildRequestText (const WebPairs& pairs, const juce::String& email);
    static juce::String checksumField (const juce::String& requestText);
    static juce::String dataField (const juce::String& requestText);

    enum class Outcome { success, refused, failed };
    // Interprets the reply lines (WAIT and empty lines already dropped). payload receives the
    // payload on success, the box text on a refusal. A stop asked for while the payload is
    // decoded gives failed.
    static Outcome interpretReply (const juce::StringArray& lines, juce::String& payload,
                                   const std::function<bool()>& shouldStop = {});

    // The reply text after its first line, as the payload: its lines joined with "\n" (CR LF and
    // CR read as line ends), then unescaped as a whole ("+" a space, "%" and two hex digits that
    // byte, read as UTF-8). Linear in the size; shouldStop is asked every few thousand bytes,
    // and false is returned when it says so.
    static bool decodePayload (const char* text, std::size_t size, juce::String& result,
                               const std::function<bool()>& shouldStop = {});

    // The zlib stream's content, or false when it does not inflate or exceeds maxSize bytes.
    static bool inflate (const void* data, std::size_t size, std::size_t maxSize, juce::MemoryBlock& result);

    // The pause before attempt number `attempt` (1 = the first retry).
    int retryPauseMs (int attempt) const;

    static juce::String defaultServiceUrl();
    const juce::String& getServiceUrl() const { return serviceUrl; }

    // A sync begins: its first refused request shows the service's box, later refusals of the
    // same sync (files it skips) show none.
    void beginSync() { refusalShown = false; }

    // Test-only: points this client at a loopback server, with shorter pauses and time limits.
    // Only "http://127.0.0.1:" + a port, then nothing or a path, is taken: no other scheme or
    // host, no user part.
    static bool isLoopbackAddress (const juce::String& url);
    bool setTestServer (const juce::String& url, int firstPauseMs, int maxPauseMs, int attemptLimitMs,
                        int readTimeoutMs = 2000);

    // Caps on an untrusted reply.
    static constexpr std::int64_t maxReplyBytes = 64 << 20;
    static constexpr std::size_t maxInflatedBytes = 128 << 20;

    static constexpr const char* noConnectionText =
        "Error\nUnable to connect to server.\n\nPlease make sure that your Internet connection is running and that "
        "the plugin is not blocked by a firewall.";
    static constexpr const char* badReplyText = "Error\nSomething went wrong. Please try again.";

private:
    const int pollIntervalMs = 20;
    EventPoster* poster = nullptr;
    PresetManager* presetManager = nullptr;
    juce::String serviceUrl;
    juce::URL requestUrl;
    juce::StringArray replyLines;
    // The transfer was cut short after part of a reply had come (replyLines then holds none).
    bool partialReply = false;
    // The requester's: this sync has shown a refusal's box.
    bool refusalShown = false;
    int firstRetryPauseMs = 500;
    int maxRetryPauseMs = 5000;
    // An attempt that keeps receiving (endless keep-alive lines) ends after this long.
    int attemptLimitMs = 120000;
    // Connection timeout, and the time without data after which the transfer is given up.
    int readTimeoutMs = 30000;

    // Set by the requester when the attempt has run past its limit.
    std::atomic<bool> abandoned { false };
    // The line being received, the reply's size so far, and when a byte last went out or came
    // in (this thread only).
    juce::MemoryOutputStream pendingLine;
    std::int64_t receivedBytes = 0;
    std::int64_t sentBytes = 0;
    juce::uint32 lastActivityMs = 0;

    void postMessageBox (const juce::String& text);
    // Sleeps in poll steps; false when an exit was asked for meanwhile.
    bool pause (int ms);
    // The sync thread, this client's only caller, was asked to exit.
    bool clientExitRequested() const;
    // This thread or its client was asked to exit.
    bool exitRequested() const;
    // Takes received bytes into replyLines; false aborts the transfer.
    bool receive (const char* data, std::size_t size);
    void takePendingLine();

    static std::size_t writeCallback (char* data, std::size_t size, std::size_t count, void* context);
    static int progressCallback (void* context, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
};
} // namespace vn
