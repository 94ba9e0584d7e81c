// The request client and the sync thread against a loopback stand-in for the web service
// (tests/support/sync_test_server.py), on a fresh store and a real SQLite file.

#include "PresetTestSupport.h"
#include "support/SyncTestServer.h"

#include "controls/AudioEditorBase.h"
#include "core/AudioProcessorBase.h"
#include "core/Settings.h"
#include "core/Base64.h"
#include "core/EventIds.h"
#include "core/EventResponder.h"
#include "presets/CatalogueReader.h"
#include "presets/Database.h"
#include "presets/Hashes.h"
#include "presets/PresetListener.h"
#include "presets/PresetManager.h"
#include "presets/StoreWriter.h"
#include "presets/SyncThread.h"
#include "presets/WebAccess.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <deque>
#include <functional>
#include <mutex>

#include <sys/resource.h>

namespace
{
using vn::test::RawDb;

using TestServer = vn::test::SyncTestServer;
using PresetFile = vn::test::ServedFile;
using vn::test::makeServedPreset;
using vn::test::varList;
using vn::test::presetTableHeader;
using vn::test::presetTableLine;
using vn::test::userTableHeader;
using vn::test::userTableLine;

// Supplies the fixture with a dispatcher and with the owner that PresetManager is given. No test
// here renders audio, so the sub-block override stays empty.
class Processor : public vn::AudioProcessorBase
{
public:
    void renderSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int) override {}
};

// Message boxes from any thread.
class Boxes : public vn::EventResponder
{
public:
    // The dispatcher is set first and the registration follows. The one event registered for is
    // the message box text, which is what lets handleEvent cast to StringEvent without looking at
    // the type.
    explicit Boxes (vn::EventDispatcher* d)
    {
        setDispatcher (d);
        registerForEvent (vn::stringEventType, vn::eventids::messageBoxText);
    }
    void handleEvent (const vn::Event& event) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        texts.add (static_cast<const vn::StringEvent&> (event).text);
    }
    // Returns a copy made under the lock, so a test can index and join the texts while further
    // boxes arrive.
    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return texts;
    }

private:
    std::mutex mutex;
    juce::StringArray texts;
};

// Makes one picture in the three forms the tests need: the raw PNG bytes, the payload as the
// server hands it out, and the hash that names it. Different colours give different bytes and so
// different hashes.
PresetFile makePicture (juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 8, 8, true);
    image.clear (image.getBounds(), colour);
    PresetFile f;
    juce::MemoryOutputStream out (f.bytes, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The stream may have reserved more room than it wrote. Flushing trims the block to the
    // written size; without it the payload and the hash below could cover surplus bytes after the
    // PNG.
    out.flush();
    // A plus sign in a reply is decoded to a space, as the "a+b%41" case further down shows, so
    // the encoded text carries an underscore in its place. JUCE's own encoding is used here, which
    // starts with the byte count and a dot and is not standard Base64.
    f.payload = f.bytes.toBase64Encoding().replaceCharacter ('+', '_');
    f.hash = vn::pictureHash (f.bytes.getData(), f.bytes.getSize());
    return f;
}

// How the stand-in service escapes the text after "OK": each form a conforming service may use.
struct Encoding
{
    const char* name;
    const char* encoding;
    const char* lineEnd;  // of every line the service writes
    int keepAlive;        // WAIT lines before each reply
};

void PrintTo (const Encoding& e, std::ostream* os) { *os << e.name; }

const Encoding encodings[] = { { "WholePayload", "whole", "\n", 0 }, { "Minimal", "minimal", "\r\n", 2 } };

// A teaser that each encoding escapes differently: apostrophe, comma, space, "%", "+", UTF-8.
const juce::String aliceTeaser = juce::CharPointer_UTF8 ("Hi, it's me: 100% + caf\xc3\xa9");

class SyncTest : public ::testing::TestWithParam<Encoding>
{
public:
    // The store is wiped before the manager is created, so the manager starts on an empty one. The
    // e-mail matters: a sync without it, and without an editor to ask for it, sends no request.
    void SetUp() override
    {
        vn::test::wipeStore();
        boxes = std::make_unique<Boxes> (processor.dispatcher);
        manager = std::make_unique<vn::PresetManager> (&processor);
        manager->setEmail ("tester@example.org");
        manager->setUserName ("tester");
        presets = { makeServedPreset (1), makeServedPreset (2) };
        picture = makePicture (juce::Colours::red);
    }

    // The manager was given the processor's address, so it goes while the processor and the boxes
    // are still alive.
    void TearDown() override { manager.reset(); }

    // A catalogue of the two presets and one user with a picture.
    juce::var goodConfig()
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("encoding", GetParam().encoding);
        o->setProperty ("line_end", GetParam().lineEnd);
        o->setProperty ("keep_alive", GetParam().keepAlive);
        o->setProperty ("username", "tester");
        o->setProperty ("catalogue", varList ({ presetTableHeader(), presetTableLine (presets[0].hash, "First"),
                                             presetTableLine (presets[1].hash, "It's second"), userTableHeader(),
                                             userTableLine ("alice", aliceTeaser, picture.hash) }));
        auto* f = new juce::DynamicObject();
        for (auto& p : presets)
            f->setProperty (p.hash, p.payload);
        f->setProperty (picture.hash, picture.payload);
        o->setProperty ("files", f);
        return o;
    }

    // The good catalogue with that many more presets first ("Bulk 0" ...), with hashes that name
    // no file.
    juce::var bulkConfig (int extraPresets) { return with (goodConfig(), "bulk_presets", extraPresets); }

    // Copying a var that holds an object copies the reference, so this changes the caller's config
    // too and returns the same object. That is harmless for a freshly built config and allows
    // calls to be nested.
    static juce::var with (juce::var config, const juce::String& key, const juce::var& value)
    {
        config.getDynamicObject()->setProperty (key, value);
        return config;
    }

    // Sets a new "misbehave" object with a single action in it. A second call on the same config
    // replaces the first, so one action at a time can misbehave.
    static juce::var misbehave (juce::var config, const juce::String& action, const juce::String& mode)
    {
        auto* m = new juce::DynamicObject();
        m->setProperty (action, mode);
        return with (config, "misbehave", m);
    }

    // The longest pause is the larger of 40 ms and the first pause. The default of 10 therefore
    // gives 10, 20, 40, 40 and so on, while a first pause of 20000 stays at 20000. The assertion
    // leaves this helper when it fails, not the calling test.
    void connect (TestServer& server, int attemptLimitMs = 5000, int readTimeoutMs = 2000, int firstPauseMs = 10)
    {
        ASSERT_TRUE (manager->getWebAccess().setTestServer (server.url(), firstPauseMs, juce::jmax (40, firstPauseMs),
                                                            attemptLimitMs, readTimeoutMs));
    }

    static bool waitFor (const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        return vn::test::waitUntil (condition, timeoutMs);
    }

    static bool hasRequest (TestServer& server, const juce::String& action) { return server.hasRequest (action); }

    // The tables are all there, the file is sound and the catalogue is the one given.
    void expectIntactDatabase (const std::string& names)
    {
        EXPECT_EQ (value ("PRAGMA integrity_check;"), "ok");
        EXPECT_EQ (value ("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('presets_4','users_4','queue_2','info');"), "4");
        EXPECT_EQ (presetNames(), names);
    }

    // Blocks the calling thread until the sync thread has ended and runs no message loop
    // meanwhile. Tests in which a dialog has to be answered therefore call startSync and pump
    // messages themselves.
    void sync (int timeoutMs = 60000)
    {
        manager->startSync();
        ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (timeoutMs));
    }

    // Opens the database file anew for each query, so the answer comes from the file and not from
    // something the manager holds in memory.
    std::string value (const juce::String& sql) { return RawDb (vn::test::databaseFile()).value (sql); }
    // group_concat joins rows in the order it receives them, so the inner query sorts by rowid
    // first. After a good sync the result is "First|It's second".
    std::string presetNames() { return value ("SELECT group_concat(name, '|') FROM (SELECT name FROM presets_4 ORDER BY rowid);"); }

    bool stored (const PresetFile& f)
    {
        // Asks by hash and by size, so a file of another length under the right name does not
        // count as stored.
        return vn::StoreWriter().holdsStoreFile (f.hash, (std::int64_t) f.bytes.getSize());
    }

    void expectGoodSync (TestServer& server)
    {
        server.setConfig (goodConfig());
        sync();
        EXPECT_EQ (presetNames(), "First|It's second");
        EXPECT_EQ (value ("SELECT teaser FROM users_4 WHERE name='alice';"), aliceTeaser.toStdString());
        EXPECT_TRUE (stored (presets[0]) && stored (presets[1]) && stored (picture));
    }

    // Declared first, so JUCE is initialised before the processor, the boxes and the manager are
    // built and shut down after they have been destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    Processor processor;
    std::unique_ptr<Boxes> boxes;
    std::unique_ptr<vn::PresetManager> manager;
    std::vector<PresetFile> presets;
    PresetFile picture;
};

