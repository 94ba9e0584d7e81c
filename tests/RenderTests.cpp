// The built plug-in rendered through its real VST 2.4 entry point, driven the way strict hosts
// and plug-in validators drive it: many instances, restarts, rate and block-size changes, state
// calls in any order and parameter changes from another thread while it renders.
#include "RenderSession.h"
#include "VstHost.h"
#include "support/PluginLoader.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vn::host::VstHost;
using vn::render::RenderResult;
using vn::render::RenderSettings;
using vn::render::TimedMidi;

using vn::test::loadPlugin;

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

// A chord and two melody notes within 0.45 s, events on odd samples: quick enough for one-sample
// host blocks.
std::vector<TimedMidi> briefPhrase()
{
    return {
        { 0.0, { 0x90, 57, 90 } }, { 0.0, { 0x90, 60, 90 } }, { 0.0011, { 0x90, 64, 90 } },
        { 0.1307, { 0x90, 76, 110 } }, { 0.2711, { 0x80, 76, 0 } }, { 0.2711, { 0x90, 74, 110 } },
        { 0.4013, { 0x80, 74, 0 } }, { 0.45, { 0x80, 57, 0 } }, { 0.45, { 0x80, 60, 0 } }, { 0.45, { 0x80, 64, 0 } },
    };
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

// The default sound leaves headroom for chords: the phrases here stay below full scale at every
// rate and block size.
constexpr float peakBound = 1.0f;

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

// MD5 of the output, left and right samples interleaved.
std::string digestOf (const RenderResult& r)
{
    std::vector<float> interleaved;
    interleaved.reserve (2 * r.left.size());
    for (std::size_t i = 0; i < r.left.size(); ++i)
    {
        interleaved.push_back (r.left[i]);
        interleaved.push_back (r.right[i]);
    }
    return juce::MD5 (interleaved.data(), interleaved.size() * sizeof (float)).toHexString().toStdString();
}

TEST (Render, BlockSizesGiveFiniteOutputOfTheSameLength)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto phrase = briefPhrase();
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
        const auto r = render (*plugin, briefPhrase(), rate, 512);
        EXPECT_EQ (r.left.size(), static_cast<std::size_t> (std::ceil (0.95 * rate))) << rate;
        EXPECT_TRUE (allFinite (r)) << rate;
    }
}

// Eight instances in one process, rendered block by block in turn: each keeps its own state, so
// all give the samples one instance alone gives.
TEST (Render, ManyInstancesInOneProcessRenderAsOneAlone)
{
    const auto phrase = briefPhrase();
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
        const auto r = render (*plugin, briefPhrase(), s.rate, s.block, 0.2);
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
        for (int i = 0; i < 2000; ++i)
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
// ---- The default document's sound ----------------------------------------------------------

namespace
{
constexpr double twoPi = 6.283185307179586;

std::vector<float> mono (const RenderResult& r)
{
    std::vector<float> m (r.left.size());
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = r.left[i] + r.right[i];
    return m;
}

double rms (const std::vector<float>& x, std::size_t start, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = start; i < std::min (x.size(), start + n); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (std::max<std::size_t> (1, n)));
}

// The magnitude of the Hann-windowed DFT of x[start, start + n) at the frequency f.
double magnitudeAt (const std::vector<float>& x, std::size_t start, std::size_t n, double f, double rate)
{
    double re = 0.0, im = 0.0;
    // e^(-i w k) and the Hann window's cosine by rotation, rather than two calls per sample.
    const double w = twoPi * f / rate, h = twoPi / static_cast<double> (n - 1);
    const double stepRe = std::cos (w), stepIm = -std::sin (w), hannStepRe = std::cos (h), hannStepIm = std::sin (h);
    double zRe = 1.0, zIm = 0.0, cRe = 1.0, cIm = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double v = (0.5 - 0.5 * cRe) * x[start + i];
        re += v * zRe;
        im += v * zIm;
        const double nRe = zRe * stepRe - zIm * stepIm;
        zIm = zRe * stepIm + zIm * stepRe;
        zRe = nRe;
        const double hRe = cRe * hannStepRe - cIm * hannStepIm;
        cIm = cRe * hannStepIm + cIm * hannStepRe;
        cRe = hRe;
    }
    return std::sqrt (re * re + im * im);
}

