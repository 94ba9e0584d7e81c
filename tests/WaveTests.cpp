#include "synth/PlaybackKernels.h"
#include "synth/RealFft.h"
#include "synth/Wave.h"
#include "synth/WaveData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <cstring>
#include <memory>
#include <vector>

namespace wt = vn::waveTables;

namespace
{

// The root node owns the port store, the DSP context and the dispatcher, as the processor does.
struct WaveFixture : testing::Test
{
    vn::AudioNode root { nullptr };
    vn::WaveSlotPorts& slot = root.ports->waveSlots[3];

    // Sets point i of the slot as the host would: steps for x and type, the value for y.
    void setPoint (int i, int xStep, float level, int type)
    {
        slot.points[i].x.setStepIndex (xStep);
        slot.points[i].y.write ((level + 1.0f) * 0.5f);
        slot.points[i].type.setStepIndex (type);
    }

    // A sharp wave: a falling edge at the cycle start, a corner, a bump.
    void setSharpWave()
    {
        setPoint (0, 0, 1.0f, 3);
        setPoint (1, 8191, -1.0f, 3);
        setPoint (7, 3000, 0.4f, 1);
    }

    // The same points as the kernels take them.
    std::vector<wt::PointValues> pointValues() const
    {
        std::vector<wt::PointValues> p (wt::numPoints);
        for (int i = 0; i < wt::numPoints; ++i)
            p[(size_t) i] = { slot.points[i].x.getStepIndex(), slot.points[i].y.read(), slot.points[i].type.getStepIndex() };
        return p;
    }

