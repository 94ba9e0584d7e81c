/*
 * Sends one request at a time to the community web service and returns its answer as a WebReply.
 * The calling thread runs performRequest, which builds the text, starts this object's thread for
 * each attempt and polls until it ends; run does the libcurl transfer and leaves the reply's lines
 * in replyLines. The two threads share requestUrl, replyLines and partialReply without a lock, so
 * the requester writes or reads them just while the worker is stopped. Atomic abandoned and the
 * exit flags are what cross over during a transfer. Reply lines then go through interpretReply,
 * which unpacks, verifies and unescapes them, and decides between success, refusal and another
 * attempt.
 */
#include "presets/WebAccess.h"

#include "core/Base64.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"
#include "presets/Hashes.h"
#include "presets/PresetManager.h"
#include "presets/SyncThread.h"

#include <curl/curl.h>
#include <zlib.h>

#ifndef POLYRA_SERVICE_SCHEME
 // Both macros are defaults that a build can replace by defining its own; defaultServiceUrl joins
 // them with the fixed path.
 #define POLYRA_SERVICE_SCHEME "https"
#endif
#ifndef POLYRA_SERVICE_HOST
 #define POLYRA_SERVICE_HOST "community.polyra.invalid"
#endif

namespace vn
{
namespace
{
// buildRequestText joins keys and values without escaping them, so either separator inside one
// would shift the field borders. Such text is refused, not altered.
bool isSendable (const juce::String& text)
{
    return ! text.containsChar ('&') && ! text.containsChar ('=');
}

// Gives 0 to 15 for a hex digit in either case, and -1 for other characters, which decodePayload
// uses to tell a real escape from a stray percent sign.
int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// How many bytes are decoded between two looks at the stop request.
constexpr std::size_t stopCheckInterval = 4096;
} // namespace

WebAccess::WebAccess (EventPoster* poster_, PresetManager* presetManager_)
    : juce::Thread ("WebAccess"), poster (poster_), presetManager (presetManager_), serviceUrl (defaultServiceUrl())
{
    // Once per process, before any transfer thread runs.
    static const bool curlReady = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    juce::ignoreUnused (curlReady);
}

WebAccess::~WebAccess()
{
    // The owner stops the thread first. Never by force: a transfer notices the exit request
    // within about a second and the thread ends by itself.
    stopThread (-1);
}

juce::String WebAccess::defaultServiceUrl()
{
    return juce::String (POLYRA_SERVICE_SCHEME) + "://" + POLYRA_SERVICE_HOST + "/polyra/online.py";
}

// Accepts only the exact lower-case prefix, a port from 1 to 65535 and an optional path. For
// example, a rest of "8080/x" splits at index 4 into port "8080" and path "/x".
bool WebAccess::isLoopbackAddress (const juce::String& url)
{
    const juce::String prefix = "http://127.0.0.1:";
    if (! url.startsWith (prefix))
        return false;
    // The authority ends at the first "/", "?" or "#"; after the prefix it may hold only the
    // port's digits, so that no user part ("127.0.0.1:1@elsewhere") or other host follows.
    const auto rest = url.substring (prefix.length());
    const auto end = rest.indexOfAnyOf ("/?#");
    const auto port = end < 0 ? rest : rest.substring (0, end);
    // The length test comes before getIntValue, so the number always fits an int: "99999" is
    // parsed and fails the range test, while a longer run of digits is never parsed.
    if (port.isEmpty() || port.length() > 5 || ! port.containsOnly ("0123456789") || port.getIntValue() < 1
        || port.getIntValue() > 65535)
        return false;
    // A path, or nothing: no query or fragment, nothing that is not plain printable ASCII.
    const auto path = end < 0 ? juce::String() : rest.substring (end);
    // A rest that was cut at "?" or "#" directly after the port ends here; the loop below catches
    // those characters later in the path.
    if (path.isNotEmpty() && ! path.startsWithChar ('/'))
        return false;
    for (auto c : path)
        if (c <= ' ' || c > '~' || c == '\\' || c == '?' || c == '#' || c == '@')
            return false;
    return true;
}

// Returns false and changes nothing when the address is not a loopback one. On success the new
// settings hold for every later request of this object.
bool WebAccess::setTestServer (const juce::String& url, int firstPauseMs, int maxPauseMs, int attemptLimitMs_,
                               int readTimeoutMs_)
{
    if (! isLoopbackAddress (url))
        return false;
    // A transfer abandoned by a cancel may still be ending, and it reads these.
    waitForThreadToExit (-1);
    serviceUrl = url;
    firstRetryPauseMs = firstPauseMs;
    maxRetryPauseMs = maxPauseMs;
    attemptLimitMs = attemptLimitMs_;
    readTimeoutMs = readTimeoutMs_;
    return true;
}

//==============================================================================
juce::String WebAccess::buildRequestText (const WebPairs& pairs, const juce::String& email)
{
    juce::String text;
    for (const auto& [key, value] : pairs)
    {
        // A pair with an empty key is dropped with its value, but an empty value is kept and gives
        // "key=".
        if (key.isEmpty())
            continue;
        if (! isSendable (key) || ! isSendable (value))
            return {};
        if (text.isNotEmpty())
            text << "&";
        text << key << "=" << value;
    }
    if (! isSendable (email))
        return {};
    // The email field is appended even when the address is empty, so a valid text is never empty
    // and an empty result can only mean refusal. One pair k, v with email e gives "k=v&email=e".
    return text + "&email=" + email;
}

juce::String WebAccess::checksumField (const juce::String& requestText)
{
    // The digest is taken over the plain request text, not over the compressed form that dataField
    // sends beside it.
    const auto digest = md5Digest (requestText);
    return encodeBase64 (digest.getData(), digest.getSize());
}

juce::String WebAccess::dataField (const juce::String& requestText)
{
    const char* utf8 = requestText.toRawUTF8();
    const auto length = (uLong) requestText.getNumBytesAsUTF8() + 1;  // with the zero byte
    // compressBound gives the worst-case size, so the output always has room. outLength goes in as
    // the capacity and comes back as the bytes really written, and just those are encoded.
    std::vector<Bytef> out (compressBound (length));
    auto outLength = (uLongf) out.size();
    if (compress2 (out.data(), &outLength, (const Bytef*) utf8, length, 9) != Z_OK)
        return {};
    return encodeBase64 (out.data(), outLength);
}

// Unpacks into result, which ends up trimmed to the exact size, or empty on failure. A stream that
// ends early fails like a damaged one, because only Z_STREAM_END counts as success.
bool WebAccess::inflate (const void* data, std::size_t size, std::size_t maxSize, juce::MemoryBlock& result)
{
    result.reset();
    z_stream stream {};
    if (inflateInit (&stream) != Z_OK)
        return false;
    stream.next_in = (Bytef*) data;
    stream.avail_in = (uInt) size;
    // Inflated in place into a buffer that doubles as needed, up to one byte past the cap.
    const auto limit = maxSize + 1;
    result.setSize (juce::jmin (limit, juce::jmax ((std::size_t) 65536, size * 4)));
    std::size_t used = 0;
    int status = Z_OK;
    while (status == Z_OK)
    {
        // The buffer grows only when full, and never beyond limit. A buffer filled to limit has
        // already failed the cap test below, so room is above zero on each call.
        if (used == result.getSize())
            result.setSize (juce::jmin (limit, used * 2));
        const auto room = result.getSize() - used;
        stream.next_out = (Bytef*) result.getData() + used;
        stream.avail_out = (uInt) room;
        status = ::inflate (&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        const auto produced = room - stream.avail_out;
        used += produced;
        if (used > maxSize)
        {
            status = Z_MEM_ERROR;
            break;
        }
        // No output and no input left means that the stream was cut off; without an error status
        // here the loop would call zlib again for nothing.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0)
            status = Z_BUF_ERROR;
    }
    inflateEnd (&stream);
    if (status != Z_STREAM_END)
    {
        result.reset();
        return false;
    }
    result.setSize (used);
    return true;
}

bool WebAccess::decodePayload (const char* text, std::size_t size, juce::String& result,
                               const std::function<bool()>& shouldStop)
{
    result = {};
    // Bytes are gathered first and read as UTF-8 only at the end, since one character may be
    // spread over several escapes: "%C3%A9" must become one character, not two.
    std::string bytes;
    bytes.reserve (size);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (i % stopCheckInterval == 0 && shouldStop && shouldStop())
            return false;
        const char c = text[i];
        if (c == '+')
            bytes += ' ';
        else if (c == '%' && i + 2 < size && hexValue (text[i + 1]) >= 0 && hexValue (text[i + 2]) >= 0)
        {
            // The first digit supplies the high four bits: "%41" gives (4 << 4) | 1 = 65, the
            // letter A. A percent sign without two hex digits after it falls through to the last
            // branch and is kept as it is.
            bytes += (char) ((hexValue (text[i + 1]) << 4) | hexValue (text[i + 2]));
            i += 2;
        }
        else if (c == '\r')
        {
            // CR LF and a lone CR both become one line feed. This applies to raw characters only;
            // an escaped "%0D" was handled above and stays a carriage return.
            bytes += '\n';
            if (i + 1 < size && text[i + 1] == '\n')
                ++i;
        }
        else
            bytes += c;
    }
    if (shouldStop && shouldStop())
        return false;
    result = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    return true;
}

// Tells apart two reply forms: a plain "Error" line followed by its text, and a pair of lines
// holding the packed text and its checksum. Any other shape is failed, which performRequest treats
// as worth another attempt.
WebAccess::Outcome WebAccess::interpretReply (const juce::StringArray& received, juce::String& payload,
                                              const std::function<bool()>& shouldStop)
{
    payload = {};
    if (received.isEmpty())
        return Outcome::failed;

    // The first line, and the text of the lines after it.
    juce::String first, rest;
    // Tested before the line count, because an "Error" line followed by one line of text also
    // makes two lines and would otherwise be read as packed data and checksum.
    if (received[0] == "Error")
    {
        first = received[0];
        juce::StringArray tail (received);
        tail.remove (0);
        rest = tail.joinIntoString ("\n");
    }
    else if (received.size() == 2)
    {
        const auto packed = decodeBase64 (received[0]);
        juce::MemoryBlock inflated;
        if (! inflate (packed.data(), packed.size(), maxInflatedBytes, inflated))
            inflated.reset();
        // Data that does not inflate reads as the empty text; the text ends at a zero byte.
        const auto* chars = (const char*) inflated.getData();
        // strnlen bounds the search by the buffer, since the unpacked data need not hold a zero
        // byte.
        const auto text = inflated.isEmpty() ? juce::String()
                                             : juce::String::fromUTF8 (chars, (int) strnlen (chars, inflated.getSize()));
        const auto expected = decodeBase64 (received[1]);
        const auto digest = md5Digest (text);
        // The length is compared first, so memcmp never reads past a short decoded checksum. The
        // check covers the unpacked text, and so catches damage to either line.
        if (expected.size() != digest.getSize() || std::memcmp (expected.data(), digest.getData(), digest.getSize()) != 0)
            return Outcome::failed;
        // Finds whichever of the two characters comes first. "OK" with no line break at all is a
        // valid success with an empty payload.
        const auto breakAt = text.indexOfAnyOf ("\r\n");
        if (breakAt < 0)
            first = text;
        else
        {
            first = text.substring (0, breakAt);
            // breakAt counts characters but the pointer moves in bytes, so the offset is taken
            // from the UTF-8 size of the first line. The step after it skips two bytes for CR LF
            // and one for a single CR or LF.
            const auto* utf8 = text.toRawUTF8() + first.getNumBytesAsUTF8();
            utf8 += (utf8[0] == '\r' && utf8[1] == '\n') ? 2 : 1;
            rest = juce::String (juce::CharPointer_UTF8 (utf8));
        }
    }
    else
        return Outcome::failed;

    if (first != "OK" && first != "Error")
        return Outcome::failed;
    juce::String decoded;
    // A stop during decoding also ends as failed; performRequest checks for an exit right after
    // this call, so a cancel is not mistaken for a bad reply.
    if (! decodePayload (rest.toRawUTF8(), rest.getNumBytesAsUTF8(), decoded, shouldStop))
        return Outcome::failed;
    if (first == "OK")
    {
        payload = decoded;
        return Outcome::success;
    }
    payload = "Error\n" + decoded;
    return Outcome::refused;
}

// Doubles the first pause for each further attempt up to the cap. With the defaults of 500 and
// 5000, attempts 1 to 5 wait 500, 1000, 2000, 4000 and 5000 ms. The loop stops once the cap is
// reached, and the 64-bit value leaves room for the last doubling.
int WebAccess::retryPauseMs (int attempt) const
{
    auto ms = (std::int64_t) firstRetryPauseMs;
    for (int i = 1; i < attempt && ms < maxRetryPauseMs; ++i)
        ms *= 2;
    return (int) juce::jmin<std::int64_t> (ms, maxRetryPauseMs);
}

//==============================================================================
WebReply WebAccess::request (const juce::String& action, const juce::String& email,
                             const juce::String& key1, const juce::String& value1,
                             const juce::String& key2, const juce::String& value2,
                             const juce::String& key3, const juce::String& value3,
                             const juce::String& key4, const juce::String& value4,
                             const juce::String& key5, const juce::String& value5,
                             const juce::String& key6, const juce::String& value6,
                             const juce::String& key7, const juce::String& value7,
                             const juce::String& key8, const juce::String& value8,
                             const juce::String& key9, const juce::String& value9)
{
    // The action goes first, and empty keys are skipped one by one, so a gap in the arguments does
    // not hide the pairs after it.
    WebPairs pairs { { "action", action } };
    const juce::String* keys[] = { &key1, &key2, &key3, &key4, &key5, &key6, &key7, &key8, &key9 };
    const juce::String* values[] = { &value1, &value2, &value3, &value4, &value5, &value6, &value7, &value8, &value9 };
    for (int i = 0; i < 9; ++i)
        if (keys[i]->isNotEmpty())
            pairs.emplace_back (*keys[i], *values[i]);
    // Twelve retries come on top of the first attempt, so the service is tried at most 13 times.
    return performRequest (pairs, email, 12);
}

// Runs on the caller's thread and blocks it. A default WebReply, neither ok nor refused, stands
// for unsendable text, a cancel or used-up retries; only the last of these shows a box here.
WebReply WebAccess::performRequest (const WebPairs& pairs, const juce::String& email, int retriesLeft)
{
    const auto text = buildRequestText (pairs, email);
    if (text.isEmpty())
        return {};

    for (int attempt = 0;; ++attempt)
    {
        // Until this request has started the thread, its exit flag may be left from an earlier,
        // cancelled run (startThread clears it), so only the client's own flag counts then.
        const auto cancelled = [this, attempt] { return attempt > 0 ? exitRequested() : clientExitRequested(); };
        if (cancelled())
            return {};

        // A retry waits a little longer each time, so an offline machine does not hammer the
        // service; a cancel cuts the pause short.
        if (attempt > 0 && ! pause (retryPauseMs (attempt)))
            return {};

        // A transfer abandoned by a cancel may still be ending; it ends promptly.
        while (isThreadRunning())
        {
            // Waiting for the old transfer matters because the lines below rewrite requestUrl and
            // abandoned, which that transfer still reads.
            if (cancelled())
                return {};
            juce::Thread::sleep (pollIntervalMs);
        }

        requestUrl = juce::URL (serviceUrl)
                         .withParameter ("crc0", checksumField (text))
                         .withParameter ("data", dataField (text));
        // Cleared only now that no transfer is running; done earlier, it would tell an abandoned
        // one to carry on.
        abandoned = false;
        startThread();

        // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps: a
        // start 16 ms before the wrap and a reading 16 ms after it give 32.
        const auto started = juce::Time::getMillisecondCounter();
        for (int counter = 0; isThreadRunning(); ++counter)
        {
            if (exitRequested())
            {
                // On a cancel the method returns at once and leaves the worker to end by itself.
                // When the time limit sets the same flag below, the loop goes on until the worker
                // has ended, and the attempt then counts as failed.
                abandoned = true;
                return {};
            }
            // Endless keep-alive lines end the attempt.
            if (juce::Time::getMillisecondCounter() - started > (juce::uint32) attemptLimitMs)
                abandoned = true;
            if (presetManager != nullptr)
            {
                // Old dots are stripped before new ones are added, so they do not pile up. At 20
                // ms a poll, counter / 25 moves on about every half second, and the text cycles
                // through 0 to 7 dots.
                auto status = presetManager->getStatusText();
                while (status.endsWithChar ('.'))
                    status = status.dropLastCharacters (1);
                presetManager->setStatusText (status + juce::String::repeatedString (".", (counter / 25) % 8));
            }
            juce::Thread::sleep (pollIntervalMs);
        }
        // A cancelled transfer leaves no lines, so without this test it would look like a lost
        // connection and could bring up a message box.
        if (exitRequested())
            return {};

        // Decoding a large payload takes a while: a cancel meanwhile is heard.
        juce::String payload;
        const auto outcome = interpretReply (replyLines, payload, [this] { return exitRequested(); });
        if (exitRequested())
            return {};
        if (outcome == Outcome::success)
            return { true, payload, false };
        // A refusal is a real answer from the service, so it is not retried. Only the first one
        // after beginSync shows its text; the caller still learns of each through the refused
        // flag.
        if (outcome == Outcome::refused)
        {
            if (! refusalShown)
                postMessageBox (payload);
            refusalShown = true;
            return { false, {}, true };
        }
        if (attempt >= retriesLeft)
        {
            // The box depends on the last attempt alone: nothing usable received means no
            // connection, while complete but invalid lines or a reply cut off midway count as a
            // bad reply.
            postMessageBox (replyLines.isEmpty() && ! partialReply ? noConnectionText : badReplyText);
            return {};
        }
    }
}

bool WebAccess::clientExitRequested() const
{
    return presetManager != nullptr && presetManager->getSyncThread().threadShouldExit();
}

bool WebAccess::exitRequested() const
{
    return threadShouldExit() || clientExitRequested();
}

bool WebAccess::pause (int ms)
{
    // Sleeps in slices so that an exit is noticed within about 20 ms. A pause of 50 ms becomes 20,
    // 20 and 10; the test after the loop covers an exit during the last slice.
    for (int waited = 0; waited < ms; waited += pollIntervalMs)
    {
        if (exitRequested())
            return false;
        juce::Thread::sleep (juce::jmin (pollIntervalMs, ms - waited));
    }
    return ! exitRequested();
}

void WebAccess::postMessageBox (const juce::String& text)
{
    if (poster != nullptr)
        poster->postStringEvent (eventids::messageBoxText, text);
}

//==============================================================================
bool WebAccess::keepGoing (void* context, int, int)
{
    auto* self = static_cast<WebAccess*> (context);
    // The byte counts are ignored; only the worker's exit flag and abandoned decide.
    return ! self->threadShouldExit() && ! self->abandoned;
}

int WebAccess::progressCallback (void* context, std::int64_t, std::int64_t, std::int64_t uploadTotal, std::int64_t uploaded)
{
    // libcurl calls this about once a second even while nothing moves; non-zero aborts.
    auto* self = static_cast<WebAccess*> (context);
    const auto now = juce::Time::getMillisecondCounter();
    // Only sent bytes are compared here, because receive stamps lastActivityMs itself for incoming
    // data.
    if (uploaded != self->sentBytes)
    {
        self->sentBytes = uploaded;
        self->lastActivityMs = now;
    }
    // The read timeout: nothing sent or received for that long.
    if (now - self->lastActivityMs > (juce::uint32) self->readTimeoutMs)
        return 1;
    return keepGoing (context, (int) uploaded, (int) uploadTotal) ? 0 : 1;
}

std::size_t WebAccess::writeCallback (char* data, std::size_t size, std::size_t count, void* context)
{
    // libcurl takes a returned count that differs from the one it passed as a write error and
    // aborts, so 0 is how receive's refusal stops the transfer.
    return static_cast<WebAccess*> (context)->receive (data, size * count) ? size * count : 0;
}

void WebAccess::takePendingLine()
{
    // Decoding waits for the whole line, so a UTF-8 character split between two chunks is joined
    // first. Dropping "WAIT" and empty lines here lets interpretReply rely on the exact number of
    // lines.
    auto line = juce::String::fromUTF8 ((const char*) pendingLine.getData(), (int) pendingLine.getDataSize());
    if (line.isNotEmpty() && line != "WAIT")
        replyLines.add (line);
    pendingLine.reset();
}

bool WebAccess::receive (const char* data, std::size_t size)
{
    // Every byte is untrusted: the reply's size is capped.
    receivedBytes += (std::int64_t) size;
    lastActivityMs = juce::Time::getMillisecondCounter();
    // The cap counts every received byte, including keep-alive lines that are later dropped.
    if (threadShouldExit() || abandoned || receivedBytes > maxReplyBytes)
        return false;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] != '\n' && data[i] != '\r')
            continue;
        // A line may span several calls. "WA" followed by "IT\nabc" first completes the pending
        // "WAIT", which is dropped, and then leaves "abc" pending. CR LF yields an extra empty
        // line, which takePendingLine discards.
        pendingLine.write (data + lineStart, i - lineStart);
        takePendingLine();
        lineStart = i + 1;
    }
    pendingLine.write (data + lineStart, size - lineStart);
    return true;
}

