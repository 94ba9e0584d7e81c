// Rate logic, note-on, block setup and the kernel dispatch of the oscillator classes, and the
// classes against the scalar model of OscillatorReference.h bit for bit.

#include "synth/Osc.h"
#include "synth/Osc2.h"
#include "synth/Osc2Unisono.h"
#include "synth/VectorUnits.h"

#include "OscillatorFixture.h"
#include "OscillatorReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace vn;
using oscillatorTest::Engine;
using oscillatorTest::sameBits;

// An LFO-like oscillator of one cell: division, speed, 7-step rate mode, output lfoOutput[0].
struct Lfo
{
    // The player's records point into this engine's port store, so the Engine has to outlive the
    // Lfo. Each test declares the engine first, which makes it the last to be destroyed.
    Engine& e;
    std::unique_ptr<Osc> osc;

    // Without withSpeedAmounts the velocity and key ports keep the record's defaults, and only the
    // rate-factor test asks for them.
    explicit Lfo (Engine& engine, bool withSpeedAmounts = false) : e (engine)
    {
        OscillatorRecord r;
        r.qualityPort = &e.p.quality;
        r.rateModulationPort = &e.p.lfoSpeed[0].voiceSignal;
        r.outputPort = &e.p.lfoOutput[0];
        if (withSpeedAmounts)
        {
            r.velocitySpeedPort = &e.p.lfoSpeedAmount[4];
            r.keySpeedPort = &e.p.lfoSpeedAmount[6];
        }
        // The pitch and detune ports are not set, so in note mode the rate depends on the note and
        // rateFactor alone: note 69 with a factor of 2 gives 880 Hz.
        SyncRecord s;
        s.divisionPort = &e.p.lfoLoopLength[0];
        s.speedPort = &e.p.lfoSpeed[0].control;
        s.rateModePort = &e.p.lfoSpeedType[0];
        osc = std::make_unique<Osc> (e.root.get(), r, s, true);
    }
};

// Checks the three rate sources separately, then through getRate() in all seven rate modes.
TEST (OscSync, RatesOfTheTempoDivisionsFreeSpeedsAndNotes)
{
    Engine e;
    Lfo lfo (e);
    // The Hz column below holds only at this tempo: a whole note then lasts 2 s, so a rate in Hz
    // is 64 divided by the division value.
    ASSERT_EQ (e.math.getBpm(), 120.0);

    struct Division
    {
        int index;
        int value;
        double hz;
    };
    // Values count 128ths of a whole note. At 120 bpm, value 32 gives 64 / 32 = 2 Hz and value 392
    // gives 64 / 392, which is 1 / 6.125 Hz.
    const Division divisions[] = { { 0, 1, 64.0 }, { 3, 8, 8.0 }, { 6, 32, 2.0 }, { 10, 128, 0.5 },
                                   { 13, 392, 1.0 / 6.125 }, { 17, 4096, 1.0 / 64.0 } };
    for (const auto& d : divisions)
    {
        e.p.lfoLoopLength[0].setStepIndex (d.index);
        EXPECT_EQ (lfo.osc->getDivision(), d.value) << d.index;
        EXPECT_DOUBLE_EQ (lfo.osc->getTempoRate (lfo.osc->getDivision()), d.hz) << d.index;
    }
    // Valid step indexes run from 0 to 17. An index just outside either end gives 0 instead of
    // reading beyond the table.
    EXPECT_EQ (OscSync::divisionValue (18), 0);
    EXPECT_EQ (OscSync::divisionValue (-1), 0);

    struct Speed
    {
        float value;
        double hz;
    };
    // The free rate is 0.02 x 2^(18 x value): 0.5 gives 0.02 x 512 = 10.24 Hz and 1.0 gives 0.02 x
    // 262144 = 5242.88 Hz.
    for (const Speed& s : { Speed { 0.0f, 0.02 }, Speed { 0.5f, 10.24 }, Speed { 1.0f, 5242.88 } })
    {
        e.p.lfoSpeed[0].control.writeValue (s.value);
        EXPECT_NEAR (lfo.osc->getFreeRate(), s.hz, s.hz * 1e-6) << s.value;
        // The whole formula is evaluated in float and widened afterwards. An evaluation in double
        // would pass the tolerance above and fail here.
        EXPECT_EQ (lfo.osc->getFreeRate(), (double) (0.02f * std::pow (2.0f, 18.0f * s.value)));
    }

    // Rate modes: tempo, free and note rates; the free and note rates carry rateFactor.
    e.p.lfoLoopLength[0].setStepIndex (10);
    e.p.lfoSpeed[0].control.writeValue (0.5f);
    lfo.osc->rateFactor = 2.0f;
    lfo.osc->note = 69;
    const double free = lfo.osc->getFreeRate();
    // Modes 0 to 2 take the tempo rate of step 10, which is 0.5 Hz and is not scaled by
    // rateFactor. Modes 3 to 5 double the free rate, and mode 6 doubles the 440 Hz of note 69.
    const double rates[7] = { 0.5, 0.5, 0.5, 2.0 * free, 2.0 * free, 2.0 * free, 880.0 };
    for (int m = 0; m < 7; ++m)
    {
        e.p.lfoSpeedType[0].setStepIndex (m);
        EXPECT_EQ (lfo.osc->getRate(), rates[m]) << "mode " << m;
    }
}