    static bool sameFloats (const float* a, const float* b, size_t n) { return std::memcmp (a, b, n * sizeof (float)) == 0; }
};

TEST_F (WaveFixture, ConstructionStartsDirtyAndIdleWithAZeroDisplay)
{
    vn::WaveCubic wave (&root, slot, true);
    EXPECT_TRUE (wave.isDirty());
    EXPECT_EQ (wave.rebuildPhase, 0);
    EXPECT_TRUE (wave.stepped);
    EXPECT_TRUE (slot.drawnWave.perSample);
    EXPECT_TRUE (slot.mipPyramid.perSample);
    EXPECT_TRUE (slot.phaseTables.perSample);
    for (int k = 0; k < wt::displaySize; ++k)
        ASSERT_EQ (vn::WaveData::readTable (wave.getDisplayTable(), k), 0.0f);

    EXPECT_TRUE (wave.takeDirty());
    EXPECT_FALSE (wave.takeDirty());
    wave.markDirty();
    EXPECT_TRUE (wave.isDirty());
}

TEST_F (WaveFixture, RebuildStepsFillTheSlotFromItsPorts)
{
    setSharpWave();
    vn::WaveCubic wave (&root, slot, true);
    wave.collectPoints();
    wave.renderSpline();

    // The drawn wave is the spline of the ports' points.
    const auto points = pointValues();
    std::vector<int32_t> px (wt::polygonCapacity);
    std::vector<float> py (wt::polygonCapacity);
    const int32_t n = wt::collectPolygon (points.data(), px.data(), py.data());
    std::vector<float> drawn ((size_t) wt::drawnSize);
    wt::renderSpline (px.data(), py.data(), n, drawn.data());
    ASSERT_TRUE (sameFloats (drawn.data(), slot.drawnWave.channel[0], drawn.size()));
    EXPECT_NEAR (slot.drawnWave.channel[0][32764], -1.0f, 1.0e-6f);

    wave.buildTables();
    std::vector<float> pyramid ((size_t) wt::pyramidSize), phases ((size_t) wt::phaseTableSize);
    wt::buildPyramid (drawn.data(), pyramid.data());
    wt::buildPhaseTables (pyramid.data(), phases.data());
    EXPECT_TRUE (sameFloats (pyramid.data(), slot.mipPyramid.channel[0], pyramid.size()));
    EXPECT_TRUE (sameFloats (phases.data(), slot.phaseTables.channel[0], phases.size()));

    wave.updateDisplayTable();
    for (int k = 0; k < wt::displaySize; ++k)
        ASSERT_EQ (vn::WaveData::readTable (wave.getDisplayTable(), k), pyramid[(size_t) k]);
}

TEST_F (WaveFixture, PlainWaveBuildsThePyramidOnly)
{
    setSharpWave();
    vn::Wave wave (&root, slot, true);
    EXPECT_FALSE (slot.phaseTables.perSample);
    wave.collectPoints();
    wave.renderSpline();
    wave.buildTables();
    std::vector<float> pyramid ((size_t) wt::pyramidSize);
    wt::buildPyramid (slot.drawnWave.channel[0], pyramid.data());
    EXPECT_TRUE (sameFloats (pyramid.data(), slot.mipPyramid.channel[0], pyramid.size()));
    for (int i = 0; i < wt::phaseTableSize; i += 97)
        ASSERT_EQ (slot.phaseTables.channel[0][i], 0.0f);
}

TEST_F (WaveFixture, QualityChoosesTheBuildAndTheSpectrumTableFollows)
{
    setSharpWave();
    auto& quality = root.ports->quality;
    vn::WaveBandlimited wave (&root, quality, slot);
    EXPECT_TRUE (wave.stepped);
    wave.collectPoints();
    wave.renderSpline();

    auto snapshot = [this]
    {
        return std::make_pair (std::vector<float> (slot.mipPyramid.channel[0], slot.mipPyramid.channel[0] + wt::pyramidSize),
                               std::vector<float> (slot.phaseTables.channel[0], slot.phaseTables.channel[0] + wt::phaseTableSize));
    };
    auto spectrum = [&wave]
    {
        std::vector<float> s (wt::spectrumSize);
        for (int k = 0; k < wt::spectrumSize; ++k)
            s[(size_t) k] = vn::WaveData::readTable (wave.getSpectrumTable(), k);
        return s;
    };
    auto checkZeroRanges = [] (const std::vector<float>& s)
    {
        for (int k = 64; k < 128; ++k)
        {
            ASSERT_EQ (s[(size_t) k], 0.0f) << k;
            ASSERT_EQ (s[(size_t) k + 128], 0.0f) << k + 128;
        }
    };

    // Band-limited first, then aliasing, then band-limited again: each path gives the same
    // tables whichever came before.
    const int order[] = { 4, 3, 0, 1, 2, 4, 0 };
    std::vector<std::pair<std::vector<float>, std::vector<float>>> tables (5);
    std::vector<std::vector<float>> spectra (5);
    for (int q : order)
    {
        SCOPED_TRACE (q);
        quality.setStepIndex (q);
        wave.buildTables();
        const auto t = snapshot();
        const auto s = spectrum();
        checkZeroRanges (s);
        if (! tables[(size_t) q].first.empty())
        {
            EXPECT_EQ (t, tables[(size_t) q]);
            EXPECT_EQ (s, spectra[(size_t) q]);
        }
        tables[(size_t) q] = t;
        spectra[(size_t) q] = s;
    }
    EXPECT_EQ (tables[0], tables[1]);
    EXPECT_EQ (tables[0], tables[2]);
    EXPECT_EQ (tables[3], tables[4]);
    EXPECT_NE (tables[0], tables[4]);

    // The aliasing path: cubic tables and the 256-point spectrum of level 5.
    std::vector<float> pyramid ((size_t) wt::pyramidSize), phases ((size_t) wt::phaseTableSize);
    wt::buildPyramid (slot.drawnWave.channel[0], pyramid.data());
    wt::buildPhaseTables (pyramid.data(), phases.data());
    EXPECT_EQ (tables[0].first, pyramid);
    EXPECT_EQ (tables[0].second, phases);
    vn::RealFft fft (256);
    std::vector<float> full (256);
    fft.forward (full.data(), pyramid.data() + wt::levelOffset (5));
    for (int k = 0; k < 64; ++k)
    {
        EXPECT_EQ (spectra[0][(size_t) k], full[(size_t) k]);
        EXPECT_EQ (spectra[0][(size_t) k + 128], full[(size_t) k + 128]);
    }

    // The band-limited path: level 0 has nothing in bins 2,048 to 4,095 and carries the drawn
    // wave's bin 16,384 (x 0.25) in bin 4,096.
    vn::RealFft big (32768), level0 (8192);
    std::vector<float> waveSpectrum (32768), levelSpectrum (8192);
    big.forward (waveSpectrum.data(), slot.drawnWave.channel[0]);
    level0.forward (levelSpectrum.data(), tables[4].first.data());
    for (int k = 2048; k < 4096; ++k)
        ASSERT_LT (std::hypot (levelSpectrum[(size_t) k], levelSpectrum[(size_t) (4096 + k)]), 2.0e-3) << k;
    EXPECT_NEAR (levelSpectrum[4096], waveSpectrum[16384] * 0.25f, 2.0e-3);
    EXPECT_GT (std::hypot (levelSpectrum[1], levelSpectrum[4097]), 1000.0f) << "the fundamental stays";
}

//==============================================================================
// Aliasing, measured: a sharp wave played by the wave-table players at several pitches.

struct Analysis
{
    double offHarmonicDb = 0.0;  // energy away from the harmonics, relative to all energy
};

Analysis analyse (const std::vector<float>& signal, double f0, double sampleRate)
{
    const int n = (int) signal.size();
    const double pi = 4.0 * std::atan (1.0);
    std::vector<float> windowed ((size_t) n), spectrum ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Four-term Blackman-Harris: side lobes below -92 dB, main lobe +-4 bins.
        const double x = 2.0 * pi * i / n;
        const double w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        windowed[(size_t) i] = (float) (signal[(size_t) i] * w);
    }
    vn::RealFft fft (n);
    fft.forward (spectrum.data(), windowed.data());

