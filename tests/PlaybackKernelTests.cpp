// The wave-table players on plain buffers: the production kernels against the scalar model of
// OscillatorReference.h, bit for bit, and the level, weight, rounding and wrap rules by hand.

#include "synth/PlaybackKernels.h"
#include "OscillatorReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using namespace vn;

// Twelve levels of 8,192, 4,096, ... 4 samples add up to 16,384 - 4 = 16,380. The phase table has
// 32 entries for each of these, 524,160 in all, so its level g starts at 32 x levelOffset (g).
constexpr int pyramidSize = 16380;
constexpr int phaseTableSize = 524160;

// Noise makes neighbouring entries unrelated, so a wrong index, level or weight shows in the
// output. The two cells differ, which exposes a cell that reads the other's tables. The fixed seed
// makes a failure repeat.
struct RandomTables
{
    std::vector<float> pyramid[2], phases[2];

    RandomTables()
    {
        std::mt19937 rng (1234);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (int c = 0; c < 2; ++c)
        {
            pyramid[c].resize (pyramidSize);
            phases[c].resize (phaseTableSize);
            for (auto& v : pyramid[c])
                v = u (rng);
            for (auto& v : phases[c])
                v = u (rng);
        }
    }
};

const RandomTables& tables()
{
    static const RandomTables t;
    return t;
}

// Compares the stored bits, because == would take -0 and +0 as equal and would fail a not-a-number
// that both sides produce alike.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }

struct Case
{
    int cells = 1;
    bool oneShot = false;
    double rate = 440.0;
    double sampleRate = 44100.0;
    int quality = 0;
    double phase = 0.0;
    bool rateMod = false;
    bool phaseMod = false;
    int numSamples = 512;
};

std::string describe (const Case& c)
{
    std::ostringstream s;
    s.precision (17);
    s << "cells " << c.cells << " oneShot " << c.oneShot << " rate " << c.rate << " fs " << c.sampleRate << " q "
      << c.quality << " phase " << c.phase << " rm " << c.rateMod << " pm " << c.phaseMod << " n " << c.numSamples;
    return s.str();
}

// Runs one case through both models and compares outputs, phase and end. With held, the
// production side gets the rate factor as a held constant: rm[0] only, the rest of its block
// not a number (the model reads the filled block).
void compare (const Case& c, const std::vector<float>& rm, const std::vector<float>& pm, bool held = false)
{
    const auto& t = tables();
    std::vector<float> outP[2], outR[2];
    for (int k = 0; k < 2; ++k)
    {
        // 7 marks samples not written. All 512 are compared later, so a write past the requested
        // length, or into the second cell of a one-cell run, shows up as a difference.
        outP[k].assign (512, 7.0f);
        outR[k].assign (512, 7.0f);
    }

    playback::BlockRequest request;
    request.rate = c.rate;
    request.sampleRate = c.sampleRate;
    request.qualityStep = c.quality;
    std::vector<float> heldRm (512, std::numeric_limits<float>::quiet_NaN());
    heldRm[0] = rm[0];
    request.rateModulation = c.rateMod ? (held ? heldRm.data() : rm.data()) : nullptr;
    request.rateModulationHeld = held;
    request.phaseModulation = c.phaseMod ? pm.data() : nullptr;
    playback::Cell cells[2];
    for (int k = 0; k < 2; ++k)
        cells[k] = { t.pyramid[k].data(), t.phases[k].data(), outP[k].data() };

    double phaseP = c.phase;
    bool endedP = false;
    int writtenP = 0;
    if (c.cells == 1)
        writtenP = c.oneShot ? playback::renderTables<1, true> (request, cells, phaseP, c.numSamples, endedP)
                             : playback::renderTables<1, false> (request, cells, phaseP, c.numSamples, endedP);
    else
        writtenP = c.oneShot ? playback::renderTables<2, true> (request, cells, phaseP, c.numSamples, endedP)
                             : playback::renderTables<2, false> (request, cells, phaseP, c.numSamples, endedP);

    reference::Block b;
    b.cells = c.cells;
    for (int k = 0; k < 2; ++k)
    {
        b.pyramid[k] = t.pyramid[k].data();
        b.phases[k] = t.phases[k].data();
        b.out[k] = outR[k].data();
    }
    b.rate = c.rate;
    b.sampleRate = c.sampleRate;
    b.quality = c.quality;
    b.rm = c.rateMod ? rm.data() : nullptr;
    b.pm = c.phaseMod ? pm.data() : nullptr;
    b.oneShot = c.oneShot;
    double phaseR = c.phase;
    bool endedR = false;
    const int writtenR = reference::render (b, phaseR, c.numSamples, endedR);

    // Counts, end flag and phase come before the samples, so the coarsest difference is the one
    // reported. A failed ASSERT leaves only this function; the caller has to test HasFatalFailure
    // to stop its loops.
    ASSERT_EQ (writtenP, writtenR) << describe (c) << (held ? " held" : "");
    ASSERT_EQ (endedP, endedR) << describe (c);
    ASSERT_TRUE (sameBits (phaseP, phaseR)) << describe (c) << " phase " << phaseP << " vs " << phaseR;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (sameBits (outP[k][i], outR[k][i]))
                << describe (c) << " cell " << k << " sample " << i << ": " << outP[k][i] << " vs " << outR[k][i];
}