//==============================================================================
TEST (WebAccessWireFormat, RequestTextKeepsOrderAndRefusesSeparators)
{
    // An empty expected text means the request is refused. In the second case the pair with the
    // empty key is skipped, the empty value is kept as "k=", and the empty e-mail is still
    // appended. A separator is refused in a value ("a&b"), in a key ("k=") and in the e-mail
    // ("a=b").
    struct Case
    {
        vn::WebPairs pairs;
        juce::String email, expected;
    } cases[] = {
        { { { "action", "get_db" } }, "a@b.c", "action=get_db&email=a@b.c" },
        { { { "action", "x" }, { "", "skipped" }, { "k", "" } }, "", "action=x&k=&email=" },
        { { { "action", "x" }, { "k", "a&b" } }, "e", "" },
        { { { "action", "x" }, { "k=", "v" } }, "e", "" },
        { { { "action", "x" } }, "a=b", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (vn::WebAccess::buildRequestText (c.pairs, c.email), c.expected) << c.expected;

    const juce::String text = "action=get_db&email=a@b.c";
    // An MD5 digest has 16 bytes, which take 24 Base64 characters with two padding signs, or 22
    // without them.
    EXPECT_EQ (vn::WebAccess::checksumField (text).length(), 22);
    // Undoes the packing step by step, Base64 first and then the compression, to show that the
    // data field carries exactly the request text.
    const auto packed = vn::decodeBase64 (vn::WebAccess::dataField (text));
    juce::MemoryBlock inflated;
    ASSERT_TRUE (vn::WebAccess::inflate (packed.data(), packed.size(), 1000, inflated));
    EXPECT_EQ (inflated.toString(), text);
    // The packed data ends with the string's terminating zero byte, which the text comparison
    // above would not reveal.
    EXPECT_EQ (((const char*) inflated.getData())[inflated.getSize() - 1], 0);
}

// Builds the two lines of a compressed reply: the packed text and its check value. The digest is
// taken from the text before compression, so a reader has to inflate the first line before it can
// check the second.
juce::StringArray compressed (const juce::String& text)
{
    juce::MemoryBlock deflated;
    {
        // The inner scope matters. The compressor writes its last bytes when it is destroyed, and
        // then the memory stream trims the block, so the data is complete only after the closing
        // brace.
        juce::MemoryOutputStream o (deflated, false);
        juce::GZIPCompressorOutputStream z (o, 9);
        z.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    const auto digest = vn::md5Digest (text);
    return { vn::encodeBase64 (deflated.getData(), deflated.getSize()), vn::encodeBase64 (digest.getData(), digest.getSize()) };
}

TEST (WebAccessWireFormat, RepliesAreInterpretedStrictly)
{
    using O = vn::WebAccess::Outcome;
    auto badCheck = compressed ("OK\nx");
    badCheck.set (1, compressed ("OK\ny")[1]);
    struct Case
    {
        const char* name;
        juce::StringArray lines;
        O outcome;
        juce::String payload;
    } cases[] = {
        { "none", {}, O::failed, "" },
        { "plain OK", { "OK", "payload" }, O::failed, "" },
        { "plain Error", { "Error", "No+such%21" }, O::refused, "Error\nNo such!" },
        { "Error alone", { "Error" }, O::refused, "Error\n" },
        { "compressed OK", compressed ("OK\na+b%41\nline"), O::success, "a bA\nline" },
        { "compressed Error", compressed ("Error\nGo away"), O::refused, "Error\nGo away" },
        { "wrong check value", badCheck, O::failed, "" },
        { "three lines", { "a", "b", "c" }, O::failed, "" },
        { "other first line", compressed ("Hello\nx"), O::failed, "" },
        // The payload is unescaped as a whole, its escaped line breaks and "#" included.
        { "whole payload escaped", compressed ("OK\n1%23table%3Apresets%0D%0Ax+y%0Acaf%C3%A9"), O::success,
          juce::CharPointer_UTF8 ("1#table:presets\r\nx y\ncaf\xc3\xa9") },
        { "lines ending in CR LF and CR", compressed ("OK\r\na\r\nb\rc"), O::success, "a\nb\nc" },
        { "percent signs without two hex digits", compressed ("OK\n%%41%4g%2"), O::success, "%A%4g%2" },
        { "compressed Error escaped", compressed ("Error\nUnknown+file."), O::refused, "Error\nUnknown file." },
    };
    for (auto& c : cases)
    {
        juce::String payload;
        EXPECT_EQ (vn::WebAccess::interpretReply (c.lines, payload), c.outcome) << c.name;
        EXPECT_EQ (payload, c.payload) << c.name;
    }
}

// Sixteen blocks of 1 MiB of zeros shrink to very little, which makes a small input with a
// 16,777,216 byte result. With a limit of 1 MiB inflate returns false and leaves nothing in the
// result, not a truncated part. A limit of exactly 16 MiB succeeds, so the limit itself is still
// allowed.
TEST (WebAccessWireFormat, InflateCapsTheOutput)
{
    juce::MemoryBlock deflated;
    {
        juce::MemoryOutputStream o (deflated, false);
        juce::GZIPCompressorOutputStream z (o, 9);
        juce::HeapBlock<char> zeros (1 << 20, true);
        for (int i = 0; i < 16; ++i)
            z.write (zeros, 1 << 20);
    }
    juce::MemoryBlock result;
    EXPECT_FALSE (vn::WebAccess::inflate (deflated.getData(), deflated.getSize(), 1 << 20, result));
    EXPECT_TRUE (result.isEmpty());
    EXPECT_TRUE (vn::WebAccess::inflate (deflated.getData(), deflated.getSize(), 16 << 20, result));
    EXPECT_EQ (result.getSize(), (size_t) 16 << 20);
}

TEST (WebAccessWireFormat, DecodingAPayloadHearsAStopEveryFewThousandBytes)
{
    // 8 MB of escapes, which a decoder that moves the text at each escape could not finish.
    const auto escaped = juce::String::repeatedString ("%41+", 2 << 20);
    int asked = 0;
    juce::String result;
    ASSERT_TRUE (vn::WebAccess::decodePayload (escaped.toRawUTF8(), (size_t) escaped.length(), result,
                                               [&asked] { return ++asked < 0; }));
    EXPECT_EQ (result.length(), 4 << 20);
    EXPECT_TRUE (result.startsWith ("A A "));
    EXPECT_GE (asked, (8 << 20) / 4096);
    EXPECT_LE (asked, (8 << 20) / 1024);

    asked = 0;
    EXPECT_FALSE (vn::WebAccess::decodePayload (escaped.toRawUTF8(), (size_t) escaped.length(), result,
                                                [&asked] { return ++asked >= 3; }));
    EXPECT_EQ (asked, 3);
    EXPECT_TRUE (result.isEmpty());

    juce::String payload;
    EXPECT_EQ (vn::WebAccess::interpretReply (compressed ("OK\n" + escaped), payload, [] { return true; }),
               vn::WebAccess::Outcome::failed);
    EXPECT_TRUE (payload.isEmpty());
}

TEST (WebAccessSettings, ServiceIsHttpsAndOnlyLoopbackMayReplaceIt)
{
    vn::WebAccess web (nullptr, nullptr);
    EXPECT_TRUE (vn::WebAccess::defaultServiceUrl().startsWith ("https://"));
    EXPECT_TRUE (vn::WebAccess::defaultServiceUrl().endsWith ("/polyra/online.py"));
    EXPECT_FALSE (web.setTestServer ("http://example.org:80/polyra/online.py", 1, 1, 1));
    EXPECT_EQ (web.getServiceUrl(), vn::WebAccess::defaultServiceUrl());
    EXPECT_TRUE (web.setTestServer ("http://127.0.0.1:9/polyra/online.py", 1, 1, 1));

    // Scheme http, host 127.0.0.1, an explicit port, no user part; then a path or nothing.
    struct Case
    {
        const char* url;
        bool taken;
    } cases[] = {
        { "http://127.0.0.1:8080/polyra/online.py", true },
        { "http://127.0.0.1:65535", true },
        { "http://127.0.0.1:1/", true },
        { "http://127.0.0.1:1@example.invalid/", false },
        { "http://127.0.0.1:1@example.invalid:80/polyra/online.py", false },
        { "http://user@127.0.0.1:1/", false },
        { "http://127.0.0.1:1:2@example.invalid/", false },
        { "http://127.0.0.1:1\\@example.invalid/", false },
        { "http://127.0.0.1:1#@example.invalid/", false },
        { "http://127.0.0.1:1?@example.invalid/", false },
        { "http://127.0.0.1:1/@example.invalid", false },
        { "http://127.0.0.1:1/a b", false },
        { "http://127.0.0.1.example.invalid:1/", false },
        { "http://127.0.0.1/polyra/online.py", false },
        { "http://127.0.0.1:/polyra/online.py", false },
        { "http://127.0.0.1:0/", false },
        { "http://127.0.0.1:65536/", false },
        { "http://127.0.0.1:+80/", false },
        { "https://127.0.0.1:443/", false },
        { "HTTP://127.0.0.1:1/", false },
        { "http://localhost:1/", false },
        { " http://127.0.0.1:1/", false },
        { "", false },
    };
    for (auto& c : cases)
    {
        vn::WebAccess client (nullptr, nullptr);
        EXPECT_EQ (client.setTestServer (c.url, 1, 1, 1), c.taken) << c.url;
        EXPECT_EQ (client.getServiceUrl(), c.taken ? juce::String (c.url) : vn::WebAccess::defaultServiceUrl()) << c.url;
    }
}

//==============================================================================
juce::String catalogueText (std::initializer_list<const char*> lines)
{
    return juce::StringArray (lines.begin(), (int) lines.size()).joinIntoString ("\n");
}

TEST (CatalogueReaderTest, TakesRowsByTheirHeaderAndRefusesARepeatedOrMissingHeader)
{
    using R = vn::CatalogueReader::Result;
    const char* users = "x#table:users#name#teaser";
    struct Case
    {
        const char* name;
        juce::String text;
        R result;
        const char* presets;  // "name|author" of each preset row
        const char* users;    // "name|teaser|website" of each user row
    } cases[] = {
        { "columns by name, in any order; missing ones empty; extra ones ignored",
          catalogueText ({ "x#table:presets#author#extra#name", "bob#1#It's mine", users, "ann#Hi" }), R::read,
          "It's mine|bob", "ann|Hi|" },
        { "a line with a field more or less is skipped; empty lines and fields count as they are",
          catalogueText ({ "x#table:presets#name#author", "a", "b#c#d", "", "#", "e#f", users }), R::read,
          "|;e|f", "" },
        { "rows of another table are not stored",
          catalogueText ({ "x#table:info#name#author", "a#b", "x#table:presets#name", "c", "x#table:users#name", "d",
                           "x#table:queue_2#name", "e" }),
          R::read, "c|", "d||" },
        { "CR LF and CR end lines too", "x#table:presets#name\r\na\rb\r\nx#table:users#name\rc", R::read, "a|;b|", "c||" },
        { "a second presets header", catalogueText ({ "x#table:presets#name", "a", users, "x#table:presets#name", "b" }),
          R::refused, "", "" },
        { "a second users header", catalogueText ({ "x#table:presets#name", users, "a#b", "y#table:users#name" }),
          R::refused, "", "" },
        { "no users header", catalogueText ({ "x#table:presets#name", "a" }), R::refused, "", "" },
        { "no presets header", catalogueText ({ users, "a#b" }), R::refused, "", "" },
        { "an empty text", "", R::refused, "", "" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vn::CatalogueReader reader;
        ASSERT_EQ (reader.read (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()), c.result);
        if (c.result != R::read)
            continue;
        const auto rowsText = [] (const vn::CatalogueReader::Rows& rows, std::initializer_list<int> columns) {
            juce::StringArray result;
            for (int r = 0; r < rows.size(); ++r)
            {
                juce::StringArray values;
                for (auto column : columns)
                    values.add (juce::String (rows.value (r, column).data(), rows.value (r, column).size()));
                result.add (values.joinIntoString ("|"));
            }
            return result.joinIntoString (";");
        };
        EXPECT_EQ (reader.presetRows().columnsPerRow, 12);
        EXPECT_EQ (reader.userRows().columnsPerRow, 7);
        EXPECT_EQ (rowsText (reader.presetRows(), { 2, 3 }), c.presets);
        EXPECT_EQ (rowsText (reader.userRows(), { 0, 1, 3 }), c.users);
    }

    // The stop is asked before every line.
    const auto text = catalogueText ({ "x#table:presets#name", "a", "b", users, "c" });
    juce::StringArray asked;
    vn::CatalogueReader reader;
    EXPECT_EQ (reader.read (text.toRawUTF8(), text.getNumBytesAsUTF8(), [&asked] (int i, int m) {
                   asked.add (juce::String (i) + "/" + juce::String (m));
                   return i < 2;
               }),
               R::stopped);
    EXPECT_EQ (asked.joinIntoString (" "), "0/5 1/5 2/5");
}

//==============================================================================
TEST_P (SyncTest, FullSyncUploadsTheQueueAndSwapsInTheCatalogue)
{
    TestServer server (goodConfig());
    connect (server);
    // A local preset to upload, and a picture for the profile.
    const auto mine = makeServedPreset (7);
    const auto myPicture = makePicture (juce::Colours::blue);
    vn::StoreWriter().writeStoreFile (mine.hash, mine.bytes.getData(), mine.bytes.getSize());
    vn::StoreWriter().writeStoreFile (myPicture.hash, myPicture.bytes.getData(), myPicture.bytes.getSize());
    auto& db = manager->getDatabase();
    db.enqueueCommand ("new_preset", mine.hash, "name", "Mine");
    db.enqueueCommand ("set_user_info", "tester", "image_hash", myPicture.hash);
    db.enqueueCommand ("set_rating", presets[0].hash, "value", "4");

    sync();

    const auto requests = server.requests();
    juce::StringArray actions;
    for (auto& r : requests)
    {
        actions.add (TestServer::action (r));
        EXPECT_TRUE ((bool) r["crc_ok"]);
        EXPECT_TRUE ((bool) r["zero"]);
        EXPECT_EQ (r["fields"][0].toString() + "," + r["fields"][1].toString(), "crc0,data");
        EXPECT_EQ (r["content_type"].toString(), "application/x-www-form-urlencoded");
        EXPECT_EQ (r["path"].toString(), "/polyra/online.py");
        EXPECT_TRUE (TestServer::pairText (r).endsWith ("&email=tester@example.org"));
    }
    EXPECT_EQ (actions.joinIntoString (","), "get_username,queue,queue,queue,get_db,get_file,get_file,get_file");
    EXPECT_EQ (TestServer::pairText (requests[1]),
               "action=queue&key0_new_preset=" + mine.hash + "&key1_name=Mine&file_data=" + mine.payload
                   + "&email=tester@example.org");
    EXPECT_EQ (TestServer::pairText (requests[2]),
               "action=queue&key0_set_user_info=tester&key1_image_hash=" + myPicture.hash + "&file_data="
                   + myPicture.payload + "&email=tester@example.org");
    EXPECT_EQ (TestServer::pairText (requests[3]),
               "action=queue&key0_set_rating=" + presets[0].hash + "&key1_value=4&email=tester@example.org");
    // The files in catalogue order: presets first, then pictures.
    for (auto [index, hash] : { std::pair { 5, presets[0].hash }, std::pair { 6, presets[1].hash }, std::pair { 7, picture.hash } })
        EXPECT_EQ (TestServer::pairText (requests[index]), "action=get_file&file_hash=" + hash + "&email=tester@example.org");

    EXPECT_EQ (value ("SELECT COUNT(*) FROM queue_2;"), "0");
    EXPECT_EQ (presetNames(), "First|It's second");
    EXPECT_EQ (value ("SELECT teaser FROM users_4 WHERE name='alice';"), aliceTeaser.toStdString());
    EXPECT_TRUE (stored (presets[0]) && stored (presets[1]) && stored (picture));
    EXPECT_TRUE (boxes->get().isEmpty()) << boxes->get().joinIntoString (" / ");
    EXPECT_EQ (manager->getStatusText().trimCharactersAtEnd ("."), "Finalize");

    // A second sync fetches nothing.
    sync();
    EXPECT_EQ (server.requests().size(), requests.size() + 2);
}

TEST_P (SyncTest, FailedAttemptsAreRetriedWithGrowingPausesThenBoxed)
{
    struct Case
    {
        const char* mode;
        int attempts;
        juce::String box;
    } cases[] = {
        { "wait_only", 13, vn::WebAccess::noConnectionText },
        { "silent", 13, vn::WebAccess::noConnectionText },
        { "garbage", 13, vn::WebAccess::badReplyText },
        { "plain_ok", 13, vn::WebAccess::badReplyText },
        { "error:Go+away", 1, "Error\nGo away" },
        // Part of a reply came before the connection dropped.
        { "drop", 13, vn::WebAccess::badReplyText },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        TestServer server (misbehave (goodConfig(), "get_username", c.mode));
        connect (server);
        const auto before = boxes->get().size();
        sync();
        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), c.attempts);
        ASSERT_EQ (boxes->get().size(), before + 1);
        EXPECT_EQ (boxes->get()[before], c.box);
        // Pauses of 10, 20, 40, 40 ... ms between attempts (test settings), never none.
        for (int i = 1; i < requests.size(); ++i)
        {
            const double gap = (double) requests[i]["time"] - (double) requests[i - 1]["time"];
            EXPECT_GE (gap, manager->getWebAccess().retryPauseMs (i) / 1000.0 * 0.9) << i;
        }
    }
    vn::WebAccess web (nullptr, nullptr);
    EXPECT_EQ (web.retryPauseMs (1), 500);
    EXPECT_EQ (web.retryPauseMs (2), 1000);
    EXPECT_EQ (web.retryPauseMs (4), 4000);
    EXPECT_EQ (web.retryPauseMs (5), 5000);
    EXPECT_EQ (web.retryPauseMs (12), 5000);
}

TEST_P (SyncTest, CancelInEveryPhaseKeepsTheCurrentTables)
{
    const auto namesBefore = presetNames();
    const auto usersBefore = value ("SELECT COUNT(*) FROM users_4;");
    manager->getDatabase().enqueueCommand ("set_rating", presets[0].hash, "value", "4");
    for (const char* action : { "get_username", "queue", "get_db", "get_file" })
    {
        SCOPED_TRACE (action);
        auto config = with (misbehave (goodConfig(), action, "endless_wait"), "wait_seconds", 3);
        TestServer server (config);
        connect (server, 20000);
        manager->startSync();
        juce::Thread::sleep (700);
        const auto started = juce::Time::getMillisecondCounter();
        manager->signalThreadsToExit();
        ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (5000));
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        EXPECT_EQ (presetNames(), namesBefore);
        EXPECT_EQ (value ("SELECT COUNT(*) FROM users_4;"), usersBefore);
    }
    {
        SCOPED_TRACE ("pause between attempts");
        TestServer server (misbehave (goodConfig(), "get_db", "silent"));
        connect (server, 5000, 2000, 20000);
        manager->startSync();
        ASSERT_TRUE (waitFor ([&] { return hasRequest (server, "get_db"); }));
        juce::Thread::sleep (300);
        const auto started = juce::Time::getMillisecondCounter();
        manager->signalThreadsToExit();
        ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (5000));
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        int attempts = 0;
        for (auto& r : server.requests())
            attempts += TestServer::action (r) == "get_db" ? 1 : 0;
        EXPECT_EQ (attempts, 1);
        EXPECT_EQ (presetNames(), namesBefore);
    }
    TestServer server (goodConfig());
    connect (server);
    expectGoodSync (server);
}

