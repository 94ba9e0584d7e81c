/*
 * Runs a Python server as a child process and exchanges data with it through files: the
 * configuration goes out as JSON, and the log comes back as one JSON entry per line. Only the port
 * travels over the child's standard output. Queries read the log afresh on every call, so their
 * answers grow as the server works. The free functions build the table rows and preset contents a
 * configuration can carry.
 */
#include "support/SyncTestServer.h"

#include "core/Base64.h"
#include "presets/Hashes.h"

#include <gtest/gtest.h>

namespace vn::test
{
SyncTestServer::SyncTestServer (const juce::var& config)
{
    // The child is given this file's path, so its content is in place before the start.
    setConfig (config);
    logFile.deleteFile();
    const juce::String script = POLYRA_SOURCE_DIR "/tests/support/sync_test_server.py";
    EXPECT_TRUE (process.start (juce::StringArray { "python3", script, configFile.getFullPathName(), logFile.getFullPathName() },
                                juce::ChildProcess::wantStdOut));
    // The first line is the port.
    juce::String line;
    char c = 0;
    // Blocks until the child prints. If it ends without a line, the text stays empty, the port
    // becomes 0 and the expectation below fails.
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;
    port = line.getIntValue();
    EXPECT_GT (port, 0);
}

SyncTestServer::~SyncTestServer()
{
    // The marker sits beside the configuration: "sync-server-5.json" gives
    // "sync-server-5.json.stop". The files are deleted only after the child has ended or been
    // killed.
    configFile.withFileExtension ("json.stop").replaceWithText ("stop");
    if (! process.waitForProcessToFinish (3000))
        process.kill();
    configFile.withFileExtension ("json.stop").deleteFile();
    configFile.deleteFile();
    logFile.deleteFile();
}

void SyncTestServer::setConfig (const juce::var& config) { configFile.replaceWithText (juce::JSON::toString (config)); }

juce::String SyncTestServer::url() const { return "http://127.0.0.1:" + juce::String (port) + "/polyra/online.py"; }

juce::Array<juce::var> SyncTestServer::requests() const
{
    juce::Array<juce::var> result;
    juce::StringArray lines;
    logFile.readLines (lines);
    // Entries with an "event" property are progress notes, not requests, and are left out.
    for (auto& l : lines)
        if (l.isNotEmpty())
            if (const auto entry = juce::JSON::parse (l); ! entry.hasProperty ("event"))
                result.add (entry);
    return result;
}

int SyncTestServer::countLogged (const juce::String& event, const juce::String& name) const
{
    juce::StringArray lines;
    logFile.readLines (lines);
    int count = 0;
    // The text search only spares parsing other lines; the parsed fields decide the match.
    for (auto& l : lines)
        if (l.contains ("\"event\""))
            if (const auto entry = juce::JSON::parse (l); entry["event"].toString() == event && entry["action"].toString() == name)
                ++count;
    return count;
}

bool SyncTestServer::hasRequest (const juce::String& name) const
{
    for (auto& r : requests())
        if (action (r) == name)
            return true;
    return false;
}

// Takes the first pair's value whatever its key: [["a","get"],["b","2"]] gives "get", and pairText
// gives "a=get&b=2".
juce::String SyncTestServer::action (const juce::var& request) { return request["pairs"][0][1].toString(); }

juce::String SyncTestServer::pairText (const juce::var& request)
{
    juce::StringArray parts;
    // The request must hold a "pairs" array, as getArray gives null for anything else.
    for (auto& p : *request["pairs"].getArray())
        parts.add (p[0].toString() + "=" + p[1].toString());
    return parts.joinIntoString ("&");
}

ServedFile makeServedPreset (int seed)
{
    ServedFile f;
    // Equal seeds give equal bytes, payload and hash, so a test can rebuild the expected file.
    juce::Random r (seed);
    for (int i = 0; i < 300; ++i)
    {
        const auto b = (char) r.nextInt (256);
        f.bytes.append (&b, 1);
    }
    f.payload = encodeBase64 (f.bytes.getData(), f.bytes.getSize());
    // The hash covers the Base64 text, not the raw bytes.
    f.hash = md5Hex (f.payload);
    return f;
}

juce::var varList (std::initializer_list<juce::var> items)
{
    juce::Array<juce::var> a;
    for (auto& i : items)
        a.add (i);
    return a;
}

// The two leading cells are followed by twelve column names; presetTableLine must supply its
// twelve values in that order.
juce::var presetTableHeader()
{
    return varList ({ "1", "table:presets", "hash", "parent_hash", "name", "author", "created_on", "community_tag",
                      "user_tag", "community_rating", "user_rating", "verified", "version", "private" });
}

juce::var presetTableLine (const juce::String& hash, const juce::String& name, const juce::String& author)
{
    return varList ({ hash, "", name, author, "2024-01-02", "untagged", "untagged", "300", "0", "1", "1", "0" });
}

juce::var userTableHeader()
{
    return varList ({ "1", "table:users", "name", "teaser", "image_hash", "website", "soundcloud", "facebook", "twitter" });
}

juce::var userTableLine (const juce::String& name, const juce::String& teaser, const juce::String& image)
{
    return varList ({ name, teaser, image, "", "", "", "" });
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}
} // namespace vn::test