TEST (PlaybackKernels, MatchTheScalarModelBitForBitOverRandomBlocks)
{
    std::mt19937 rng (99);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    // Quality 4 re-evaluates the level every 16 samples under rate modulation: 16 fills one
    // segment and 17 starts a second with a single sample. At 0 nothing may be written.
    const int lengths[] = { 0, 1, 3, 16, 17, 512 };
    // 5.38330078125 is 44,100 / 8,192, one entry of level 0 per sample, and 5.3833 lies just below
    // it. At 11,025 and 16,537.5 the top crossfade reaches steps 2 and 3.
    const double rates[] = { 0.0, -20.0, 0.02, 1.0, 5.38330078125, 5.3833, 100.0, 440.0, 5512.5, 11025.0, 14000.0,
                             16537.5, 20000.0, 44100.0, 1.0e6, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };

    std::vector<float> rm (512), pm (512);
    int cases = 0;
    for (int round = 0; round < 6; ++round)
        for (int cells = 1; cells <= 2; ++cells)
            for (int oneShot = 0; oneShot <= 1; ++oneShot)
                for (int quality = 0; quality <= 4; ++quality)
                    for (int rateMod = 0; rateMod <= 1; ++rateMod)
                        for (int phaseMod = 0; phaseMod <= 1; ++phaseMod)
                            for (int n : lengths)
                            {
                                Case c;
                                c.cells = cells;
                                c.oneShot = oneShot != 0;
                                c.quality = quality;
                                c.rateMod = rateMod != 0;
                                c.phaseMod = phaseMod != 0;
                                c.numSamples = n;
                                c.sampleRate = sampleRates[(cases / 3) % 4];
                                // Mostly log-uniform rates 0.1 Hz .. 22 kHz, sometimes a listed edge.
                                if (cases % 5 == 0)
                                    c.rate = rates[(cases / 5) % (sizeof (rates) / sizeof (rates[0]))];
                                else
                                    c.rate = 0.1 * std::pow (2.0, unit (rng) * 17.7);
                                // Phases near integers and far away as well as ordinary ones.
                                switch (cases % 4)
                                {
                                    case 0: c.phase = unit (rng); break;
                                    // At most 1e-8 below an integer from -4 to 4, where wrapPhase
                                    // goes up to the integer and leaves a phase of zero or just
                                    // below it.
                                    case 1: c.phase = std::round (unit (rng) * 8.0 - 4.0) - 1.0e-8 * unit (rng); break;
                                    case 2: c.phase = unit (rng) * 2000.0 - 1000.0; break;
                                    // A one-shot starts between 0.98 and 0.984, so that it can
                                    // pass 1 inside a short block: at 440 Hz and 44,100 Hz the
                                    // step is about 0.00998, and three steps from 0.98 give
                                    // 1.0099.
                                    default: c.phase = c.oneShot ? 0.98 + 0.004 * unit (rng) : unit (rng) * 3.0 - 1.5; break;
                                }
                                // Rate factors: a held value (as a filled constant), a slow
                                // glide, values that change at every sample, or a held value
                                // whose last sample in the block differs.
                                const int rmKind = (cases / 2) % 4;
                                const float held = (float) (0.25 + 4.0 * unit (rng));
                                for (int i = 0; i < 512; ++i)
                                {
                                    // Kind 3 is filled like kind 0 and gets its differing sample
                                    // after the loop. The glide of kind 1 reaches 1.511 times its
                                    // start. Kind 2 makes about one factor in twenty negative, so
                                    // the phase can also run backwards.
                                    if (rmKind == 0 || rmKind == 3)
                                        rm[i] = held;
                                    else if (rmKind == 1)
                                        rm[i] = held * (1.0f + 0.001f * (float) i);
                                    else
                                        rm[i] = (float) (0.1 + 3.0 * unit (rng)) * (unit (rng) < 0.05 ? -1.0f : 1.0f);
                                    pm[i] = (float) (unit (rng) * 4.0 - 2.0);
                                }
                                // The differing sample sits at n - 1, not at the end of the
                                // buffer, so that the block includes it. It exposes a shortcut
                                // that takes a block as held from its first values. n = 0 has no
                                // last sample.
                                if (rmKind == 3 && n > 0)
                                    rm[(size_t) (n - 1)] = held * 1.5f;
                                compare (c, rm, pm);
                                // The held form can be compared only where the whole block really
                                // is one value, because the model is still given the filled block.
                                if (rmKind == 0 && c.rateMod)
                                    compare (c, rm, pm, true);
                                if (HasFatalFailure())
                                    return;
                                ++cases;
                            }
    EXPECT_GT (cases, 2000);
}

