// The built-in noise sample, the noise table filled from it, and the noise players.

#include "core/Resources.h"
#include "synth/GaussianNoise.h"
#include "synth/Noise.h"
#include "synth/OscNoise.h"

#include "OscillatorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
using namespace vn;
using oscillatorTest::Engine;

// The top byte is cast before its shift because a value of 0x80 or more moved up 24 bits would not
// fit a signed int. The bytes 00 90 00 00 read as 0x9000, which is 36864.
std::uint32_t le32 (const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((std::uint32_t) p[3] << 24); }
std::uint16_t le16 (const unsigned char* p) { return (std::uint16_t) (p[0] | (p[1] << 8)); }
// Audio starts at byte 4096, right after the data chunk's eight-byte header at 4088, with two
// bytes per sample. The cast to a signed type makes the bytes 00 80 read as -32768 instead of
// 32768.
std::int16_t sampleAt (const unsigned char* wav, int i) { return (std::int16_t) le16 (wav + 4096 + 2 * i); }

TEST (NoiseSample, HeaderLayout)
{
    const auto blob = resources::find (GaussianNoise::resourceName);
    ASSERT_EQ (blob.size, 36864u);
    const unsigned char* w = blob.data;
    EXPECT_EQ (std::memcmp (w, "RIFF", 4), 0);
    // The RIFF size leaves out its own eight-byte header: 36864 - 8 = 36856.
    EXPECT_EQ (le32 (w + 4), 36856u);
    EXPECT_EQ (std::memcmp (w + 8, "WAVE", 4), 0);
    EXPECT_EQ (std::memcmp (w + 12, "fmt ", 4), 0);
    EXPECT_EQ (le32 (w + 16), 16u);
    EXPECT_EQ (le16 (w + 20), 1);      // PCM
    EXPECT_EQ (le16 (w + 22), 1);      // mono
    EXPECT_EQ (le32 (w + 24), 44100u);
    EXPECT_EQ (le32 (w + 28), 88200u);
    EXPECT_EQ (le16 (w + 32), 2);
    EXPECT_EQ (le16 (w + 34), 16);
    // The padding chunk fills the gap up to the data header: 36 + 8 + 4044 = 4088. The audio then
    // starts at 4096, and 16384 samples of two bytes end exactly at byte 36864.
    EXPECT_EQ (std::memcmp (w + 36, "PAD ", 4), 0);
    EXPECT_EQ (le32 (w + 40), 4044u);
    EXPECT_EQ (std::memcmp (w + 4088, "data", 4), 0);
    EXPECT_EQ (le32 (w + 4092), 32768u);
}

TEST (NoiseSample, GaussianStatisticsAndClipping)
{
    const auto blob = resources::find (GaussianNoise::resourceName);
    ASSERT_EQ (blob.size, 36864u);
    double sum = 0.0, power = 0.0;
    int lowest = 0, highest = 0, within1 = 0, within2 = 0;
    for (int i = 0; i < 16384; ++i)
    {
        const int s = sampleAt (blob.data, i);
        sum += s;
        power += (double) s * s;
        lowest = std::min (lowest, s);
        highest = std::max (highest, s);
        // The band is as wide as the expected RMS, so with a mean near zero the two counters
        // measure one and two standard deviations.
        within1 += std::abs (s) <= 9577 ? 1 : 0;
        within2 += std::abs (s) <= 2 * 9577 ? 1 : 0;
    }
    const double mean = sum / 16384.0;
    const double rms = std::sqrt (power / 16384.0);
    EXPECT_LT (std::fabs (mean), 20.0);
    EXPECT_NEAR (rms, 9577.0, 9577.0 * 0.01);
    EXPECT_GE (lowest, -32767);
    EXPECT_LE (highest, 32764);
    EXPECT_LT (lowest, -30000);  // the tails reach the clip
    EXPECT_GT (highest, 30000);
    // A normal shape: about 68 % within one standard deviation, 95 % within two.
    EXPECT_NEAR (within1 / 16384.0, 0.683, 0.02);
    EXPECT_NEAR (within2 / 16384.0, 0.954, 0.01);
}