TEST_P (SyncTest, ChangesMadeWhileTheCatalogueDownloadsSurviveTheSwap)
{
    // The first catalogue request stalls until the read timeout; meanwhile the user rates a preset.
    auto config = with (misbehave (goodConfig(), "get_db", "stall"), "stall_seconds", 30);
    TestServer server (with (config, "misbehave_limit", juce::JSON::parse ("{\"get_db\": 1}")));
    connect (server, 60000, 1000);
    manager->startSync();
    ASSERT_TRUE (waitFor ([&] { return hasRequest (server, "get_db"); }));
    manager->setRating (presets[0].hash, 5);
    ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (30000));

    EXPECT_EQ (presetNames(), "First|It's second");
    EXPECT_EQ (value ("SELECT user_rating FROM presets_4 WHERE hash='" + presets[0].hash + "';"), "5");
    EXPECT_EQ (value ("SELECT COUNT(*) FROM queue_2 WHERE key1='set_rating';"), "1");
}

TEST_P (SyncTest, HostileServerWritesNothingOutsideTheStoreAndLosesNoTable)
{
    const auto outside = juce::File (vn::test::storeRoot().getParentDirectory().getChildFile ("outside.dat"));
    auto badPicture = makePicture (juce::Colours::green);
    auto damagedPng = makePicture (juce::Colours::yellow);
    {
        juce::MemoryBlock cut (damagedPng.bytes.getData(), damagedPng.bytes.getSize() - 20);
        damagedPng.payload = cut.toBase64Encoding().replaceCharacter ('+', '_');
        damagedPng.hash = vn::md5Hex (cut.toBase64Encoding());
    }
    const juce::String traversal = "../../../outside";
    const juce::String sql = "x'); DROP TABLE presets_4; --";

    struct Case
    {
        const char* name;
        std::function<juce::var (SyncTest&)> config;
        bool swaps;  // whether the catalogue is taken in
        int attemptLimitMs = 1500;
        bool stallsOnce = false;  // the first catalogue request stalls, the second is answered
        juce::String box = {};    // the one message box the run shows, if any is expected
    } cases[] = {
        { "path traversal in a hash",
          [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["catalogue"].getArray()->insert (2, presetTableLine (traversal, "Evil"));
              c["catalogue"].getArray()->add (userTableLine ("bob", "", traversal));
              c["files"].getDynamicObject()->setProperty (traversal, "AAAA");
              return c;
          }, true },
        { "picture not matching its hash",
          [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["catalogue"].getArray()->add (userTableLine ("bob", "", badPicture.hash));
              c["files"].getDynamicObject()->setProperty (badPicture.hash, t.picture.payload);
              return c;
          }, true },
        { "damaged png",
          [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["catalogue"].getArray()->add (userTableLine ("bob", "", damagedPng.hash));
              c["files"].getDynamicObject()->setProperty (damagedPng.hash, damagedPng.payload);
              return c;
          }, true },
        { "corrupt preset",
          [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["files"].getDynamicObject()->setProperty (t.presets[1].hash, t.presets[0].payload);
              return c;
          }, true },
        { "sql in every field",
          [&] (SyncTest& t) {
              auto c = t.goodConfig();
              juce::Array<juce::var> evil;
              for (int i = 0; i < 12; ++i)
                  evil.add (sql);
              c["catalogue"].getArray()->insert (2, evil);
              c["catalogue"].getArray()->add (userTableLine (sql, sql, sql));
              return c;
          }, true },
        // A service that lets line breaks into a field: the planted header refuses the catalogue.
        { "header planted in a teaser",
          [&] (SyncTest& t) {
              auto c = with (t.goodConfig(), "unsafe_fields", true);
              c["catalogue"].getArray()->add (userTableLine ("mallory", "hi\n1#table:presets#name\nPlanted", ""));
              return c;
          }, false, 1500, false, vn::SyncThread::unreadableCatalogueText },
        { "users header planted in a name",
          [&] (SyncTest& t) {
              auto c = with (t.goodConfig(), "unsafe_fields", true);
              c["catalogue"].getArray()->set (2, presetTableLine (t.presets[1].hash, "x\r\n1#table:users#name"));
              return c;
          }, false, 1500, false, vn::SyncThread::unreadableCatalogueText },
        { "line breaks replaced by the service",
          [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["catalogue"].getArray()->add (userTableLine ("mallory", "hi\n1#table:presets#name\nPlanted", ""));
              return c;
          }, true },
        { "header of another table", [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["catalogue"].getArray()->add (varList ({ "1", "table:queue_2", "key1" }));
              c["catalogue"].getArray()->add (varList ({ "x" }));
              return c;
          }, true },
        { "missing users section", [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["catalogue"].getArray()->removeRange (3, 2);
              return c;
          }, false, 1500, false, vn::SyncThread::unreadableCatalogueText },
        { "missing presets section", [&] (SyncTest& t) {
              auto c = t.goodConfig();
              c["catalogue"].getArray()->removeRange (0, 3);
              return c;
          }, false, 1500, false, vn::SyncThread::unreadableCatalogueText },
        { "endless wait",
          [&] (SyncTest& t) {
              auto c = with (misbehave (t.goodConfig(), "get_db", "endless_wait"), "wait_seconds", 60);
              return with (c, "wait_interval", 0.005);
          }, false, 300 },
        { "gigabyte bomb", [&] (SyncTest& t) { return with (misbehave (t.goodConfig(), "get_db", "bomb"), "bomb_mib", 3072); }, false },
        { "dropped connection", [&] (SyncTest& t) { return misbehave (t.goodConfig(), "get_db", "drop"); }, false, 1500,
          false, vn::WebAccess::badReplyText },
        { "dropped connection in a file", [&] (SyncTest& t) { return misbehave (t.goodConfig(), "get_file", "drop"); }, false },
        { "no answer to a file", [&] (SyncTest& t) { return misbehave (t.goodConfig(), "get_file", "silent"); }, false, 1500,
          false, vn::WebAccess::noConnectionText },
        { "stalled connection",
          [&] (SyncTest& t) {
              auto c = with (misbehave (t.goodConfig(), "get_db", "stall"), "stall_seconds", 30);
              return with (c, "misbehave_limit", juce::JSON::parse ("{\"get_db\": 1}"));
          }, true, 60000, true },
        { "stalled mid-transfer",
          [&] (SyncTest& t) {
              auto c = with (misbehave (t.goodConfig(), "get_db", "stall_mid"), "stall_seconds", 30);
              return with (c, "misbehave_limit", juce::JSON::parse ("{\"get_db\": 1}"));
          }, true, 60000, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vn::test::wipeStore();
        manager.reset();
        manager = std::make_unique<vn::PresetManager> (&processor);
        manager->setUserName ("tester");
        manager->setEmail ("tester@example.org");
        const auto before = presetNames();
        TestServer server (c.config (*this));
        connect (server, c.attemptLimitMs, 1000);
        const auto boxesBefore = boxes->get().size();
        sync (120000);
        if (c.box.isNotEmpty())
        {
            const auto shown = boxes->get();
            EXPECT_EQ (shown.size(), boxesBefore + 1) << shown.joinIntoString (" / ");
            EXPECT_EQ (shown[shown.size() - 1], c.box);
        }
        if (c.stallsOnce)
        {
            // The read timeout, not the server, ended the stalled attempt.
            juce::Array<double> times;
            for (auto& r : server.requests())
                if (TestServer::action (r) == "get_db")
                    times.add ((double) r["time"]);
            ASSERT_EQ (times.size(), 2);
            EXPECT_GT (times[1] - times[0], 0.9);
            EXPECT_LT (times[1] - times[0], 5.0);
        }
        EXPECT_FALSE (outside.exists());
        EXPECT_EQ (value ("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('presets_4','users_4','queue_2');"), "3");
        if (c.swaps)
        {
            EXPECT_EQ (value ("SELECT COUNT(*) FROM presets_4 WHERE name='Planted';"), "0");
            EXPECT_EQ (value ("SELECT COUNT(*) FROM presets_4 WHERE name IN ('First', 'It''s second');"), "2");
        }
        else
            EXPECT_EQ (presetNames(), before);
        if (juce::String (c.name) == "corrupt preset")
        {
            EXPECT_EQ (manager->getSyncThread().getRejectedFiles(), 1);
            EXPECT_TRUE (boxes->get().contains (vn::SyncThread::corruptDownloadText));
            EXPECT_TRUE (stored (presets[0]));
        }
        if (juce::String (c.name) == "line breaks replaced by the service")
            EXPECT_EQ (value ("SELECT teaser FROM users_4 WHERE name='mallory';"), "hi 1 table:presets name Planted");
        EXPECT_FALSE (juce::File (vn::Files().getPathForHash (badPicture.hash)).exists());
        EXPECT_FALSE (juce::File (vn::Files().getPathForHash (damagedPng.hash)).exists());
        expectGoodSync (server);
    }
    EXPECT_EQ (value ("SELECT teaser FROM users_4 WHERE name='alice';"), aliceTeaser.toStdString());
}
} // namespace