TEST (PlaybackKernels, LevelChoiceAndQualityFallback)
{
    struct Row
    {
        double rate;
        int level;
    };
    // The level is the whole part of log2 (rate / 5.38330078125), held to 0 .. 10: 440 / 5.3833 =
    // 81.7 lies between 64 and 128, so level 6. 10 is the top because a crossfade also reads the
    // next level, and 11 is the last.
    const Row rows[] = { { 5.38330078125, 0 }, { 5.3, 0 }, { 10.7666015625, 1 }, { 440.0, 6 }, { 261.6256, 5 },
                         { 5512.5, 10 }, { 11025.0, 10 }, { 20000.0, 10 }, { 0.0, 0 }, { -5.0, 0 },
                         { std::numeric_limits<double>::quiet_NaN(), 0 },
                         { std::numeric_limits<double>::infinity(), 10 },
                         { -std::numeric_limits<double>::infinity(), 0 } };
    for (const auto& r : rows)
        EXPECT_EQ (playback::levelForRate (r.rate), r.level) << r.rate;

    // The same level as the logarithm rule for every single-precision rate within 65,536 units
    // of each octave's start (where the rule's rounding decides), and for every 61st rate
    // between, up to where every rate is level 10 for long.
    int mismatches = 0;
    const auto check = [&] (float c) {
        if (mismatches < 10 && playback::levelForRate (c) != reference::level (c))
        {
            ADD_FAILURE() << "rate " << c << ": " << playback::levelForRate (c) << " vs " << reference::level (c);
            ++mismatches;
        }
    };
    for (int e = 0; e <= 13; ++e)
    {
        float c = std::ldexp (5.38330078125f, e);
        // Steps down 65,536 representable values, so the next loop covers both sides of the
        // boundary: from 65,536 units below it to 65,535 above.
        for (int k = 0; k < 65536; ++k)
            c = std::nextafter (c, 0.0f);
        for (int k = 0; k < 2 * 65536; ++k, c = std::nextafter (c, 1.0e9f))
            check (c);
    }
    const auto bitsOf = [] (float f) {
        std::uint32_t b;
        std::memcpy (&b, &f, sizeof (b));
        return b;
    };
    // Bit patterns of positive floats rise with their values, so adding 61 to the pattern moves up
    // by 61 representable floats. That makes nearly 1.9 million checks, spread evenly within each
    // octave.
    for (std::uint32_t b = bitsOf (5.38330078125f); b < bitsOf (65536.0f); b += 61)
    {
        float c;
        std::memcpy (&c, &b, sizeof (c));
        check (c);
    }

    // Below 5.38330078125 Hz the qualities 4 and 3 drop by two, to 2 and 1. The boundary itself
    // keeps its quality, and quality 2 stays as it is.
    EXPECT_EQ (playback::qualityForRate (4, 5.0), 2);
    EXPECT_EQ (playback::qualityForRate (3, 5.0), 1);
    EXPECT_EQ (playback::qualityForRate (4, 5.38330078125), 4);
    EXPECT_EQ (playback::qualityForRate (4, 100.0), 4);
    EXPECT_EQ (playback::qualityForRate (2, 1.0), 2);
}