TEST (GaussianNoise, FillsTheTableFromTheSampleThroughTheWavReader)
{
    Engine e;
    // Construction alone fills the table; no process call follows.
    GaussianNoise noise (e.root.get(), &e.p.noiseTable);
    const auto blob = resources::find (GaussianNoise::resourceName);
    ASSERT_TRUE (e.p.noiseTable.perSample);
    double power = 0.0;
    float peak = 0.0f;
    for (int i = 0; i < 16384; ++i)
    {
        const float v = e.p.noiseTable.data[i];
        // The comparison is exact, so even the rounding from double to float has to agree. A
        // sample of 32767 becomes about 0.67998 and an RMS of 9577 about 0.1987, which are the two
        // figures checked after the loop.
        ASSERT_EQ (v, (float) (1.36 * sampleAt (blob.data, i) / 65536.0)) << i;
        power += (double) v * v;
        peak = std::max (peak, std::fabs (v));
    }
    EXPECT_NEAR (std::sqrt (power / 16384.0), 0.199, 0.003);
    EXPECT_NEAR (peak, 0.68, 0.005);
}

TEST (Noise, LoopsTheTableFromItsOwnPosition)
{
    Engine e;
    // Each entry holds its own index, so an output value tells which table position it was read
    // from.
    for (int i = 0; i < 16384; ++i)
        e.p.noiseTable.data[i] = (float) i;
    Noise a (e.root.get(), &e.p.noiseTable, &e.p.lfoOutput[0]);
    Noise b (e.root.get(), &e.p.noiseTable, &e.p.lfoOutput[1]);
    a.position = 16380;
    a.process (8);
    EXPECT_TRUE (e.p.lfoOutput[0].perSample);
    const float expected[8] = { 16380, 16381, 16382, 16383, 0, 1, 2, 3 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (e.p.lfoOutput[0].data[i], expected[i]);
    // 16380 + 8 wraps to 4 at the table length of 16384. The second player shares the table but
    // still begins at entry 0, so the position belongs to the player.
    EXPECT_EQ (a.position, 4);
    b.process (2);
    EXPECT_EQ (e.p.lfoOutput[1].data[1], 1.0f);
    a.reset();
    EXPECT_EQ (a.position, 0);
}

TEST (OscNoise, ModesOffWaveAndNoise)
{
    Engine e;
    for (int i = 0; i < 16384; ++i)
        e.p.noiseTable.data[i] = (float) i;
    e.fillSlot (0, 9);
    OscillatorRecord r;
    r.qualityPort = &e.p.quality;
    r.outputPort = &e.p.lfoOutput[0];
    SyncRecord s;
    s.speedPort = &e.p.lfoSpeed[0].control;
    s.rateModePort = &e.p.lfoSpeedType[0];
    e.p.lfoSpeedType[0].setStepIndex (OscSync::fixedRetrig);
    OscNoise lfo (e.root.get(), NoiseCellRecord { &e.p.lfoMode[0], &e.p.noiseTable }, r, s, true);
    auto& out = e.p.lfoOutput[0];

    e.p.lfoMode[0].setStepIndex (2);
    lfo.process (5);
    lfo.process (5);
    EXPECT_TRUE (out.perSample);
    // The second block carries on at entry 5; the note-on that follows sends the reading back to
    // entry 0.
    EXPECT_EQ (out.data[0], 5.0f);
    lfo.noteOn (60, 100, 0.0f);
    lfo.process (3);
    EXPECT_EQ (out.data[0], 0.0f);
    EXPECT_EQ (out.data[2], 2.0f);

    e.p.lfoMode[0].setStepIndex (0);
    lfo.process (16);
    // The first value was already 0 after the previous block, so this flag is what shows that the
    // mode changed.
    EXPECT_FALSE (out.perSample);
    EXPECT_EQ (out.data[0], 0.0f);

    e.p.lfoMode[0].setStepIndex (1);
    e.p.quality.setStepIndex (0);
    lfo.process (16);
    EXPECT_TRUE (out.perSample);
    EXPECT_EQ (out.data[0], e.p.waveSlots[0].mipPyramid.data[0]);  // phase 0, level 0
}
} // namespace