// getRate() has a side effect in the synced modes: it overwrites the phase, which is why its
// result is dropped in several calls here.
TEST (OscSync, SyncedModesSetThePhaseFromTheHostPosition)
{
    Engine e;
    Lfo lfo (e);
    e.p.lfoLoopLength[0].setStepIndex (4);  // "1/8": 16 / 128 notes
    e.p.lfoSpeedType[0].setStepIndex (OscSync::beatSynced);
    // The position counts quarter notes, each 32 / 128 of a whole note. Position 1.0 is therefore
    // 32 / 16 = 2 whole cycles, and the stale phase of 0.3 must become 0.
    e.math.ppqPosition = 1.0;
    lfo.osc->phase = 0.3;
    lfo.osc->getRate();
    EXPECT_EQ (lfo.osc->phase, 0.0);
    // Now 40 / 16 = 2.5 cycles have passed, of which the fraction 0.5 is kept.
    e.math.ppqPosition = 1.25;
    lfo.osc->getRate();
    EXPECT_EQ (lfo.osc->phase, 0.5);

    e.p.lfoSpeedType[0].setStepIndex (OscSync::fixedSynced);
    e.p.lfoSpeed[0].control.writeValue (0.5f);
    e.math.timeInSeconds = 0.25;
    const double r = lfo.osc->getRate();
    // In this mode the phase is the plain product of rate and time and is not reduced to one
    // cycle. With a rateFactor of 1, about 10.24 Hz x 0.25 s leaves a phase near 2.56.
    EXPECT_EQ (lfo.osc->phase, r * 0.25);
    e.math.timeInSeconds = 0.0;
    lfo.osc->getRate();
    EXPECT_EQ (lfo.osc->phase, 0.0);

    // Retriggered modes leave the phase alone.
    e.p.lfoSpeedType[0].setStepIndex (OscSync::beatRetrig);
    lfo.osc->phase = 0.7;
    lfo.osc->getRate();
    EXPECT_EQ (lfo.osc->phase, 0.7);
}

// The coarse pitch adds 36 x (2 x pitch - 1) semitones, truncated toward zero, to the note, and
// the sum is then limited to 0 to 127. Detune multiplies the frequency by 2^((detune - 0.5) / 6),
// so 0 and 1 lie one semitone below and above.
TEST (OscSync, CoarsePitchIsClampedToTheNoteRangeAndDetuneSpansASemitone)
{
    Engine e;
    SyncRecord s;
    s.rateModePort = &e.p.oscSpeedType;
    s.pitchPort = &e.p.oscPitch[0].control;
    s.detunePort = &e.p.oscDetune[0];
    OscSync sync (e.root.get(), s, true);
    // 0.5 is the neutral detune. Its factor is exactly 1, which lets the rows below compare with
    // the note table for equality.
    e.p.oscDetune[0].write (0.5f);

    struct Row
    {
        int note;
        float pitch;
        int expectedNote;
    };
    // Rows three to five: 20 - 36 is raised to 0, 60 + 36 = 96 fits, and 100 + 36 is lowered to
    // 127. In the last three, offsets of 0.72, 1.44 and -1.44 semitones truncate to 0, 1 and -1.
    const Row rows[] = { { 60, 0.5f, 60 }, { 60, 0.0f, 24 }, { 20, 0.0f, 0 }, { 60, 1.0f, 96 }, { 100, 1.0f, 127 },
                         { 60, 0.51f, 60 }, { 60, 0.52f, 61 }, { 60, 0.48f, 59 } };
    for (const auto& r : rows)
    {
        sync.note = r.note;
        e.p.oscPitch[0].control.writeValue (r.pitch);
        EXPECT_EQ (sync.getNoteFrequency(), (double) e.math.noteFrequency[r.expectedNote]) << r.note << " " << r.pitch;
    }
    e.p.oscPitch[0].control.writeValue (0.5f);
    sync.note = 69;
    e.p.oscDetune[0].write (1.0f);
    EXPECT_NEAR (sync.getNoteFrequency(), 440.0 * std::pow (2.0, 1.0 / 12.0), 1e-3);
    e.p.oscDetune[0].write (0.0f);
    EXPECT_NEAR (sync.getNoteFrequency(), 440.0 / std::pow (2.0, 1.0 / 12.0), 1e-3);
    // A detune handed over by the unison bank replaces the port's value without touching it.
    sync.setDetune (1.5f);
    // 1.5 lies beyond the 0 to 1 used on the port and still follows the same law: (1.5 - 0.5) / 6
    // is two semitones.
    EXPECT_NEAR (sync.getNoteFrequency(), 440.0 * std::pow (2.0, 2.0 / 12.0), 1e-3);
    EXPECT_EQ (e.p.oscDetune[0].read(), 0.0f);
    sync.clearDetune();
    EXPECT_NEAR (sync.getNoteFrequency(), 440.0 / std::pow (2.0, 1.0 / 12.0), 1e-3);
}