namespace
{
TEST_P (SyncTest, UserNameFromTheServiceNeverWipesTheSavedOne)
{
    struct Case
    {
        const char* reply;
        const char* expected;
    } cases[] = { { "Unknown", "tester" }, { "", "tester" }, { "newname", "newname" } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        manager->setUserName ("tester");
        TestServer server (with (goodConfig(), "username", c.reply));
        connect (server);
        sync();
        EXPECT_EQ (manager->getUserName(), c.expected);
    }
}

TEST_P (SyncTest, UnsendableQueueRowsAreDroppedAndTheRestIsSent)
{
    // A preset file too large to send, written behind the store writer's back.
    const auto big = makeServedPreset (9);
    const juce::File bigFile (vn::Files().getPathForHash (big.hash));
    bigFile.getParentDirectory().createDirectory();
    juce::MemoryBlock huge ((size_t) vn::SyncThread::maxUploadFileSize + 1, true);
    bigFile.replaceWithData (huge.getData(), huge.getSize());

    auto& db = manager->getDatabase();
    db.enqueueCommand ("rename", presets[0].hash, "value", "a&b");
    db.enqueueCommand ("new_preset", big.hash, "name", "Big");
    db.enqueueCommand ("set_rating", presets[1].hash, "value", "3");
    TestServer server (goodConfig());
    connect (server);
    sync();

    juce::StringArray queued;
    for (auto& r : server.requests())
        if (TestServer::action (r) == "queue")
            queued.add (TestServer::pairText (r));
    EXPECT_EQ (queued.joinIntoString ("\n"),
               "action=queue&key0_set_rating=" + presets[1].hash + "&key1_value=3&email=tester@example.org");
    EXPECT_EQ (value ("SELECT COUNT(*) FROM queue_2;"), "0");
    EXPECT_EQ (boxes->get().joinIntoString ("\n"), vn::SyncThread::droppedRowText);
    EXPECT_EQ (presetNames(), "First|It's second");
}

TEST_P (SyncTest, ARefusedFileIsSkippedAndCountedAndTheSwapGoesOn)
{
    auto config = goodConfig();
    config["files"].getDynamicObject()->removeProperty (presets[1].hash);
    config["files"].getDynamicObject()->removeProperty (picture.hash);
    TestServer server (config);
    connect (server);
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE (run);
        sync();
        EXPECT_EQ (presetNames(), "First|It's second");
        EXPECT_EQ (value ("SELECT teaser FROM users_4 WHERE name='alice';"), aliceTeaser.toStdString());
        EXPECT_TRUE (stored (presets[0]));
        EXPECT_FALSE (stored (presets[1]) || stored (picture));
        EXPECT_EQ (manager->getSyncThread().getRejectedFiles(), 2);
        EXPECT_EQ (manager->getStatusText().trimCharactersAtEnd ("."), "Finalize");
        // The service's box once per sync, however many files it refuses.
        juce::StringArray expected;
        for (int i = 0; i < run; ++i)
            expected.add ("Error\nUnknown file.");
        EXPECT_EQ (boxes->get(), expected);
    }
    // Each refusal is final: no retry; the file the first sync fetched is not asked again.
    int fileRequests = 0;
    for (auto& r : server.requests())
        fileRequests += TestServer::action (r) == "get_file" ? 1 : 0;
    EXPECT_EQ (fileRequests, 3 + 2);
}