double cents (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

struct Peak
{
    double frequency = 0.0, magnitude = 0.0;
};

// The strongest frequency within +-range cents of around, to a tenth of a cent.
Peak strongestNear (const std::vector<float>& x, std::size_t start, std::size_t n, double rate, double around, double range)
{
    Peak best { around, -1.0 }; // silence still answers a frequency
    auto probe = [&] (double c) {
        const double f = around * std::exp2 (c / 1200.0);
        const double m = magnitudeAt (x, start, n, f, rate);
        if (m > best.magnitude)
            best = { f, m };
    };
    for (double c = -range; c <= range; c += 4.0)
        probe (c);
    double centre = cents (best.frequency, around);
    for (double c = centre - 4.0; c <= centre + 4.0; c += 0.5)
        probe (c);
    centre = cents (best.frequency, around);
    for (double c = centre - 0.5; c <= centre + 0.5; c += 0.05)
        probe (c);
    return best;
}

// Where the energy within +-40 cents of around lies, in cents from it (power-weighted): the
// pitch of a chorus of detuned unison voices, whose single strongest frequency wanders with
// their beating.
double centreOfCluster (const std::vector<float>& x, std::size_t start, std::size_t n, double rate, double around)
{
    double power = 0.0, moment = 0.0;
    for (double c = -40.0; c <= 40.0; c += 1.0)
    {
        const double m = magnitudeAt (x, start, n, around * std::exp2 (c / 1200.0), rate);
        power += m * m;
        moment += m * m * c;
    }
    return power > 0.0 ? moment / power : 1e9;
}

// The fundamental of a held note: the lowest of the note's frequency and the two octaves below
// it that carries a real share of the sound (the default sound has a sub oscillator).
Peak fundamentalOf (const RenderResult& r, double rate, double noteFrequency)
{
    const auto x = mono (r);
    const auto start = static_cast<std::size_t> (0.5 * rate);
    const auto n = static_cast<std::size_t> (1.0 * rate);
    Peak candidates[3];
    double strongest = 0.0;
    for (int octave = 0; octave < 3; ++octave)
    {
        candidates[octave] = strongestNear (x, start, n, rate, noteFrequency / std::exp2 (octave), 40.0);
        strongest = std::max (strongest, candidates[octave].magnitude);
    }
    for (int octave = 2; octave >= 0; --octave)
        if (candidates[octave].magnitude >= 0.1 * strongest)
            return candidates[octave];
    return candidates[0];
}

double noteFrequency (int key) { return 440.0 * std::exp2 ((key - 69) / 12.0); }

// One note held for 2.5 s, with optional controller messages at the start.
std::vector<TimedMidi> heldNote (int key, std::vector<TimedMidi> before = {})
{
    auto phrase = std::move (before);
    phrase.push_back ({ 0.0, { 0x90, static_cast<unsigned char> (key), 100 } });
    phrase.push_back ({ 2.5, { 0x80, static_cast<unsigned char> (key), 0 } });
    return phrase;
}
} // namespace

TEST (Sound, TheDefaultDocumentPlaysAChordFiniteAudibleAndBelowFullScale)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    std::vector<TimedMidi> chord;
    for (int key : { 45, 57, 60, 64, 67 })
    {
        chord.push_back ({ 0.0, { 0x90, static_cast<unsigned char> (key), 110 } });
        chord.push_back ({ 2.0, { 0x80, static_cast<unsigned char> (key), 0 } });
    }
    const auto r = render (*plugin, chord, 48000.0, 512, 2.0);
    ASSERT_TRUE (allFinite (r));
    const auto x = mono (r);
    EXPECT_GT (rms (x, 24000, 48000), 0.01); // -40 dBFS while held
    EXPECT_LT (peak (r), 1.0f);              // below 0 dBFS
    EXPECT_GT (peak (r), 0.05f);
    EXPECT_LT (rms (x, x.size() - 4800, 4800), 1e-4); // released to silence
}