void WebAccess::run()
{
    // All state of the last attempt is cleared before anything can fail, so an early return below
    // leaves an empty reply and not the previous one.
    replyLines.clear();
    partialReply = false;
    pendingLine.reset();
    receivedBytes = 0;
    sentBytes = 0;
    lastActivityMs = juce::Time::getMillisecondCounter();

    // The form body "crc0=...&data=...", its values escaped as a form post escapes them.
    juce::StringArray fields;
    for (int i = 0; i < requestUrl.getParameterNames().size(); ++i)
        fields.add (requestUrl.getParameterNames()[i] + "="
                    + juce::URL::addEscapeChars (requestUrl.getParameterValues()[i], true));
    const std::string body = fields.joinIntoString ("&").toStdString();
    const std::string address = requestUrl.toString (false).toStdString();
    // The headers JUCE's form post sends: curl's user agent and the form content type.
    const std::string userAgent = std::string ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return;
    // libcurl does not copy the POSTFIELDS data, so body must live until the transfer is over.
    // NOPROGRESS must be 0 or the progress callback, which carries the read timeout and the
    // cancel, is never called. NOSIGNAL keeps libcurl from using signals, which is needed in a
    // threaded program.
    const bool ready =
        curl_easy_setopt (curl, CURLOPT_URL, address.c_str()) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_POSTFIELDS, body.c_str()) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE, (long) body.size()) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, (long) readTimeoutMs) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, &WebAccess::writeCallback) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_WRITEDATA, this) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_XFERINFOFUNCTION, &WebAccess::progressCallback) == CURLE_OK
        && curl_easy_setopt (curl, CURLOPT_XFERINFODATA, this) == CURLE_OK;
    // CURLE_OK says that the transfer finished, whatever the HTTP status was; the text of an error
    // page is left for interpretReply to judge.
    const bool completed = ready && ! threadShouldExit() && curl_easy_perform (curl) == CURLE_OK;
    curl_easy_cleanup (curl);

    // A transfer cut short (timeout, dropped connection, cap, cancel) leaves no lines, but counts
    // as an unusable reply rather than none when part of one had come.
    takePendingLine();
    if (! completed || threadShouldExit() || abandoned)
    {
        // Must be read before the lines are cleared. Since keep-alives are never stored, a
        // transfer cut off after nothing but "WAIT" lines does not count as partial.
        partialReply = ! replyLines.isEmpty();
        replyLines.clear();
    }
}
} // namespace vn
