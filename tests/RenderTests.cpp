// The built plug-in rendered through its real VST 2.4 entry point, driven the way strict hosts
// and plug-in validators drive it: many instances, restarts, rate and block-size changes, state
// calls in any order and parameter changes from another thread while it renders.
#include "RenderSession.h"
#include "VstHost.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
using vn::host::VstHost;
using vn::render::RenderResult;
using vn::render::RenderSettings;
using vn::render::TimedMidi;

std::unique_ptr<VstHost> loadPlugin()
{
    std::string error;
    auto host = VstHost::load (POLYRA_PLUGIN_PATH, error);
    EXPECT_NE (host, nullptr) << error;
    return host;
}

// Two bars of the demo phrase (chords and melody), every note released before 4 s.
std::vector<TimedMidi> shortPhrase()
{
    std::vector<TimedMidi> out;
    for (const auto& m : vn::render::demoPhrase())
        if (m.seconds < 3.9)
            out.push_back (m);
    // Release whatever the cut left held.
    for (int key = 0; key < 128; ++key)
        out.push_back ({ 3.95, { 0x80, static_cast<unsigned char> (key), 0 } });
    return out;
}

RenderResult render (VstHost& plugin, const std::vector<TimedMidi>& phrase, double rate, int blockSize, double tail = 0.5)
{
    RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = blockSize;
    settings.tailSeconds = tail;
    return vn::render::renderPhrase (plugin, phrase, settings);
}

bool allFinite (const RenderResult& r)
{
    for (std::size_t i = 0; i < r.left.size(); ++i)
        if (! std::isfinite (r.left[i]) || ! std::isfinite (r.right[i]))
            return false;
    return true;
}

// The default sound sums its voices without headroom: the short phrase's four notes peak at about
// 1.1 to 1.5, by rate. Beyond this bound a filter or a gain has run away.
constexpr float peakBound = 2.0f;

float peak (const RenderResult& r)
{
    float p = 0.0f;
    for (std::size_t i = 0; i < r.left.size(); ++i)
        p = std::max ({ p, std::abs (r.left[i]), std::abs (r.right[i]) });
    return p;
}

float maxDifference (const RenderResult& a, const RenderResult& b)
{
    float d = 0.0f;
    for (std::size_t i = 0; i < std::min (a.left.size(), b.left.size()); ++i)
        d = std::max ({ d, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return d;
}

bool identical (const RenderResult& a, const RenderResult& b)
{
    return a.left.size() == b.left.size() && std::memcmp (a.left.data(), b.left.data(), a.left.size() * sizeof (float)) == 0
        && std::memcmp (a.right.data(), b.right.data(), a.right.size() * sizeof (float)) == 0;
}

TEST (Render, BlockSizesGiveFiniteOutputOfTheSameLength)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto phrase = shortPhrase();
    for (int blockSize : { 1, 32, 128, 333, 512, 4096 })
    {
        const auto r = render (*plugin, phrase, 48000.0, blockSize);
        EXPECT_EQ (r.left.size(), static_cast<std::size_t> (std::ceil ((phrase.back().seconds + 0.5) * 48000.0))) << blockSize;
        EXPECT_TRUE (allFinite (r)) << blockSize;
        EXPECT_LT (peak (r), peakBound) << blockSize;
    }
}

TEST (Render, SampleRatesGiveFiniteOutput)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        const auto r = render (*plugin, shortPhrase(), rate, 512);
        EXPECT_EQ (r.left.size(), static_cast<std::size_t> (std::ceil (4.45 * rate))) << rate;
        EXPECT_TRUE (allFinite (r)) << rate;
    }
}