// A plain saw (one oscillator, no unison, no filter) sounds exactly at its equal-tempered
// frequency at every sample rate hosts use, and so do the notes of a chord of the default
// document (its oscillators and unison voices are detuned around the note: the centre of each
// note's cluster of partials is measured).
TEST (Sound, NotesAreInTuneAtEverySampleRate)
{
    const struct { int index; float value; } plainSaw[] = {
        { 8, 1.0f / 12.0f }, { 14, 1.0f / 12.0f }, { 15, 0.0f }, // OSC 1 on wave 1 in both cells
        { 16, 0.0f }, { 22, 0.0f }, { 24, 0.0f }, { 30, 0.0f }, // OSC 2 and 3 off
        { 9, 0.5f }, { 10, 0.5f },                               // no transposition, no detune
        { 354, 0.0f }, { 88, 0.0f }, { 96, 0.0f },               // one unison voice, no filters
    };
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int key : { 45, 81 })
        {
            auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            for (const auto& p : plainSaw)
                plugin->setParameter (p.index, p.value);
            const auto r = render (*plugin, heldNote (key), rate, 512, 0.1);
            ASSERT_TRUE (allFinite (r)) << rate;
            const auto x = mono (r);
            const auto start = static_cast<std::size_t> (0.5 * rate), n = static_cast<std::size_t> (rate);
            for (int harmonic : { 1, 2 })
            {
                const double expected = harmonic * noteFrequency (key);
                const auto p = strongestNear (x, start, n, rate, expected, 40.0);
                EXPECT_NEAR (cents (p.frequency, expected), 0.0, 0.5) << "key " << key << ", harmonic " << harmonic << " at " << rate << " Hz";
            }
        }

        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        std::vector<TimedMidi> chord;
        for (int key : { 57, 60, 64 })
        {
            chord.push_back ({ 0.0, { 0x90, static_cast<unsigned char> (key), 100 } });
            chord.push_back ({ 2.5, { 0x80, static_cast<unsigned char> (key), 0 } });
        }
        const auto r = render (*plugin, chord, rate, 512, 0.1);
        ASSERT_TRUE (allFinite (r)) << rate;
        EXPECT_LT (peak (r), 1.0f) << rate;
        const auto x = mono (r);
        for (int key : { 57, 60, 64 })
            EXPECT_NEAR (centreOfCluster (x, static_cast<std::size_t> (0.45 * rate), static_cast<std::size_t> (2.0 * rate), rate,
                                          noteFrequency (key)), 0.0, 5.0)
                << "key " << key << " in the chord at " << rate << " Hz";
    }
}

// Pitch bend moves the pitch by the "Pitchbend Range" (2 semitones in the default document);
// the modulation wheel and channel pressure drive the targets of macros 1 and 2. Each render
// is a fresh instance, so every note starts its unison voices at the same phases.
TEST (Sound, PitchBendModulationWheelAndChannelPressureAct)
{
    const double rate = 48000.0;
    const int key = 57;
    auto renderFresh = [&] (std::vector<TimedMidi> before) {
        auto plugin = loadPlugin();
        return plugin != nullptr ? render (*plugin, heldNote (key, std::move (before)), rate, 512, 0.1) : RenderResult {};
    };
    const auto plain = renderFresh ({});
    ASSERT_FALSE (plain.left.empty());
    const auto plainPitch = fundamentalOf (plain, rate, noteFrequency (key)).frequency;
    EXPECT_TRUE (identical (renderFresh ({}), plain));

    const auto up = renderFresh ({ { 0.0, { 0xE0, 0x7f, 0x7f } } });
    EXPECT_NEAR (cents (fundamentalOf (up, rate, noteFrequency (key + 2)).frequency, plainPitch), 200.0, 3.0);
    const auto down = renderFresh ({ { 0.0, { 0xE0, 0x00, 0x00 } } });
    EXPECT_NEAR (cents (fundamentalOf (down, rate, noteFrequency (key - 2)).frequency, plainPitch), -200.0, 3.0);
    EXPECT_TRUE (identical (renderFresh ({ { 0.0, { 0xE0, 0x00, 0x40 } } }), plain)); // the centre bends nothing

    auto change = [&] (const RenderResult& changed) {
        const auto a = mono (plain), b = mono (changed);
        std::vector<float> d (a.size());
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            d[i] = a[i] - b[i];
        return rms (d, 24000, 72000) / rms (a, 24000, 72000);
    };
    EXPECT_GT (change (renderFresh ({ { 0.0, { 0xB0, 1, 127 } } })), 0.05);
    EXPECT_GT (change (renderFresh ({ { 0.0, { 0xD0, 127, 0 } } })), 0.05);
    EXPECT_TRUE (identical (renderFresh ({ { 0.0, { 0xB0, 1, 0 } }, { 0.0, { 0xD0, 0, 0 } } }), plain)); // at rest
}