TEST_P (SyncTest, WithoutAnEmailAndNoEditorNothingIsSent)
{
    manager->setEmail ({});
    TestServer server (goodConfig());
    connect (server);
    sync();
    EXPECT_TRUE (server.requests().isEmpty());
    EXPECT_TRUE (boxes->get().isEmpty());
}
} // namespace

namespace
{
// Answers the text dialogs from a list and records their title and prompt.
struct TextAnswers
{
    // Answers are used up from the front. Once the list is empty the dialog returns an empty text.
    std::deque<juce::String> answers;
    juce::StringArray asked;
};

class AnsweringEditor : public vn::AudioEditorBase
{
public:
    // Keeps a reference to the script, so the script has to outlive the editor and its processor.
    // The tests declare it first for that reason.
    AnsweringEditor (vn::AudioProcessorBase& owner, TextAnswers& a) : vn::AudioEditorBase (owner), script (a) {}
    // Detaching in this destructor happens while the override of runTextEntry and the script
    // reference are still in place. In a base destructor the override would already be gone.
    ~AnsweringEditor() override { detachFromProcessor(); }

protected:
    // Runs on the message thread, which in these tests is also the thread that reads the script,
    // so no lock is needed.
    juce::String runTextEntry (const juce::String& title, const juce::String& prompt, const juce::String&,
                               const juce::String&, int, const juce::String&) override
    {
        script.asked.add (title + "|" + prompt);
        if (script.answers.empty())
            return {};
        const auto answer = script.answers.front();
        script.answers.pop_front();
        return answer;
    }

private:
    TextAnswers& script;
};

class AnsweringProcessor : public vn::AudioProcessorBase
{
public:
    explicit AnsweringProcessor (TextAnswers& a) : script (a) {}
    void renderSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int) override {}
    // The caller owns the returned editor; the tests hold it in a unique_ptr that goes before the
    // processor.
    juce::AudioProcessorEditor* createEditor() override { return attachNewEditor (new AnsweringEditor (*this, script)); }

private:
    TextAnswers& script;
};