TEST (PlaybackKernels, CrossfadeWeightsFollowTheStep)
{
    // 440 Hz reads levels 6 and 7 with s = 440 x 128 / 44,100.
    const double s = 440.0 * playback::levelStepFactor (6);
    // Between steps 1 and 2 the weights are w0 = 2 - s and w1 = s - 1, so they add up to 1.
    const auto w = playback::weightsForStep (s);
    EXPECT_NEAR (s, 1.277098, 1e-6);
    EXPECT_NEAR (w.w0, 0.722902, 1e-6);
    EXPECT_NEAR (w.w1, 0.277098, 1e-6);

    // Below step 1 the level itself plays alone. Above 2 only the next level is left and its
    // weight falls as 3 - s, so 2.5 gives 0.5 and anything from 3 on gives silence.
    EXPECT_EQ (playback::weightsForStep (0.5).w0, 1.0);
    EXPECT_EQ (playback::weightsForStep (0.5).w1, 0.0);
    EXPECT_EQ (playback::weightsForStep (2.0).w0, 0.0);
    EXPECT_EQ (playback::weightsForStep (2.0).w1, 1.0);
    EXPECT_EQ (playback::weightsForStep (2.5).w1, 0.5);
    EXPECT_EQ (playback::weightsForStep (3.0).w1, 0.0);
    EXPECT_EQ (playback::weightsForStep (3.5).w1, 0.0);
    // Both weights are 0, so a step that is not a number mutes the output instead of spreading
    // into it.
    EXPECT_EQ (playback::weightsForStep (std::numeric_limits<double>::quiet_NaN()).w0, 0.0);
    EXPECT_EQ (playback::weightsForStep (std::numeric_limits<double>::quiet_NaN()).w1, 0.0);
    // Level 10 from 11,025 Hz: level 11 alone, fading to silence at 16,537.5 Hz.
    EXPECT_DOUBLE_EQ (11025.0 * playback::levelStepFactor (10), 2.0);
    EXPECT_DOUBLE_EQ (16537.5 * playback::levelStepFactor (10), 3.0);
}

TEST (PlaybackKernels, PhaseWrapAndRounding)
{
    // About 1e-8 below the next integer the phase already wraps, so the result can be slightly
    // negative; 1.6e-8 below it the phase stays. Code that uses the result cannot rely on 0 <=
    // phase.
    EXPECT_NEAR (playback::wrapPhase (0.99999999), -1.0e-8, 1e-12);
    EXPECT_EQ (playback::wrapPhase (0.999999984), 0.999999984);
    EXPECT_NEAR (playback::wrapPhase (-0.3), 0.7, 1e-15);
    EXPECT_EQ (playback::wrapPhase (7.25), 0.25);
    // Ties go to the even integer. The result is the low 32 bits, so a negative integer reads back
    // through a signed cast, as -2 does below.
    EXPECT_EQ (playback::nearestLow32 (2.5), 2u);
    EXPECT_EQ (playback::nearestLow32 (3.5), 4u);
    EXPECT_EQ (playback::nearestLow32 (-0.5), 0u);
    EXPECT_EQ (static_cast<std::int32_t> (playback::nearestLow32 (-1.5)), -2);
    // Truncation goes towards zero, so a slightly negative phase times a level size still gives
    // entry 0, not -1.
    EXPECT_EQ (playback::truncate64 (-0.75), 0);
    EXPECT_EQ (playback::truncate64 (5.99), 5);
}

// Tables that hold their own index show exactly which entry each sample read.
struct IndexTables
{
    // Floats hold every integer up to 2^24 = 16,777,216 exactly, and the largest index is 524,159,
    // so the tests can compare for equality.
    std::vector<float> pyramid, phases;
    IndexTables() : pyramid (pyramidSize), phases (phaseTableSize)
    {
        for (int i = 0; i < pyramidSize; ++i)
            pyramid[(size_t) i] = (float) i;
        for (int i = 0; i < phaseTableSize; ++i)
            phases[(size_t) i] = (float) i;
    }
};

