// A community catalogue from the reply as it comes off the wire (two compressed lines, the
// payload percent-encoded as a whole) to the swapped tables: decoding the reply, reading the
// catalogue, the inserts and the swap. Runs on a store in a temporary home.
#include "core/AudioProcessorBase.h"
#include "core/Base64.h"
#include "presets/Database.h"
#include "presets/Hashes.h"
#include "presets/PresetManager.h"
#include "presets/SyncThread.h"
#include "presets/WebAccess.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
class Processor : public vn::AudioProcessorBase
{
public:
    void renderSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int) override {}
};

// Everything but letters, digits and "_.-~" percent-encoded, the space as "+".
juce::String encodeWhole (const juce::String& text)
{
    juce::MemoryOutputStream out;
    const auto* bytes = text.toRawUTF8();
    for (size_t i = 0, n = text.getNumBytesAsUTF8(); i < n; ++i)
    {
        const auto c = (unsigned char) bytes[i];
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
            out.writeByte ((char) c);
        else if (c == '_' || c == '.' || c == '-' || c == '~')
            out.writeByte ((char) c);
        else if (c == ' ')
            out.writeByte ('+');
        else
            out << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return out.toUTF8();
}

// The reply lines of a "get_db" answer with that many preset rows and a user per 20 presets.
const juce::StringArray& replyLines (int rows)
{
    static std::map<int, juce::StringArray> made;
    if (auto found = made.find (rows); found != made.end())
        return found->second;

    juce::MemoryOutputStream text;
    text << "1#table:presets#hash#parent_hash#name#author#created_on#community_tag#user_tag#community_rating#"
            "user_rating#verified#version#private";
    for (int i = 0; i < rows; ++i)
        text << "\n" << vn::md5Hex (juce::String (i)) << "#" << (i % 3 == 0 ? vn::md5Hex (juce::String (i / 3)) : juce::String())
             << "#Preset " << i << " it's " << (i % 7) << "#author " << (i % 9000) << "#2013-0" << (1 + i % 9) << "-1"
             << (i % 10) << "#pad#untagged#" << (i % 500) << "#0#" << (i % 2) << "#12#0";
    text << "\n1#table:users#name#teaser#image_hash#website#soundcloud#facebook#twitter";
    for (int i = 0; i < rows / 20; ++i)
        text << "\nauthor " << i << "#Hello, I make pads & leads: 100% analogue.#" << vn::md5Hex ("u" + juce::String (i))
             << "#example.org/" << i << "###";
    const auto reply = "OK\n" + encodeWhole (text.toUTF8());

    juce::MemoryBlock deflated;
    {
        juce::MemoryOutputStream o (deflated, false);
        juce::GZIPCompressorOutputStream z (o, 9);
        z.write (reply.toRawUTF8(), reply.getNumBytesAsUTF8());
    }
    const auto digest = vn::md5Digest (reply);
    return made[rows] = { vn::encodeBase64 (deflated.getData(), deflated.getSize()),
                          vn::encodeBase64 (digest.getData(), digest.getSize()) };
}

// A temporary home, made before anything reads the settings or the store.
struct TemporaryHome
{
    TemporaryHome()
    {
        char folder[] = "/tmp/polyra-catalogue-bench-XXXXXX";
        if (mkdtemp (folder) == nullptr)
            std::abort();
        path = folder;
        setenv ("HOME", folder, 1);
        setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
    }
    ~TemporaryHome() { juce::File (path).deleteRecursively(); }

    std::string path;
};

struct Library
{
    TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    Processor processor;
    std::unique_ptr<vn::PresetManager> manager = std::make_unique<vn::PresetManager> (&processor);

    ~Library() { manager.reset(); }
};

void replyToSwappedTables (benchmark::State& state)
{
    const int rows = (int) state.range (0);
    const auto& lines = replyLines (rows);
    Library library;
    auto& sync = library.manager->getSyncThread();
    for (auto _ : state)
    {
        juce::String payload;
        const bool done = vn::WebAccess::interpretReply (lines, payload) == vn::WebAccess::Outcome::success
                          && sync.storeCatalogue (payload) && sync.finalize();
        if (! done || library.manager->getDatabase().countPresets ({}) != rows)
            state.SkipWithError ("the catalogue was not swapped in");
    }
    state.SetItemsProcessed (state.iterations() * rows);
}
BENCHMARK (replyToSwappedTables)->Arg (200000)->Unit (benchmark::kMillisecond)->Iterations (3);

// Decoding alone, at growing sizes: the time grows with the size, not its square.
void decodeReply (benchmark::State& state)
{
    const auto& lines = replyLines ((int) state.range (0));
    for (auto _ : state)
    {
        juce::String payload;
        benchmark::DoNotOptimize (vn::WebAccess::interpretReply (lines, payload));
    }
    state.SetBytesProcessed (state.iterations() * (lines[0].length() + lines[1].length()));
}
BENCHMARK (decodeReply)->Arg (50000)->Arg (100000)->Arg (200000)->Unit (benchmark::kMillisecond);
} // namespace