TEST_P (SyncTest, DialogsAskForTheEmailAndAFreeUserName)
{
    TextAnswers script;
    script.answers = { "me@example.org", "alice", "bob" };
    AnsweringProcessor dialogs (script);
    std::unique_ptr<juce::AudioProcessorEditor> editor (dialogs.createEditor());
    manager.reset();
    vn::setSetting ("Email", {});
    vn::setSetting ("Username", {});
    manager = std::make_unique<vn::PresetManager> (&dialogs);
    // A shared preset that waits for an author.
    RawDb (vn::test::databaseFile()).exec ("INSERT INTO presets_4(hash, name, author, private) VALUES('" + presets[0].hash
                                           + "', 'Shared', '', 0);");
    auto config = with (goodConfig(), "username", "Unknown");
    TestServer server (with (config, "taken", varList ({ "alice" })));
    connect (server);

    manager->startSync();
    while (manager->getSyncThread().isThreadRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (script.asked.joinIntoString ("\n"),
               "Set Email|Please enter your e-mail address:\n"
               "Set Username|Please set a username:\n"
               "Set Username|Sorry, the username already exists.\n\nPlease set a different username:");
    EXPECT_EQ (manager->getEmail(), "me@example.org");
    EXPECT_EQ (vn::getSetting ("Email"), "me@example.org");
    EXPECT_EQ (manager->getUserName(), "bob");
    EXPECT_EQ (vn::getSetting ("Username"), "bob");
    EXPECT_EQ (presetNames(), "First|It's second");
    manager.reset();
    editor.reset();
}
} // namespace

