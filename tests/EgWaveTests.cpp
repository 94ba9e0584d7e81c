#include "core/AudioNode.h"
#include "synth/EgWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using vn::EgWave;

// Fills every pyramid level of a slot with shape(x) for x in [0, 1) and the drawn wave likewise.
void fillSlot (vn::WaveSlotPorts& slot, const std::function<float (double)>& shape)
{
    for (int g = 0; g < vn::playback::numLevels; ++g)
    {
        const int size = vn::playback::levelSize (g);
        const int offset = vn::playback::levelOffset (g);
        for (int k = 0; k < size; ++k)
            slot.mipPyramid.data[offset + k] = shape ((double) k / size);
    }
    for (int k = 0; k < 32768; ++k)
        slot.drawnWave.data[k] = shape (k / 32768.0);
}

struct EnvelopeFixture : ::testing::Test
{
    vn::AudioNode root { nullptr };
    vn::AllPorts& ports = *root.ports;
    std::unique_ptr<EgWave> envelope;
    std::unique_ptr<EgWave> eg1;

    void SetUp() override
    {
        // Attack rises from 0 (-1) to full (1), decay falls from full to half, loop wobbles.
        fillSlot (ports.waveSlots[10], [] (double x) { return (float) (2.0 * x - 1.0); });
        fillSlot (ports.waveSlots[11], [] (double x) { return (float) (1.0 - x); });
        fillSlot (ports.waveSlots[12], [] (double x) { return (float) (0.3 * std::sin (2.0 * M_PI * x)); });
        setTimes (0.3f, 0.3f, 0.25f, 0.25f);
        envelope = std::make_unique<EgWave> (&root, EgWave::PortRecord { &ports.waveSlots[10], &ports.waveSlots[11], &ports.waveSlots[12],
                                                                         &ports.volAttack, &ports.volDecay, &ports.volLoop, &ports.volRelease,
                                                                         &ports.volEnvelope });
        eg1 = std::make_unique<EgWave> (&root, EgWave::PortRecord { &ports.waveSlots[13], &ports.waveSlots[14], &ports.waveSlots[15],
                                                                    &ports.egAttack[0], &ports.egDecay[0], &ports.egLoop[0], &ports.egRelease[0],
                                                                    &ports.egOutput[0] });
    }

    void setTimes (float attack, float decay, float loop, float release)
    {
        ports.volAttack.write (attack);
        ports.volDecay.write (decay);
        ports.volLoop.write (loop);
        ports.volRelease.write (release);
    }

    void setShape (int slot, float value)
    {
        fillSlot (ports.waveSlots[slot], [value] (double) { return value; });
    }

    // Renders count samples in blocks taken in turn from sizes; appends every sample.
    void render (EgWave& eg, long count, const std::vector<int>& sizes, std::vector<float>& out, size_t& turn)
    {
        long done = 0;
        while (done < count)
        {
            const int n = (int) std::min<long> (sizes[turn++ % sizes.size()], count - done);
            eg.render (n);
            for (int i = 0; i < n; ++i)
                out.push_back (eg.output.sample (i));
            done += n;
        }
    }

    std::vector<float> renderAll (long count, const std::vector<int>& sizes)
    {
        std::vector<float> out;
        size_t turn = 0;
        render (*envelope, count, sizes, out, turn);
        return out;
    }
};

TEST_F (EnvelopeFixture, ANewEnvelopeIsIdleAndSetsThePlayersUp)
{
    EXPECT_TRUE (envelope->isIdle());
    envelope->render (64);
    EXPECT_FALSE (ports.volEnvelope.perSample);
    EXPECT_EQ (ports.volEnvelope.data[0], 0.0f);
    EXPECT_EQ (ports.segmentSpeedType.getStepIndex(), vn::OscSync::fixedRetrig);
    EXPECT_EQ (ports.segmentSpeedType.read(), 4.0f / 7.0f);
    EXPECT_EQ (ports.segmentQuality.getStepIndex(), 0);
    EXPECT_FLOAT_EQ (envelope->speedScale, 0.0801497251f);
    EXPECT_EQ (envelope->silence, 1.0 / 16384.0);

    // One cycle of the shape lasts T seconds: 0.02 * 2^(18 u) = 1 / T.
    for (float t : { 0.01f, 0.5f, 2.0f, 32.0f })
        EXPECT_NEAR (0.02 * std::pow (2.0, 18.0 * envelope->speedForTime (t)), 1.0 / t, 1e-4 / t) << t;
    EXPECT_EQ (envelope->speedForTime (0.0f), 1.0f);
    EXPECT_EQ (envelope->speedForTime (60.0f), 0.0f);
}

