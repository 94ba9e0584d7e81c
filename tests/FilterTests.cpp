#include "core/AudioNode.h"
#include "synth/FilterOscGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using vn::Chamberlin12Db;
using vn::Filter;
using vn::FilterOscGroup;
using vn::FilterWrapper;
using vn::OnePole;
using Stereo = vn::Port<2, 512, 0>;
using Mono = vn::Port<1, 512, 0>;

constexpr double omega44100 = 157.07963267948966 / 44100.0;

//==============================================================================
// A straight transcription of the filter laws, one sample at a time, everything recomputed from
// the sample values; the only memory besides the states is the clamped coefficient that a
// constant cutoff with a per-sample resonance carries through the block.
struct ReferenceFilter
{
    double onePoleState[2] {};
    double low[2] {}, band[2] {};
    double low2[2] {}, band2[2] {};
    double damping1 = 1.0;

    static double w (float c, double factor)
    {
        if (c < 0.0f) c = 0.0f;
        else if (c > 1.0f) c = 1.0f;
        return std::exp ((double) c * (8.5 * std::log (2.0))) * factor;
    }
    // The state-variable coefficient, its cutoff held at the top cutoff's share of 44.1 kHz.
    static double svfF (float c, double factor) { return 2.0 * std::sin (std::min (w (c, factor), w (1.0f, omega44100))); }
    static double q (float r) { return r > 0.99f ? 0.01 : (r > 0.0f ? 1.0 - (double) r : 1.0); }
    static double clampF (double f, double damping) { return f >= 2.0 - damping ? (2.0 - damping) - 0.01 : f; }

    static float svf (int response, double x, double f, double damping, double& lo, double& ba)
    {
        lo = lo + f * ba;
        const double hi = x - lo - damping * ba + (double) 1e-14f;
        ba = ba + f * hi;
        switch (response)
        {
            case 0: return (float) lo;
            case 1: return (float) hi;
            case 2: return (float) ba;
            case 3: return (float) (lo - hi);
            default: return (float) (lo + hi);
        }
    }

    // One block of wrapper type `type` over in (both channels) into out.
    void run (int type, const Stereo& in, Stereo& out, const Mono& cutoff, const Mono* resonance, int n, double factor)
    {
        float result[2][512];
        if (type == 0)
        {
            out.copyFrom (in);
            return;
        }
        const int response = type <= 2 ? -1 : (type <= 7 ? type - 3 : (type == 8 ? 0 : (type == 9 ? 1 : 2)));
        const bool stickyClamp = ! cutoff.perSample && resonance != nullptr && resonance->perSample;
        double stuck = svfF (cutoff.sample (0), factor);
        for (int i = 0; i < n; ++i)
        {
            const float c = cutoff.sample (i);
            for (int ch = 0; ch < 2; ++ch)
            {
                const float xf = in.channel[ch][i];
                const double x = xf;
                if (type <= 2)
                {
                    const double a = std::exp (w (c, factor) * -2.0);
                    double& s = onePoleState[ch];
                    s = x * (1.0 - a) + a * s + (double) 1e-14f;
                    result[ch][i] = type == 1 ? (float) s : xf - (float) s;
                    continue;
                }
                if (resonance != nullptr)
                    damping1 = q (resonance->sample (i));
                double f;
                if (stickyClamp)
                {
                    if (ch == 0)
                        stuck = clampF (stuck, damping1);
                    f = stuck;
                }
                else
                {
                    f = clampF (svfF (c, factor), damping1);
                }
                result[ch][i] = svf (response, x, f, damping1, low[ch], band[ch]);
            }
        }
        if (type >= 8)
            for (int i = 0; i < n; ++i)
            {
                const double f = clampF (svfF (cutoff.sample (i), factor), 1.0);
                for (int ch = 0; ch < 2; ++ch)
                    result[ch][i] = svf (response, result[ch][i], f, 1.0, low2[ch], band2[ch]);
            }
        out.perSample = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                out.channel[ch][i] = result[ch][i];
    }
};

struct FilterFixture : ::testing::Test
{
    vn::AudioNode root { nullptr };
    std::mt19937 random { 1234 };

