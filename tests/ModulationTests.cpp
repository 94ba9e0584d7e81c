/*
 * Runs the voice and global modulation nodes, the parameter smoother and pitch glide on small
 * ports, and checks the results against formulas worked out again beside each test. A node gets
 * pointers to its ports once, at construction; a test then writes sources and amounts into those
 * ports, calls process (n), and compares both the values and the perSample flag. The mode, sample
 * rate, envelopes and LFOs belong to one root node shared within a test, so a section inherits
 * whatever the section before it left there. Sums and products are checked within a tolerance,
 * smoothers and glide ramps mostly bit for bit.
 */
#include "core/AudioNode.h"
#include "synth/GlobalModulation.h"
#include "synth/LfoLevelModulation.h"
#include "synth/LfoSpeedModulation.h"
#include "synth/PhaseModulation.h"
#include "synth/PitchModulation.h"
#include "synth/StandardModulation.h"
#include "synth/VolumeModulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace
{
using Mono = vn::Port<1, 512, 0>;
using Control = vn::Port<1, 1, 0>;

// googletest builds a new fixture for every TEST_F, so the random sequence starts over in each
// test; an extra draw changes only the values that follow it in the same test.
struct ModulationFixture : ::testing::Test
{
    // Must stay the first member: ports and the envelope and LFO references below are bound
    // through it, and members are initialised in declaration order.
    vn::AudioNode root { nullptr };
    vn::AllPorts& ports = *root.ports;
    std::mt19937 random { 99 };
    Mono& eg1 = ports.egOutput[0];
    Mono& eg2 = ports.egOutput[1];
    Mono& lfo1 = ports.lfoOutput[0];
    Mono& lfo2 = ports.lfoOutput[1];
    Mono& lfo3 = ports.lfoOutput[2];
    Mono& lfo4 = ports.lfoOutput[3];
    Mono global, output;
    Control control, amount[8];

    // Step 0 is the mode the tests label "New", where modulation is mostly summed; step 1 is
    // "Old", where it is mostly multiplied.
    void setMode (int step) { ports.activeModulationMode.setStepIndex (step); }

    // A signal that is a constant or a per-sample block of values in [lo, hi].
    void fill (Mono& port, bool perSample, float lo, float hi)
    {
        std::uniform_real_distribution<float> d (lo, hi);
        // A constant uses one random draw, while a block uses one for every element of data,
        // however few samples the test later processes.
        if (! perSample)
        {
            port.setConstant (d (random));
            return;
        }
        // Writing to data directly does not touch the flag, so it is set by hand; setConstant is
        // the counterpart for the other case.
        port.perSample = true;
        for (float& v : port.data)
            v = d (random);
    }

    // Draws a separate value for each of the eight amounts, also for those the node under test is
    // not connected to.
    void setAmounts (float lo, float hi)
    {
        std::uniform_real_distribution<float> d (lo, hi);
        for (auto& a : amount)
            a.write (d (random));
    }

    // Turns a 0 to 1 amount into a bipolar depth: 0.5 gives 0, 0.75 gives 0.5 and 0 gives -1. An
    // amount of 0.5 is therefore neutral wherever a node reads it this way.
    static float factor (const Control& c) { return 2.0f * c.read() - 1.0f; }

    // The port's values against the reference per sample, and its flag.
    static void expectSignal (const Mono& port, bool perSample, int n, const std::function<double (int)>& expected, const char* label)
    {
        // The flag is checked first because it decides how many samples count. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_EQ (port.perSample, perSample) << label;
        // A constant port is compared at index 0 only. The tolerance grows with the value: 2e-6
        // around 0, 4e-6 for an expected 1.0.
        for (int i = 0; i < (perSample ? n : 1); ++i)
            ASSERT_NEAR (port.sample (i), expected (i), 2e-6 * (1.0 + std::abs (expected (i)))) << label << " i " << i;
    }
};

//==============================================================================
TEST_F (ModulationFixture, SmootherCoefficientThresholdAndReset)
{
    Mono port;
    vn::ParameterSmoother slow (&root, &port, -0.25f);
    vn::ParameterSmoother fast (&root, &port, 0.75f);
    EXPECT_NEAR (slow.computeCoefficient(), 0.998368196, 1e-9);
    // The pole is exp (-2 pi f / rate). The factor -0.25 gives f = 50 * 2^-2.125, about 11.46 Hz;
    // the exponent is 8.5 times the factor, and the same rule at 0.75 gives about 4150 Hz and the
    // 0.5536 below.
    EXPECT_NEAR (slow.computeCoefficient(), std::exp (-2.0 * M_PI * 11.4626 / 44100.0), 1e-7);
    EXPECT_NEAR (fast.computeCoefficient(), 0.553630021, 1e-9);
    EXPECT_EQ (slow.threshold, 0.00006103515625);
    // The coefficient follows the root's current rate, so a change shows at the next call. The
    // tolerance can be much tighter here because the frequency is written out in full instead of
    // rounded to 11.4626.
    root.math->setSampleRate (96000.0);
    EXPECT_NEAR (slow.computeCoefficient(), std::exp (-2.0 * M_PI * 50.0 * std::pow (2.0, -2.125) / 96000.0), 1e-12);
    root.math->setSampleRate (44100.0);

    // A reset followed by a constant: all stages take it and the port stays constant.
    port.setConstant (0.7f);
    // reset() is a request that the next process() carries out, so the target has to be in the
    // port by then.
    slow.reset();
    slow.process (512);
    EXPECT_FALSE (port.perSample);
    // The stages are doubles fed from a float port, so the exact value is 0.7f widened, which
    // differs from the double 0.7.
    EXPECT_EQ (slow.state1, (double) 0.7f);
    EXPECT_EQ (slow.state3, (double) 0.7f);
    EXPECT_EQ (slow.resetState, 2);

    // A move within 2^-14 stays constant; a larger one becomes the cascade's block.
    port.setConstant (0.7f + 0.00005f);
    // The move of 0.00005 is below the threshold of about 0.000061. The port keeps its new target
    // rather than going back to the old value.
    slow.process (512);
    EXPECT_FALSE (port.perSample);
    EXPECT_EQ (port.data[0], 0.7f + 0.00005f);

    port.setConstant (0.2f);
    // The stages are read here instead of being assumed to be 0.7, so the reference starts
    // wherever the small move before left them.
    double s1 = slow.state1, s2 = slow.state2, s3 = slow.state3;
    const double c = slow.computeCoefficient();
    slow.process (100);
    ASSERT_TRUE (port.perSample);
    EXPECT_EQ (slow.coefficient, c);
    EXPECT_EQ (slow.complement, 1.0 - c);
    for (int i = 0; i < 100; ++i)
    {
        // Three one-pole stages in series, each fed with the new value of the one before; the tiny
        // constant enters the first stage only. The comparison is exact, so the order and the
        // double precision of these operations matter: an algebraically equal form can round
        // differently.
        s1 = 0.2f * (1.0 - c) + s1 * c + (double) 1e-14f;
        s2 = s1 * (1.0 - c) + s2 * c;
        s3 = s2 * (1.0 - c) + s3 * c;
        ASSERT_EQ (port.data[i], (float) s3) << i;
    }

    // A per-sample target is smoothed sample by sample.
    fill (port, true, -1.0f, 1.0f);
    Mono input;
    // The smoother overwrites its port with the result, so the input has to be saved before
    // process().
    input.copyFrom (port);
    fast.process (300);
    // fast has not processed anything yet and was not reset, so its stages start from 0.
    s1 = s2 = s3 = 0.0;
    const double cf = fast.coefficient;
    for (int i = 0; i < 300; ++i)
    {
        s1 = input.data[i] * (1.0 - cf) + s1 * cf + (double) 1e-14f;
        s2 = s1 * (1.0 - cf) + s2 * cf;
        s3 = s2 * (1.0 - cf) + s3 * cf;
        ASSERT_EQ (port.data[i], (float) s3) << i;
    }

    // Without a reset, a first constant target glides up from 0.
    vn::ParameterSmoother fresh (&root, &port, -0.25f);
    port.setConstant (1.0f);
    fresh.process (64);
    EXPECT_TRUE (port.perSample);
    // With the slow pole, three stages in series have covered only about 0.0002 of the step to 1.0
    // after 64 samples.
    EXPECT_LT (port.data[63], 0.01f);
}

// A per-sample target that holds one value brings the cascade to a fixed point, which then
// holds exactly as long as the input bits do: every sample as the plain recurrence gives it.
TEST_F (ModulationFixture, SmootherAtAFixedPointFollowsEveryInputChange)
{
    Mono port;
    vn::ParameterSmoother smoother (&root, &port, 0.75f);
    port.setConstant (0.3f);
    // The reset puts the stages at 0.3, so the first held block starts with a real transition
    // towards 0.55.
    smoother.reset();
    smoother.process (512);
    double s1 = smoother.state1, s2 = smoother.state2, s3 = smoother.state3;
    const double c = smoother.computeCoefficient();
    // Compares the bytes, which is stricter than ==: it also tells 0.0 from -0.0.
    const auto bitsEqual = [] (auto a, auto b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    const float held = 0.55f;
    // The next representable float above the held value, the smallest change an input can make. A
    // comparison with any tolerance would miss it.
    const float near = std::nextafter (held, 1.0f);
    for (int block = 0; block < 6; ++block)
    {
        // Blocks 0-2 hold one value; later ones step to its neighbour and back, or move on.
        port.perSample = true;
        for (int i = 0; i < 512; ++i)
        {
            float v = held;
            // Block 3 leaves the held value for samples 200 to 202. Block 4 does so for single
            // samples at 96, 193, 290, 387 and 484. Block 5 moves from sample 300 on and does not
            // return.
            if (block == 3 && i >= 200 && i < 203)
                v = near;
            if (block == 4 && i % 97 == 96)
                v = near;
            if (block == 5 && i >= 300)
                v = 0.25f;
            port.data[i] = v;
        }
        Mono input;
        input.copyFrom (port);
        const double before[3] = { smoother.state1, smoother.state2, smoother.state3 };
        smoother.process (512);
        for (int i = 0; i < 512; ++i)
        {
            // The reference states run on through all blocks without being taken again from the
            // smoother, so one sample skipped wrongly would also show in later blocks.
            s1 = input.data[i] * (1.0 - c) + s1 * c + (double) 1e-14f;
            s2 = s1 * (1.0 - c) + s2 * c;
            s3 = s2 * (1.0 - c) + s3 * c;
            ASSERT_TRUE (bitsEqual (port.data[i], (float) s3)) << "block " << block << " sample " << i;
        }
        ASSERT_TRUE (bitsEqual (smoother.state1, s1) && bitsEqual (smoother.state2, s2) && bitsEqual (smoother.state3, s3))
            << "block " << block;
        // By now 1024 samples of the same input have gone through a pole of about 0.55, which
        // leaves a remainder far below double resolution. The states before and after the block
        // must then be identical.
        if (block == 2)  // the held value has been reached for good
            EXPECT_TRUE (bitsEqual (before[0], s1) && bitsEqual (before[1], s2) && bitsEqual (before[2], s3));
    }
}

// Two smoothers run side by side give what each gives alone, block after block, whatever mix of
// constant, settled, reset and per-sample targets they meet (and on one shared port).
TEST_F (ModulationFixture, SmootherPairMatchesTwoSingleRuns)
{
    struct Row
    {
        const char* label;
        // With one port the second smoother takes the first one's output as its target, so the two
        // work in series and the order of the runs matters.
        bool sharedPort;
        float timeFactorB;
        // Per smoother and block: 0 the constant 0.25, 1 per-sample, 2 a reset to 0.25, 3 a
        // constant elsewhere.
        int blocks[2][4];
    };
    // The first smoother has the factor 0.75 in every row; only the second one's varies. The
    // one-port row uses kinds 1 and 3 only: its input loop runs once, so a kind 2 would reset the
    // first smoother but not the second.
    const Row rows[] = { { "both per-sample", false, 0.75f, { { 1, 1, 1, 1 }, { 1, 1, 1, 1 } } },
                         { "one settles", false, 0.75f, { { 2, 0, 0, 1 }, { 1, 1, 1, 1 } } },
                         { "different poles", false, -0.25f, { { 1, 3, 1, 2 }, { 3, 1, 2, 1 } } },
                         { "both constant", false, 0.75f, { { 2, 0, 0, 3 }, { 3, 0, 2, 0 } } },
                         { "one port", true, 0.75f, { { 1, 1, 3, 1 }, { 1, 1, 3, 1 } } } };
    const auto bitsEqual = [] (const void* x, const void* y, std::size_t size) { return std::memcmp (x, y, size) == 0; };
    for (const Row& row : rows)
    {
        Mono pairPorts[2], singlePorts[2];
        Mono& pairB = row.sharedPort ? pairPorts[0] : pairPorts[1];
        Mono& singleB = row.sharedPort ? singlePorts[0] : singlePorts[1];
        vn::ParameterSmoother pairA (&root, &pairPorts[0], 0.75f), pairSecond (&root, &pairB, row.timeFactorB);
        vn::ParameterSmoother singleA (&root, &singlePorts[0], 0.75f), singleSecond (&root, &singleB, row.timeFactorB);
        vn::ParameterSmoother* pair[2] = { &pairA, &pairSecond };
        vn::ParameterSmoother* single[2] = { &singleA, &singleSecond };
        for (int block = 0; block < 4; ++block)
        {
            // One short block of odd length among the full ones, so the pair has to stop at n and
            // carry its states on from there.
            const int n = block == 2 ? 37 : 512;
            for (int s = 0; s < (row.sharedPort ? 1 : 2); ++s)
            {
                const int kind = row.blocks[s][block];
                if (kind == 0 || kind == 2)
                    pairPorts[s].setConstant (0.25f);
                else
                    fill (pairPorts[s], kind == 1, -1.0f, 1.0f);
                // Copied rather than drawn again: a second fill() would take new random numbers
                // and the two sides would no longer have the same target.
                singlePorts[s].copyFrom (pairPorts[s]);
                if (kind == 2)
                {
                    pair[s]->reset();
                    single[s]->reset();
                }
            }
            vn::ParameterSmoother::processPair (pairA, pairSecond, n);
            // The single runs keep the order of the pair, first smoother then second, which the
            // shared port depends on.
            singleA.process (n);
            singleSecond.process (n);
            // Both indices are checked for the shared port too, since the second smoother has
            // states of its own even though it has no separate port.
            for (int s = 0; s < 2; ++s)
            {
                ASSERT_EQ (pairPorts[s].perSample, singlePorts[s].perSample) << row.label << " block " << block;
                ASSERT_TRUE (bitsEqual (pairPorts[s].data, singlePorts[s].data, sizeof (float) * (size_t) n))
                    << row.label << " block " << block << " smoother " << s;
                // The states are compared besides the output because a difference there might
                // round away in the float samples and only appear in a later block.
                for (const double vn::ParameterSmoother::* state : { &vn::ParameterSmoother::state1, &vn::ParameterSmoother::state2,
                                                                     &vn::ParameterSmoother::state3 })
                    ASSERT_TRUE (bitsEqual (&(pair[s]->*state), &(single[s]->*state), sizeof (double)))
                        << row.label << " block " << block << " smoother " << s;
            }
        }
    }
}

//==============================================================================
// StandardModulation and VolumeModulation in both modes, each source constant or per-sample.
TEST_F (ModulationFixture, StandardModulationInBothModes)
{
    const int n = 200;
    // Each envelope or LFO is followed by its own amount. The first two amounts have no source
    // port: they scale velocity and key, which arrive through setVelocityAndKey().
    vn::StandardModulation node (&root, { &control, &global, &amount[0], &amount[1], &eg1, &amount[2], &eg2, &amount[3],
                                          &lfo1, &amount[4], &lfo2, &amount[5], &output });
    for (int mode = 0; mode < 2; ++mode)
        for (int perSample = 0; perSample < 2; ++perSample)
        {
            setMode (mode);
            setAmounts (0.0f, 1.0f);
            control.write (0.4f);
            node.setVelocityAndKey (72, 100);  // resets the smoother: the control part stays constant
            // The first envelope and LFO change kind with perSample while the second ones stay
            // constant, so the per-sample pass mixes both kinds. One per-sample source is enough
            // to make the output per-sample.
            fill (eg1, perSample, 0.0f, 1.0f);
            fill (eg2, false, 0.0f, 1.0f);
            fill (lfo1, perSample, -1.0f, 1.0f);
            fill (lfo2, false, -1.0f, 1.0f);
            // global is added in "New" and multiplied in "Old", so its range lies around 0 in the
            // one and around 1 in the other.
            fill (global, perSample, mode == 0 ? -0.2f : 0.5f, mode == 0 ? 0.2f : 1.5f);
            node.process (n);

            const float dv = factor (amount[0]);
            // The numbers belong to the call above: 36 is 100 - 64, and the 1.0 in the key offset
            // is (72 - 60) / 12, one octave. Other arguments there need other constants here.
            EXPECT_FLOAT_EQ (node.velocityOffset, dv * 36.0f / 63.0f);
            EXPECT_FLOAT_EQ (node.velocityFactor, node.velocityOffset + 1.0f);
            EXPECT_FLOAT_EQ (node.keyOffset, factor (amount[1]) * 1.0f / 8.5f);
            auto expected = [&] (int i) -> double {
                // "New" is a plain sum without limits. "Old" scales the control by velocity, adds
                // key and envelopes, multiplies by one factor per LFO and by global, and limits
                // only the final value to 0 to 1.
                if (mode == 0)
                    return 0.4 + node.velocityOffset + node.keyOffset + factor (amount[2]) * eg1.sample (i)
                           + factor (amount[3]) * eg2.sample (i) + factor (amount[4]) * lfo1.sample (i)
                           + factor (amount[5]) * lfo2.sample (i) + global.sample (i);
                double v = 0.4 * node.velocityFactor + node.keyOffset + factor (amount[2]) * eg1.sample (i) + factor (amount[3]) * eg2.sample (i);
                v *= (1.0 + factor (amount[4]) * lfo1.sample (i)) * (1.0 + factor (amount[5]) * lfo2.sample (i));
                v *= global.sample (i);
                return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
            };
            expectSignal (output, perSample, n, expected, mode == 0 ? "New" : "Old");
        }

    // Every amount at 0.5 ("New", settled): block 1 = control + block 0, constant when block 0 is.
    setMode (0);
    for (auto& a : amount)
        a.write (0.5f);
    // With neutral amounts velocity and key contribute nothing, whatever their values; the call
    // matters because it resets the smoother, so the output is constant from the first sample.
    node.setVelocityAndKey (30, 10);
    global.setConstant (0.125f);
    node.process (n);
    EXPECT_FALSE (output.perSample);
    EXPECT_EQ (output.data[0], 0.4f + 0.125f);

    // "Old": an LFO amount of 1 with the LFO at -1 gives 0.
    setMode (1);
    // The LFO factor is 1 + 1 * -1 = 0, which cancels the whole product.
    amount[4].write (1.0f);
    lfo1.setConstant (-1.0f);
    global.setConstant (1.0f);
    node.process (n);
    EXPECT_EQ (output.data[0], 0.0f);
}

TEST_F (ModulationFixture, VolumeModulationDepthsSilenceAndVelocity)
{
    const int n = 128;
    vn::VolumeModulation node (&root, { &control, &global, &eg1, &amount[0], &eg2, &amount[1], &lfo1, &amount[2],
                                        &lfo2, &amount[3], &output });
    control.write (0.8f);
    global.setConstant (0.0f);

    // A voice that never played is silent.
    setMode (0);
    // For the two envelopes 0.5 is not neutral: VolumeModulation reads their amounts as plain
    // depths from 0 to 1, and only the LFO amounts as bipolar.
    for (auto& a : amount)
        a.write (0.5f);
    fill (eg1, true, 0.0f, 1.0f);
    fill (eg2, true, 0.0f, 1.0f);
    // Has to run before the first setVelocityFactor(). The per-sample envelopes do not make the
    // output per-sample here; it becomes a constant 0.
    node.process (n);
    EXPECT_FALSE (output.perSample);
    EXPECT_EQ (output.data[0], 0.0f);

    // An idle envelope at full depth silences, whatever else.
    amount[0].write (1.0f);
    // The envelope factor is depth * envelope + 1 - depth, so depth 1 and envelope 0 give 0.
    eg1.setConstant (0.0f);
    node.setVelocityFactor (1.0f);
    node.process (n);
    EXPECT_FALSE (output.perSample);
    EXPECT_EQ (output.data[0], 0.0f);

    for (int mode = 0; mode < 2; ++mode)
        for (int perSample = 0; perSample < 2; ++perSample)
        {
            setMode (mode);
            // Below depth 1 an envelope factor stays at about 0.01 or more, so these passes keep
            // clear of the silent case above.
            setAmounts (0.0f, 0.99f);
            node.setVelocityFactor (0.75f);
            fill (eg1, perSample, 0.0f, 1.0f);
            fill (eg2, false, 0.0f, 1.0f);
            fill (lfo1, perSample, -1.0f, 1.0f);
            fill (lfo2, false, -1.0f, 1.0f);
            // In "New" global reaches down to -1, so the sum can fall below 0 and meet the lower
            // limit.
            fill (global, perSample, mode == 0 ? -1.0f : 0.5f, mode == 0 ? 0.1f : 1.5f);
            node.process (n);
            const float a1 = amount[0].read(), a2 = amount[1].read();
            auto expected = [&] (int i) -> double {
                // The depth sets how far an envelope can pull the level down: depth 0.25 gives
                // 0.75 at envelope 0 and 1.0 at envelope 1.
                const double envelopes = (a1 * eg1.sample (i) + 1.0 - a1) * (a2 * eg2.sample (i) + 1.0 - a2);
                if (mode == 0)
                {
                    double v = 0.8 + factor (amount[2]) * lfo1.sample (i) + factor (amount[3]) * lfo2.sample (i) + global.sample (i);
                    v = v * envelopes * 0.75;
                    return v < 0.0 ? 0.0 : v;
                }
                // The "Old" product needs no limit in the reference: with these ranges none of its
                // factors can be negative.
                return 0.8 * 0.75 * envelopes * (1.0 + factor (amount[2]) * lfo1.sample (i))
                       * (1.0 + factor (amount[3]) * lfo2.sample (i)) * global.sample (i);
            };
            expectSignal (output, perSample, n, expected, mode == 0 ? "New" : "Old");
        }

    // Post filter: a block is scaled by the envelope; a constant output is left alone.
    vn::Port<2, 512, 0> voice;
    vn::VolumeModulationPostFilter post (&root, { &eg1, &voice });
    fill (eg1, true, 0.0f, 1.0f);
    voice.perSample = true;
    // The two channels lie one after the other in data, 512 samples each, so this fills both.
    for (int i = 0; i < 1024; ++i)
        voice.data[i] = 0.5f;
    post.process (n);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (voice.channel[0][i], 0.5f * eg1.data[i]);
        ASSERT_EQ (voice.channel[1][i], 0.5f * eg1.data[i]);
    }
    // Only the first n samples are scaled; the rest of the block keeps its content.
    EXPECT_EQ (voice.channel[0][n], 0.5f);
    voice.setConstant (0.3f);
    post.process (n);
    EXPECT_FALSE (voice.perSample);
    EXPECT_EQ (voice.data[0], 0.3f);
}

//==============================================================================
TEST_F (ModulationFixture, PhaseAndOscPhaseModulation)
{
    const int n = 256;
    vn::PhaseModulation node (&root, { &global, &eg1, &amount[0], &eg2, &amount[1], &lfo1, &amount[2], &lfo2, &amount[3], &output });
    for (int perSample = 0; perSample < 2; ++perSample)
    {
        setAmounts (0.0f, 1.0f);
        fill (global, perSample, -1.0f, 1.0f);
        fill (eg1, perSample, 0.0f, 1.0f);
        fill (eg2, false, 0.0f, 1.0f);
        fill (lfo1, false, -1.0f, 1.0f);
        fill (lfo2, perSample, -1.0f, 1.0f);
        node.process (n);
        // A plain sum with bipolar amounts and no limit.
        expectSignal (output, perSample, n, [&] (int i) {
            return global.sample (i) + factor (amount[0]) * eg1.sample (i) + factor (amount[1]) * eg2.sample (i)
                   + factor (amount[2]) * lfo1.sample (i) + factor (amount[3]) * lfo2.sample (i);
        }, "phase");
    }

    // Cross-oscillator FM: the envelope products, then the plain amounts.
    Mono source1, source2;
    // Each source has an amount of its own. Each envelope has two: amounts 2 and 3 scale eg1 for
    // source 1 and source 2, amounts 4 and 5 do the same for eg2.
    vn::OscPhaseModulation fm (&root, { &source1, &amount[0], &source2, &amount[1], &eg1, &amount[2], &amount[3], &eg2,
                                        &amount[4], &amount[5], &output });
    for (int perSample = 0; perSample < 2; ++perSample)
    {
        setAmounts (0.0f, 1.0f);
        fill (source1, true, -1.0f, 1.0f);
        fill (source2, perSample, -1.0f, 1.0f);
        fill (eg1, perSample, 0.0f, 1.0f);
        fill (eg2, true, 0.0f, 1.0f);
        // The node adds to what output already holds, so the port needs a fresh start value before
        // each run.
        output.setConstant (0.25f);
        fm.process (n);
        expectSignal (output, true, n, [&] (int i) {
            double v = 0.25;
            // An envelope product counts only when both the envelope and the source are
            // per-sample. In the first pass eg1 and source2 are constant, which leaves eg2 *
            // source1 alone. The plain amounts below apply to both sources in either pass.
            if (perSample)
                v += (factor (amount[2]) * eg1.sample (i) + factor (amount[4]) * eg2.sample (i)) * source1.sample (i)
                     + (factor (amount[3]) * eg1.sample (i) + factor (amount[5]) * eg2.sample (i)) * source2.sample (i);
            else
                v += factor (amount[4]) * eg2.sample (i) * source1.sample (i);
            return v + factor (amount[0]) * source1.sample (i) + factor (amount[1]) * source2.sample (i);
        }, "fm");
    }

    // A silent source brings no FM, whatever the amounts.
    source1.setConstant (0.0f);
    source2.setConstant (0.0f);
    output.setConstant (0.1f);
    fm.process (n);
    EXPECT_FALSE (output.perSample);
    EXPECT_EQ (output.data[0], 0.1f);

    // Neutral amounts add nothing to per-sample sources and envelopes, and say so; any one
    // amount off its centre adds something.
    fill (source1, true, -1.0f, 1.0f);
    fill (source2, true, -1.0f, 1.0f);
    // The envelopes start at 0.1 rather than 0, so an envelope amount off its centre has a
    // non-zero product to act on.
    fill (eg1, true, 0.1f, 1.0f);
    fill (eg2, true, 0.1f, 1.0f);
    // The pass with -1 moves no amount and is the neutral case; passes 0 to 5 move one amount each
    // to a depth of 0.5.
    for (int moved = -1; moved < 6; ++moved)
    {
        for (int a = 0; a < 6; ++a)
            amount[a].write (a == moved ? 0.75f : 0.5f);
        EXPECT_EQ (fm.addsNothing(), moved < 0) << moved;
        output.setConstant (0.1f);
        fm.process (n);
        EXPECT_EQ (output.perSample && output.data[7] != 0.1f, moved >= 0) << moved;
    }
}

//==============================================================================
TEST_F (ModulationFixture, LfoSpeedAndLevel)
{
    const int n = 64;
    vn::LfoSpeedModulation speed (&root, { &global, &eg1, &amount[0], &eg2, &amount[1], &lfo1, &amount[2], &output });
    for (auto& a : amount)
        a.write (0.5f);
    // Depth 1 on an envelope at 1 shows the full range directly: 9 octaves in "New" and 4 in
    // "Old".
    amount[0].write (1.0f);
    eg1.setConstant (1.0f);
    global.setConstant (0.0f);
    setMode (0);
    speed.process (n);
    EXPECT_FALSE (output.perSample);
    EXPECT_EQ (output.data[0], root.math->fastExp2 (9.0f));
    // fastExp2 is an approximation, here 512.0027 for 2^9. The exact checks therefore call the
    // same function instead of naming the power.
    EXPECT_NEAR (output.data[0], 512.0027f, 1e-3f);
    setMode (1);
    speed.process (n);
    EXPECT_EQ (output.data[0], root.math->fastExp2 (4.0f));
    fill (lfo1, true, -1.0f, 1.0f);
    // A depth of 0.5 on the 4 octaves of "Old" gives the 2 octaves per LFO unit expected below.
    amount[2].write (0.75f);
    speed.process (n);
    expectSignal (output, true, n, [&] (int i) { return root.math->fastExp2 (4.0f + 2.0f * lfo1.data[i]); }, "speed");

    // Level: a constant LFO stays; velocity factor 0 silences; "Old" ignores the knob.
    vn::LfoLevelModulation level (&root, { &control, &global, &amount[7], &eg1, &amount[3], &eg2, &amount[4], &lfo1,
                                           &amount[5], &lfo2 });
    for (auto& a : amount)
        a.write (0.5f);
    // The mode is still "Old" and global still 0, which by the product below would silence a
    // block. The 0.3 survives because a constant LFO is not scaled.
    lfo2.setConstant (0.3f);
    level.process (n);
    EXPECT_FALSE (lfo2.perSample);
    EXPECT_EQ (lfo2.data[0], 0.3f);

    for (int mode = 0; mode < 2; ++mode)
        for (int perSample = 0; perSample < 2; ++perSample)
        {
            setMode (mode);
            setAmounts (0.0f, 0.99f);
            control.write (0.6f);
            level.setVelocityFactor (0.9f);
            fill (eg1, perSample, 0.0f, 1.0f);
            fill (eg2, false, 0.0f, 1.0f);
            fill (lfo1, perSample, -1.0f, 1.0f);
            fill (global, perSample, mode == 0 ? -0.3f : 0.5f, mode == 0 ? 0.3f : 1.5f);
            fill (lfo2, true, -1.0f, 1.0f);
            Mono before;
            // lfo2 is both input and output of the node, so its samples are saved first.
            before.copyFrom (lfo2);
            level.process (n);
            auto expected = [&] (int i) -> double {
                if (mode == 0)
                {
                    double l = 0.6 + factor (amount[3]) * eg1.sample (i) + factor (amount[4]) * eg2.sample (i)
                               + factor (amount[5]) * lfo1.sample (i) + global.sample (i);
                    // Velocity scales the whole sum, global included, before the lower limit is
                    // applied.
                    l *= 0.9;
                    return before.data[i] * (l < 0.0 ? 0.0 : l);
                }
                // In "Old" a negative envelope depth counts as 0: an amount of 0.3 means -0.4, is
                // raised to 0, and the envelope factor becomes 1.
                const double e1 = std::max (factor (amount[3]), 0.0f), e2 = std::max (factor (amount[4]), 0.0f);
                return before.data[i] * 0.9 * (e1 * eg1.sample (i) + 1.0 - e1) * (e2 * eg2.sample (i) + 1.0 - e2)
                       * (1.0 + factor (amount[5]) * lfo1.sample (i)) * global.sample (i);
            };
            expectSignal (lfo2, true, n, expected, mode == 0 ? "level New" : "level Old");
            EXPECT_FALSE (ports.lfoLevel[1].voiceSignal.perSample);
        }

    // "New": a negative level sum is limited to 0.
    setMode (0);
    for (auto& a : amount)
        a.write (0.5f);
    control.write (0.1f);
    // The sum is 0.1 - 0.5 = -0.4. Limited to 0, it turns the per-sample LFO into a constant 0
    // instead of inverting it.
    global.setConstant (-0.5f);
    fill (lfo2, true, -1.0f, 1.0f);
    level.process (n);
    EXPECT_FALSE (lfo2.perSample);
    EXPECT_EQ (lfo2.data[0], 0.0f);

    // Filled again because the run before left a constant, which the node would pass over.
    fill (lfo2, true, -1.0f, 1.0f);
    level.setVelocityFactor (0.0f);
    level.process (n);
    EXPECT_FALSE (lfo2.perSample);
    EXPECT_EQ (lfo2.data[0], 0.0f);
}

//==============================================================================
TEST_F (ModulationFixture, GlobalNodes)
{
    const int n = 100;
    vn::GlobalStandardModulation standard (&root, { &lfo3, &amount[0], &lfo4, &amount[1], &output });
    // Both nodes read the same LFOs and amounts but write to different ports, so they can run one
    // after the other on the same input.
    vn::GlobalPhaseModulation phase (&root, { &lfo3, &amount[0], &lfo4, &amount[1], &global });
    for (int mode = 0; mode < 2; ++mode)
        for (int perSample = 0; perSample < 2; ++perSample)
        {
            setMode (mode);
            setAmounts (0.0f, 1.0f);
            fill (lfo3, perSample, -1.0f, 1.0f);
            fill (lfo4, false, -1.0f, 1.0f);
            standard.process (n);
            phase.process (n);
            const float d1 = factor (amount[0]), d2 = factor (amount[1]);
            expectSignal (output, perSample, n, [&] (int i) -> double {
                // The mode matters for the standard node only; the phase node is expected to give
                // the plain sum in both.
                if (mode == 0)
                    return d1 * lfo3.sample (i) + d2 * lfo4.sample (i);
                const double v = (1.0 + d1 * lfo3.sample (i)) * (1.0 + d2 * lfo4.sample (i));
                return v < 0.0 ? 0.0 : v;
            }, "standard");
            expectSignal (global, perSample, n, [&] (int i) { return d1 * lfo3.sample (i) + d2 * lfo4.sample (i); }, "phase");
        }

    // Pitch: the bend range table, constant and held bends.
    setMode (0);
    Control pitch;
    pitch.writeOffset (0.25f);
    vn::Port<1, 1, 11> range;
    Mono& bend = ports.pitchBend;
    vn::GlobalPitchModulation pitchNode (&root, { &pitch, &lfo3, &amount[0], &lfo4, &amount[1], &bend, &range, &output });
    amount[0].write (0.5f);
    amount[1].write (0.5f);
    struct Row
    {
        int step;
        float bend;
        float expected;
    };
    // Values are in octaves on top of the 0.25 offset. The rows fix these ranges: step 0 none,
    // step 1 half a semitone, step 7 seven semitones, step 8 ten, step 9 one octave, step 10 two.
    // A full downward bend at step 10 gives 0.25 - 2 = -1.75.
    const Row rows[] = {
        { 0, 1.0f, 0.25f }, { 9, 1.0f, 1.25f }, { 7, 1.0f, 0.25f + 7.0f / 12.0f }, { 7, 0.0f, 0.25f },
        { 10, -1.0f, -1.75f }, { 1, 1.0f, 0.25f + 1.0f / 24.0f }, { 8, 0.5f, 0.25f + 0.5f * (5.0f / 6.0f) },
    };
    for (const auto& row : rows)
    {
        range.setStepIndex (row.step);
        bend.setConstant (row.bend);
        // A new node for each row, so no smoothing state carries over from the row before.
        vn::GlobalPitchModulation node (&root, { &pitch, &lfo3, &amount[0], &lfo4, &amount[1], &bend, &range, &output });
        node.process (n);  // the constructor's reset request: the first run starts at the value
        EXPECT_FALSE (output.perSample) << row.step;
        EXPECT_FLOAT_EQ (output.data[0], row.expected) << row.step;
    }
    // A moving bend and LFO 3 reach the output; the smoother runs before the LFOs are added.
    range.setStepIndex (9);
    fill (bend, true, -1.0f, 1.0f);
    amount[0].write (1.0f);
    fill (lfo3, true, -1.0f, 1.0f);
    vn::GlobalPitchModulation moving (&root, { &pitch, &lfo3, &amount[0], &lfo4, &amount[1], &bend, &range, &output });
    moving.process (n);
    EXPECT_TRUE (output.perSample);
    // Only the first sample is compared: after the reset request it equals the target, while later
    // ones carry the smoothed bend. Step 9 is one octave, so the bend counts unscaled; LFO 3 has
    // depth 1 and LFO 4 is neutral.
    EXPECT_FLOAT_EQ (output.data[0], 0.25f + bend.data[0] + lfo3.data[0]);

    // LFO speed: two octaves per unit of offset, LFO 3 and 4 at 8x - 4 octaves.
    Control speedKnob;
    speedKnob.writeOffset (0.5f);
    amount[0].write (0.75f);  // +2 octaves per unit
    amount[1].write (0.0f);   // -4
    lfo3.setConstant (0.5f);
    lfo4.setConstant (0.25f);
    vn::GlobalLfoSpeedModulation lfoSpeed (&root, { &speedKnob, &lfo3, &amount[0], &lfo4, &amount[1], &output });
    lfoSpeed.process (n);
    EXPECT_FALSE (output.perSample);
    // In order: knob 0.5 * 2, LFO 3 at 0.5 * 2, LFO 4 at 0.25 * -4.
    EXPECT_FLOAT_EQ (output.data[0], 1.0f + 1.0f - 1.0f);
    // LFOs and amounts may be null; the knob then acts alone, 0.5 * 2 = 1.
    vn::GlobalLfoSpeedModulation withoutSources (&root, { &speedKnob, nullptr, nullptr, nullptr, nullptr, &output });
    withoutSources.process (n);
    EXPECT_EQ (output.data[0], 1.0f);
}

//==============================================================================
// Glide: the offset in octaves is read back from the node; the output is 2^(pitch + offset).
struct GlideFixture : ModulationFixture
{
    Control glideTime;
    std::unique_ptr<vn::PitchModulation> node;
    Mono& pitchBlock = ports.oscPitch[0].voiceSignal;

    void SetUp() override
    {
        global.setConstant (0.0f);
        // Only global and the output are connected, so with global at 0 the output shows the glide
        // alone.
        node = std::make_unique<vn::PitchModulation> (&root,
            vn::PhaseModulation::PortRecord { &global, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pitchBlock },
            vn::PitchModulation::GlidePorts { &ports.glideMode, &glideTime });
    }

    // Mode 0 takes the same time for any interval, mode 1 takes that time per octave. Call it
    // before startGlide() or glideTo(), which work out the length from these ports.
    void setGlide (int mode, float time)
    {
        ports.glideMode.setStepIndex (mode);
        glideTime.write (time);
    }

    // Renders total samples in blocks of the given size; returns the offset after every sample.
    std::vector<float> render (long total, int block)
    {
        std::vector<float> offsets;
        offsets.reserve ((size_t) total);
        for (long done = 0; done < total; done += block)
        {
            // The last block is shortened so that exactly total samples are rendered.
            const int n = (int) std::min<long> (block, total - done);
            node->process (n);
            for (int i = 0; i < n; ++i)
                offsets.push_back (pitchBlock.sample (i));
        }
        return offsets;
    }
};

TEST_F (GlideFixture, ConstantTimeRetriggerEndsInsideABlockOnTheNote)
{
    setGlide (0, 0.5f);  // T = 0.0625 * 8 s = 22,050 samples at 44.1 kHz, whatever the interval
    // The arguments are the new note, whether it retriggers, and the note to glide from; -1 means
    // there is none, so no glide starts.
    node->startGlide (60, true, -1);
    EXPECT_EQ (node->glideSamples, 0);
    EXPECT_EQ (node->glideOffset, 0.0);
    node->startGlide (67, true, 60);
    EXPECT_EQ (node->baseNote, 67);
    EXPECT_EQ (node->glideSamples, 22050);
    // A retriggered note becomes the base note at once, and the offset climbs to 0 from minus the
    // interval, here -7/12 octave.
    EXPECT_NEAR (node->glideOffset, -(double) (7.0f / 12.0f), 1e-12);

    const double step = (double) (7.0f / 12.0f) / 22050.0;
    const auto out = render (22050 + 300, 512);  // the end falls 34 samples into block 44
    // The ramp is start + i * step in double, rounded to float once. The interval is divided in
    // float first, as the casts show, and the exact comparison depends on that.
    for (int i = 0; i < 22050; i += 997)
        ASSERT_EQ (out[(size_t) i], root.math->fastExp2 ((float) (-(step * 22050) + i * step))) << i;
    for (size_t i = 22050; i < out.size(); ++i)
        ASSERT_EQ (out[i], root.math->fastExp2 (0.0f)) << i;
    EXPECT_EQ (node->glideSamples, 0);
    EXPECT_EQ (node->glideOffset, 0.0);
    node->process (512);
    EXPECT_FALSE (pitchBlock.perSample);  // after the glide a constant pitch stays constant
}

TEST_F (GlideFixture, LegatoGlideKeepsTheExactIntervalAndGlideToReturns)
{
    setGlide (0, 0.3f);
    node->startGlide (60, true, -1);
    node->startGlide (67, false, 60);
    // Without a retrigger the base note stays at 60 and the offset moves from 0 to the interval,
    // where it then remains.
    EXPECT_EQ (node->baseNote, 60);
    const int length = node->glideSamples;
    // The time is the knob to the fourth power times 8 s: 0.0081 * 8 * 44100 = 2857.68, cut to
    // 2857 samples.
    EXPECT_EQ (length, (int) ((0.3f * 0.3f) * (0.3f * 0.3f) * 8.0f * 44100.0f));
    render (length + 1000, 64);
    EXPECT_EQ (node->glideOffset, (double) (7.0f / 12.0f));
    node->process (32);
    EXPECT_FALSE (pitchBlock.perSample);
    EXPECT_EQ (pitchBlock.data[0], root.math->fastExp2 (7.0f / 12.0f));

    // Back to the held key: the base note stays, the offset returns to 0.
    node->glideTo (60);
    EXPECT_EQ (node->glideSamples, length);
    render (length + 10, 333);
    EXPECT_EQ (node->glideOffset, 0.0);
    EXPECT_EQ (node->baseNote, 60);

    // A further key during a running glide starts from where the pitch is.
    node->startGlide (72, false, 60);
    render (length / 2, 128);
    const double halfway = node->glideOffset;
    node->startGlide (64, false, 72);
    // The target is counted from base note 60, so 64 means 4/12. The pitch is already near 6/12,
    // so this glide runs downwards although it began as a rise to 72.
    EXPECT_NEAR (node->glideStep * node->glideSamples, (double) (4.0f / 12.0f) - halfway, 1e-12);
    render (length + 1, 512);
    EXPECT_EQ (node->glideOffset, (double) (4.0f / 12.0f));
}

TEST_F (GlideFixture, ProportionalTimeAndImmediateGlides)
{
    setGlide (1, 0.5f);  // T = 22,050 samples per octave
    node->startGlide (60, true, -1);
    node->startGlide (61, true, 60);
    // One semitone is 1837.5 samples, cut to 1837.
    EXPECT_EQ (node->glideSamples, (int) ((1.0f / 12.0f) * 22050.0f));
    node->startGlide (61, true, 61);  // the same note: no glide
    EXPECT_EQ (node->glideSamples, 0);
    EXPECT_EQ (node->glideOffset, 0.0);
    node->startGlide (49, false, 61);  // legato an octave down: one T
    EXPECT_EQ (node->glideSamples, 22050);
    render (22050, 100);
    // The base note is still 61, so the octave down remains as an offset of -1.
    EXPECT_EQ (node->glideOffset, (double) (-12.0f / 12.0f));

    // Glide time 0: every glide is immediate; a legato note changes pitch at once.
    setGlide (0, 0.0f);
    node->startGlide (60, true, 55);
    EXPECT_EQ (node->glideSamples, 0);
    EXPECT_EQ (node->glideOffset, 0.0);
    node->startGlide (65, false, 60);
    EXPECT_EQ (node->glideOffset, (double) (5.0f / 12.0f));
    node->process (16);
    EXPECT_EQ (pitchBlock.data[0], root.math->fastExp2 (5.0f / 12.0f));
}

// A glide while the pitch holds a non-zero constant (a held bend): every sample is the constant
// plus the ramp.
TEST_F (GlideFixture, GlideOnTopOfAConstantPitch)
{
    global.setConstant (0.125f);
    setGlide (0, 0.2f);
    node->startGlide (50, true, -1);
    node->startGlide (53, true, 50);
    // Saved before process(), which moves the offset on.
    const double start = node->glideOffset, step = node->glideStep;
    node->process (200);
    ASSERT_TRUE (pitchBlock.perSample);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (pitchBlock.data[i], root.math->fastExp2 (0.125f + (float) (start + i * step))) << i;
}

// Long glides at 192 kHz (up to 8 s per octave) end on the right semitone, in both modes and for
// retriggered and legato glides.
TEST_F (GlideFixture, LongGlidesAtHighRatesEndOnTheRightSemitone)
{
    root.math->setSampleRate (192000.0);
    struct Case
    {
        int mode;
        int from, to;
        bool retrigger;
    };
    // The widest interval, 127 semitones in proportional mode, comes to 16,256,000 samples, so
    // rounding errors in the step have the most room to add up.
    const Case cases[] = {
        { 0, 36, 60, true }, { 1, 36, 60, true }, { 0, 0, 127, true }, { 1, 0, 127, true },
        { 0, 0, 127, false }, { 1, 0, 127, false }, { 1, 127, 0, false }, { 1, 84, 60, false },
    };
    for (const auto& c : cases)
    {
        setGlide (c.mode, 1.0f);
        // Starting without a previous note clears the offset the case before left and sets the
        // base note for this one.
        node->startGlide (c.from, true, -1);
        node->startGlide (c.to, c.retrigger, c.from);
        const long length = node->glideSamples;
        const double octaves = std::abs (c.to - c.from) / 12.0;
        EXPECT_EQ (length, c.mode == 0 ? 1536000L : (long) ((float) octaves * 1536000.0f));
        // Render in large blocks, the last block crossing the end.
        while (node->glideSamples > 0)
        {
            // The offset the ramp alone would reach at the end of this block, or at the end of the
            // glide if that comes first. It must be taken before process(), which sets the exact
            // final value and would hide any drift.
            const double before = node->glideOffset + node->glideStep * std::min (node->glideSamples, 512);
            const bool last = node->glideSamples <= 512;
            node->process (512);
            if (last)
                EXPECT_NEAR (before, c.retrigger ? 0.0 : (c.to - c.from) / 12.0, 1e-6) << "unrounded end";
        }
        // A retriggered glide ends at 0 on its new base note; a legato one ends at the interval,
        // divided in float to match the node exactly.
        const double expected = c.retrigger ? 0.0 : (double) ((float) (c.to - c.from) / 12.0f);
        EXPECT_EQ (node->glideOffset, expected) << c.mode << " " << c.from << " -> " << c.to;
    }
}
} // namespace