// getNoteFrequency keeps its last result; every input change must reach it. Each step is asked
// of the same object twice and compared with a fresh one, bit for bit.
TEST (OscSync, NoteFrequencyFollowsEveryInputChange)
{
    Engine e;
    SyncRecord withPorts;
    withPorts.pitchPort = &e.p.oscPitch[0].control;
    withPorts.detunePort = &e.p.oscDetune[0];
    // This record has no ports. The port writes in the steps must then have no effect, while note
    // and override changes still must.
    const SyncRecord bare;
    struct Step
    {
        const char* what;
        int note;
        float pitch, detune;
        bool overridden;
        float override;
    };
    // Up to "cleared", each row changes one input of the row before it, so a failure names the
    // input that was missed. The last two rows switch from an override of 0 to a port value of 0:
    // the number stays the same and just its source changes.
    const Step steps[] = { { "start", 60, 0.5f, 0.5f, false, 0.0f },    { "note", 61, 0.5f, 0.5f, false, 0.0f },
                           { "pitch", 61, 0.52f, 0.5f, false, 0.0f },   { "detune", 61, 0.52f, 0.7f, false, 0.0f },
                           { "override", 61, 0.52f, 0.7f, true, 0.2f }, { "override value", 61, 0.52f, 0.7f, true, 0.3f },
                           { "cleared", 61, 0.52f, 0.7f, false, 0.3f }, { "override 0", 61, 0.52f, 0.0f, true, 0.0f },
                           { "port 0", 61, 0.52f, 0.0f, false, 0.0f } };
    const SyncRecord* const records[] = { &withPorts, &bare };
    for (const SyncRecord* record : records)
    {
        // Lives through all the steps, so a result kept from an earlier step would show up as a
        // wrong frequency in a later one.
        OscSync cached (e.root.get(), *record, true);
        for (const auto& s : steps)
        {
            e.p.oscPitch[0].control.writeValue (s.pitch);
            e.p.oscDetune[0].write (s.detune);
            // Built anew in each step, so it has no earlier result to return and can serve as the
            // expected value.
            OscSync fresh (e.root.get(), *record, true);
            for (OscSync* sync : { &cached, &fresh })
            {
                sync->note = s.note;
                if (s.overridden)
                    sync->setDetune (s.override);
                else
                    sync->clearDetune();
            }
            const double expected = fresh.getNoteFrequency();
            // The first call has to notice the changed input. The second has unchanged inputs and
            // may return the kept result, which must be the same value.
            EXPECT_EQ (cached.getNoteFrequency(), expected) << s.what;
            EXPECT_EQ (cached.getNoteFrequency(), expected) << s.what;
        }
    }
}

// An amount of 0.5 is neutral. For the key, each 0.125 above it adds one octave of speed per
// octave above note 60, so 1.0 at note 72 gives 2^4 and 0.625 at note 48 gives 2^-1. For velocity,
// 0.625 at 127 gives 2^1.
TEST (Osc, NoteOnRateFactorFromVelocityAndKeyAmounts)
{
    Engine e;
    Lfo lfo (e, true);
    auto& vel = e.p.lfoSpeedAmount[4];
    auto& key = e.p.lfoSpeedAmount[6];
    struct Row
    {
        float velocityAmount, keyAmount;
        int note, velocity;
        float factor;
    };
    const Row rows[] = { { 0.5f, 0.5f, 72, 127, 1.0f }, { 0.5f, 0.625f, 72, 64, e.math.fastExp2 (1.0f) },
                         { 0.5f, 0.625f, 48, 64, e.math.fastExp2 (-1.0f) }, { 0.5f, 1.0f, 72, 64, e.math.fastExp2 (4.0f) },
                         { 0.625f, 0.5f, 60, 127, e.math.fastExp2 (1.0f) } };
    for (const auto& r : rows)
    {
        vel.write (r.velocityAmount);
        key.write (r.keyAmount);
        // The third argument is the start phase, which must arrive unchanged.
        lfo.osc->noteOn (r.note, r.velocity, 0.25f);
        EXPECT_EQ (lfo.osc->rateFactor, r.factor) << r.note << " " << r.velocity;
        EXPECT_EQ (lfo.osc->phase, 0.25);
        EXPECT_EQ (lfo.osc->note, r.note);
    }
    // The rows compare with fastExp2 itself to be exact, so they would miss a wrong fastExp2.
    // These two checks tie the approximation to the true powers of two.
    EXPECT_NEAR (e.math.fastExp2 (1.0f), 2.0f, 2e-5f);
    EXPECT_NEAR (e.math.fastExp2 (4.0f), 16.0f, 2e-4f);
}

// End values close to -1, 0 or 1 snap to them: 0.98 becomes 1, while 0.975 is already far enough
// away to be kept. Quality modes 4 and 3 drop to 2 and 1 at low rates.
TEST (Osc, EndValueSnapsAndQualityFallsBackBelowTheLowestBandlimitedRate)
{
    Engine e;
    Lfo lfo (e);
    struct Row
    {
        float v, end;
    };
    for (const Row& r : { Row { 0.98f, 1.0f }, Row { 0.02f, 0.0f }, Row { -0.02f, 0.0f }, Row { 0.5f, 0.5f },
                          Row { -0.98f, -1.0f }, Row { 0.975f, 0.975f } })
    {
        // setWave was not called on this player, so it reads slot 0. Entry 32764 is the sample
        // that supplies the end value.
        e.p.waveSlots[0].drawnWave.data[32764] = r.v;
        EXPECT_EQ (lfo.osc->getEndValue(), r.end) << r.v;
    }
    e.p.quality.setStepIndex (4);
    // 5.0 Hz is below the 5.3833 Hz limit that the scalar model uses as well, so mode 4 becomes 2.
    // At 100 Hz the chosen mode stands.
    EXPECT_EQ (lfo.osc->getQualityMode (0, 5.0), 2);
    EXPECT_EQ (lfo.osc->getQualityMode (3, 100.0), 4);
    e.p.quality.setStepIndex (3);
    EXPECT_EQ (lfo.osc->getQualityMode (0, 5.0), 1);
}