    float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); }

    void fillAudio (Stereo& port, int n)
    {
        port.perSample = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                port.channel[ch][i] = uniform (-1.0f, 1.0f);
    }

    // A per-sample signal sweeping across (and beyond) the normalised range, or a constant.
    // Every other block holds each value for a few samples (as a settled modulation does), so
    // that work skipped for a repeated value is checked too.
    void fillControl (Mono& port, bool perSample, int n, float lo, float hi)
    {
        if (! perSample)
        {
            port.setConstant (uniform (lo, hi));
            return;
        }
        port.perSample = true;
        const bool runs = (++controlBlocks & 1) == 0;
        for (int i = 0; i < n; ++i)
            port.data[i] = runs && i > 0 && uniform (0.0f, 1.0f) < 0.75f ? port.data[i - 1] : uniform (lo, hi);
    }

    int controlBlocks = 0;
};

//==============================================================================
TEST (FilterLaws, CoefficientAndClampTable)
{
    struct Row
    {
        float cutoff;
        double expectedA;
        double expectedF;
    };
    // Cutoff below 0 acts as 0 (50 Hz), above 1 as 1 (18,101.93 Hz).
    const Row rows[] = {
        { 0.0f, 0.99290152, 2.0 * std::sin (50.0 * M_PI / 44100.0) },
        { -0.5f, 0.99290152, 2.0 * std::sin (50.0 * M_PI / 44100.0) },
        { 1.0f, 0.07584310, 1.9214 },
        { 1.5f, 0.07584310, 1.9214 },
        { 0.5f, std::exp (-2.0 * M_PI * 50.0 * std::pow (2.0, 4.25) / 44100.0), 2.0 * std::sin (M_PI * 50.0 * std::pow (2.0, 4.25) / 44100.0) },
    };
    for (const auto& row : rows)
    {
        EXPECT_NEAR (Filter::onePoleCoefficient (row.cutoff, omega44100), row.expectedA, 5e-9) << row.cutoff;
        EXPECT_NEAR (Filter::stateVariableCoefficient (row.cutoff, omega44100), row.expectedF, 1e-4) << row.cutoff;
    }
    EXPECT_NEAR (Filter::omega (1.0f, omega44100), M_PI * 18101.93 / 44100.0, 1e-6);

    struct DampingRow
    {
        float resonance;
        double q;
    };
    const DampingRow dampingRows[] = {
        { 0.995f, 0.01 }, { -0.2f, 1.0 }, { 0.0f, 1.0 }, { 0.5f, 0.5 }, { 0.99f, 1.0 - (double) 0.99f }, { 2.0f, 0.01 },
    };
    for (const auto& row : dampingRows)
        EXPECT_EQ (Filter::damping (row.resonance), row.q) << row.resonance;
    EXPECT_NEAR (Filter::damping (0.99f), 0.0099999905, 1e-10);

    // At 44,100 Hz with cutoff 1: f = 1.9214, clamped to 0.99 (q 1), 1.49 (q 0.5), kept for q 0.01.
    const double f = Filter::stateVariableCoefficient (1.0f, omega44100);
    EXPECT_DOUBLE_EQ (Filter::clampFrequency (f, 1.0), 0.99);
    EXPECT_DOUBLE_EQ (Filter::clampFrequency (f, 0.5), 1.49);
    EXPECT_EQ (Filter::clampFrequency (f, 0.01), f);
    // q = 1 clamps whenever f reaches 1.0, i.e. from fs / 6.
    EXPECT_EQ (Filter::clampFrequency (0.999, 1.0), 0.999);
    EXPECT_DOUBLE_EQ (Filter::clampFrequency (1.0, 1.0), 0.99);
}

// From 44.1 kHz up the state-variable coefficient follows the law unchanged, bit for bit; below,
// the cutoff stops at the share of the rate the top cutoff has at 44.1 kHz, so the coefficient
// never passes its 44.1 kHz top value (and never turns back down or negative).
TEST (FilterLaws, StateVariableCoefficientAtEveryRate)
{
    const double top = Filter::stateVariableCoefficient (1.0f, omega44100);
    for (double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const double factor = 157.07963267948966 / rate;
        double previous = 0.0;
        for (float c = 0.0f; c <= 1.0f; c += 1.0f / 64.0f)
        {
            const double f = Filter::stateVariableCoefficient (c, factor);
            if (rate >= 44100.0)
                EXPECT_EQ (f, 2.0 * std::sin (Filter::omega (c, factor))) << c << " at " << rate;
            EXPECT_GE (f, previous) << c << " at " << rate;
            EXPECT_LE (f, top) << c << " at " << rate;
            previous = f;
        }
        if (rate < 44100.0)
            EXPECT_EQ (Filter::stateVariableCoefficient (1.0f, factor), top) << rate;
    }
}