// Stage lengths for each time law; -1 in a column means it is not looked at.
TEST_F (EnvelopeFixture, StageLengthTable)
{
    struct Row
    {
        const char* label;
        float attack, decay;
        float amount;
        long attackLength, decayLength;
    };
    const Row rows[] = {
        { "attack 1", 1.0f, 0.0f, 1.0f, 1411200, -1 },
        { "attack 0.5", 0.5f, 0.0f, 1.0f, (long) (2.0f * 44100.0f), -1 },
        { "volume decay 1: 16 s", 0.0f, 1.0f, 1.0f, 0, 705600 },
        { "EG decay 1 at amount 0.5: 8 s", 0.0f, 1.0f, 0.5f, 0, 352800 },
        { "EG decay 1 at amount 2 (s = 1): 32 s", 0.0f, 1.0f, 2.0f, 0, 1411200 },
        { "negative level scale: no decay", 0.0f, 1.0f, -1.0f, 0, 0 },
        { "time far beyond range saturates", 40.0f, 0.0f, 1.0f, EgWave::maxLength, -1 },
    };
    for (const auto& row : rows)
    {
        ports.egAttack[0].write (row.attack);
        ports.egDecay[0].write (row.decay);
        ports.egLoop[0].write (0.5f);
        ports.egRelease[0].write (0.5f);
        eg1->noteOn (row.amount, true);
        eg1->render (1);
        if (row.attackLength > 0)
        {
            EXPECT_EQ (eg1->stage, EgWave::attack) << row.label;
            EXPECT_EQ (eg1->rampRemaining, row.attackLength - 1) << row.label;
            continue;
        }
        if (row.decayLength > 0)
        {
            EXPECT_EQ (eg1->stage, EgWave::decay) << row.label;
            EXPECT_EQ (eg1->decayRemaining, row.decayLength - 1) << row.label;
        }
        else
        {
            EXPECT_EQ (eg1->stage, EgWave::loop) << row.label;
        }
    }

    // Release from level 1.0: the fall reaches 2^-14 after about int(32 r^4 fs) samples.
    setShape (10, 1.0f);
    setTimes (0.1f, 0.0f, 0.5f, 0.5f);
    envelope->noteOn (1.0f, true);
    envelope->render (100);
    EXPECT_EQ (ports.volEnvelope.data[99], 1.0f);
    envelope->requestRelease();
    envelope->render (1);
    EXPECT_EQ (envelope->stage, EgWave::release);
    const long fall = (long) (2.0f * 44100.0f);  // 32 * 0.5^4 s
    EXPECT_NEAR (envelope->releaseRemaining + 1, fall, 1);
    long samples = 1;
    while (! envelope->isIdle())
    {
        envelope->render (512);
        samples += 512;
    }
    EXPECT_NEAR (samples, fall, 512);

    // Fast release from 0.5 at 44.1 kHz: 1,101 samples (float rounding of the count).
    setShape (10, 0.0f);
    envelope->noteOn (1.0f, true);
    envelope->render (100);
    EXPECT_EQ (ports.volEnvelope.data[99], 0.5f);
    envelope->requestFade();
    envelope->requestRelease();
    envelope->render (1);
    EXPECT_EQ (envelope->stage, EgWave::fastRelease);
    EXPECT_EQ (envelope->fadeRemaining + 1, 1101);
    EXPECT_EQ (envelope->fadeStep, (double) (-1.0f / 2205.0f));
}

