// The audio thread allocates nothing and takes no lock while it renders: counted through the
// plug-in's real VST 2.4 entry point and through the processor in this program.
#include "support/AllocationCounterHooks.h"

#include "RenderSession.h"
#include "VstHost.h"
#include "support/PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
namespace counting = vn::test::allocations;
using vn::host::MidiMessageAt;
using vn::host::VstHost;

using vn::test::loadPlugin;

// The demo phrase with pitch bend, modulation wheel, channel pressure and sustain on top, so
// that every path of the MIDI handling runs.
std::vector<vn::render::TimedMidi> expressivePhrase()
{
    // The first bars of the demo, every note released at 3 s.
    std::vector<vn::render::TimedMidi> phrase;
    for (const auto& m : vn::render::demoPhrase())
        if (m.seconds < 2.9)
            phrase.push_back (m);
    for (int key = 0; key < 128; ++key)
        phrase.push_back ({ 3.0, { 0x80, static_cast<unsigned char> (key), 0 } });
    for (int i = 0; i < 12; ++i)
    {
        const double t = 0.25 * i;
        const int bend = 8192 + static_cast<int> (4000.0 * std::sin (0.7 * i));
        phrase.push_back ({ t + 0.01, { 0xE0, static_cast<unsigned char> (bend & 0x7f), static_cast<unsigned char> (bend >> 7) } });
        phrase.push_back ({ t + 0.02, { 0xB0, 1, static_cast<unsigned char> ((i * 9) % 128) } });
        phrase.push_back ({ t + 0.03, { 0xD0, static_cast<unsigned char> ((i * 13) % 128), 0 } });
    }
    phrase.push_back ({ 1.0, { 0xB0, 64, 127 } });
    phrase.push_back ({ 2.0, { 0xB0, 64, 0 } });
    std::stable_sort (phrase.begin(), phrase.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    return phrase;
}

// MIDI learn looks up every controller message under its own short lock (the one lock the
// audio path may take); nothing else locks.
std::int64_t controllerMessages (const std::vector<vn::render::TimedMidi>& phrase)
{
    return std::count_if (phrase.begin(), phrase.end(), [] (const auto& m) { return (m.bytes[0] & 0xf0) == 0xB0; });
}

// The events of each host block, made before rendering so that the host allocates nothing then.
std::vector<std::vector<MidiMessageAt>> eventsByBlock (const std::vector<vn::render::TimedMidi>& phrase, double rate,
                                                       int blockSize, long long totalSamples)
{
    std::vector<std::vector<MidiMessageAt>> blocks (static_cast<std::size_t> ((totalSamples + blockSize - 1) / blockSize));
    for (const auto& m : phrase)
    {
        const auto at = std::min (totalSamples - 1, static_cast<long long> (std::llround (m.seconds * rate)));
        MidiMessageAt e;
        e.sampleOffset = static_cast<int> (at % blockSize);
        std::copy (m.bytes, m.bytes + 3, e.bytes);
        blocks[static_cast<std::size_t> (at / blockSize)].push_back (e);
    }
    return blocks;
}

TEST (AudioThread, CountsThisThreadsAllocationsAndThoseOfThePlugIn)
{
    counting::reset();
    {
        counting::CountingScope scope;
        // Kept in a volatile place, so the compiler cannot leave the pair out.
        static void* volatile sink = nullptr;
        auto p = std::make_unique<int> (3);
        sink = p.get();
        void* m = std::malloc (64);
        sink = m;
        std::free (sink);
    }
    EXPECT_GE (counting::counts().allocations, 2);

    // Another thread outside a scope is not counted.
    counting::reset();
    std::thread other ([] { auto v = std::make_unique<std::vector<int>> (100); });
    other.join();
    EXPECT_EQ (counting::counts().allocations, 0);

    // The plug-in library reaches this program's allocator, so its allocations are seen.
    counting::reset();
    std::unique_ptr<VstHost> plugin;
    {
        counting::CountingScope scope;
        plugin = loadPlugin();
    }
    ASSERT_NE (plugin, nullptr);
    EXPECT_GT (counting::counts().allocations, 100);
}

// Renders the blocks once with the counters reset first, counting only inside each process call.
void renderCounted (VstHost& plugin, const std::vector<std::vector<MidiMessageAt>>& blocks, long long total, int blockSize,
                    std::vector<float>& left, std::vector<float>& right)
{
    counting::reset();
    for (std::size_t b = 0; b < blocks.size(); ++b)
    {
        const auto n = static_cast<int> (std::min<long long> (blockSize, total - static_cast<long long> (b) * blockSize));
        counting::CountingScope scope;
        plugin.process (blocks[b], left.data(), right.data(), n);
    }
}

class SteadyRendering : public testing::TestWithParam<int>
{
};

// A first pass lets every queue grow to its working size; the second, identical pass is counted.
TEST_P (SteadyRendering, ThroughTheVstEntryAllocatesNothing)
{
    const int blockSize = GetParam();
    const double rate = 48000.0;
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto phrase = expressivePhrase();
    const auto total = static_cast<long long> ((phrase.back().seconds + 1.0) * rate);
    const auto blocks = eventsByBlock (phrase, rate, blockSize, total);
    std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left.size());

    plugin->start (rate, blockSize);
    for (int pass = 0; pass < 2; ++pass)
    {
        renderCounted (*plugin, blocks, total, blockSize, left, right);
        const auto c = counting::counts();
        if (pass == 0)
            RecordProperty ("first_pass_allocations", static_cast<int> (c.allocations));
        else
        {
            EXPECT_EQ (c.allocations, 0) << "the audio thread allocated " << c.allocations << " times at block size "
                                         << blockSize << ":\n" << counting::whereAllocated();
            // JUCE's VST wrapper takes the processor's callback lock once per block.
            if (counting::countsLocks())
                EXPECT_LE (c.locks, static_cast<std::int64_t> (blocks.size()) + controllerMessages (phrase));
        }
    }
    plugin->stop();
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, SteadyRendering, testing::Values (32, 512, 4096));

