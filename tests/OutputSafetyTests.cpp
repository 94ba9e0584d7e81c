// The output as hosts and validators meet it through the VST 2.4 entry point: finite and
// bounded at every sample rate, block size, filter type and route, with extreme settings too;
// a master volume that moves without steps; the output pins a stereo pair.
#include "RenderSession.h"
#include "VstHost.h"
#include "support/PluginLoader.h"

#include "synth/MasterStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
using vn::MasterStage;
using vn::host::VstHost;
using vn::render::RenderResult;
using vn::render::RenderSettings;
using vn::render::TimedMidi;
using vn::test::loadPlugin;

struct Level
{
    bool finite = true;
    float peak = 0.0f;
};

Level levelOf (const RenderResult& r)
{
    Level level;
    for (std::size_t i = 0; i < r.left.size(); ++i)
        for (float x : { r.left[i], r.right[i] })
        {
            level.finite = level.finite && std::isfinite (x);
            if (std::isfinite (x))
                level.peak = std::max (level.peak, std::abs (x));
        }
    return level;
}

RenderResult render (VstHost& plugin, const std::vector<TimedMidi>& phrase, double rate, int blockSize, double tail)
{
    RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = blockSize;
    settings.tailSeconds = tail;
    return vn::render::renderPhrase (plugin, phrase, settings);
}

// "Name = value" as the document sources write it (a stepped parameter takes its step).
void set (VstHost& plugin, const std::string& assignment)
{
    vn::render::Assignment a;
    std::string error;
    ASSERT_TRUE (vn::render::parseAssignment (assignment, a, error)) << error;
    plugin.setParameter (a.parameter, a.normalised);
}

// Five keys from 24 to 120 at once, held for a while: the top ones ask the filters, through
// the key tracking, for cutoffs far above half of a low sample rate.
std::vector<TimedMidi> keysAcrossTheRange (double hold)
{
    std::vector<TimedMidi> phrase;
    for (int key : { 24, 48, 72, 96, 120 })
        phrase.push_back ({ 0.0, { 0x90, static_cast<unsigned char> (key), 120 } });
    for (int key : { 24, 48, 72, 96, 120 })
        phrase.push_back ({ hold, { 0x80, static_cast<unsigned char> (key), 0 } });
    return phrase;
}

//==============================================================================
// Every filter type in both slots and every route for all three oscillators, at every rate
// hosts use, with the default document's sound otherwise: no sample that is not finite, and
// the level of a loud chord, not of a filter running away.
TEST (OutputSafety, EveryRateFilterTypeAndRouteStaysFiniteAndBounded)
{
    const auto phrase = keysAcrossTheRange (0.25);
    for (double rate : { 8000.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        float loudest = 0.0f;
        for (int type = 0; type <= 10; ++type)
            for (int route = 0; route <= 5; ++route)
            {
                set (*plugin, "Filter 1 Type = " + std::to_string (type));
                set (*plugin, "Filter 2 Type = " + std::to_string (type));
                for (int osc = 1; osc <= 3; ++osc)
                    set (*plugin, "OSC " + std::to_string (osc) + " Routing = " + std::to_string (route));
                const auto level = levelOf (render (*plugin, phrase, rate, 512, 0.05));
                EXPECT_TRUE (level.finite) << "type " << type << ", route " << route << " at " << rate << " Hz";
                EXPECT_LT (level.peak, 4.0f) << "type " << type << ", route " << route << " at " << rate << " Hz";
                loudest = std::max (loudest, level.peak);
            }
        EXPECT_GT (loudest, 0.05f) << rate << " Hz";
    }
}

// A validator's sweep: rates from 8 kHz to 384 kHz, each with one-sample, odd and very long
// host blocks.
TEST (OutputSafety, ValidatorSweepOfRatesAndBlockSizesStaysFinite)
{
    const auto phrase = keysAcrossTheRange (0.1);
    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0,
                         192000.0, 352800.0, 384000.0 })
        for (int blockSize : { 1, 7, 8192 })
        {
            auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            const auto level = levelOf (render (*plugin, phrase, rate, blockSize, 0.05));
            EXPECT_TRUE (level.finite) << rate << " Hz, block " << blockSize;
            EXPECT_LE (level.peak, MasterStage::outputLimit) << rate << " Hz, block " << blockSize;
        }
}

// Patches far outside normal use: every parameter at its maximum, at its minimum, and random
// all-or-nothing patches. Whatever they do, the host gets finite samples within +18 dBFS.
TEST (OutputSafety, ExtremePatchesStayWithinEighteenDecibelsAboveFullScale)
{
    std::mt19937 random (21);
    for (int patch = 0; patch < 12; ++patch)
        for (double rate : { 8000.0, 48000.0 })
        {
            auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            const int count = plugin->numParameters();
            for (int i = 0; i < count; ++i)
                plugin->setParameter (i, patch == 0 ? 1.0f : (patch == 1 ? 0.0f : static_cast<float> (random() % 2)));
            const auto level = levelOf (render (*plugin, keysAcrossTheRange (0.6), rate, 512, 0.1));
            EXPECT_TRUE (level.finite) << "patch " << patch << " at " << rate << " Hz";
            EXPECT_LE (level.peak, MasterStage::outputLimit) << "patch " << patch << " at " << rate << " Hz";
        }
}

//==============================================================================
// The master stage alone.