//==============================================================================
// The same notes rendered with host blocks of 1, 7, 64, 512 and mixed sizes give identical
// output: attack, decay, loop, release; a soft restart with its ramp; a fade during the release.
TEST_F (EnvelopeFixture, OutputDoesNotDependOnHostBlockSizes)
{
    const std::vector<std::vector<int>> splits = { { 1 }, { 7 }, { 64 }, { 512 }, { 3, 512, 100, 1, 77, 300, 2, 64, 511 } };
    std::vector<std::vector<float>> results;
    for (const auto& sizes : splits)
    {
        std::vector<float> out;
        size_t turn = 0;
        envelope->noteOn (1.0f, true);
        render (*envelope, 20000, sizes, out, turn);  // attack 11,430, decay 5,715, then loop
        EXPECT_EQ (envelope->stage, EgWave::loop);
        envelope->requestRelease();
        render (*envelope, 3000, sizes, out, turn);
        envelope->noteOn (1.0f, false);  // soft restart from inside the release
        render (*envelope, 15000, sizes, out, turn);
        envelope->requestRelease();
        render (*envelope, 2000, sizes, out, turn);
        envelope->requestFade();
        render (*envelope, 3000, sizes, out, turn);
        EXPECT_TRUE (envelope->isIdle());
        results.push_back (out);
    }
    for (size_t s = 1; s < results.size(); ++s)
    {
        ASSERT_EQ (results[s].size(), results[0].size());
        for (size_t i = 0; i < results[0].size(); ++i)
            ASSERT_EQ (results[s][i], results[0][i]) << "split " << s << " sample " << i;
    }

    // The stitched curve has no steps: neighbouring samples stay close everywhere.
    const auto& out = results[0];
    float largest = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
        largest = std::max (largest, std::abs (out[i] - out[i - 1]));
    EXPECT_LT (largest, 0.002f);
    // The fade reached 0 linearly, without a jump at its end.
    EXPECT_EQ (out.back(), 0.0f);
}

TEST_F (EnvelopeFixture, SoftRestartRampsToTheDecayStart)
{
    setShape (10, -0.6f);  // attack holds 0.2
    setTimes (1.0f / std::pow (32.0f, 0.25f) * std::pow (1.0f, 0.25f), 0.5f, 0.5f, 0.5f);  // T(attack) = 1 s
    const long attackLength = EgWave::sampleCount (EgWave::segmentTime (ports.volAttack.read()), 44100.0f);
    envelope->noteOn (1.0f, true);
    envelope->render (10);
    EXPECT_FLOAT_EQ (ports.volEnvelope.data[9], 0.2f);
    const double start = envelope->level;
    EXPECT_EQ (start, (double) ports.volEnvelope.data[9]);
    envelope->noteOn (1.0f, false);
    envelope->render (1);
    EXPECT_EQ (envelope->stage, EgWave::ramp);
    const long expectedLength = (long) ((1.0 - start) * (double) attackLength);
    EXPECT_EQ (envelope->rampRemaining + 1, expectedLength);
    EXPECT_DOUBLE_EQ (envelope->rampStep, (1.0 - start) / (expectedLength + 1.0));
    EXPECT_EQ (ports.volEnvelope.data[0], (float) (start + envelope->rampStep));
    std::vector<float> out = renderAll (expectedLength + 10, { 128 });
    // The last ramp sample is one step below the target; then the decay starts at its top.
    EXPECT_NEAR (out[(size_t) expectedLength - 2], 1.0 - envelope->rampStep, 1e-6);
    EXPECT_NEAR (out[(size_t) expectedLength - 1], 1.0f, 1e-3);
    EXPECT_EQ (envelope->stage, EgWave::decay);

    // A level at or above the target ramps down over the full attack length.
    setShape (11, -0.5f);  // target 0.25
    envelope->noteOn (1.0f, false);
    envelope->render (1);
    EXPECT_EQ (envelope->rampRemaining + 1, attackLength);
    EXPECT_LT (envelope->rampStep, 0.0);
}

