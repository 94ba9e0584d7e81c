/*
 * Checks the constants, lookup tables, fast power of two, time laws and host position of AudioMath
 * against pinned numbers. Each test that needs an AudioMath builds its own, so a changed sample
 * rate or position cannot reach another test. Within HostPosition the steps build on each other:
 * the tempo and position left by one read are where the next one starts, so their order must stay.
 */
#include "core/AudioMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using vn::AudioMath;

TEST (StartUpConstants, HoldTheirPinnedValues)
{
    EXPECT_EQ (vn::cutoffRangeLog, 5.891751034759535);
    // The f suffix rounds the literal to float first; the same digits as a double would be another
    // number and fail this exact comparison.
    EXPECT_EQ (vn::sqrtTwo, 1.41421354f);
    EXPECT_EQ (vn::inverseLogTwo, 1.44269502f);
}

TEST (AudioMath, TablesHoldTheirPinnedValues)
{
    auto math = std::make_unique<AudioMath>();
    EXPECT_EQ (math->exp2Mantissa[0], 44);
    for (int i = 1; i < 65536; ++i)
        ASSERT_LE (math->exp2Mantissa[i - 1], math->exp2Mantissa[i]);
    // 8,388,607 is 2^23 - 1, the largest mantissa a float can hold. As the table never falls,
    // bounding its last entry bounds them all.
    EXPECT_LE (math->exp2Mantissa[65535], 8388607);

    EXPECT_NEAR (math->noteFrequency[0], 8.1757989f, 1e-6f);
    // Twelve notes make an octave, so note 0 is 440 x 2^(-69 / 12) = 8.1758 Hz.
    EXPECT_FLOAT_EQ (math->noteFrequency[69], 440.0f);
    EXPECT_NEAR (math->noteFrequency[127], 12543.854f, 0.01f);

    // Each offset is the sum of the level sizes before it: 8,192 + 4,096 = 12,288 for level 2. The
    // last level starts at 16,376 and holds 4 samples, which gives the 16,380 checked after the
    // loop.
    const int offsets[] = { 0, 8192, 12288, 14336, 15360, 15872, 16128, 16256, 16320, 16352, 16368, 16376 };
    for (int g = 0; g < 12; ++g)
    {
        EXPECT_EQ (math->powersOfTwo[g], 1 << g);
        EXPECT_EQ (math->levelSize[g], 8192 >> g);
        EXPECT_EQ (math->levelSize32[g], 32 * (8192 >> g));
        EXPECT_EQ (math->levelOffset[g], offsets[g]);
        EXPECT_EQ (math->levelOffset32[g], 32 * offsets[g]);
        EXPECT_EQ (math->levelStepFactor[g], (8192 >> g) / 44100.0);
    }
    EXPECT_EQ (math->levelOffset[11] + math->levelSize[11], AudioMath::pyramidSize);

    EXPECT_EQ (math->sampleRate, 44100.0f);
    EXPECT_EQ (math->filterOmegaFactor, 157.07963267948966 / 44100.0);
    EXPECT_EQ (math->getBpm(), 120.0);
    EXPECT_EQ (math->getPpqPosition(), 0.0);
    EXPECT_EQ (math->getTimeInSeconds(), 0.0);

    math->setSampleRate (48000.0);
    EXPECT_EQ (math->sampleRate, 48000.0f);
    EXPECT_EQ (math->sampleRateDouble, 48000.0);
    EXPECT_EQ (math->filterOmegaFactor, 157.07963267948966 / 48000.0);
    // The level steps keep 44,100 as their divisor after the rate change, unlike the filter factor
    // above.
    EXPECT_EQ (math->levelStepFactor[0], 8192 / 44100.0);
}

TEST (AudioMath, FastTwoToTheX)
{
    auto math = std::make_unique<AudioMath>();
    // The small excess matches table entry 0: 1 + 44 / 8,388,608 = 1.0000052. Whole exponents
    // double or halve it along with the result.
    EXPECT_FLOAT_EQ (math->fastExp2 (0.0f), 1.0000052f);
    EXPECT_FLOAT_EQ (math->fastExp2 (1.0f), 2.0000105f);
    EXPECT_FLOAT_EQ (math->fastExp2 (-1.0f), 0.5000026f);
    for (float x = -20.0f; x < 20.0f; x += 0.01234f)
        ASSERT_NEAR (math->fastExp2 (x) / std::exp2 (x), 1.0f, 2e-5f) << x;
    // Out of range and NaN stay finite and positive.
    for (float x : { 200.0f, -200.0f, std::nanf ("") })
    {
        const float y = math->fastExp2 (x);
        EXPECT_TRUE (std::isfinite (y) && y > 0.0f) << x;
    }
}