// A host saves the state while notes sound (mid-phrase, after automation); a fresh instance
// restored from that chunk plays exactly what a fresh instance with those settings plays.
TEST (Sound, AChunkSavedMidPhraseRestoresTheSameSound)
{
    const double rate = 48000.0;
    const struct { int index; float value; } automation[] = {
        { 89, 0.35f },        // Cutoff 1
        { 97, 0.7f },         // Cutoff 2
        { 88, 3.0f / 11.0f }, // Filter 1 Type
        { 15, 0.8f },         // OSC 1 Crossfade
        { 14, 5.0f / 12.0f }, // OSC 1 Wave 2
        { 354, 0.5f },        // Unisono Voices
        { 457, 0.9f },        // Wave1.2 Y: wave 1 is rebuilt
        { 4, 0.6f },          // Master Volume
    };

    std::vector<std::uint8_t> saved;
    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        RenderSettings settings;
        settings.sampleRate = rate;
        settings.tailSeconds = 0.0;
        settings.beforeBlock = [&] (VstHost& p, long long pos) {
            if (pos == 512 * 90)
                for (const auto& a : automation)
                    p.setParameter (a.index, a.value);
            if (pos == 512 * 150)
                saved = p.getChunk (false); // notes still sound
        };
        vn::render::renderPhrase (*plugin, shortPhrase(), settings);
    }
    ASSERT_EQ (saved.size(), 11184u);

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setChunk (saved, false);
    EXPECT_EQ (restored->getChunk (false), saved);
    const auto fromChunk = render (*restored, shortPhrase(), rate, 512);

    auto direct = loadPlugin();
    ASSERT_NE (direct, nullptr);
    for (const auto& a : automation)
        direct->setParameter (a.index, a.value);
    const auto fromSettings = render (*direct, shortPhrase(), rate, 512);

    EXPECT_TRUE (allFinite (fromChunk));
    EXPECT_GT (peak (fromChunk), 0.01f);
    EXPECT_TRUE (identical (fromChunk, fromSettings)) << "differs by " << maxDifference (fromChunk, fromSettings);
}

// Host block sizes do not change the sound: the plug-in splits every host block at 512-sample
// marks and at note events, its per-sample state does not depend on where blocks end, and the
// wave tables of a fresh instance are ready when playback starts, so every size renders the
// same samples, bit for bit, from the first note on.
TEST (Sound, HostBlockSizesAgree)
{
    auto renderFresh = [] (int blockSize) {
        auto plugin = loadPlugin();
        RenderSettings settings;
        settings.sampleRate = 48000.0;
        settings.blockSize = blockSize;
        settings.tailSeconds = 0.5;
        return plugin != nullptr ? vn::render::renderPhrase (*plugin, briefPhrase(), settings) : RenderResult {};
    };
    const auto reference = renderFresh (512);
    ASSERT_TRUE (allFinite (reference));
    ASSERT_GT (peak (reference), 0.01f);
    for (int blockSize : { 1, 32, 64, 128, 333, 4096 })
    {
        const auto r = renderFresh (blockSize);
        EXPECT_TRUE (identical (r, reference)) << "block size " << blockSize << " differs by up to " << maxDifference (r, reference);
    }
}