// A constant 0 on the rate modulation input means that there is no modulation, and the block stays
// constant. Other constants are written out to one value per sample, so that the kernels can read
// the input by sample index.
TEST (Osc, SetUpBlockFillsNonZeroConstantInputsAndLeavesZeroAbsent)
{
    Engine e;
    Lfo lfo (e);
    auto& rm = e.p.lfoSpeed[0].voiceSignal;
    rm.setConstant (0.0f);
    lfo.osc->setUpBlock (17);
    EXPECT_FALSE (rm.perSample);
    rm.setConstant (1.5f);
    lfo.osc->setUpBlock (17);
    EXPECT_TRUE (rm.perSample);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (rm.data[i], 1.5f);
    // NaN is not equal to 0, so it counts as a present input and is written out like any other
    // constant.
    rm.setConstant (std::nanf (""));
    lfo.osc->setUpBlock (3);
    EXPECT_TRUE (rm.perSample);
    EXPECT_TRUE (e.p.lfoOutput[0].perSample);
}

// The whole one-shot: the end inside a block, the ramp across blocks, the hold, the late
// dispatch after a mode change, and a note-on restart.
TEST (Osc, OneShotEndsRampsAcrossBlocksAndHolds)
{
    Engine e;
    e.fillSlot (0, 5, 0.98f);  // end value snaps to 1.0
    Lfo lfo (e);
    e.p.quality.setStepIndex (1);
    e.p.lfoSpeedType[0].setStepIndex (OscSync::fixedOneShot);
    e.p.lfoSpeed[0].control.writeValue (0.5f);  // 10.24 Hz
    // A constant 0 switches the modulation off. The phase then advances by exactly f per sample,
    // and the test can predict the crossing.
    e.p.lfoSpeed[0].voiceSignal.setConstant (0.0f);
    auto& out = e.p.lfoOutput[0];
    const double f = lfo.osc->getFreeRate() / 44100.0;

    // First block after construction: oneShot is still false, so the cycling kernel runs (and
    // its setup turns the one-shot on for the next block).
    lfo.osc->noteOn (0, 0, 0.95f);
    // One sample is enough to run the block setup, which sets oneShot for the next block.
    lfo.osc->render (1);
    EXPECT_TRUE (lfo.osc->oneShot);
    EXPECT_FALSE (lfo.osc->finished);

    // Find the sample that crosses 63/64 and check the block around it.
    double phase = lfo.osc->phase;
    // Repeats the player's own additions in double instead of dividing, so that rounding cannot
    // move the result by one sample. From about 0.9502, at about 0.000232 per sample, the end is
    // roughly 148 advances away.
    int crossing = 0;
    while (phase < 0.984375)
    {
        phase += f;
        ++crossing;
    }
    ASSERT_LT (crossing, 512);
    // Advance number 1 belongs to sample 0, so the last sample read from the wave has the index
    // crossing - 1.
    const int n = crossing - 1;  // the sample whose advance reaches the end
    lfo.osc->render (512);
    ASSERT_TRUE (lfo.osc->finished);
    const int rampLength = (int) (0.2f * 44100.0f);
    EXPECT_EQ (rampLength, 8820);
    const float last = out.data[n];
    // The ramp is a straight line from the last wave sample to the snapped end value 1.0, and
    // takes 0.2 s, which is 8820 samples.
    const float step = (1.0f - last) / (float) rampLength;
    float ramp = last;
    for (int i = n + 1; i < 512; ++i)
    {
        // The ramp has to be built by repeated addition. Computing last + i * step would round
        // differently and break the exact comparison.
        ramp = ramp + step;
        ASSERT_EQ (out.data[i], ramp) << i;
    }
    // With n = 147, the rest of the block holds 512 - 147 - 1 = 364 ramp samples, and 8456 are
    // left for later blocks.
    EXPECT_EQ (lfo.osc->rampCount, rampLength - (512 - n - 1));

    // The ramp goes on through further blocks, then holds the end value.
    int left = lfo.osc->rampCount;
    while (left > 0)
    {
        lfo.osc->render (512);
        // The ramp may stop inside a block. From there on the output is exactly 1.0 and not the
        // accumulated sum, which rounding may have left slightly off.
        const int rampHere = left < 512 ? left : 512;
        for (int i = 0; i < rampHere; ++i)
        {
            ramp = ramp + step;
            ASSERT_EQ (out.data[i], ramp);
        }
        for (int i = rampHere; i < 512; ++i)
            ASSERT_EQ (out.data[i], 1.0f);
        left -= rampHere;
    }
    lfo.osc->render (3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (out.data[i], 1.0f);
    // The held end value is read from the slot bound now.
    e.p.waveSlots[0].drawnWave.data[32764] = -0.5f;
    // -0.5 is not near a snapping point, so it reaches the output unchanged.
    lfo.osc->render (2);
    EXPECT_EQ (out.data[1], -0.5f);

    // "Beat Retrig." releases it at the next block, but that block still runs the one-shot
    // kernel (the previous block's choice), which ends again at once from a phase past 63/64;
    // from the block after, the cycling kernel runs.
    e.p.lfoSpeedType[0].setStepIndex (OscSync::beatRetrig);
    lfo.osc->render (16);
    EXPECT_TRUE (lfo.osc->finished);
    EXPECT_FALSE (lfo.osc->oneShot);
    // The end comes at sample 0 of this block, so the other 15 of the 16 samples already belong to
    // a new ramp.
    EXPECT_EQ (lfo.osc->rampCount, 8820 - 15);
    const double before = lfo.osc->phase;
    lfo.osc->render (16);
    EXPECT_FALSE (lfo.osc->finished);
    EXPECT_GT (lfo.osc->phase, before);  // the cycling kernel advanced the phase
    // A continuing ramp would put sample 15 on this straight line. Being off it shows that the
    // wave is playing again.
    EXPECT_NE (out.data[15], out.data[0] + 15.0f * lfo.osc->rampStep);

    // In a one-shot mode a note-on restarts it.
    e.p.lfoSpeedType[0].setStepIndex (OscSync::beatOneShot);
    lfo.osc->noteOn (0, 0, 0.0f);
    // Starting from phase 0, 16 samples cannot reach 63/64: even at 64 Hz, the fastest division,
    // they advance the phase by about 0.023. The player must therefore still be running.
    lfo.osc->render (16);
    EXPECT_FALSE (lfo.osc->finished);
    EXPECT_TRUE (lfo.osc->oneShot);
}

// Covers the border case in which the end falls on the final sample of a block and no ramp sample
// is left to write.
TEST (Osc, OneShotEndingOnTheLastSampleLeavesTheWholeRamp)
{
    Engine e;
    e.fillSlot (0, 6, 0.0f);
    Lfo lfo (e);
    e.p.lfoSpeedType[0].setStepIndex (OscSync::fixedOneShot);
    e.p.lfoSpeed[0].control.writeValue (0.5f);
    e.p.lfoSpeed[0].voiceSignal.setConstant (0.0f);
    // Set by hand, because the first block after construction would otherwise use the cycling
    // kernel and never end.
    lfo.osc->oneShot = true;
    const double f = lfo.osc->getFreeRate() / 44100.0;
    // A start phase from which the 3rd advance reaches the end.
    lfo.osc->noteOn (0, 0, (float) (0.984375 - 2.5 * f));
    // After two advances the phase is half a step short of 63/64, and after the third it is half a
    // step past it. The margin on both sides absorbs the rounding of the start phase to float.
    lfo.osc->render (3);
    EXPECT_TRUE (lfo.osc->finished);
    EXPECT_EQ (lfo.osc->rampCount, 8820);
}

// Block lengths the tests run at.
const int blockLengths[] = { 0, 1, 3, 16, 17, 512 };

// The two-cell bank's voices against the scalar model: note rate with the pitch block as rate
// modulation, per-voice phase modulation, the detune law, all quality modes.
// Every unison count goes through the four-voice loop (where the processor has one), the
// pair loop and the single-voice loop; the test runs once with the four-voice loop allowed
// and once with it switched off.
class Osc2UnisonoModel : public ::testing::TestWithParam<bool>
{
protected:
    // The switch is global and not part of the bank, so TearDown has to turn it back on or later
    // tests would run without the wide loop.
    void SetUp() override { vn::allowWideVectors (GetParam()); }
    void TearDown() override { vn::allowWideVectors (true); }
};

INSTANTIATE_TEST_SUITE_P (FourVoiceLoop, Osc2UnisonoModel, ::testing::Values (true, false));

// For each block the test reads the voices' phases, computes the expected output from the port
// values with the scalar model, then renders the bank and compares phases and both cells. The
// model must run first, because rendering advances the phases.
TEST_P (Osc2UnisonoModel, MatchesTheScalarModelBitForBit)
{
    Engine e;
    e.fillSlot (1, 11);
    e.fillSlot (2, 12);
    auto& p = e.p;
    OscillatorRecord r;
    r.qualityPort = &p.quality;
    r.rateModulationPort = &p.oscPitch[0].voiceSignal;
    SyncRecord s;
    s.rateModePort = &p.oscSpeedType;
    s.pitchPort = &p.oscPitch[0].control;
    s.detunePort = &p.oscDetune[0];
    TwoCellRecord two;
    two.detunePort = &p.oscDetune[0];
    two.unisonDetunePort = &p.unisonDetune;
    for (int i = 0; i < 16; ++i)
        two.unisonPorts[i] = { &p.oscPhase[0].unisonSignals[i], &p.cellOutputA[i], &p.cellOutputB[i] };
    // A fixed seed keeps the bank's random draws repeatable. The start phases are still read back
    // from the voices and not predicted.
    UnisonRandom random (77);
    Osc2Unisono bank (e.root.get(), two, CellBRecord {}, r, s, random);
    bank.setWave (0, p.waveSlots[1]);
    bank.setWave (1, p.waveSlots[2]);

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    int checked = 0;
    // The counts reach different mixes of the voice loops: 7, for example, can split into 4 + 2 +
    // 1. Length 0 must change nothing, and 17 goes one sample past the 16-sample interval at which
    // quality 4 updates its weights.
    for (int quality = 0; quality <= 4; ++quality)
        for (int pmKind = 0; pmKind < 3; ++pmKind)  // absent (constant 0), constant, per-sample
            for (int n : blockLengths)
                for (int count : { 1, 2, 3, 7, 16 })
                {
                    p.quality.setStepIndex (quality);
                    p.oscPitch[0].control.writeValue (u (rng));
                    p.oscDetune[0].write (u (rng));
                    p.unisonDetune.write (u (rng));
                    const int note = (int) (u (rng) * 127.0f);
                    bank.noteOn (note, 100, count);
                    // The second block has no note-on, so it checks that a voice continues
                    // correctly from the phase the first block left.
                    for (int block = 0; block < 2; ++block)
                    {
                        // The pitch block: per-sample in even blocks, a constant in odd ones.
                        auto& pitch = p.oscPitch[0].voiceSignal;
                        if (block == 0)
                        {
                            pitch.perSample = true;
                            for (int i = 0; i < 512; ++i)
                                pitch.data[i] = 0.5f + 2.0f * u (rng);
                        }
                        else
                        {
                            pitch.setConstant (1.0000052f);
                        }
                        for (int v = 0; v < 16; ++v)
                        {
                            auto& pm = p.oscPhase[0].unisonSignals[v];
                            if (pmKind == 0)
                                pm.setConstant (0.0f);
                            else if (pmKind == 1)
                                pm.setConstant (u (rng) - 0.5f);
                            else
                            {
                                pm.perSample = true;
                                for (int i = 0; i < 512; ++i)
                                    pm.data[i] = 2.0f * u (rng) - 1.0f;
                            }
                        }

                        // Expected, from the formulas: voice i's detune, rate and inputs.
                        const float D = p.oscDetune[0].read();
                        const float U = p.unisonDetune.read();
                        const float pitchValue = p.oscPitch[0].control.readValue();
                        // The same truncated and limited semitone offset that the coarse pitch
                        // test checks, written out here so that the expectation does not depend on
                        // OscSync.
                        int playedNote = note + (int) (36.0f * (2.0f * pitchValue - 1.0f));
                        playedNote = playedNote < 0 ? 0 : (playedNote > 127 ? 127 : playedNote);
                        std::vector<float> rm (512), pmv[16], outA[16], outB[16];
                        for (int i = 0; i < 512; ++i)
                            rm[(size_t) i] = pitch.perSample ? pitch.data[i] : pitch.data[0];
                        double phases[16];
                        for (int v = 0; v < 16; ++v)
                        {
                            // Has to be read before bank.render(), which moves the phase on.
                            phases[v] = bank.oscillators[v]->phase;
                            auto& pm = p.oscPhase[0].unisonSignals[v];
                            pmv[v].assign (512, 0.0f);
                            for (int i = 0; i < 512; ++i)
                                pmv[v][(size_t) i] = pm.perSample ? pm.data[i] : pm.data[0];
                            outA[v].assign (512, 0.0f);
                            outB[v].assign (512, 0.0f);
                        }
                        // The voices spread evenly from D - U to D + U. With three voices, D = 0.5
                        // and U = 0.1, the detunes are 0.4, 0.5 and 0.6. A single voice plays at
                        // D, and the branch avoids dividing by zero.
                        const float stepD = count > 1 ? 2.0f * U / (float) (count - 1) : 0.0f;
                        float d = count > 1 ? D - U : D;
                        for (int v = 0; v < count; ++v)
                        {
                            reference::Block b;
                            b.cells = 2;
                            b.pyramid[0] = p.waveSlots[1].mipPyramid.data;
                            b.phases[0] = p.waveSlots[1].phaseTables.data;
                            b.pyramid[1] = p.waveSlots[2].mipPyramid.data;
                            b.phases[1] = p.waveSlots[2].phaseTables.data;
                            b.out[0] = outA[v].data();
                            b.out[1] = outB[v].data();
                            // The product is formed in float and widened to double afterwards.
                            // Computing it in double would change the low bits of the rate, and
                            // with them the phase.
                            b.rate = (double) (e.math.noteFrequency[playedNote] * powf (2.0f, (d - 0.5f) / 6.0f)) * 1.0;
                            b.quality = quality;
                            b.rm = rm.data();  // the pitch block is never constant 0 here
                            // A constant 0 counts as no phase modulation, so the model gets a null
                            // pointer in that case.
                            b.pm = pmKind == 0 ? nullptr : pmv[v].data();
                            bool ended = false;
                            reference::render (b, phases[v], n, ended);
                            d = d + stepD;
                        }

                        bank.render (n, count);
                        // The bank gives each voice its own detune while rendering. The shared
                        // port must still hold the user's value afterwards.
                        EXPECT_EQ (p.oscDetune[0].read(), D);
                        for (int v = 0; v < count; ++v)
                        {
                            // Phases are compared as bits, so even a last-bit difference, which
                            // later blocks would carry on, fails at once.
                            ASSERT_TRUE (sameBits (bank.oscillators[v]->phase, phases[v]))
                                << "q " << quality << " pm " << pmKind << " n " << n << " count " << count << " voice " << v;
                            for (int i = 0; i < n; ++i)
                            {
                                ASSERT_TRUE (sameBits (p.cellOutputA[v].data[i], outA[v][(size_t) i]))
                                    << "q " << quality << " n " << n << " voice " << v << " sample " << i;
                                ASSERT_TRUE (sameBits (p.cellOutputB[v].data[i], outB[v][(size_t) i]));
                            }
                            ++checked;
                        }
                    }
                }
    // Guards against an empty pass: the loops should compare 5 x 3 x 6 x 29 x 2 = 5220 voice
    // blocks.
    EXPECT_GT (checked, 1000);
}

// Two players rendered as a pair give what each gives rendered alone, in every rate mode and
// quality, with absent, constant and per-sample rate factors, through one-shot ends and holds.
TEST (Osc, PairOfPlayersMatchesTwoSingleRenders)
{
    Engine e;
    e.fillSlot (0, 31, 0.98f);
    e.fillSlot (1, 32, 0.2f);
    auto& p = e.p;
    // Each player has its own ports, so rendering one set cannot disturb the other. osc is the
    // last member and is therefore destroyed before the ports it points to.
    struct Player
    {
        Port<1, 512, 0> rateFactor, output;
        Port<1, 1, 0> speed;
        Port<1, 1, 7> mode;
        Port<1, 1, 18> division;
        std::unique_ptr<Osc> osc;
    };
    // [set][player]: set 0 renders in pairs, set 1 one by one.
    Player players[2][2];
    for (auto& set : players)
        for (int k = 0; k < 2; ++k)
        {
            Player& pl = set[k];
            OscillatorRecord r;
            r.qualityPort = &p.quality;
            r.rateModulationPort = &pl.rateFactor;
            r.outputPort = &pl.output;
            SyncRecord sy;
            sy.divisionPort = &pl.division;
            sy.speedPort = &pl.speed;
            sy.rateModePort = &pl.mode;
            pl.osc = std::make_unique<Osc> (e.root.get(), r, sy, true);
            // Player k reads the same slot in both sets, and the two players of a pair read
            // different waves, so mixing them up would show.
            pl.osc->setWave (p.waveSlots[k]);
        }
    std::mt19937 rng (12);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    int paired = 0;
    for (int round = 0; round < 400; ++round)
    {
        const int n = blockLengths[round % 6];
        if (round % 5 == 0)
            p.quality.setStepIndex ((round / 5) % 5);
        // Drawn once per round and shared, since the synced modes set the phase from these values
        // and both sets must see the same position.
        e.math.ppqPosition = u (rng) * 100.0;
        e.math.timeInSeconds = u (rng) * 50.0;
        for (int k = 0; k < 2; ++k)
        {
            // Modes normally stay for 40 rounds, long enough for one-shots to end and hold, and
            // the two players are three modes apart. Every 37th round draws random modes, to cover
            // sudden changes.
            const int mode = round % 37 == 0 ? (int) (u (rng) * 7.0f) : (round / 40 + 3 * k) % 7;
            const float speed = round % 11 == 0 ? u (rng) : 0.3f + 0.2f * k;
            const int rmKind = (round / 3 + k) % 3;  // absent (constant 0), constant, per-sample
            const float factor = 0.5f + u (rng);
            float block[512];
            for (float& v : block)
                v = 0.5f + u (rng);
            // The random values are drawn outside this loop, so that both sets get identical
            // inputs and differ only in how they are rendered.
            for (auto& set : players)
            {
                Player& pl = set[k];
                pl.mode.setStepIndex (mode);
                pl.speed.writeValue (speed);
                pl.division.setStepIndex (5 + k);
                if (rmKind == 2)
                {
                    pl.rateFactor.perSample = true;
                    std::copy (block, block + 512, pl.rateFactor.data);
                }
                else
                {
                    pl.rateFactor.setConstant (rmKind == 0 ? 0.0f : factor);
                }
                // This start phase is drawn inside the loop over the sets and so differs between
                // them, which is why the phases are copied across before rendering.
                if (round % 50 == 0)
                    pl.osc->noteOn (40 + 7 * k, 100, 0.9f * u (rng));
            }
        }
        // The same note-on phases for both sets.
        for (int k = 0; k < 2; ++k)
            players[1][k].osc->phase = players[0][k].osc->phase;

        Osc::renderPair (*players[0][0].osc, *players[0][1].osc, n);
        players[1][0].osc->render (n);
        players[1][1].osc->render (n);
        for (int k = 0; k < 2; ++k)
        {
            const Osc& a = *players[0][k].osc;
            const Osc& b = *players[1][k].osc;
            ASSERT_TRUE (sameBits (a.phase, b.phase)) << "round " << round << " player " << k;
            ASSERT_EQ (a.finished, b.finished) << "round " << round << " player " << k;
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (players[0][k].output.data[i], players[1][k].output.data[i]))
                    << "round " << round << " player " << k << " sample " << i;
        }
        paired += ! players[0][0].osc->oneShot && ! players[0][1].osc->oneShot ? 1 : 0;
    }
    // Guards against a run in which one-shot players dominate: more than 100 rounds must have had
    // both players cycling.
    EXPECT_GT (paired, 100);
}