    const double binWidth = sampleRate / n;
    double total = 0.0, off = 0.0;
    for (int k = 1; k < n / 2; ++k)
    {
        const double power = (double) spectrum[(size_t) k] * spectrum[(size_t) k]
                             + (double) spectrum[(size_t) (n / 2 + k)] * spectrum[(size_t) (n / 2 + k)];
        total += power;
        const double harmonic = std::round (k * binWidth / f0);
        const bool nearHarmonic = harmonic >= 1.0 && std::abs (k * binWidth - harmonic * f0) <= 6.0 * binWidth;
        if (! nearHarmonic && k > 6)
            off += power;
    }
    return { 10.0 * std::log10 (std::max (off, 1.0e-30) / total) };
}

std::vector<float> play (vn::WaveSlotPorts& slot, int qualityStep, double f0, double sampleRate, int length)
{
    std::vector<float> out ((size_t) length);
    double phase = 0.0;
    vn::playback::BlockRequest request;
    request.rate = f0;
    request.sampleRate = sampleRate;
    request.qualityStep = qualityStep;
    for (int start = 0; start < length; start += 512)
    {
        const vn::playback::Cell cell { slot.mipPyramid.channel[0], slot.phaseTables.channel[0], out.data() + start };
        bool ended = false;
        vn::playback::renderTables<1, false> (request, &cell, phase, std::min (512, length - start), ended);
    }
    return out;
}

TEST_F (WaveFixture, EditedRebuildsGiveTheTablesOfAFullBuild)
{
    // A rebuild leaves rows whose samples did not change as they were: after every edit and
    // quality switch the phase tables must be exactly those of the slot's new pyramid.
    auto& quality = root.ports->quality;
    vn::WaveBandlimited oscillatorWave (&root, quality, slot);
    vn::WaveCubic envelopeWave (&root, root.ports->waveSlots[11], true);
    std::vector<float> expected ((size_t) wt::phaseTableSize);

    struct Edit
    {
        int point, xStep;
        float level;
        int type, quality;
    };
    const Edit edits[] = {
        { 0, 0, 1.0f, 3, 2 },      { 1, 8191, -1.0f, 3, 2 },  { 7, 3000, 0.4f, 1, 2 },
        { 7, 3010, 0.4f, 1, 2 },   // a small drag: most rows stay
        { 7, 3010, 0.4f, 1, 2 },   // nothing changed
        { 9, 100, -0.2f, 2, 4 },   // band-limited
        { 9, 120, -0.2f, 2, 4 },   { 9, 120, -0.2f, 2, 0 }, { 1, 8191, -1.0f, 0, 3 },
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (testing::Message() << "point " << e.point << " x " << e.xStep << " quality " << e.quality);
        for (auto* s : { &slot, &root.ports->waveSlots[11] })
        {
            s->points[e.point].x.setStepIndex (e.xStep);
            s->points[e.point].y.write ((e.level + 1.0f) * 0.5f);
            s->points[e.point].type.setStepIndex (e.type);
        }
        quality.setStepIndex (e.quality);
        for (vn::Wave* wave : { (vn::Wave*) &oscillatorWave, (vn::Wave*) &envelopeWave })
        {
            wave->collectPoints();
            wave->renderSpline();
            wave->buildTables();
            wt::buildPhaseTablesReference (wave->slot.mipPyramid.channel[0], expected.data());
            ASSERT_TRUE (sameFloats (expected.data(), wave->slot.phaseTables.channel[0], expected.size()));
        }
    }
}

