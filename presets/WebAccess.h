#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>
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
    // The same text before unescaping, for callers that split it first.
    juce::String escapedPayload;
};

using WebPairs = std::vector<std::pair<juce::String, juce::String>>;

// The community web service's request client: one request at a time, each transfer on this
// worker thread ("WebAccess"). The preset manager creates it, never starts it itself, and
// stops it (asking it to exit and waking it) before deleting it.
//
// Every wait ends by itself: a transfer that receives nothing for readTimeoutMs, or that runs
// longer than the attempt limit, is abandoned, and an exit request abandons it at once (the
// stream is cancelled from the asking thread), so the worker always ends promptly.
class WebAccess : public juce::Thread,
                  private juce::Thread::Listener,
                  private juce::WebInputStream::Listener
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
    // payload on success, the box text on a refusal.
    static Outcome interpretReply (const juce::StringArray& lines, juce::String& payload, juce::String* escaped = nullptr);

    // The zlib stream's content, or false when it does not inflate or exceeds maxSize bytes.
    static bool inflate (const void* data, std::size_t size, std::size_t maxSize, juce::MemoryBlock& result);

    // The pause before attempt number `attempt` (1 = the first retry).
    int retryPauseMs (int attempt) const;

    static juce::String defaultServiceUrl();
    const juce::String& getServiceUrl() const { return serviceUrl; }

    // Test-only: points this client at a loopback server ("http://127.0.0.1:port/..."), with
    // shorter pauses and time limits. Anything not on 127.0.0.1 is refused.
    bool setTestServer (const juce::String& url, int firstPauseMs, int maxPauseMs, int attemptLimitMs,
                        int readTimeoutMs = 2000);

    // Abandons the transfer in flight, if any (any thread).
    void abandonTransfer();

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
    int firstRetryPauseMs = 500;
    int maxRetryPauseMs = 5000;
    // An attempt that keeps receiving (endless keep-alive lines) ends after this long.
    int attemptLimitMs = 120000;
    // Connection timeout, and the time without data after which the transfer is given up.
    int readTimeoutMs = 30000;

    // The stream being read, so that another thread can cancel it.
    std::mutex transferLock;
    juce::WebInputStream* transfer = nullptr;
    std::atomic<bool> abandoned { false };

    void postMessageBox (const juce::String& text);
    // Sleeps in poll steps; false when an exit was asked for meanwhile.
    bool pause (int ms);
    // The sync thread, this client's only caller, was asked to exit.
    bool clientExitRequested() const;
    // This thread or its client was asked to exit.
    bool exitRequested() const;
    void readReply (juce::WebInputStream& stream);

    void exitSignalSent() override;
    bool postDataSendProgress (juce::WebInputStream&, int bytesSent, int totalBytes) override;
};
} // namespace vn