// A single-cell LFO in each rate mode against the model: rate modulation honoured only in
// "Fixed Retrig.", "Fixed 1-Shot" and "Note" (for LFO 3/4 only in "Fixed Synced").
TEST (Osc, SingleCellMatchesTheScalarModelInEveryRateMode)
{
    Engine e;
    e.fillSlot (0, 21);
    std::mt19937 rng (8);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    Lfo lfo (e);
    auto& p = e.p;
    // The global player takes its mode from syncModePort, which has two steps, and leaves
    // rateModePort at its default. It shares no speed, division or output port with the per-voice
    // player.
    OscillatorRecord gr;
    gr.qualityPort = &p.quality;
    gr.rateModulationPort = &p.lfoSpeed[1].voiceSignal;
    gr.outputPort = &p.lfoOutput[2];
    SyncRecord gs;
    gs.divisionPort = &p.globalLfoLoopLength[0];
    gs.speedPort = &p.lfoSpeed[1].control;
    gs.syncModePort = &p.globalLfoSpeedType[0];
    Osc global (e.root.get(), gr, gs, false);

    for (int quality = 0; quality <= 4; ++quality)
        for (int mode = 0; mode < 9; ++mode)  // 0-6 the per-voice LFO, 7-8 the global one
            for (int n : blockLengths)
            {
                const bool isGlobal = mode >= 7;
                Osc& osc = isGlobal ? global : *lfo.osc;
                p.quality.setStepIndex (quality);
                if (isGlobal)
                    p.globalLfoSpeedType[0].setStepIndex (mode - 7);
                else
                    p.lfoSpeedType[0].setStepIndex (mode);
                p.lfoLoopLength[0].setStepIndex ((int) (u (rng) * 17.0f));
                p.globalLfoLoopLength[0].setStepIndex ((int) (u (rng) * 17.0f));
                p.lfoSpeed[0].control.writeValue (u (rng));
                p.lfoSpeed[1].control.writeValue (u (rng));
                e.math.ppqPosition = u (rng) * 100.0;
                e.math.timeInSeconds = u (rng) * 50.0;
                osc.note = 30 + (int) (u (rng) * 60.0f);
                // The range -2 to 2 includes negative phases and phases beyond one cycle, so the
                // reduction at the start of a block is checked too.
                osc.phase = u (rng) * 4.0 - 2.0;
                // Clears the end left by an earlier one-shot case. Otherwise the player could go
                // on with its ramp or held value, which the model does not produce.
                osc.finished = false;
                auto& rmPort = isGlobal ? p.lfoSpeed[1].voiceSignal : p.lfoSpeed[0].voiceSignal;
                rmPort.perSample = true;
                for (int i = 0; i < 512; ++i)
                    rmPort.data[i] = 0.5f + u (rng);

                // Expected rate and phase from the formulas, on a copy.
                SyncRecord copyRecord { osc.divisionPort, osc.speedPort, osc.rateModePort, osc.syncModePort, nullptr, nullptr };
                // getRate() writes the phase in the synced modes, so it is called on a separate
                // object and the player under test stays as it was. rateFactor is not copied; no
                // note-on happens here, so both objects keep the initial one.
                OscSync rateOnly (e.root.get(), copyRecord, osc.perVoice);
                rateOnly.note = osc.note;
                rateOnly.phase = osc.phase;
                const double c = rateOnly.getRate();
                // The two global modes behave like per-voice modes 0 and 3, beat synced and fixed
                // synced.
                const int m = isGlobal ? (mode == 7 ? 0 : 3) : mode;
                const bool honoured = isGlobal ? mode == 8 : (m == 4 || m == 5 || m == 6);
                // Has to be read before render(), whose setup replaces the flag with the choice
                // for the next block.
                const bool oneShotBlock = osc.oneShot;  // chosen from the previous block's setup
                std::vector<float> expected (512, 0.0f), rm (rmPort.data, rmPort.data + 512);
                reference::Block b;
                b.pyramid[0] = p.waveSlots[0].mipPyramid.data;
                b.phases[0] = p.waveSlots[0].phaseTables.data;
                b.out[0] = expected.data();
                b.rate = c;
                b.quality = quality;
                // The port carries samples in every case. A null pointer makes the model ignore
                // them in the modes where the player must ignore them as well.
                b.rm = honoured ? rm.data() : nullptr;
                b.oneShot = oneShotBlock;
                // Taken after getRate(), so that it includes the phase a synced mode has just set.
                double phase = rateOnly.phase;
                bool ended = false;
                // A one-shot can end early. Samples past that point belong to the ramp, which the
                // model does not compute, so only the written ones are compared.
                const int written = reference::render (b, phase, n, ended);

                osc.render (n);
                ASSERT_TRUE (sameBits (osc.phase, phase)) << "q " << quality << " mode " << mode << " n " << n;
                ASSERT_EQ (osc.finished, ended);
                const float* out = osc.outputPort->data;
                for (int i = 0; i < written; ++i)
                    ASSERT_TRUE (sameBits (out[i], expected[(size_t) i])) << "q " << quality << " mode " << mode << " sample " << i;
            }
}
} // namespace