namespace
{
TEST_P (SyncTest, ASyncAskedForWhileTheCancelledOneEndsStartsAfterIt)
{
    TestServer server (with (misbehave (goodConfig(), "get_username", "endless_wait"), "wait_seconds", 3));
    connect (server, 20000);
    manager->startSync();
    juce::Thread::sleep (500);
    manager->signalThreadsToExit();
    server.setConfig (goodConfig());
    manager->startSync();  // the cancelled run is still ending

    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (presetNames() != "First|It's second" && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (20000));
    EXPECT_EQ (presetNames(), "First|It's second");
    EXPECT_TRUE (stored (presets[0]) && stored (presets[1]) && stored (picture));
}
} // namespace

namespace
{
// The sync's view for the editor: status texts (repeats folded), cancel button, progress, end.
class StatusListener : public vn::PresetListener
{
public:
    void loadPreset (const juce::String&, const juce::String&) override {}
    void setPresetTag (const juce::String&, int) override {}
    void setPresetRating (const juce::String&, int) override {}
    void setPresetPublic (const juce::String&, bool) override {}
    void renameLocalPreset (const juce::String&, const juce::String&) override {}
    void showFamilyTree (const juce::String&) override {}
    void showPresetDetails (const vn::Preset*) override {}
    void setPresetVerified (const juce::String&, bool) override {}
    void renamePreset (const juce::String&, const juce::String&) override {}
    void changePresetAuthor (const juce::String&, const juce::String&) override {}
    void deletePreset (const juce::String&) override {}
    void refreshPresetList (bool) override {}
    void syncStarted() override { add ("started"); }
    void syncFinished() override { add ("finished"); }
    void setCancelButtonVisible (bool visible) override { add (visible ? "cancel shown" : "cancel hidden"); }
    // Values are rounded to two decimals before repeats are folded, so one third is kept as "0.33"
    // and reports that differ by less than the rounding count once.
    void setProgress (float value) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        const auto text = juce::String (value, 2);
        if (progress.isEmpty() || progress[progress.size() - 1] != text)
            progress.add (text);
    }
    void setStatusText (const juce::String& text) override { add (text); }

    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return calls;
    }
    // Each value as "0.33", repeats folded.
    juce::StringArray getProgress()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return progress;
    }

private:
    // Folds direct repeats only. "cancel shown" can appear again later in the list once another
    // call has come between, and the step test relies on that.
    void add (const juce::String& call)
    {
        const std::lock_guard<std::mutex> g (mutex);
        if (calls.isEmpty() || calls[calls.size() - 1] != call)
            calls.add (call);
    }

    // One mutex guards both lists, since the sync thread adds to them while the test reads.
    std::mutex mutex;
    juce::StringArray calls, progress;
};

TEST_P (SyncTest, TheListenerSeesEveryStepAndTheWaitingDots)
{
    StatusListener listener;
    manager->setListener (&listener);
    manager->getDatabase().enqueueCommand ("set_rating", presets[0].hash, "value", "4");
    manager->getDatabase().enqueueCommand ("set_tag", presets[1].hash, "value", "bass");
    TestServer server (goodConfig());
    connect (server);
    sync();
    manager->setListener (nullptr);

    // Each step starts from 0: two queue rows, five catalogue lines, three files, the empty queue.
    EXPECT_EQ (listener.getProgress().joinIntoString (" "), "0.00 0.50 0.00 0.20 0.40 0.60 0.80 0.00 0.33 0.67 0.00");

    auto calls = listener.get();
    calls.removeString ("");
    // Dots come and go while each request runs; without them the steps read in order.
    juce::StringArray steps;
    for (auto c : calls)
    {
        c = c.trimCharactersAtEnd (".");
        if (steps.isEmpty() || steps[steps.size() - 1] != c)
            steps.add (c);
    }
    EXPECT_EQ (steps.joinIntoString ("|"),
               "started|Contact server|cancel shown|Upload queue|cancel shown|Download database|Parse data|"
               "cancel shown|Download files|"
               "Get file 0/3 New: 0|Get file 1/3 New: 1|Get file 2/3 New: 2|cancel hidden|Finalize|finished");
}

TEST_P (SyncTest, AWaitingRequestGainsADotEveryHalfSecond)
{
    StatusListener listener;
    manager->setListener (&listener);
    TestServer server (with (misbehave (goodConfig(), "get_username", "endless_wait"), "wait_seconds", 1.8));
    connect (server, 10000);
    manager->startSync();
    juce::Thread::sleep (1700);
    manager->signalThreadsToExit();
    ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (5000));
    manager->setListener (nullptr);
    const auto calls = listener.get();
    EXPECT_TRUE (calls.contains ("Contact server.")) << calls.joinIntoString ("|");
    EXPECT_TRUE (calls.contains ("Contact server...")) << calls.joinIntoString ("|");
    EXPECT_FALSE (calls.contains ("Contact server....")) << calls.joinIntoString ("|");
}
} // namespace