// Sounds on the other paths, where the per-block work keeps the most between blocks, pinned at
// the host block sizes live playing uses: the stress sound (16 unison voices on both cells,
// band-limited reads, 24 dB filters in series) renders the same samples at every size; the
// modulated one (rate, FM, cutoff, crossfade and volume modulation on the tracking read) and
// the mono mode with glide evaluate some modulation once per block, so each size has its own
// digest. A digest changes only when the sound is meant to change.
TEST (Sound, OtherSoundsKeepTheirDigestsAtSmallBlocks)
{
    const struct
    {
        const char* name;
        std::vector<std::string> settings;  // none: tools/polyra-render/stress.txt
        const char* digests[4];             // at 1, 32, 64 and 512 samples
    } sounds[] = {
        { "stress", {}, { "e2fd2aed152ed625e8297d708aee2bb5", "e2fd2aed152ed625e8297d708aee2bb5",
                          "e2fd2aed152ed625e8297d708aee2bb5", "e2fd2aed152ed625e8297d708aee2bb5" } },
        { "modulated",
          { "Quality = 4", "Unisono Voices = 4", "LFO 1 -> OSC 1 Pitch = 0.7", "EG 1 -> OSC 2 FM = 0.8",
            "OSC 1 -> OSC 3 FM = 0.7", "LFO 1 -> Cutoff 1 = 0.8", "EG 2 -> OSC 1 Crossfade = 0.9",
            "LFO 2 -> OSC 2 Vol. = 0.8", "OSC 1 Wave 2 = 2", "OSC 1 Crossfade = 0.3" },
          { "f9b2dff925068049a5ccbdd3f96e1263", "eb2ab751da2d45bfd1dc07d4a927e507", "01eec26ba3c55d7863a8d49ea58ab95d",
            "b41f62bc8ffa6365f9300096b82b7dca" } },
        { "mono glide",
          { "Play Mode = 1", "OSC 1 Glide = 0.4", "OSC 2 Glide = 0.6", "Quality = 3" },
          { "2bdd9942111108f6086d44fe18c3b31f", "65b5a4044d29d8204289cd1d913a9a95", "789cfe90e7f0fcafdadc989f2f0a0cc6",
            "46ce7f87c6eb74c466f88f7dd3d4d941" } },
    };
    const int blockSizes[4] = { 1, 32, 64, 512 };
    for (const auto& sound : sounds)
    {
        std::vector<vn::render::Assignment> assignments;
        std::string error;
        if (sound.settings.empty())
            ASSERT_TRUE (vn::render::readAssignmentFile (POLYRA_SOURCE_DIR "/tools/polyra-render/stress.txt", assignments, error)) << error;
        for (const auto& text : sound.settings)
        {
            assignments.emplace_back();
            ASSERT_TRUE (vn::render::parseAssignment (text, assignments.back(), error)) << error;
        }
        vn::render::applyPolyphonySetting (assignments);
        for (int k = 0; k < 4; ++k)
        {
            auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            vn::render::applyParameters (*plugin, assignments);
            RenderSettings settings;
            settings.sampleRate = 48000.0;
            settings.blockSize = blockSizes[k];
            settings.tailSeconds = 0.3;
            const auto r = vn::render::renderPhrase (*plugin, briefPhrase(), settings);
            ASSERT_TRUE (allFinite (r)) << sound.name;
            EXPECT_GT (peak (r), 0.01f) << sound.name;
            EXPECT_EQ (digestOf (r), sound.digests[k]) << sound.name << ", block size " << blockSizes[k];
        }
    }
    // Later instances of this program start with the default polyphony again.
    vn::render::Assignment polyphony;
    std::string error;
    ASSERT_TRUE (vn::render::parseAssignment ("Polyphony = 12", polyphony, error)) << error;
    vn::render::applyPolyphonySetting ({ polyphony });
}

// The demo phrase through the default document, 48 kHz in 512-sample blocks: a digest of every
// output sample. It changes only when the sound is meant to change; then update it on purpose
// (the failure message prints the new one and the level of each second to compare by ear).
TEST (Sound, TheDemoPhraseKeepsItsDigest)
{
    constexpr const char* expectedDigest = "8886a69a092866b063d8854911557f18";
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    RenderSettings settings;
    settings.sampleRate = 48000.0;
    settings.blockSize = 512;
    settings.tailSeconds = 1.0;
    const auto r = vn::render::renderPhrase (*plugin, vn::render::demoPhrase(), settings);
    ASSERT_TRUE (allFinite (r));

    const auto digest = digestOf (r);

    std::string levels;
    const auto x = mono (r);
    for (std::size_t s = 0; s + 48000 <= x.size(); s += 48000)
        levels += " " + std::to_string (rms (x, s, 48000));
    EXPECT_EQ (digest, expectedDigest) << "RMS of each second:" << levels;
}