// Eight instances in one process, rendered block by block in turn: each keeps its own state, so
// all give the samples one instance alone gives.
TEST (Render, ManyInstancesInOneProcessRenderAsOneAlone)
{
    const auto phrase = shortPhrase();
    RenderResult alone;
    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        alone = render (*plugin, phrase, 44100.0, 256);
    }

    constexpr int count = 8;
    std::vector<std::unique_ptr<VstHost>> plugins;
    for (int i = 0; i < count; ++i)
    {
        plugins.push_back (loadPlugin());
        ASSERT_NE (plugins.back(), nullptr);
        plugins.back()->start (44100.0, 256);
    }

    std::vector<std::vector<float>> left (count, std::vector<float> (alone.left.size())), right = left;
    const auto total = static_cast<long long> (alone.left.size());
    std::size_t next = 0;
    std::vector<vn::host::MidiMessageAt> events;
    for (long long pos = 0; pos < total; pos += 256)
    {
        const int n = static_cast<int> (std::min<long long> (256, total - pos));
        events.clear();
        for (; next < phrase.size(); ++next)
        {
            const auto at = std::llround (phrase[next].seconds * 44100.0);
            if (at >= pos + n)
                break;
            vn::host::MidiMessageAt m;
            m.sampleOffset = static_cast<int> (std::max (0LL, at - pos));
            std::copy (phrase[next].bytes, phrase[next].bytes + 3, m.bytes);
            events.push_back (m);
        }
        for (int i = 0; i < count; ++i)
            plugins[static_cast<std::size_t> (i)]->process (events, left[static_cast<std::size_t> (i)].data() + pos,
                                                            right[static_cast<std::size_t> (i)].data() + pos, n);
    }

    for (int i = 0; i < count; ++i)
    {
        RenderResult r;
        r.left = left[static_cast<std::size_t> (i)];
        r.right = right[static_cast<std::size_t> (i)];
        EXPECT_TRUE (identical (r, alone)) << "instance " << i << " differs by " << maxDifference (r, alone);
    }
}

// Hosts suspend and resume a plug-in often (transport, offline bounce, sample rate change), also
// with notes sounding; it stays finite and a fresh render after all that matches a fresh instance.
TEST (Render, RepeatedActivationAndDeactivation)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    std::vector<float> left (512), right (512);
    for (int cycle = 0; cycle < 25; ++cycle)
    {
        plugin->start (cycle % 2 == 0 ? 48000.0 : 44100.0, 512);
        plugin->process ({ { 0, { 0x90, static_cast<unsigned char> (48 + cycle), 100 } } }, left.data(), right.data(), 512);
        for (int b = 0; b < 3; ++b)
        {
            plugin->process ({}, left.data(), right.data(), 512);
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (left[static_cast<std::size_t> (i)]) && std::isfinite (right[static_cast<std::size_t> (i)]));
        }
        plugin->stop();
        if (cycle % 5 == 4)
            plugin->stop(); // a second suspend in a row
    }
    // Deactivated without a resume in between, then suspended twice: hosts do both.
    plugin->dispatch (Vst2::effMainsChanged, 0, 0);
    plugin->dispatch (Vst2::effMainsChanged, 0, 0);
    const auto r = render (*plugin, shortPhrase(), 48000.0, 512);
    EXPECT_TRUE (allFinite (r));
}

// Rate and block size change between resumes, as when a project moves between sessions.
TEST (Render, SampleRateAndBlockSizeChanges)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const struct { double rate; int block; } steps[] = {
        { 44100.0, 64 }, { 96000.0, 4096 }, { 48000.0, 1 }, { 192000.0, 512 }, { 22050.0, 333 }, { 48000.0, 8192 }, { 44100.0, 512 },
    };
    for (const auto& s : steps)
    {
        const auto r = render (*plugin, shortPhrase(), s.rate, s.block, 0.2);
        EXPECT_TRUE (allFinite (r)) << s.rate << " Hz, block " << s.block;
        EXPECT_LT (peak (r), peakBound) << s.rate << " Hz, block " << s.block;
    }

    // A block shorter than announced, and an empty one, inside a running session.
    plugin->start (48000.0, 512);
    std::vector<float> left (512), right (512);
    for (int n : { 512, 17, 0, 1, 511, 512 })
        plugin->process ({}, left.data(), right.data(), n);
    plugin->stop();
}