TEST_F (EnvelopeFixture, StageTransitionsAtTheEdges)
{
    // Attack time 0: the first sample already comes from the Decay shape.
    setTimes (0.0f, 0.5f, 0.5f, 0.5f);
    envelope->noteOn (1.0f, true);
    envelope->render (4);
    EXPECT_EQ (envelope->stage, EgWave::decay);
    EXPECT_NEAR (ports.volEnvelope.data[0], 1.0f, 1e-3);

    // Loop value 0.04 with the key held: the release follows the decay at once.
    setTimes (0.1f, 0.1f, 0.04f, 0.5f);
    envelope->noteOn (1.0f, true);
    const long attackAndDecay = EgWave::sampleCount (EgWave::segmentTime (0.1f), 44100.0f)
                                + EgWave::sampleCount (0.0001f * 16.0f * 0.5f * 2.0f, 44100.0f);
    renderAll (attackAndDecay + 1, { 64 });
    EXPECT_EQ (envelope->stage, EgWave::release);

    // Release value 0: one sample at the current level, then idle.
    setShape (10, 0.0f);
    setTimes (0.2f, 0.0f, 0.5f, 0.0f);
    envelope->noteOn (1.0f, true);
    envelope->render (20);
    envelope->requestRelease();
    envelope->render (5);
    EXPECT_EQ (ports.volEnvelope.data[0], 0.5f);
    EXPECT_EQ (ports.volEnvelope.data[1], 0.0f);
    EXPECT_TRUE (envelope->isIdle());
    envelope->render (5);
    EXPECT_FALSE (ports.volEnvelope.perSample);

    // Release in the middle of the attack starts from the last attack sample.
    fillSlot (ports.waveSlots[10], [] (double x) { return (float) (2.0 * x - 1.0); });
    setTimes (0.5f, 0.5f, 0.5f, 0.3f);
    envelope->noteOn (1.0f, true);
    envelope->render (300);
    const float last = ports.volEnvelope.data[299];
    EXPECT_GT (last, 0.0f);
    envelope->requestRelease();
    envelope->render (2);
    EXPECT_EQ (ports.volEnvelope.data[0], (float) ((double) last * envelope->releaseFactor));
    EXPECT_EQ (ports.volEnvelope.data[1], (float) ((double) last * envelope->releaseFactor * envelope->releaseFactor));

    // A release request at a level already silent goes straight to idle.
    envelope->noteOn (1.0f, true);
    envelope->requestRelease();
    envelope->render (8);
    EXPECT_TRUE (envelope->isIdle());
}

TEST_F (EnvelopeFixture, FadeActsOnlyThroughTheRelease)
{
    setShape (10, 0.0f);
    setShape (11, 0.0f);
    setShape (12, 0.0f);
    setTimes (0.1f, 0.1f, 0.5f, 0.5f);
    envelope->noteOn (1.0f, true);
    renderAll (5000, { 512 });
    EXPECT_EQ (envelope->stage, EgWave::loop);
    envelope->requestFade();  // while the loop plays: nothing changes until note-off
    const auto held = renderAll (1000, { 100 });
    EXPECT_EQ (envelope->stage, EgWave::loop);
    EXPECT_EQ (held.back(), 0.5f);
    envelope->requestRelease();
    const auto fade = renderAll (1200, { 64 });
    // A linear fall from 0.5 of 1/2205 per sample, 1,101 samples, then idle.
    EXPECT_FLOAT_EQ (fade[0], (float) (0.5 - 1.0 / 2205.0));
    EXPECT_NEAR (fade[1099] - fade[1100], 1.0 / 2205.0, 1e-6);
    EXPECT_LT (fade[1100], 2.0 / 2205.0);
    EXPECT_EQ (fade[1101], 0.0f);
    EXPECT_TRUE (envelope->isIdle());

    // A fade request during the release switches to the linear fall from the current level.
    envelope->noteOn (1.0f, true);
    renderAll (5000, { 512 });
    envelope->requestRelease();
    renderAll (300, { 512 });
    EXPECT_EQ (envelope->stage, EgWave::release);
    const float level = ports.volEnvelope.data[299];
    envelope->requestFade();
    envelope->render (1);
    EXPECT_EQ (envelope->stage, EgWave::fastRelease);
    EXPECT_FLOAT_EQ (ports.volEnvelope.data[0], (float) ((double) level - 1.0 / 2205.0));
}

// Arithmetic guards: a Decay shape starting at the bottom (target 0), a negative level scale
// and time values far beyond their range never give negative or overflowing lengths.
TEST_F (EnvelopeFixture, GuardedArithmetic)
{
    setShape (11, -1.0f);
    setTimes (0.2f, 0.2f, 0.2f, 0.2f);
    envelope->noteOn (-0.5f, true);  // level scale -0.25: the output runs below 0
    renderAll (3000, { 256 });
    envelope->noteOn (1.0f, false);  // ramp to a target of 0 from a negative level
    envelope->render (8);
    EXPECT_GE (envelope->rampRemaining, 0);
    EXPECT_TRUE (std::isfinite (envelope->rampStep));

    for (float extreme : { 1000.0f, -1000.0f, 1e30f })
    {
        setTimes (extreme, extreme, extreme, extreme);
        envelope->noteOn (1.0f, true);
        renderAll (600, { 512 });
        EXPECT_GE (envelope->rampRemaining, 0);
        EXPECT_GE (envelope->decayRemaining, 0);
        envelope->requestRelease();
        const auto out = renderAll (600, { 300 });
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v)) << extreme;
        EXPECT_GE (envelope->releaseRemaining, 0);
    }

    // At 192 kHz the longest times still fit.
    root.math->setSampleRate (192000.0);
    setTimes (1.0f, 1.0f, 1.0f, 1.0f);
    eg1->noteOn (10.0f, true);  // level scale 5: decay 160 s
    ports.egAttack[0].write (0.0f);
    ports.egDecay[0].write (1.0f);
    eg1->render (1);
    EXPECT_EQ (eg1->decayRemaining + 1, (long) (160.0f * 192000.0f));
}