TEST (MasterStage, LimitPassesNormalSamplesAndBoundsTheRest)
{
    const struct { float in, out; } cases[] = {
        { 0.0f, 0.0f }, { -0.0f, -0.0f }, { 1e-40f, 1e-40f }, { 0.7f, 0.7f }, { -1.5f, -1.5f }, { 8.0f, 8.0f },
        { -8.0f, -8.0f }, { 8.000001f, 8.0f }, { -9.0f, -8.0f }, { 683.0f, 8.0f }, { 5e37f, 8.0f },
        { INFINITY, 0.0f }, { -INFINITY, 0.0f }, { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
    {
        float block[3] = { 0.25f, c.in, -0.25f };
        MasterStage::limit (block, 3);
        EXPECT_EQ (std::memcmp (&block[1], &c.out, sizeof (float)), 0) << c.in << " gave " << block[1];
        EXPECT_EQ (block[0], 0.25f);
        EXPECT_EQ (block[2], -0.25f);
    }
}

TEST (MasterStage, AnUnchangedGainScalesAsAPlainGainAndAChangeRampsOverTheSegment)
{
    std::vector<float> signal (300);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin (0.05f * static_cast<float> (i));

    // Gains per segment; each segment is 100 samples.
    const struct { float from, to; } cases[] = { { 0.225f, 0.225f }, { 0.225f, 0.1f }, { 0.1f, 0.5f }, { 0.5f, 0.0f } };
    for (const auto& c : cases)
    {
        MasterStage stage;
        std::vector<float> left = signal, right = signal;
        stage.process (left.data(), right.data(), 100, c.from);
        stage.process (left.data() + 100, right.data() + 100, 100, c.to);
        stage.process (left.data() + 200, right.data() + 200, 100, c.to);
        for (std::size_t i = 0; i < signal.size(); ++i)
        {
            const float expectedGain = i < 100 ? c.from : (i < 200 ? c.from + (c.to - c.from) * static_cast<float> (i - 99) / 100.0f : c.to);
            if (c.from == c.to || i < 100 || i >= 199)
                ASSERT_EQ (left[i], signal[i] * expectedGain) << i; // the plain product, bit for bit
            else
                ASSERT_NEAR (left[i], signal[i] * expectedGain, 1e-6f) << i;
            ASSERT_EQ (left[i], right[i]);
        }
    }

    // A silent segment keeps the gain it had: the next one ramps from there.
    MasterStage stage;
    std::vector<float> x (100, 1.0f);
    stage.hold (0.4f);
    stage.process (x.data(), nullptr, 100, 0.2f);
    EXPECT_NEAR (x[0], 0.398f, 1e-6f);
    EXPECT_EQ (x[99], 0.2f);
    // The first segment of all, and the first after a reset, start at their own gain.
    MasterStage fresh;
    std::vector<float> y (10, 1.0f);
    fresh.process (y.data(), nullptr, 10, 0.3f);
    EXPECT_EQ (y[0], 0.3f);
    fresh.reset();
    fresh.process (y.data(), nullptr, 10, 1.0f);
    EXPECT_EQ (y[0], 0.3f);
}

//==============================================================================
// A jump of "Master Volume" between host blocks through the whole plug-in: the output follows
// the same note rendered at the old volume, scaled by a ramp across the next segment, so no
// step is larger than the note's own.
TEST (OutputSafety, AMasterVolumeJumpIsRenderedAsARamp)
{
    const double rate = 48000.0;
    const std::vector<TimedMidi> note = { { 0.0, { 0x90, 57, 100 } }, { 1.0, { 0x80, 57, 0 } } };
    const long long jumpAt = 512 * 40;
    const float before = 0.45f, after = 0.2f;
    auto renderWith = [&] (bool jump) {
        auto plugin = loadPlugin();
        RenderSettings settings;
        settings.sampleRate = rate;
        settings.tailSeconds = 0.0;
        settings.beforeBlock = [&] (VstHost& p, long long pos) {
            if (pos == 0)
                p.setParameter (4, before);
            if (jump && pos == jumpAt)
                p.setParameter (4, after);
        };
        return plugin != nullptr ? vn::render::renderPhrase (*plugin, note, settings) : RenderResult {};
    };
    const auto steady = renderWith (false);
    const auto jumped = renderWith (true);
    ASSERT_EQ (steady.left.size(), jumped.left.size());
    ASSERT_GT (steady.left.size(), static_cast<std::size_t> (jumpAt + 1024));

    float ownStep = 0.0f, jumpedStep = 0.0f;
    for (std::size_t i = 1; i < steady.left.size(); ++i)
    {
        for (const auto* r : { &steady.left, &steady.right })
            ownStep = std::max (ownStep, std::abs ((*r)[i] - (*r)[i - 1]));
        for (const auto* r : { &jumped.left, &jumped.right })
            jumpedStep = std::max (jumpedStep, std::abs ((*r)[i] - (*r)[i - 1]));
    }
    for (std::size_t i = 0; i < steady.left.size(); ++i)
    {
        const auto pos = static_cast<long long> (i);
        const float ramp = pos < jumpAt ? 1.0f
                         : (pos >= jumpAt + 512 ? after / before
                                                : 1.0f + (after / before - 1.0f) * static_cast<float> (pos - jumpAt + 1) / 512.0f);
        ASSERT_NEAR (jumped.left[i], steady.left[i] * ramp, 1e-5f) << "sample " << i;
        ASSERT_NEAR (jumped.right[i], steady.right[i] * ramp, 1e-5f) << "sample " << i;
    }
    EXPECT_LE (jumpedStep, ownStep);
}
} // namespace