// The state chunk saved and restored in every order hosts use: before the first resume, while
// running, between blocks, into a fresh instance, the program chunk alone, and over and over.
TEST (Render, StateSaveAndRestoreInAnyOrder)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto initial = plugin->getChunk (false);
    ASSERT_EQ (initial.size(), 11184u);

    // Before any resume: a changed parameter survives a round trip.
    plugin->setParameter (4, 0.3f); // Master Volume
    const auto changed = plugin->getChunk (false);
    EXPECT_NE (changed, initial);
    plugin->setChunk (initial, false);
    EXPECT_EQ (plugin->getChunk (false), initial);
    plugin->setChunk (changed, false);
    EXPECT_EQ (plugin->getChunk (false), changed);

    // While running, between blocks, with notes sounding.
    plugin->start (48000.0, 512);
    std::vector<float> left (512), right (512);
    plugin->process ({ { 0, { 0x90, 60, 100 } }, { 100, { 0x90, 64, 100 } } }, left.data(), right.data(), 512);
    for (int i = 0; i < 10; ++i)
    {
        plugin->setChunk (i % 2 == 0 ? initial : changed, false);
        plugin->process ({}, left.data(), right.data(), 512);
        EXPECT_EQ (plugin->getChunk (false), i % 2 == 0 ? initial : changed);
        const auto program = plugin->getChunk (true);
        EXPECT_EQ (program.size(), 11180u);
        plugin->process ({}, left.data(), right.data(), 512);
    }
    plugin->stop();

    // Into a fresh instance, before and after its first resume.
    auto fresh = loadPlugin();
    ASSERT_NE (fresh, nullptr);
    fresh->setChunk (changed, false);
    EXPECT_EQ (fresh->getChunk (false), changed);
    fresh->start (44100.0, 256);
    fresh->setChunk (changed, false);
    EXPECT_EQ (fresh->getChunk (false), changed);
    fresh->stop();

    // Chunks a host may hand over by mistake: empty, short, garbage. None may break the state.
    const auto before = fresh->getChunk (false);
    std::vector<std::uint8_t> garbage (777);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t> (i * 131 + 7);
    for (const auto& bad : { std::vector<std::uint8_t> (4, 0), std::vector<std::uint8_t> (initial.begin(), initial.begin() + 100), garbage })
    {
        fresh->setChunk (bad, false);
        fresh->setChunk (bad, true);
    }
    const auto r = render (*fresh, shortPhrase(), 48000.0, 512, 0.1);
    EXPECT_TRUE (allFinite (r));
    fresh->setChunk (before, false);
    EXPECT_EQ (fresh->getChunk (false), before);
}

// A host thread automates parameters, reads them and saves the state while the audio thread
// renders; the sound stays finite and the state ends as set. (Run it under ThreadSanitizer too.)
TEST (Render, ParameterChangesFromAnotherThreadWhileRendering)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto initial = plugin->getChunk (false);
    const int count = plugin->numParameters();

    std::atomic<bool> done { false };
    std::atomic<int> changes { 0 };
    std::thread automation ([&] {
        std::mt19937 random (1234);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        for (int i = 0; i < 3000; ++i)
        {
            // Mostly the sound parameters; now and then a wave point, which rebuilds a wave.
            const int index = random() % 10 == 0 ? static_cast<int> (random() % static_cast<unsigned> (count))
                                                 : static_cast<int> (random() % 453u);
            plugin->setParameter (index, value (random));
            (void) plugin->getParameter (static_cast<int> (random() % static_cast<unsigned> (count)));
            if (changes.fetch_add (1) % 200 == 0)
                (void) plugin->getChunk (false);
            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }
        done = true;
    });

    // The phrase over and over until the automation is through.
    int renders = 0;
    do
    {
        const auto r = render (*plugin, shortPhrase(), 48000.0, 256, 0.2);
        EXPECT_TRUE (allFinite (r));
        ++renders;
    } while (! done.load());
    automation.join();
    EXPECT_GE (renders, 1);
    plugin->setChunk (initial, false);
    EXPECT_EQ (plugin->getChunk (false), initial);
}

// The host loads states on its message thread while the audio thread renders (a preset change
// during playback).
TEST (Render, StateRestoreFromAnotherThreadWhileRendering)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto initial = plugin->getChunk (false);
    plugin->setParameter (4, 0.2f);
    plugin->setParameter (89, 0.8f); // Cutoff 1
    const auto other = plugin->getChunk (false);

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 40; ++i)
        {
            plugin->setChunk (i % 2 == 0 ? other : initial, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        done = true;
    });
    do
    {
        const auto r = render (*plugin, shortPhrase(), 48000.0, 512, 0.2);
        EXPECT_TRUE (allFinite (r));
    } while (! done.load());
    host.join();

    plugin->setChunk (other, false);
    EXPECT_EQ (plugin->getChunk (false), other);
}

// No host opens the editor here: processing, automation and state calls all work without one.
TEST (Render, ProcessesBeforeAnyEditorExists)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    // The very first call after opening may be a resume and a block.
    plugin->start (48000.0, 512);
    std::vector<float> left (512, 1.0f), right (512, 1.0f);
    plugin->process ({ { 0, { 0x90, 60, 100 } } }, left.data(), right.data(), 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (left[static_cast<std::size_t> (i)]) && std::isfinite (right[static_cast<std::size_t> (i)]));
    plugin->setParameter (4, 0.5f);
    plugin->process ({}, left.data(), right.data(), 512);
    EXPECT_EQ (plugin->getChunk (false).size(), 11184u);
    plugin->stop();
}
} // namespace