// Sounds that take other paths: the largest polyphony with more notes than voices (refused
// notes, fading and stolen voices), noise cells, and the mono and legato play modes with glide.
struct Sound
{
    const char* name;
    int polyphony;
    std::vector<std::pair<int, float>> parameters; // host index, normalised value
};

class OtherSounds : public testing::TestWithParam<Sound>
{
};

std::vector<vn::render::TimedMidi> crowdedPhrase()
{
    std::vector<vn::render::TimedMidi> phrase;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 40; ++i)
        {
            const double start = 0.6 * round + 0.005 * i;
            const auto key = static_cast<unsigned char> (30 + (i * 7 + round * 3) % 60);
            phrase.push_back ({ start, { 0x90, key, 100 } });
            phrase.push_back ({ start + 0.4, { 0x80, key, 0 } });
            if (i % 8 == 0)
                phrase.push_back ({ start, { 0xE0, 0, static_cast<unsigned char> (32 + 8 * round) } });
        }
    std::stable_sort (phrase.begin(), phrase.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    return phrase;
}

TEST_P (OtherSounds, AllocateNothingWhileRendering)
{
    const auto& sound = GetParam();
    vn::render::Assignment polyphony;
    std::string error;
    ASSERT_TRUE (vn::render::parseAssignment ("Polyphony = " + std::to_string (sound.polyphony), polyphony, error)) << error;
    vn::render::applyPolyphonySetting ({ polyphony });

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    for (const auto& [index, value] : sound.parameters)
        plugin->setParameter (index, value);

    const double rate = 48000.0;
    const int blockSize = 256;
    const auto phrase = crowdedPhrase();
    const auto total = static_cast<long long> ((phrase.back().seconds + 0.3) * rate);
    const auto blocks = eventsByBlock (phrase, rate, blockSize, total);
    std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left.size());

    plugin->start (rate, blockSize);
    for (int pass = 0; pass < 2; ++pass)
    {
        renderCounted (*plugin, blocks, total, blockSize, left, right);
        if (pass == 1)
            EXPECT_EQ (counting::counts().allocations, 0) << sound.name << ":\n" << counting::whereAllocated();
    }
    plugin->stop();
    // Later instances of this program start with the default polyphony again.
    ASSERT_TRUE (vn::render::parseAssignment ("Polyphony = 12", polyphony, error));
    vn::render::applyPolyphonySetting ({ polyphony });
}