namespace
{
// What JUCE logs; a thread ended by force would be logged here.
class LogRecorder : public juce::Logger
{
public:
    // JUCE does not take ownership of the current logger, so the destructor has to unset it before
    // the object goes.
    LogRecorder() { juce::Logger::setCurrentLogger (this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> g (mutex);
        lines.add (message);
    }
    juce::String text()
    {
        const std::lock_guard<std::mutex> g (mutex);
        return lines.joinIntoString ("\n");
    }

private:
    std::mutex mutex;
    juce::StringArray lines;
};

TEST_P (SyncTest, ShutDownInEveryPhaseWaitsForTheWorkersWithoutForce)
{
    LogRecorder log;
    TextAnswers script;  // never served: the test thread runs no message loop meanwhile
    AnsweringProcessor dialogs (script);
    std::unique_ptr<juce::AudioProcessorEditor> editor (dialogs.createEditor());

    const auto bigCatalogue = bulkConfig (40000);
    const auto requested = [] (const char* action) { return [action] (SyncTest& t, TestServer& s) { return hasRequest (s, action); }; };
    const auto after = [] (const char* action) { return [action] (SyncTest& t, TestServer& s) { return hasRequest (s, action) && (juce::Thread::sleep (300), true); }; };

    struct Case
    {
        const char* phase;
        juce::String email, userName;
        std::function<juce::var (SyncTest&)> config;
        std::function<bool (SyncTest&, TestServer&)> reached;
        int firstPauseMs = 10;
    } cases[] = {
        { "e-mail dialog", "", "tester", [] (SyncTest& t) { return t.goodConfig(); },
          [] (SyncTest&, TestServer&) { juce::Thread::sleep (300); return true; } },
        { "user name request", "me@example.org", "tester",
          [] (SyncTest& t) { return with (misbehave (t.goodConfig(), "get_username", "endless_wait"), "wait_seconds", 30); },
          requested ("get_username") },
        { "user name dialog", "me@example.org", "", [] (SyncTest& t) { return with (t.goodConfig(), "username", "Unknown"); },
          after ("get_username") },
        { "upload", "me@example.org", "tester",
          [] (SyncTest& t) { return with (misbehave (t.goodConfig(), "queue", "endless_wait"), "wait_seconds", 30); },
          requested ("queue") },
        { "pause between attempts", "me@example.org", "tester",
          [] (SyncTest& t) { return misbehave (t.goodConfig(), "get_db", "silent"); }, after ("get_db"), 20000 },
        { "stalled catalogue", "me@example.org", "tester",
          [] (SyncTest& t) { return with (misbehave (t.goodConfig(), "get_db", "stall"), "stall_seconds", 30); },
          after ("get_db") },
        { "catalogue parse", "me@example.org", "tester",
          [&bigCatalogue] (SyncTest&) { return bigCatalogue; },
          [] (SyncTest& t, TestServer&) { return t.manager->getStatusText().startsWith ("Parse data"); } },
        { "file download", "me@example.org", "tester",
          [] (SyncTest& t) { return with (misbehave (t.goodConfig(), "get_file", "endless_wait"), "wait_seconds", 30); },
          requested ("get_file") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        manager.reset();
        vn::test::wipeStore();
        manager = std::make_unique<vn::PresetManager> (&dialogs);
        manager->setEmail (c.email);
        manager->setUserName (c.userName);
        auto& db = manager->getDatabase();
        db.enqueueCommand ("set_rating", presets[0].hash, "value", "4");
        // A shared preset without author, so that a sync without user name asks for one.
        RawDb (vn::test::databaseFile()).exec ("INSERT INTO presets_4(hash, name, author, private) VALUES('"
                                               + presets[1].hash + "', 'Shared', '', 0);");
        const auto before = presetNames();
        TestServer server (c.config (*this));
        connect (server, 60000, 20000, c.firstPauseMs);

        manager->startSync();
        ASSERT_TRUE (waitFor ([&] { return c.reached (*this, server); }));
        ASSERT_TRUE (manager->getSyncThread().isThreadRunning());
        const auto started = juce::Time::getMillisecondCounter();
        manager.reset();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);
        EXPECT_FALSE (log.text().containsIgnoreCase ("kill")) << log.text();
        expectIntactDatabase (before);
    }
    editor.reset();
}
} // namespace

namespace
{
TEST_P (SyncTest, AUserNameDialogWaitingForTheMessageThreadIsReleasedWhenTheEditorCloses)
{
    LogRecorder log;
    TextAnswers script;
    AnsweringProcessor dialogs (script);
    std::unique_ptr<juce::AudioProcessorEditor> editor (dialogs.createEditor());
    manager.reset();
    manager = std::make_unique<vn::PresetManager> (&dialogs);
    manager->setEmail ("me@example.org");
    manager->setUserName ({});
    RawDb (vn::test::databaseFile()).exec ("INSERT INTO presets_4(hash, name, author, private) VALUES('" + presets[0].hash
                                           + "', 'Shared', '', 0);");
    const auto before = presetNames();
    TestServer server (with (goodConfig(), "username", "Unknown"));
    connect (server);

    manager->startSync();
    ASSERT_TRUE (waitFor ([&] { return hasRequest (server, "get_username"); }));
    juce::Thread::sleep (300);  // the dialog request waits: this thread runs no message loop
    ASSERT_TRUE (manager->getSyncThread().isThreadRunning());
    editor.reset();
    EXPECT_TRUE (manager->getSyncThread().waitForThreadToExit (1000));
    EXPECT_TRUE (script.asked.isEmpty());
    EXPECT_FALSE (hasRequest (server, "set_username"));
    manager.reset();
    EXPECT_FALSE (log.text().containsIgnoreCase ("kill")) << log.text();
    expectIntactDatabase (before);
}
} // namespace

namespace
{
TEST_P (SyncTest, ACatalogueThatCannotBeStoredSwapsNothing)
{
    // The database file may grow only a little: storing the catalogue fails part-way.
    TestServer server (bulkConfig (20000));
    connect (server, 60000, 20000);
    const auto before = presetNames();
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = (rlim_t) vn::test::databaseFile().getSize() + 65536;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    sync();
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (hasRequest (server, "get_db"));
    EXPECT_FALSE (hasRequest (server, "get_file"));
    EXPECT_TRUE (boxes->get().joinIntoString ("\n").startsWith ("SQL Error")) << boxes->get().joinIntoString ("\n");
    expectIntactDatabase (before);
    expectGoodSync (server);
}
} // namespace

namespace
{
TEST_P (SyncTest, ACatalogueOf200000RowsIsSwappedInOrLeftWithinASecond)
{
    LogRecorder log;
    TestServer server (bulkConfig (200000));
    // The stand-in takes seconds to encode the catalogue before it sends a byte.
    connect (server, 120000, 60000);
    sync (300000);
    EXPECT_EQ (value ("SELECT COUNT(*) FROM presets_4;"), "200002");
    EXPECT_EQ (value ("SELECT group_concat(name, '|') FROM (SELECT name FROM presets_4 ORDER BY rowid LIMIT 3 OFFSET 199999);"),
               "Bulk 199999|First|It's second");
    EXPECT_EQ (value ("SELECT name FROM presets_4 ORDER BY rowid LIMIT 1;"), "Bulk 0");
    EXPECT_EQ (value ("SELECT teaser FROM users_4 WHERE name='alice';"), aliceTeaser.toStdString());
    EXPECT_TRUE (stored (presets[0]) && stored (presets[1]) && stored (picture));
    EXPECT_EQ (manager->getSyncThread().getRejectedFiles(), 200000);
    EXPECT_EQ (manager->getStatusText().trimCharactersAtEnd ("."), "Finalize");
    EXPECT_TRUE (boxes->get().isEmpty()) << boxes->get().joinIntoString (" / ");

    // Each phase is met by its own event of the stand-in or status of the sync.
    struct Phase
    {
        const char* name;
        juce::var config;
        const char* event;   // the server's, for get_db; else the status below is awaited
        const char* status;  // the status the cancel meets, when it is sure
        int pauseMs = 0;     // after the event
    } phases[] = {
        { "reply arriving", with (misbehave (bulkConfig (200000), "get_db", "slow"), "slow_seconds", 5), "replying",
          "Download database", 500 },
        { "reply read and decoded", bulkConfig (200000), "replied", nullptr },
        { "parse data", bulkConfig (200000), nullptr, "Parse data" },
        // Items skipped without a request hear it too.
        { "file list", bulkConfig (200000), nullptr, "Get file" },
    };
    for (auto& phase : phases)
    {
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE (juce::String (phase.name) + (destroy ? ", manager destroyed" : ", cancelled"));
            manager.reset();
            vn::test::wipeStore();
            manager = std::make_unique<vn::PresetManager> (&processor);
            manager->setEmail ("tester@example.org");
            manager->setUserName ("tester");
            const auto before = presetNames();
            server.setConfig (phase.config);
            connect (server, 120000, 60000);
            const int eventsBefore = phase.event != nullptr ? server.countLogged (phase.event, "get_db") : 0;

            manager->startSync();
            ASSERT_TRUE (waitFor ([&] {
                return phase.event != nullptr ? server.countLogged (phase.event, "get_db") > eventsBefore
                                              : manager->getStatusText().startsWith (phase.status);
            }, 120000));
            juce::Thread::sleep (phase.pauseMs);
            const auto status = manager->getStatusText();
            ASSERT_TRUE (manager->getSyncThread().isThreadRunning());
            const auto started = juce::Time::getMillisecondCounter();
            if (destroy)
            {
                manager.reset();
                EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
            }
            else
            {
                manager->signalThreadsToExit();
                ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (5000));
                EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
            }
            if (phase.status != nullptr)
                EXPECT_TRUE (status.startsWith (phase.status)) << status;
            std::cout << "[          ] " << phase.name << (destroy ? ", destroyed" : ", cancelled") << " at \""
                      << status << "\" in " << (juce::Time::getMillisecondCounter() - started) << " ms\n";
            EXPECT_FALSE (log.text().containsIgnoreCase ("kill")) << log.text();
            expectIntactDatabase (before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Encodings, SyncTest, ::testing::ValuesIn (encodings),
                          [] (const ::testing::TestParamInfo<Encoding>& info) { return std::string (info.param.name); });
} // namespace