TEST_F (WaveFixture, BandlimitedTablesKeepAliasesFarBelowTheCubicOnes)
{
    // A saw: a triple point at each end of the cycle.
    setPoint (0, 0, -1.0f, 3);
    setPoint (1, 8191, 1.0f, 3);

    auto& quality = root.ports->quality;
    vn::WaveBandlimited wave (&root, quality, slot);
    wave.collectPoints();
    wave.renderSpline();

    const int length = 16384;
    for (double sampleRate : { 44100.0, 48000.0 })
        for (double f0 : { 261.0, 1109.0, 2793.0, 5587.0 })
        {
            SCOPED_TRACE (testing::Message() << f0 << " Hz at " << sampleRate);
            quality.setStepIndex (4);
            wave.buildTables();
            const auto bandlimited = analyse (play (slot, 4, f0, sampleRate, length), f0, sampleRate);
            quality.setStepIndex (1);
            wave.buildTables();
            const auto cubic = analyse (play (slot, 1, f0, sampleRate, length), f0, sampleRate);

            // Measured: -59 dB at 261 Hz, -46 at 1109 Hz, about -40 from 2.8 kHz up, against -15 to -27 dB
            // for the cubic tables above 1 kHz. What is left in the band-limited tables comes from
            // the players' nearest-of-32-phases read, not from folded harmonics.
            EXPECT_LT (bandlimited.offHarmonicDb, -38.0);
            if (f0 > 1000.0)
                EXPECT_LT (bandlimited.offHarmonicDb, cubic.offHarmonicDb - 15.0);
            RecordProperty ("offHarmonicDb" + std::to_string ((int) f0) + "at" + std::to_string ((int) sampleRate),
                            testing::PrintToString (std::make_pair (bandlimited.offHarmonicDb, cubic.offHarmonicDb)));
        }
}

} // namespace

namespace
{
// The editor draws the display and spectrum tables while the audio thread rebuilds them (run it
// under ThreadSanitizer to see that the access is free of data races).
TEST_F (WaveFixture, EditorReadsTablesWhileTheyAreRebuilt)
{
    setSharpWave();
    auto& quality = root.ports->quality;
    vn::WaveBandlimited wave (&root, quality, slot);

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::thread editor ([&]
    {
        const float* display = wave.getDisplayTable();
        const float* spectrum = wave.getSpectrumTable();
        while (! stop.load())
        {
            float sum = 0.0f;
            for (int k = 0; k < wt::displaySize; k += 7)
                sum += vn::WaveData::readTable (display, k);
            for (int k = 0; k < wt::spectrumSize; ++k)
                sum += vn::WaveData::readTable (spectrum, k);
            if (std::isfinite (sum))
                reads.fetch_add (1);
        }
    });

    for (int round = 0; round < 4; ++round)
    {
        setPoint (7, 1000 * round, 0.1f * round, 1 + round % 3);
        quality.setStepIndex (round % 2 == 0 ? 4 : 1);
        wave.collectPoints();
        wave.renderSpline();
        wave.buildTables();
        wave.updateDisplayTable();
    }
    while (reads.load() < 3)
        std::this_thread::yield();
    stop = true;
    editor.join();
    EXPECT_GE (reads.load(), 3);
}
} // namespace