// Three envelopes rendered together give, block after block, what each gives rendered alone:
// through attack, decay and loop (the blocks the shared loop plays), the edges between them,
// a loop time change, a release, a fade and soft and hard restarts.
TEST_F (EnvelopeFixture, RenderedTogetherMatchesOneByOne)
{
    using Mono = vn::Port<1, 512, 0>;
    vn::Port<1, 1, 0> times[3][4];
    Mono outputs[2][3];
    std::unique_ptr<EgWave> sets[2][3];
    for (int s = 0; s < 2; ++s)
        for (int e = 0; e < 3; ++e)
            sets[s][e] = std::make_unique<EgWave> (&root, EgWave::PortRecord { &ports.waveSlots[10 + 3 * e], &ports.waveSlots[11 + 3 * e],
                                                                               &ports.waveSlots[12 + 3 * e], &times[e][0], &times[e][1],
                                                                               &times[e][2], &times[e][3], &outputs[s][e] });
    for (int e = 0; e < 3; ++e)
    {
        fillSlot (ports.waveSlots[10 + 3 * e], [e] (double x) { return (float) (2.0 * x - 1.0) * (1.0f - 0.1f * e); });
        fillSlot (ports.waveSlots[11 + 3 * e], [] (double x) { return (float) (1.0 - x); });
        fillSlot (ports.waveSlots[12 + 3 * e], [e] (double x) { return (float) (0.3 * std::sin (2.0 * M_PI * (x + 0.2 * e))); });
        const float t[4] = { 0.12f + 0.03f * e, 0.15f, 0.2f + 0.05f * e, 0.2f };
        for (int k = 0; k < 4; ++k)
            times[e][k].write (t[k]);
    }
    const auto bitsOf = [] (float f) {
        std::uint32_t b;
        std::memcpy (&b, &f, sizeof (b));
        return b;
    };
    const int sizes[] = { 512, 17, 1, 512, 300, 64, 512 };
    int checked = 0;
    for (int block = 0; block < 700; ++block)
    {
        // Events for all envelopes of both sets alike.
        for (int s = 0; s < 2; ++s)
            for (int e = 0; e < 3; ++e)
            {
                EgWave& eg = *sets[s][e];
                if (block == 0)
                    eg.noteOn (0.8f + 0.1f * e, true);
                if (block == 150 && e == 1)
                    eg.noteOn (0.6f, false);
                if (block == 300 + 40 * e)
                    eg.requestRelease();
                if (block == 330 && e == 2)
                    eg.requestFade();
                if (block == 400)
                    eg.noteOn (1.0f, true);
            }
        if (block == 200)
            times[0][2].write (0.35f);
        const int n = sizes[block % 7];
        EgWave* together[3] = { sets[0][0].get(), sets[0][1].get(), sets[0][2].get() };
        EgWave::renderTogether (together, 3, n);
        for (auto& eg : sets[1])
            eg->render (n);
        for (int e = 0; e < 3; ++e)
        {
            ASSERT_EQ (sets[0][e]->stage, sets[1][e]->stage) << "block " << block << " envelope " << e;
            ASSERT_EQ (outputs[0][e].perSample, outputs[1][e].perSample) << "block " << block << " envelope " << e;
            for (int i = 0; i < (outputs[1][e].perSample ? n : 1); ++i)
                ASSERT_EQ (bitsOf (outputs[0][e].data[i]), bitsOf (outputs[1][e].data[i]))
                    << "block " << block << " envelope " << e << " sample " << i;
            ASSERT_EQ (sets[0][e]->attackPlayer->phase, sets[1][e]->attackPlayer->phase);
            ASSERT_EQ (sets[0][e]->loopPlayer->phase, sets[1][e]->loopPlayer->phase);
            checked += outputs[1][e].perSample ? 1 : 0;
        }
    }
    EXPECT_GT (checked, 1000);
}
} // namespace