TEST (FilterLaws, TypeAndRoutingDecoding)
{
    EXPECT_EQ (FilterWrapper::decodeType (1.0f), 10);
    EXPECT_EQ (FilterWrapper::decodeType (0.0f), 0);
    EXPECT_EQ (FilterWrapper::decodeType (7.0f / 11.0f), 7);
    for (int step = 0; step < 11; ++step)
        EXPECT_EQ (FilterWrapper::decodeType (vn::valueFromStepIndex (step, 11)), step);
    EXPECT_EQ (FilterOscGroup::decodeRouting (1.0f), 5);
    EXPECT_EQ (FilterOscGroup::decodeRouting (4.0f / 6.0f), 4);
    for (int step = 0; step < 6; ++step)
        EXPECT_EQ (FilterOscGroup::decodeRouting (vn::valueFromStepIndex (step, 6)), step);
}

//==============================================================================
// Every type, over every cutoff/resonance path, against the reference loop, in place (as the
// routing runs it) over several blocks of changing length so that states carry over.
TEST_F (FilterFixture, EveryTypeAndPathMatchesTheReferenceLoop)
{
    for (int type = 1; type < FilterWrapper::numTypes; ++type)
        for (int path = 0; path < 4; ++path)
        {
            const bool cutoffBlock = path == 0 || path == 1;
            const bool resonanceBlock = path == 0 || path == 2;
            Stereo bus, referenceIn, referenceOut;
            Mono cutoff, resonance;
            vn::Port<1, 1, 11> typePort;
            typePort.setStepIndex (type);
            FilterWrapper wrapper (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
            ReferenceFilter reference;
            const int lengths[] = { 512, 1, 37, 200, 512 };
            for (int n : lengths)
            {
                fillAudio (bus, n);
                referenceIn.copyFrom (bus);
                fillControl (cutoff, cutoffBlock, n, -0.1f, 1.1f);
                fillControl (resonance, resonanceBlock, n, -0.1f, 1.0f);
                wrapper.process (n);
                reference.run (type, referenceIn, referenceOut, cutoff, &resonance, n, root.math->filterOmegaFactor);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (bus.channel[ch][i], referenceOut.channel[ch][i])
                            << "type " << type << " path " << path << " n " << n << " ch " << ch << " i " << i;
            }
        }
}

TEST_F (FilterFixture, InPlaceEqualsOutOfPlace)
{
    for (int type = 0; type < FilterWrapper::numTypes; ++type)
    {
        Stereo bus, in, out;
        Mono cutoff, resonance;
        vn::Port<1, 1, 11> typePort;
        typePort.setStepIndex (type);
        FilterWrapper inPlace (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
        FilterWrapper outOfPlace (&root, { &in, &cutoff, &resonance, &typePort, &out });
        for (int block = 0; block < 3; ++block)
        {
            fillAudio (in, 512);
            bus.copyFrom (in);
            fillControl (cutoff, block != 1, 300, 0.0f, 1.0f);
            fillControl (resonance, block != 2, 300, 0.0f, 1.0f);
            inPlace.process (300);
            outOfPlace.process (300);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 300; ++i)
                    ASSERT_EQ (bus.channel[ch][i], out.channel[ch][i]) << "type " << type << " block " << block;
        }
    }
}

TEST_F (FilterFixture, SilenceAfterResetGivesTheAntiDenormalTerm)
{
    Stereo in, out;
    Mono cutoff;
    cutoff.setConstant (0.3f);
    in.perSample = true;
    OnePole onePole (&root, { &in, &cutoff, &out });
    onePole.processLowPass (1);
    EXPECT_EQ (out.data[0], 9.9999998e-15f);
    EXPECT_EQ (out.channel[1][0], 9.9999998e-15f);
    onePole.reset();
    onePole.processHighPass (1);
    EXPECT_EQ (out.data[0], -9.9999998e-15f);

    Chamberlin12Db svf (&root, { &in, &cutoff, nullptr, &out });
    svf.processLowPass (1);
    EXPECT_EQ (out.data[0], 0.0f);
    EXPECT_EQ (out.channel[1][0], 0.0f);
    EXPECT_EQ (svf.damping, 1.0);

    // reset clears low and band, keeps frequency and damping.
    svf.lowLeft = svf.bandRight = 3.0;
    const double f = svf.frequency;
    svf.reset();
    EXPECT_EQ (svf.lowLeft, 0.0);
    EXPECT_EQ (svf.bandRight, 0.0);
    EXPECT_EQ (svf.frequency, f);
}

// Constant cutoff, per-sample resonance: a clamp forced by one sample holds for the rest of the
// block; the next block starts again from the unclamped coefficient.
TEST_F (FilterFixture, ClampOfAConstantCutoffHoldsForTheRestOfTheBlock)
{
    Stereo bus;
    Mono cutoff, resonance;
    cutoff.setConstant (1.0f);
    resonance.perSample = true;
    resonance.data[0] = 0.5f;  // q 0.5: clamp to 1.49
    resonance.data[1] = 0.9f;  // q 0.1 would allow 1.9214
    bus.perSample = true;
    Chamberlin12Db svf (&root, { &bus, &cutoff, &resonance, &bus });
    svf.processLowPass (2);
    EXPECT_DOUBLE_EQ (svf.frequency, 1.49);
    EXPECT_NEAR (svf.damping, 0.1, 1e-7);
    resonance.data[0] = 0.995f;  // q 0.01: no clamp needed
    svf.processLowPass (1);
    EXPECT_EQ (svf.frequency, Filter::stateVariableCoefficient (1.0f, omega44100));

    // Per-sample cutoff without resonance port: every sample clamps on its own against q = 1.
    Chamberlin12Db stage (&root, { &bus, &cutoff, nullptr, &bus });
    cutoff.perSample = true;
    cutoff.data[0] = 1.0f;
    cutoff.data[1] = 0.2f;
    stage.processLowPass (2);
    EXPECT_EQ (stage.frequency, Filter::stateVariableCoefficient (0.2f, omega44100));
    EXPECT_EQ (stage.damping, 1.0);
}

TEST_F (FilterFixture, OffLeavesAnInPlaceBlockUntouchedAndCopiesOtherwise)
{
    Stereo bus, out;
    Mono cutoff, resonance;
    vn::Port<1, 1, 11> typePort;
    typePort.setStepIndex (0);
    fillAudio (bus, 512);
    Stereo before;
    before.copyFrom (bus);
    FilterWrapper inPlace (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
    inPlace.process (100);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (bus.data[i], before.data[i]);
    FilterWrapper copy (&root, { &bus, &cutoff, &resonance, &typePort, &out });
    copy.process (100);
    EXPECT_TRUE (out.perSample);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (out.data[i], before.data[i]);
}

// Switching among the 12 dB types continues from stage1's state; the 24 dB stage2 runs with q 1
// whatever the resonance; an unselected kernel's state stands still.
TEST_F (FilterFixture, TypeChangesKeepStatesAndStage2HasNoResonance)
{
    Stereo bus;
    Mono cutoff, resonance;
    vn::Port<1, 1, 11> typePort;
    cutoff.setConstant (0.6f);
    resonance.setConstant (0.97f);
    FilterWrapper wrapper (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
    typePort.setStepIndex (FilterWrapper::lowPass24);
    fillAudio (bus, 64);
    wrapper.process (64);
    EXPECT_EQ (wrapper.stage2->damping, 1.0);
    EXPECT_DOUBLE_EQ (wrapper.stage1->damping, 1.0 - (double) 0.97f);
    const double onePoleState = wrapper.onePole->stateLeft;
    const double stage2Low = wrapper.stage2->lowLeft;
    const double stage1Low = wrapper.stage1->lowLeft;

    typePort.setStepIndex (FilterWrapper::notch12);
    fillAudio (bus, 64);
    ReferenceFilter reference;
    reference.low[0] = wrapper.stage1->lowLeft;
    reference.band[0] = wrapper.stage1->bandLeft;
    reference.low[1] = wrapper.stage1->lowRight;
    reference.band[1] = wrapper.stage1->bandRight;
    Stereo in, expected;
    in.copyFrom (bus);
    wrapper.process (64);
    reference.run (FilterWrapper::notch12, in, expected, cutoff, &resonance, 64, omega44100);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (bus.data[i], expected.data[i]);
    EXPECT_NE (wrapper.stage1->lowLeft, stage1Low);
    EXPECT_EQ (wrapper.stage2->lowLeft, stage2Low);
    EXPECT_EQ (wrapper.onePole->stateLeft, onePoleState);

    wrapper.reset();
    EXPECT_EQ (wrapper.onePole->stateLeft, 0.0);
    EXPECT_EQ (wrapper.stage1->lowLeft, 0.0);
    EXPECT_EQ (wrapper.stage2->bandRight, 0.0);
}

// A silent input decays to the anti-denormal floor, never to denormal numbers.
// A cutoff block that holds one value (a settled modulation) gives the per-sample path's
// samples: with a per-sample resonance each sample still clamps on its own (no sticky clamp of
// a constant), and in series with a moving cutoff too. The coefficient kept from the block
// before is computed again after a sample-rate change.
TEST_F (FilterFixture, ACutoffBlockHoldingOneValueAcrossARateChange)
{
    for (int type = FilterWrapper::lowPass12; type < FilterWrapper::numTypes; ++type)
        for (int path = 0; path < 3; ++path)  // constant resonance, resonance block, in series
        {
            root.math->setSampleRate (44100.0);
            Stereo bus, referenceIn, referenceMid, referenceOut;
            Mono cutoff, resonance, cutoff2, resonance2;
            vn::Port<1, 1, 11> typePort, typePort2;
            typePort.setStepIndex (type);
            typePort2.setStepIndex (FilterWrapper::lowPass24);
            resonance2.setConstant (0.3f);
            FilterWrapper wrapper (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
            FilterWrapper wrapper2 (&root, { &bus, &cutoff2, &resonance2, &typePort2, &bus });
            ReferenceFilter reference, reference2;
            for (int block = 0; block < 3; ++block)
            {
                if (block == 2)
                    root.math->setSampleRate (96000.0);
                fillAudio (bus, 512);
                referenceIn.copyFrom (bus);
                cutoff.perSample = true;
                resonance.perSample = path == 1;
                for (int i = 0; i < 512; ++i)
                {
                    cutoff.data[i] = 0.97f;     // clamped against q 1 at 44.1 kHz, not at 96 kHz
                    resonance.data[i] = i == 100 ? 0.0f : 0.9f;  // q 1 at sample 100 only
                }
                if (path != 1)
                    resonance.setConstant (0.2f);
                fillControl (cutoff2, true, 512, 0.0f, 1.0f);
                const double factor = root.math->filterOmegaFactor;
                reference.run (type, referenceIn, referenceMid, cutoff, &resonance, 512, factor);
                if (path == 2)
                {
                    ASSERT_TRUE (FilterWrapper::processInSeries (wrapper, wrapper2, 512));
                    reference2.run (FilterWrapper::lowPass24, referenceMid, referenceOut, cutoff2, &resonance2, 512, factor);
                }
                else
                {
                    wrapper.process (512);
                    referenceOut.copyFrom (referenceMid);
                }
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_EQ (bus.channel[ch][i], referenceOut.channel[ch][i])
                            << "type " << type << " path " << path << " block " << block << " ch " << ch << " i " << i;
            }
        }
    root.math->setSampleRate (44100.0);
}

// At rates below twice the top cutoff (36.2 kHz) the cutoff law asks for frequencies above half
// the rate. Every type stays bounded there too, over sweeping and settled cutoffs, full
// resonance and every coefficient path, and rings down to silence afterwards.
TEST_F (FilterFixture, EveryTypeStaysBoundedAtEveryRate)
{
    for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        root.math->setSampleRate (rate);
        for (int type = 1; type < FilterWrapper::numTypes; ++type)
            for (int path = 0; path < 4; ++path)
            {
                Stereo bus;
                Mono cutoff, resonance;
                vn::Port<1, 1, 11> typePort;
                typePort.setStepIndex (type);
                FilterWrapper wrapper (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
                float peak = 0.0f;
                for (int block = 0; block < 60; ++block)
                {
                    // Sweeps as the smoothed modulation gives them, or constants.
                    fillAudio (bus, 512);
                    const auto sweep = [&] (Mono& port, bool perSample, float lo, float hi, float speed) {
                        port.perSample = perSample;
                        for (int i = 0; i < 512; ++i)
                            port.data[i] = lo + (hi - lo) * (0.5f + 0.5f * std::sin (speed * static_cast<float> (block * 512 + i)));
                    };
                    sweep (cutoff, path < 2 && block % 3 != 0, 0.6f, 1.1f, 0.002f);
                    sweep (resonance, path % 2 == 0, 0.9f, 1.0f, 0.0007f);
                    wrapper.process (512);
                    for (int i = 0; i < 1024; ++i)
                        peak = std::max (peak, std::abs (bus.data[i]));
                }
                EXPECT_LT (peak, 1000.0f) << "type " << type << " path " << path << " at " << rate << " Hz";
                for (int block = 0; block < 200; ++block)
                {
                    bus.perSample = true;
                    std::fill (bus.data, bus.data + 1024, 0.0f);
                    wrapper.process (512);
                }
                EXPECT_LT (std::abs (bus.data[511]) + std::abs (bus.data[1023]), 1e-3f)
                    << "type " << type << " path " << path << " at " << rate << " Hz";
            }
    }
    root.math->setSampleRate (44100.0);
}

// A block with a sample that is not finite (or a cutoff that is not) spoils that block only:
// the next finite block comes out finite, through every type and path, alone and in series.
TEST_F (FilterFixture, ANonFiniteBlockDoesNotSpoilTheNext)
{
    const float bad[] = { std::nanf (""), INFINITY, -INFINITY };
    for (int type = 1; type < FilterWrapper::numTypes; ++type)
        for (int path = 0; path < 3; ++path)  // bad sample, bad cutoff, bad sample through two slots in series
            for (float value : bad)
            {
                Stereo bus;
                Mono cutoff, resonance, cutoff2, resonance2;
                vn::Port<1, 1, 11> typePort, typePort2;
                typePort.setStepIndex (type);
                typePort2.setStepIndex (type >= FilterWrapper::lowPass12 ? FilterWrapper::bandPass12 : FilterWrapper::lowPass24);
                FilterWrapper wrapper (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
                FilterWrapper wrapper2 (&root, { &bus, &cutoff2, &resonance2, &typePort2, &bus });
                cutoff2.setConstant (0.7f);
                resonance2.setConstant (0.5f);
                resonance.setConstant (0.5f);
                auto run = [&] {
                    if (path != 2 || ! FilterWrapper::processInSeries (wrapper, wrapper2, 512))
                    {
                        wrapper.process (512);
                        if (path == 2)
                            wrapper2.process (512);
                    }
                };
                for (int block = 0; block < 3; ++block)
                {
                    fillAudio (bus, 512);
                    fillControl (cutoff, true, 512, 0.0f, 1.0f);
                    if (block == 1)
                    {
                        if (path == 1)
                            cutoff.data[100] = value;
                        else
                            bus.channel[0][100] = bus.channel[1][300] = value;
                    }
                    run();
                }
                bool finite = true;
                for (int i = 0; i < 1024; ++i)
                    finite = finite && std::isfinite (bus.data[i]);
                EXPECT_TRUE (finite) << "type " << type << " path " << path << " value " << value;
            }
}

TEST_F (FilterFixture, SilentInputNeverLeavesDenormalStates)
{
    Stereo bus;
    Mono cutoff, resonance;
    vn::Port<1, 1, 11> typePort;
    cutoff.setConstant (0.5f);
    resonance.setConstant (0.5f);
    for (int type : { 1, 2, 3, 8 })
    {
        typePort.setStepIndex (type);
        FilterWrapper wrapper (&root, { &bus, &cutoff, &resonance, &typePort, &bus });
        fillAudio (bus, 512);
        wrapper.process (512);
        for (int block = 0; block < 400; ++block)
        {
            bus.perSample = true;
            std::fill (bus.data, bus.data + 1024, 0.0f);
            wrapper.process (512);
        }
        for (double s : { wrapper.onePole->stateLeft, wrapper.stage1->lowLeft, wrapper.stage1->bandLeft, wrapper.stage2->lowRight })
            EXPECT_TRUE (s == 0.0 || std::fpclassify (s) == FP_NORMAL) << type;
    }
}

//==============================================================================
// The routing: each oscillator's block, its routing, and the result compared with the sum of
// standalone filters of the same types (fresh states, own ports) per the routing law.
struct RoutingFixture : FilterFixture
{
    Mono cutoff1, resonance1, cutoff2, resonance2;
    vn::Port<1, 1, 11> type1, type2;
    vn::Port<1, 1, 6> routing[3];
    Stereo* osc[3];
    Stereo* output;
    std::unique_ptr<FilterOscGroup> group;

    // The model: three standalone wrappers on private buses.
    Stereo serialBus, directBus, filter2Bus;
    std::unique_ptr<FilterWrapper> serial, direct, second;

    void SetUp() override
    {
        auto& p = *root.ports;
        for (int i = 0; i < 3; ++i)
            osc[i] = &p.oscMix[i];
        output = &p.voiceOutput[5];
        type1.setStepIndex (FilterWrapper::lowPass12);
        type2.setStepIndex (FilterWrapper::highPass6);
        cutoff1.setConstant (0.4f);
        resonance1.setConstant (0.6f);
        cutoff2.setConstant (0.7f);
        resonance2.setConstant (0.2f);
        group = std::make_unique<FilterOscGroup> (&root, FilterOscGroup::PortRecord {
            &cutoff1, &resonance1, &type1, &cutoff2, &resonance2, &type2,
            osc[0], &routing[0], osc[1], &routing[1], osc[2], &routing[2], output });
        serial = std::make_unique<FilterWrapper> (&root, FilterWrapper::PortRecord { &serialBus, &cutoff1, &resonance1, &type1, &serialBus });
        direct = std::make_unique<FilterWrapper> (&root, FilterWrapper::PortRecord { &directBus, &cutoff1, &resonance1, &type1, &directBus });
        second = std::make_unique<FilterWrapper> (&root, FilterWrapper::PortRecord { &filter2Bus, &cutoff2, &resonance2, &type2, &filter2Bus });
    }

    static void clear (Stereo& s, int n)
    {
        s.perSample = true;
        for (int i = 0; i < n; ++i)
            s.channel[0][i] = s.channel[1][i] = 0.0f;
    }

    // code -1: the oscillator is silent (a constant, here a non-zero one that must be ignored).
    void expectRouting (const int (&codes)[3], const char* label)
    {
        for (int block = 0; block < 3; ++block)
        {
            const int n = block == 1 ? 77 : 512;
            bool toSerial = false, toSecond = false, toDirect = false, toBypass = false;
            clear (serialBus, n);
            for (int i = 0; i < 3; ++i)
            {
                if (codes[i] < 0)
                {
                    osc[i]->setConstant (0.75f);
                    routing[i].setStepIndex (3);
                    continue;
                }
                fillAudio (*osc[i], n);
                routing[i].setStepIndex (codes[i]);
                if (codes[i] == 0)
                {
                    serialBus.add (*osc[i], n);
                    toSerial = true;
                }
            }
            if (toSerial)
                serial->process (n);
            filter2Bus.copyFrom (serialBus);
            clear (directBus, n);
            // The same passes in the same order as the routing law.
            auto addRange = [n] (Stereo& target, const Stereo& source, bool left, bool right) {
                for (int j = 0; j < n; ++j)
                {
                    if (left) target.channel[0][j] += source.channel[0][j];
                    if (right) target.channel[1][j] += source.channel[1][j];
                }
            };
            for (int i = 0; i < 3; ++i)
                if (codes[i] == 2 || codes[i] == 3) addRange (filter2Bus, *osc[i], true, true);
            for (int i = 0; i < 3; ++i)
                if (codes[i] == 4) addRange (filter2Bus, *osc[i], false, true);
            for (int i = 0; i < 3; ++i)
                if (codes[i] == 1 || codes[i] == 3) addRange (directBus, *osc[i], true, true);
            for (int i = 0; i < 3; ++i)
                if (codes[i] == 4) addRange (directBus, *osc[i], true, false);
            for (int i = 0; i < 3; ++i)
            {
                const int c = codes[i];
                toSecond |= c == 0 || c == 2 || c == 3 || c == 4;
                toDirect |= c == 1 || c == 3 || c == 4;
                toBypass |= c == 5;
            }
            if (toSecond)
                second->process (n);
            if (toDirect)
                direct->process (n);

            group->process (n);

            const bool anything = toSecond || toDirect || toBypass;
            ASSERT_EQ (output->perSample, anything) << label;
            if (! anything)
            {
                EXPECT_EQ (output->data[0], 0.0f) << label;
                continue;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < n; ++j)
                {
                    float expected = 0.0f;
                    bool first = true;
                    auto term = [&] (bool present, const Stereo& s) {
                        if (! present) return;
                        expected = first ? s.channel[ch][j] : expected + s.channel[ch][j];
                        first = false;
                    };
                    term (toSecond, filter2Bus);
                    term (toDirect, directBus);
                    if (toBypass)
                        for (int i = 0; i < 3; ++i)
                            if (codes[i] == 5)
                                term (true, *osc[i]);
                    ASSERT_EQ (output->channel[ch][j], expected) << label << " block " << block << " ch " << ch << " j " << j;
                }
        }
    }
};

TEST_F (RoutingFixture, SixRoutesAndTheirCombinations)
{
    struct Case
    {
        int codes[3];
        const char* label;
    };
    const Case cases[] = {
        { { 0, -1, -1 }, "filter 1 -> 2 alone" },
        { { 1, -1, -1 }, "filter 1 only" },
        { { 2, -1, -1 }, "filter 2 only" },
        { { 3, -1, -1 }, "filter 1+2" },
        { { 4, -1, -1 }, "filter 1+2 L+R" },
        { { 5, -1, -1 }, "bypass" },
        { { 5, 5, 5 }, "all bypass" },
        { { 0, 2, -1 }, "serial plus filter 2 only share one pass" },
        { { 1, 3, 0 }, "code 1 and 3 share filter1Direct" },
        { { 4, 4, 2 }, "two split oscillators and filter 2" },
        { { -1, 1, 1 }, "only code 1" },
        { { -1, -1, -1 }, "nothing sounds (non-zero constants ignored)" },
        { { 3, 4, 5 }, "parallel, split, bypass" },
        { { 0, 0, 0 }, "three oscillators summed into the serial path" },
        { { 1, 3, 1 }, "three oscillators summed into filter1Direct" },
        { { 2, 3, 2 }, "three oscillators summed into filter 2" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from reset filters in both the group and the model.
        group->reset();
        serial->reset();
        direct->reset();
        second->reset();
        expectRouting (c.codes, c.label);
    }
}

// Serial routing with nothing joining between the filters runs both slots in one pass when
// both are state-variable types with a constant resonance: every pair of 12 and 24 dB types,
// with constant and per-sample cutoffs in either slot, must give the separate passes' samples
// and leave the same states and coefficients; a per-sample resonance takes the separate passes.
TEST_F (RoutingFixture, TwoStateVariableSlotsInSeriesMatchTheSeparatePasses)
{
    for (int controls = 0; controls < 4; ++controls)  // constant, cutoff 1, cutoff 2, all per-sample
        for (int t1 = FilterWrapper::lowPass12; t1 <= FilterWrapper::bandPass24; ++t1)
            for (int t2 = FilterWrapper::lowPass12; t2 <= FilterWrapper::bandPass24; ++t2)
            {
                type1.setStepIndex (t1);
                type2.setStepIndex (t2);
                fillControl (cutoff1, controls == 1 || controls == 3, 512, 0.0f, 1.0f);
                fillControl (cutoff2, controls == 2 || controls == 3, 512, 0.0f, 1.0f);
                fillControl (resonance1, controls == 3, 512, 0.0f, 1.0f);
                group->reset();
                serial->reset();
                direct->reset();
                second->reset();
                const std::string label = "controls " + std::to_string (controls) + " types " + std::to_string (t1)
                                          + " and " + std::to_string (t2);
                expectRouting ({ 0, 0, 5 }, label.c_str());
                for (auto* pair : { &group->filter1Serial, &group->filter2 })
                {
                    const FilterWrapper& model = pair == &group->filter1Serial ? *serial : *second;
                    const FilterWrapper& got = **pair;
                    for (auto stage : { &FilterWrapper::stage1, &FilterWrapper::stage2 })
                    {
                        const auto& a = *(got.*stage);
                        const auto& b = *(model.*stage);
                        EXPECT_EQ (a.frequency, b.frequency) << label;
                        EXPECT_EQ (a.damping, b.damping) << label;
                        EXPECT_EQ (a.lowLeft, b.lowLeft) << label;
                        EXPECT_EQ (a.bandRight, b.bandRight) << label;
                    }
                }
            }
    cutoff1.setConstant (0.4f);
    cutoff2.setConstant (0.7f);
    resonance1.setConstant (0.6f);
}

// With only code-1 oscillators the output is first set to the constant 0, then takes
// filter 1's result; a filter with nothing routed to it does not run.
TEST_F (RoutingFixture, AFilterWithNothingRoutedStandsStill)
{
    fillAudio (*osc[0], 512);
    routing[0].setStepIndex (FilterOscGroup::filter1Only);
    osc[1]->setConstant (0.0f);
    osc[2]->setConstant (0.0f);
    group->process (512);
    EXPECT_TRUE (output->perSample);
    EXPECT_NE (group->filter1Direct->stage1->lowLeft, 0.0);
    EXPECT_EQ (group->filter1Serial->stage1->lowLeft, 0.0);
    EXPECT_EQ (group->filter2->onePole->stateLeft, 0.0);
    group->reset();
    EXPECT_EQ (group->filter1Direct->stage1->lowLeft, 0.0);
}
} // namespace