TEST (PlaybackKernels, ReadsTheEntryTheIndexRulesName)
{
    static const IndexTables t;
    float out[16];
    playback::Cell cell { t.pyramid.data(), t.phases.data(), out };
    playback::BlockRequest r;
    bool ended = false;

    // 440 Hz, q 0: level 6 (128 samples from 8,192 + 4,096 + ... = 16,128), truncated index.
    r.rate = 440.0;
    r.qualityStep = 0;
    double phase = 0.5;
    playback::renderTables<1, false> (r, &cell, phase, 2, ended);
    // 0.5 x 128 = 64. The second sample is one step on: 0.509977 x 128 = 65.28, truncated to 65.
    EXPECT_EQ (out[0], (float) (playback::levelOffset (6) + 64));
    EXPECT_EQ (out[1], (float) (playback::levelOffset (6) + (int) ((0.5 + 440.0 / 44100.0) * 128)));

    // q 1: the nearest 32-phase entry; 1/64 of an entry past a tie rounds to even.
    r.qualityStep = 1;
    phase = 3.0 / (32.0 * 128.0) * 0.5;  // exactly 1.5 entries: ties to 2
    playback::renderTables<1, false> (r, &cell, phase, 1, ended);
    EXPECT_EQ (out[0], (float) (32 * playback::levelOffset (6) + 2));

    // A phase of -1/4 wraps to 3/4 before reading.
    r.qualityStep = 0;
    phase = -0.25;
    playback::renderTables<1, false> (r, &cell, phase, 1, ended);
    EXPECT_EQ (out[0], (float) (playback::levelOffset (6) + 96));

    // One cycle per sample or more stays inside the level.
    r.rate = 44100.0 * 3.0;
    r.qualityStep = 1;
    phase = 0.1;
    playback::renderTables<1, false> (r, &cell, phase, 16, ended);
    // Level 10 holds 8 x 32 = 256 entries, 523,776 to 524,031; an index of 256 would already read
    // level 11.
    for (float v : out)
    {
        EXPECT_GE (v, (float) (32 * playback::levelOffset (10)));
        EXPECT_LT (v, (float) (32 * playback::levelOffset (11)));
    }
}

TEST (PlaybackKernels, NormalBandlimitedReevaluatesEvery16SamplesWithRateModulation)
{
    // Levels filled with constants g + 1 show the weights: a value of (g + 1) w0 + (g + 2) w1.
    static std::vector<float> pyramid (pyramidSize), phases (phaseTableSize);
    for (int g = 0; g < 12; ++g)
        for (int i = 0; i < 32 * playback::levelSize (g); ++i)
            phases[(size_t) (32 * playback::levelOffset (g) + i)] = (float) (g + 1);
    float out[40];
    float rm[40];
    for (int i = 0; i < 40; ++i)
        rm[i] = i < 16 ? 1.0f : 2.0f;  // 440 Hz for 16 samples, then 880 Hz
    playback::Cell cell { pyramid.data(), phases.data(), out };
    playback::BlockRequest r;
    r.rate = 440.0;
    r.rateModulation = rm;
    bool ended = false;

    r.qualityStep = 4;
    double phase = 0.0;
    playback::renderTables<1, false> (r, &cell, phase, 40, ended);
    // Level 6 holds 7 and level 7 holds 8, so 440 Hz gives 7 + 0.277098. 880 Hz moves up one level
    // with the same step, 880 x 64 / 44,100 = 1.277098, and so gives 1 more.
    const float first = (float) (0.277098 * 8 + 0.722902 * 7);
    EXPECT_NEAR (out[0], first, 1e-5);
    EXPECT_EQ (out[15], out[0]);
    EXPECT_NEAR (out[16], (float) (0.277098 * 9 + 0.722902 * 8), 1e-5);  // 880 Hz: levels 7 and 8
    EXPECT_EQ (out[39], out[16]);

    // q 3 keeps the level and weights of the first sample for the whole block.
    r.qualityStep = 3;
    phase = 0.0;
    playback::renderTables<1, false> (r, &cell, phase, 40, ended);
    EXPECT_EQ (out[39], out[0]);
    EXPECT_NEAR (out[0], first, 1e-5);
}

TEST (PlaybackKernels, ANonFiniteRatePlaysSilenceAndKeepsThePhase)
{
    static const IndexTables t;
    float out[8];
    playback::Cell cell { t.pyramid.data(), t.phases.data(), out };
    for (double rate : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        for (int q = 0; q <= 4; ++q)
        {
            playback::BlockRequest r;
            r.rate = rate;
            r.qualityStep = q;
            double phase = 0.3;
            bool ended = false;
            // Not 0, so the test shows that silence is written and not left over.
            std::fill (out, out + 8, 5.0f);
            // The extra parentheses keep the comma of the template arguments from splitting the
            // macro's arguments. All 8 samples count as written, and the one-shot does not end.
            EXPECT_EQ ((playback::renderTables<1, true> (r, &cell, phase, 8, ended)), 8);
            EXPECT_FALSE (ended);
            // A sum with a non-finite step would spoil the phase for later blocks too, so it has
            // to come back unchanged.
            EXPECT_EQ (phase, 0.3);
            for (float v : out)
                EXPECT_EQ (v, 0.0f);
        }
}
} // namespace