TEST (AudioMath, TimeLawsAndUnisonCount)
{
    // Both points fit 32 x^4: 32 / 16 = 2 at one half, 32 at one.
    EXPECT_EQ (AudioMath::timeFromParameter (0.5f), 2.0f);
    EXPECT_EQ (AudioMath::timeFromParameterShort (0.5f), 1.0f);
    EXPECT_EQ (AudioMath::timeFromParameter (1.0f), 32.0f);

    struct Case
    {
        int step;
        float damping;
        int count;
    };
    // Steps outside 1 .. 15 give one voice. Inside, the count is step + 1, except that an even
    // step with zero damping gives one: step 2 gives 1 at 0.0 but 3 at 0.5. NaN counts as not
    // zero.
    const Case cases[] = { { 2, 0.0f, 1 }, { 3, 0.0f, 4 }, { 2, 0.5f, 3 }, { 0, 0.0f, 1 }, { 0, 0.7f, 1 },
                           { 16, 0.3f, 1 }, { -1, 0.3f, 1 }, { 15, 0.0f, 16 }, { 14, 0.0f, 1 },
                           { 2, std::nanf (""), 3 }, { 1, 0.0f, 2 } };
    for (const auto& c : cases)
        EXPECT_EQ (vn::unisonVoiceCount (c.step, c.damping), c.count) << c.step << ", " << c.damping;
}

class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    // Empty until a test assigns it, which plays a host that reports no position. Assigning copies
    // the info, so later edits of it need a new assignment.
    juce::Optional<PositionInfo> position;
};

TEST (AudioMath, HostPosition)
{
    auto math = std::make_unique<AudioMath>();
    math->setSampleRate (48000.0);
    math->advancePosition (48000);
    EXPECT_DOUBLE_EQ (math->getTimeInSeconds(), 1.0);
    EXPECT_DOUBLE_EQ (math->getPpqPosition(), 2.0);  // 120 BPM

    // No play head: tempo 120, the position keeps counting.
    math->readHostPosition (nullptr);
    EXPECT_EQ (math->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (math->getTimeInSeconds(), 1.0);

    // A play head without a position: the same.
    FakePlayHead head;
    math->readHostPosition (&head);
    EXPECT_EQ (math->getBpm(), 120.0);
    EXPECT_DOUBLE_EQ (math->getPpqPosition(), 2.0);

    // Stopped with a tempo: the tempo is taken, the position keeps its running value.
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (90.0);
    info.setPpqPosition (33.0);
    info.setTimeInSeconds (22.0);
    info.setIsPlaying (false);
    head.position = info;
    math->readHostPosition (&head);
    EXPECT_EQ (math->getBpm(), 90.0);
    EXPECT_DOUBLE_EQ (math->getPpqPosition(), 2.0);
    EXPECT_DOUBLE_EQ (math->getTimeInSeconds(), 1.0);
    // A negative count moves back: 24,000 samples are 0.5 s, and at the 90 BPM just read that is
    // 0.75 quarter notes.
    math->advancePosition (-24000);
    EXPECT_DOUBLE_EQ (math->getTimeInSeconds(), 0.5);
    EXPECT_DOUBLE_EQ (math->getPpqPosition(), 2.0 - 0.75);

    // Playing: the host's positions.
    info.setIsPlaying (true);
    head.position = info;
    math->readHostPosition (&head);
    EXPECT_EQ (math->getPpqPosition(), 33.0);
    EXPECT_EQ (math->getTimeInSeconds(), 22.0);

    // Playing at a negative or zero position: both become 0.
    info.setPpqPosition (-4.0);
    info.setTimeInSeconds (0.0);
    head.position = info;
    math->readHostPosition (&head);
    EXPECT_EQ (math->getPpqPosition(), 0.0);
    EXPECT_EQ (math->getTimeInSeconds(), 0.0);

    // A tempo of 0 or NaN would stall every tempo-synced rate: read as 120.
    info.setBpm (0.0);
    head.position = info;
    math->readHostPosition (&head);
    EXPECT_EQ (math->getBpm(), 120.0);
    info.setBpm (std::nan (""));
    head.position = info;
    math->readHostPosition (&head);
    EXPECT_EQ (math->getBpm(), 120.0);
}
} // namespace