INSTANTIATE_TEST_SUITE_P (
    Sounds, OtherSounds,
    testing::Values (
        // Polyphony 32, 16 unison voices, both filters 24 dB low-pass.
        Sound { "stress", 32, { { 354, 1.0f }, { 88, 8.0f / 11.0f }, { 96, 8.0f / 11.0f } } },
        // Noise in every cell (choice 11, the top step) at polyphony 4.
        Sound { "noise", 4, { { 8, 1.0f }, { 14, 1.0f }, { 16, 1.0f }, { 22, 1.0f }, { 24, 1.0f }, { 30, 1.0f } } },
        // "Mono" and "Legato" with glide.
        Sound { "mono", 12, { { 2, 1.0f / 3.0f }, { 3, 1.0f }, { 13, 0.4f } } },
        Sound { "legato", 12, { { 2, 1.0f }, { 13, 0.4f } } }),
    [] (const testing::TestParamInfo<Sound>& info) { return std::string (info.param.name); });

// The processor itself, without the wrapper: no allocation inside processBlock, and no lock
// beyond MIDI learn's.
TEST (AudioThread, TheProcessorsOwnBlockAllocatesNothingAndLocksOnlyForMidiLearn)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);
    const double rate = 44100.0;
    const int blockSize = 1000; // not a multiple of the 512-sample sub-blocks
    processor->setPlayConfigDetails (0, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);

    const auto phrase = expressivePhrase();
    const auto total = static_cast<long long> ((phrase.back().seconds + 1.0) * rate);
    const auto blocks = eventsByBlock (phrase, rate, blockSize, total);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    for (int pass = 0; pass < 2; ++pass)
    {
        counting::reset();
        for (const auto& events : blocks)
        {
            midi.clear();
            for (const auto& e : events)
                midi.addEvent (e.bytes, (e.bytes[0] & 0xf0) == 0xD0 ? 2 : 3, e.sampleOffset);
            counting::CountingScope scope;
            processor->processBlock (buffer, midi);
        }
        if (pass == 1)
        {
            const auto c = counting::counts();
            EXPECT_EQ (c.allocations, 0) << counting::whereAllocated();
            EXPECT_LE (c.locks, controllerMessages (phrase));
        }
    }
    processor->releaseResources();
}

// With the editor open on the X display (idle calls between blocks, wave points moved by the
// host so that rebuilt waves post their events towards the editor) the audio thread still
// allocates nothing.
TEST (AudioThread, AllocatesNothingWithTheEditorOpen)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    const int blockSize = 512;
    const double rate = 48000.0;
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    std::string error;
    ASSERT_TRUE (plugin->openEditor (error)) << error;

    const auto phrase = expressivePhrase();
    const auto total = static_cast<long long> ((phrase.back().seconds + 1.0) * rate);
    const auto blocks = eventsByBlock (phrase, rate, blockSize, total);
    std::vector<float> left (static_cast<std::size_t> (blockSize)), right (left.size());
    // The y of point 1 of the first oscillator wave (wave points follow the 453 processor parameters).
    const int wavePoint = 453 + 40 + 1;

    plugin->start (rate, blockSize);
    for (int pass = 0; pass < 2; ++pass)
    {
        counting::reset();
        for (std::size_t b = 0; b < blocks.size(); ++b)
        {
            if (b % 16 == 0)
            {
                plugin->setParameter (wavePoint, 0.25f + 0.5f * static_cast<float> ((b / 16) % 2));
                plugin->idleEditor();
            }
            const auto n = static_cast<int> (std::min<long long> (blockSize, total - static_cast<long long> (b) * blockSize));
            counting::CountingScope scope;
            plugin->process (blocks[b], left.data(), right.data(), n);
        }
        if (pass == 1)
            EXPECT_EQ (counting::counts().allocations, 0) << counting::whereAllocated();
    }
    plugin->stop();
    plugin->closeEditor();
}
} // namespace
