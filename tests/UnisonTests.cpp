// The unison banks (detune law, start phases, bank choice, crossfade, wave binding) and the
// unison mixer (pan positions, pan law, damping, the 32 kernels and their shortcuts).

#include "synth/GaussianNoise.h"
#include "synth/Mixer.h"
#include "synth/VectorUnits.h"
#include "synth/OscWaveMixUnisono.h"

#include "OscillatorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace vn;
using oscillatorTest::Engine;
using oscillatorTest::sameBits;

// Goes to makeFirstOscillator and, in the start phase test, to a separate UnisonRandom, so the
// expected phases can be drawn again in the same order. Twins built with it start at equal phases.
constexpr std::uint64_t seed = 4242;

// Oscillator 1 of a voice, wired as the voice wires it.
struct Oscillator
{
    // The fixture keeps a reference, so the engine has to outlive it; the tests declare the engine
    // first.
    Engine& e;
    std::unique_ptr<OscWaveMixUnisono> osc;

    explicit Oscillator (Engine& engine) : e (engine)
    {
        auto& p = e.p;
        osc = oscillatorTest::makeFirstOscillator (*e.root, seed);

        // 0.5 leaves the pitch alone: the detune test expects the note's own frequency, changed by
        // the detune and nothing else.
        p.oscPitch[0].control.writeValue (0.5f);
        p.oscPitch[0].voiceSignal.setConstant (0.0f);  // no rate modulation: the phase moves by f
        for (auto& pm : p.oscPhase[0].unisonSignals)
            pm.setConstant (0.0f);
        p.quality.setStepIndex (1);
        // Cell 0 plays slot 1 and cell 1 plays slot 2. Separate slots let a test notice when the
        // two cells are swapped or bound to the wrong wave.
        e.fillSlot (1, 31);
        e.fillSlot (2, 32);
        osc->setWave (0, p.waveSlots[1]);
        osc->setWave (1, p.waveSlots[2]);
    }

    // In these tests 0 turns a cell off, 1 plays its wave and 2 plays noise. (1, 1) selects the
    // two-cell bank; the other pairs with a cell on go through the cell banks.
    void setModes (int a, int b)
    {
        e.p.cellMode[0].setStepIndex (a);
        e.p.cellMode[1].setStepIndex (b);
    }
};

// In these rows the outer voices sit at detune - spread and detune + spread, with the rest evenly
// between. Five voices at 0.5 with spread 0.25 step by 2 x 0.25 / 4 = 0.125, which gives 0.25 to
// 0.75. A single voice ignores the spread.
TEST (OscWaveMixUnisono, DetuneLawSpreadsTheVoicesAndLeavesTheDetunePortAlone)
{
    struct Row
    {
        int count;
        float detune, spread;
        std::vector<float> detunes;
    };
    const Row rows[] = { { 1, 0.5f, 1.0f, { 0.5f } },
                         { 2, 0.5f, 1.0f, { -0.5f, 1.5f } },
                         { 3, 0.5f, 1.0f, { -0.5f, 0.5f, 1.5f } },
                         { 3, 0.25f, 0.5f, { -0.25f, 0.25f, 0.75f } },
                         { 4, 0.5f, 0.0f, { 0.5f, 0.5f, 0.5f, 0.5f } },
                         { 5, 0.5f, 0.25f, { 0.25f, 0.375f, 0.5f, 0.625f, 0.75f } } };
    for (int bankKind = 0; bankKind < 2; ++bankKind)  // the two-cell bank, then a cell bank
        for (const auto& r : rows)
        {
            Engine e;
            Oscillator o (e);
            // Turning cell B off is enough to move cell A from the two-cell bank to its own bank,
            // so the same rows test both.
            o.setModes (1, bankKind == 0 ? 1 : 0);
            e.p.oscDetune[0].write (r.detune);
            e.p.unisonDetune.write (r.spread);
            o.osc->noteOn (69, 100, r.count);
            // The start phases are partly random, so they are read after noteOn and before the
            // render that moves them.
            std::vector<double> before;
            for (int i = 0; i < r.count; ++i)
                before.push_back (bankKind == 0 ? o.osc->twoCellBank->oscillators[i]->phase
                                                : o.osc->cellBanks[0]->oscillators[i]->phase);
            // A block of one sample moves the phase by exactly one step, which makes the step
            // readable from the phase.
            o.osc->render (1, r.count);
            EXPECT_EQ (e.p.oscDetune[0].read(), r.detune);
            for (int i = 0; i < r.count; ++i)
            {
                const Osc& v = bankKind == 0 ? static_cast<const Osc&> (*o.osc->twoCellBank->oscillators[i])
                                             : static_cast<const Osc&> (*o.osc->cellBanks[0]->oscillators[i]);
                // A detune of 0.5 is neutral and 6 units make an octave, so 1.5 raises the voice
                // by 2^(1/6), two semitones. The power is taken in single precision and the
                // division in double; the comparison below is exact, so changing either precision
                // can fail it.
                const double f = (double) (e.math.noteFrequency[69] * std::pow (2.0f, (r.detunes[(size_t) i] - 0.5f) / 6.0f)) / 44100.0;
                // The phase is wrapped before the step is added, not after it, so the phase left
                // by a render may lie past the end of the cycle. Wrapping the sum here would break
                // the comparison.
                const double start = playback::wrapPhase (before[(size_t) i]);
                EXPECT_EQ (v.phase, start + f) << "bank " << bankKind << " count " << r.count << " voice " << i;
            }
        }
}

TEST (OscWaveMixUnisono, StartPhasesPerVoiceCount)
{
    for (int count : { 1, 2, 3, 4, 5, 16 })
    {
        Engine e;
        Oscillator o (e);
        o.osc->noteOn (60, 100, count);
        // Replays the oscillator's draws: the bank of cell 0, then that of cell 1, then the
        // two-cell bank, 16 voices each whatever the count. A voice that starts at 0 draws
        // nothing. Count 3 thus takes 15 + 15 + 15 = 45 draws and count 4 takes 16 + 16 + 15 = 47,
        // so a reordered or extra draw shifts the phases after it.
        UnisonRandom expected (seed);
        const bool odd = (count & 1) != 0;
        // Integer division picks the lower of the two middle voices for even counts: (4 - 1) / 2 =
        // 1.
        const int middle = (count - 1) / 2;
        for (int cell = 0; cell < 2; ++cell)
            for (int i = 0; i < 16; ++i)
            {
                const double phase = o.osc->cellBanks[cell]->oscillators[i]->phase;
                // The cell banks have a voice at phase 0 for odd counts alone, unlike the two-cell
                // bank below.
                if (odd && i == middle)
                    EXPECT_EQ (phase, 0.0) << "count " << count << " cell " << cell << " voice " << i;
                else
                    EXPECT_EQ (phase, (double) expected.nextPhase()) << "count " << count << " cell " << cell << " voice " << i;
            }
        for (int i = 0; i < 16; ++i)
        {
            const double phase = o.osc->twoCellBank->oscillators[i]->phase;
            if (i == middle)  // for even counts too: voice 0 of 2, voice 1 of 4, voice 7 of 16
                EXPECT_EQ (phase, 0.0) << "count " << count << " voice " << i;
            else
                EXPECT_EQ (phase, (double) expected.nextPhase()) << "count " << count << " voice " << i;
        }
    }
    // The phases lie in 0 .. 1 in steps of 1/32767.
    UnisonRandom r (1);
    for (int i = 0; i < 10000; ++i)
    {
        const int v = r.nextInt();
        ASSERT_GE (v, 0);
        ASSERT_LE (v, 32767);
    }
}

TEST (OscWaveMixUnisono, BankChoiceAndTheTwoCellCrossfade)
{
    Engine e;
    Oscillator o (e);
    auto& p = e.p;
    auto& xf = p.oscCrossfade[0].voiceSignal;
    const int count = 3;
    // 17 samples leave one over after steps of 4, 8 or 16, so the tail of a vector loop is tested
    // too.
    const int n = 17;

    // Both off: every output constant 0 and no oscillator advances.
    o.setModes (0, 0);
    o.osc->noteOn (60, 100, count);
    // Taken after noteOn, which sets the phases; the render with both cells off must leave them
    // there.
    const double phase = o.osc->twoCellBank->oscillators[0]->phase;
    const double phaseB = o.osc->cellBanks[1]->oscillators[0]->phase;
    o.osc->render (n, count);
    for (int i = 0; i < 16; ++i)
    {
        // A signal that is not per-sample carries its value in data[0], so that is the one element
        // to check. The loop covers 16 voices, not just the 3 that sound.
        EXPECT_FALSE (p.unisonOutput[0][i].perSample);
        EXPECT_EQ (p.unisonOutput[0][i].data[0], 0.0f);
    }
    EXPECT_EQ (o.osc->twoCellBank->oscillators[0]->phase, phase);
    EXPECT_EQ (o.osc->cellBanks[1]->oscillators[0]->phase, phaseB);

    // One cell on: that cell at full level whatever the crossfade.
    o.setModes (0, 1);
    // At 0 a crossfade would silence cell B, so hearing B at full level shows that the crossfade
    // is not applied.
    xf.setConstant (0.0f);
    o.osc->render (n, count);
    for (int v = 0; v < count; ++v)
        for (int s = 0; s < n; ++s)
            ASSERT_EQ (p.unisonOutput[0][v].data[s], p.cellOutputB[v].data[s]);
    // Voices past the count must read as constants; a per-sample flag there would offer the reader
    // a block that was not rendered.
    for (int v = count; v < 16; ++v)
        EXPECT_FALSE (p.unisonOutput[0][v].perSample);

    // Both on waves: the two-cell bank, crossfaded; values outside 0 .. 1 act as 0 and 1. Once
    // with the wide (AVX2) loops where the processor has them, once with the plain ones. A
    // constant that leaves one cell alone need not fill the cell blocks, so the expected
    // values come from a twin (the same two-cell bank so far) given the value in a per-sample
    // block, which crossfades the cell blocks it renders.
    o.setModes (1, 1);
    Engine twinEngine;
    Oscillator twin (twinEngine);
    auto& twinXf = twinEngine.p.oscCrossfade[0].voiceSignal;
    // The twin has to go through the same modes, note and block lengths as the first oscillator,
    // or the phases of the two would differ from here on.
    twin.setModes (0, 0);
    twin.osc->noteOn (60, 100, count);
    twin.osc->render (n, count);
    twin.setModes (0, 1);
    twinXf.setConstant (0.0f);
    twin.osc->render (n, count);
    twin.setModes (1, 1);
    struct Row
    {
        float x, weightB;
    };
    // The permission for wide loops outlives the test, and a failing ASSERT returns at once. The
    // destructor turns it back on either way, so later tests do not run with it off.
    struct WideVectors
    {
        ~WideVectors() { vn::allowWideVectors (true); }
    } restore;
    // There is no new note between the two passes: the phases run on, and the twin stays level
    // because both oscillators render the same number of samples.
    for (bool wide : { true, false })
    {
    vn::allowWideVectors (wide);
    for (const Row& r : { Row { -1.0f, 0.0f }, Row { 0.0f, 0.0f }, Row { 0.25f, 0.25f }, Row { 1.0f, 1.0f }, Row { 2.0f, 1.0f } })
    {
        xf.setConstant (r.x);
        o.osc->render (n, count);
        twinXf.perSample = true;
        for (int s = 0; s < n; ++s)
            twinXf.data[s] = r.x;
        twin.osc->render (n, count);
        for (int v = 0; v < count; ++v)
            for (int s = 0; s < n; ++s)
            {
                const float a = twinEngine.p.cellOutputA[v].data[s];
                const float b = twinEngine.p.cellOutputB[v].data[s];
                // The comparison is on bits, so the expected value has to use the same order of
                // operations as the crossfade: (1 - x) times A, plus x times B. A rearranged form
                // may round differently.
                ASSERT_TRUE (sameBits (p.unisonOutput[0][v].data[s], (1.0f - r.weightB) * a + r.weightB * b)) << r.x;
            }
    }
    // A per-sample crossfade, clamped sample by sample.
    xf.perSample = true;
    // Runs from -0.5 to 1.5: samples 0 to 4 act as 0, samples 12 to 16 as 1, and those between
    // really blend.
    for (int s = 0; s < n; ++s)
        xf.data[s] = -0.5f + 0.125f * (float) s;
    o.osc->render (n, count);
    // Its output is not looked at. Without this call the twin would be 17 samples behind in the
    // pass with the plain loops.
    twin.osc->render (n, count);  // the twin keeps step
    for (int v = 0; v < count; ++v)
        for (int s = 0; s < n; ++s)
        {
            const float x = std::min (1.0f, std::max (0.0f, xf.data[s]));
            // The oscillator's own cell blocks can serve here, since a per-sample crossfade
            // renders both cells.
            ASSERT_EQ (p.unisonOutput[0][v].data[s], (1.0f - x) * p.cellOutputA[v].data[s] + x * p.cellOutputB[v].data[s]);
        }
    xf.setConstant (0.0f);
    }
}

// With both cells on waves the four-voice loop writes the crossfade itself; every unison
// output must be what the plain path (pair loops, then the crossfade node) gives, bit for bit,
// over blocks that carry the phases on, with constant and per-sample crossfades (also outside
// 0 .. 1), rate and phase modulation and every 32-phase quality.
TEST (OscWaveMixUnisono, TheFourVoiceCrossfadeMatchesThePlainPath)
{
    struct WideVectors
    {
        ~WideVectors() { vn::allowWideVectors (true); }
    } restore;
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    // 7 voices make one group of four and three left over; 16 make four full groups.
    for (int quality : { 1, 3, 4 })
        for (int count : { 7, 16, -16 })  // -16: 16 voices, one of them bound to another wave
        {
            const bool oneVoiceElsewhere = count < 0;
            count = count < 0 ? -count : count;
            // The same blocks through two fresh oscillators with the same seed.
            std::vector<float> expected[3][16];
            // Drawn once per case and used in both passes, so they get the same modulation.
            const unsigned blockSeed = rng();
            for (int pass = 0; pass < 2; ++pass)
            {
                // Pass 0 allows the wide loops and records the outputs; pass 1 forbids them and
                // compares.
                vn::allowWideVectors (pass == 0);
                Engine e;
                Oscillator o (e);
                auto& p = e.p;
                o.setModes (1, 1);
                if (oneVoiceElsewhere)
                {
                    // Its group of four cannot share one loop; the others still do.
                    e.fillSlot (3, 33);
                    // Voice 6 belongs to voices 4 to 7. Its cell A alone is moved to slot 3, while
                    // its cell B stays on the common wave.
                    o.osc->twoCellBank->oscillators[6]->setWave (0, p.waveSlots[3]);
                }
                p.quality.setStepIndex (quality);
                p.unisonDetune.write (0.4f);
                o.osc->noteOn (50, 100, count);
                std::mt19937 blockRng (blockSeed);
                std::uniform_real_distribution<float> b (0.0f, 1.0f);
                // A full block, one with a single sample over, and one shorter than a vector of
                // four. They follow each other without a new note, so a wrong phase at the end of
                // one shows in the next.
                const int lengths[] = { 512, 17, 3 };
                for (int block = 0; block < 3; ++block)
                {
                    const int n = lengths[block];
                    auto& xf = p.oscCrossfade[0].voiceSignal;
                    if (block == 1)
                        xf.setConstant (0.3f);
                    else
                    {
                        xf.perSample = true;
                        // Gives -0.2 to 1.2, so some samples need clamping at either end.
                        for (int s = 0; s < n; ++s)
                            xf.data[s] = 1.4f * b (blockRng) - 0.2f;
                    }
                    auto& pitch = p.oscPitch[0].voiceSignal;
                    pitch.perSample = true;
                    // Fills 512 values whatever the block length, so the number of draws does not
                    // depend on n. The values lie between 0.5 and 1.5.
                    for (int s = 0; s < 512; ++s)
                        pitch.data[s] = 0.5f + b (blockRng);
                    for (int v = 0; v < 16; ++v)
                    {
                        auto& pm = p.oscPhase[0].unisonSignals[v];
                        // The first block has no phase modulation and the later two have up to
                        // half a cycle either way, so both forms are compared.
                        if (block == 0)
                            pm.setConstant (0.0f);
                        else
                        {
                            pm.perSample = true;
                            for (int s = 0; s < 512; ++s)
                                pm.data[s] = b (blockRng) - 0.5f;
                        }
                    }
                    o.osc->render (n, count);
                    for (int v = 0; v < count; ++v)
                    {
                        // The loop below reads n samples, which mean something only if the block
                        // is per-sample.
                        ASSERT_TRUE (p.unisonOutput[0][v].perSample);
                        // Copied because the next block overwrites the output buffer.
                        std::vector<float> got (p.unisonOutput[0][v].data, p.unisonOutput[0][v].data + n);
                        if (pass == 0)
                        {
                            expected[block][v] = got;
                            continue;
                        }
                        for (int s = 0; s < n; ++s)
                            ASSERT_TRUE (sameBits (got[(size_t) s], expected[block][v][(size_t) s]))
                                << "q " << quality << " count " << count << " block " << block << " voice " << v << " sample " << s;
                    }
                }
            }
        }
}

// A constant crossfade of exactly 0 or 1 (also -0 and values clamped to them) renders the heard
// cell alone; the outputs and phases must be those of the same value given sample by sample
// (which crossfades both cells), bit for bit, also where the tables hold -0 (whose crossfade
// with the silent cell's zero weight takes that cell's sign), for every quality, for voices in
// fours and outside them, with and without the wide loops.
TEST (OscWaveMixUnisono, AConstantCrossfadeOfZeroOrOneMatchesTheCrossfadeOfBothCells)
{
    struct WideVectors
    {
        ~WideVectors() { vn::allowWideVectors (true); }
    } restore;
    std::mt19937 rng (21);
    for (int negativeZeros : { 0, 4099, 5 })  // none, now and then, in every block
    {
        // Twins that go through the same notes and blocks, but for the crossfade's form.
        Engine engines[2];
        // Held by pointer because an Oscillator needs its engine when it is built and so has no
        // default constructor.
        std::unique_ptr<Oscillator> oscillators[2];
        for (int k = 0; k < 2; ++k)
        {
            oscillators[k] = std::make_unique<Oscillator> (engines[k]);
            for (int slot : { 1, 2 })
            {
                auto& w = engines[k].p.waveSlots[slot];
                // Why a plain copy of the heard cell is not enough: at x = 0 a sample of -0 in A
                // becomes -0 + 0 x b, which is +0 for positive b and -0 for negative b. Starting
                // at the slot number puts the zeros of the two slots at different indices, so a -0
                // can meet an ordinary value. With a stride of 0 the condition fails at once and
                // the tables stay as they are.
                for (size_t i = (size_t) slot; negativeZeros > 0 && i < std::size (w.phaseTables.data); i += (size_t) negativeZeros)
                    w.phaseTables.data[i] = -0.0f;
                for (size_t i = (size_t) slot; negativeZeros > 0 && i < std::size (w.mipPyramid.data); i += (size_t) negativeZeros)
                    w.mipPyramid.data[i] = -0.0f;
            }
            oscillators[k]->setModes (1, 1);
            engines[k].p.unisonDetune.write (0.3f);
        }
        // The twins live through the whole set of cases and get a new note in each, so their
        // random start phases keep coming from the same place in the sequence.
        for (bool wide : { true, false })
            for (int quality : { 0, 1, 3, 4 })
                for (int count : { 1, 5, 7, 16 })
                    for (float x : { 0.0f, -0.0f, 1.0f, -3.0f, 5.0f })
                    {
                        vn::allowWideVectors (wide);
                        const unsigned blockSeed = rng();
                        for (int k = 0; k < 2; ++k)
                        {
                            engines[k].p.quality.setStepIndex (quality);
                            oscillators[k]->osc->noteOn (57, 100, count);
                        }
                        const int lengths[] = { 512, 17, 3 };
                        for (int block = 0; block < 3; ++block)
                        {
                            const int n = lengths[block];
                            for (int k = 0; k < 2; ++k)
                            {
                                auto& p = engines[k].p;
                                // Seeded afresh for each twin with the same number, so pitch and
                                // phase modulation are equal in both; adding the block number
                                // makes the blocks differ. The crossfade takes no draws, so its
                                // form cannot shift the sequence.
                                std::mt19937 blockRng (blockSeed + (unsigned) block);
                                std::uniform_real_distribution<float> b (0.0f, 1.0f);
                                auto& xf = p.oscCrossfade[0].voiceSignal;
                                // The one difference between the twins: engine 0 gets x as a
                                // constant and may skip a cell, engine 1 gets x in each sample and
                                // blends both.
                                if (k == 0)
                                    xf.setConstant (x);
                                else
                                {
                                    xf.perSample = true;
                                    for (int s = 0; s < n; ++s)
                                        xf.data[s] = x;
                                }
                                auto& pitch = p.oscPitch[0].voiceSignal;
                                // Modulation is added block by block: none in the first, rate in
                                // the second, rate and phase in the third.
                                if (block == 0)
                                    pitch.setConstant (0.0f);
                                else
                                {
                                    pitch.perSample = true;
                                    for (int s = 0; s < 512; ++s)
                                        pitch.data[s] = 0.5f + b (blockRng);
                                }
                                for (int v = 0; v < 16; ++v)
                                {
                                    auto& pm = p.oscPhase[0].unisonSignals[v];
                                    if (block != 2)
                                        pm.setConstant (0.0f);
                                    else
                                    {
                                        pm.perSample = true;
                                        for (int s = 0; s < 512; ++s)
                                            pm.data[s] = b (blockRng) - 0.5f;
                                    }
                                }
                                oscillators[k]->osc->render (n, count);
                            }
                            for (int v = 0; v < count; ++v)
                            {
                                const auto& got = engines[0].p.unisonOutput[0][v];
                                const auto& expected = engines[1].p.unisonOutput[0][v];
                                // Leaving out a cell must not change the form of the output: it is
                                // still a per-sample block.
                                ASSERT_TRUE (got.perSample);
                                for (int s = 0; s < n; ++s)
                                    ASSERT_TRUE (sameBits (got.data[s], expected.data[s]))
                                        << "-0 every " << negativeZeros << " wide " << wide << " q " << quality << " count " << count
                                        << " x " << x << " block " << block << " voice " << v << " sample " << s;
                                // The phase has to advance as if both cells had been rendered.
                                // Otherwise the sound would jump once the crossfade moves away
                                // from 0 or 1.
                                ASSERT_TRUE (sameBits (oscillators[0]->osc->twoCellBank->oscillators[v]->phase,
                                                       oscillators[1]->osc->twoCellBank->oscillators[v]->phase));
                            }
                        }
                    }
    }
}

TEST (OscWaveMixUnisono, NoiseInEitherCellUsesBothCellBanksAndKeepsTheWaveBinding)
{
    Engine e;
    // Given the same table that cell B's output is compared with below.
    GaussianNoise noise (e.root.get(), &e.p.noiseTable);
    Oscillator o (e);
    auto& p = e.p;
    p.oscCrossfade[0].voiceSignal.setConstant (0.5f);
    const int count = 4;
    const int n = 16;

    o.setModes (1, 2);
    o.osc->noteOn (60, 100, count);
    o.osc->render (n, count);
    for (int v = 0; v < count; ++v)
        for (int s = 0; s < n; ++s)
        {
            // The first block after the note reads the table from entry 0 and passes the values on
            // unscaled.
            ASSERT_EQ (p.cellOutputB[v].data[s], p.noiseTable.data[s]);  // the same sequence in every voice
            ASSERT_EQ (p.unisonOutput[0][v].data[s], 0.5f * p.cellOutputA[v].data[s] + 0.5f * p.noiseTable.data[s]);
        }

    // Back to a wave: cell B still plays slot 2.
    o.setModes (1, 1);
    o.osc->render (n, count);
    // Checks 16 voices although 4 sound, because a later note may use the others. The ports are
    // compared by address: the voices must point at the slot's own tables, in the cell banks and
    // in the two-cell bank.
    for (int v = 0; v < 16; ++v)
    {
        EXPECT_EQ (o.osc->cellBanks[1]->oscillators[v]->pyramidPort.load(), &p.waveSlots[2].mipPyramid);
        EXPECT_EQ (o.osc->twoCellBank->oscillators[v]->phaseTablePortB.load(), &p.waveSlots[2].phaseTables);
        EXPECT_EQ (o.osc->twoCellBank->oscillators[v]->phaseTablePort.load(), &p.waveSlots[1].phaseTables);
    }
}

//==============================================================================
struct MixerRig
{
    // The mixer's ports point into the engine. Members are destroyed in reverse order, so the
    // mixer goes first and does not outlive what it points to.
    Engine e;
    std::unique_ptr<Mixer> mixer;

    MixerRig()
    {
        MixerRecord r;
        r.spreadPort = &e.p.unisonSpread;
        r.dampingPort = &e.p.unisonDamping;
        for (int i = 0; i < 16; ++i)
            r.voicePorts[i] = &e.p.unisonOutput[0][i];
        r.volumePort = &e.p.oscVolume[0].voiceSignal;
        r.panPort = &e.p.oscPan[0];
        r.outputPort = &e.p.oscMix[0];
        mixer = std::make_unique<Mixer> (e.root.get(), r);
    }

    void set (float pan, float spread, float damping)
    {
        e.p.oscPan[0].write (pan);
        e.p.unisonSpread.write (spread);
        e.p.unisonDamping.write (damping);
    }
};

TEST (Mixer, PanPositionsPanLawAndDamping)
{
    MixerRig rig;
    float gL[16], gR[16];
    const float root2 = std::sqrt (2.0f);
    // The position e runs from 0 (left) to 1 (right). The squares of the two gains add up to 2 at
    // each position, so the power stays the same, and the centre comes out at about 1 per channel.
    const auto gainsAt = [&] (float e) { return std::make_pair (std::sqrt (1.0f - e) * root2, std::sqrt (e) * root2); };

    struct Row
    {
        int count;
        float pan, spread, damping;
        std::vector<float> positions;
        std::vector<bool> damped;
    };
    // Even counts step by the spread and odd counts by half of it, around the pan. Four voices at
    // 0.5 with spread 1 would sit at -1, 0, 1 and 2, and are clamped to 0, 0, 1 and 1. With one or
    // two voices nothing is damped, even at damping 0.
    const Row rows[] = {
        { 1, 0.5f, 1.0f, 0.0f, { 0.5f }, { false } },
        { 1, 0.0f, 0.3f, 0.5f, { 0.0f }, { false } },
        { 2, 0.5f, 1.0f, 0.0f, { 0.0f, 1.0f }, { false, false } },
        { 3, 0.5f, 1.0f, 0.5f, { 0.0f, 0.5f, 1.0f }, { true, false, true } },
        { 4, 0.5f, 0.2f, 0.5f, { 0.2f, 0.4f, 0.6f, 0.8f }, { true, false, false, true } },
        { 4, 0.5f, 1.0f, 1.0f, { 0.0f, 0.0f, 1.0f, 1.0f }, { true, false, false, true } },
        { 5, 0.5f, 0.2f, 0.0f, { 0.3f, 0.4f, 0.5f, 0.6f, 0.7f }, { true, true, false, true, true } },
    };
    for (const auto& r : rows)
    {
        rig.set (r.pan, r.spread, r.damping);
        rig.mixer->computeGains (r.count, gL, gR);
        for (int i = 0; i < r.count; ++i)
        {
            const auto g = gainsAt (r.positions[(size_t) i]);
            // Damping is a plain factor on both channels: 0 silences the outer voices and 1 leaves
            // them as they are.
            const float d = r.damped[(size_t) i] ? r.damping : 1.0f;
            EXPECT_NEAR (gL[i], g.first * d, 2e-6f) << "count " << r.count << " voice " << i;
            EXPECT_NEAR (gR[i], g.second * d, 2e-6f) << "count " << r.count << " voice " << i;
        }
    }
    // At the centre both gains are sqrt(0.5) x sqrt(2) in single precision.
    rig.set (0.5f, 0.0f, 1.0f);
    rig.mixer->computeGains (1, gL, gR);
    EXPECT_EQ (gL[0], std::sqrt (0.5f) * root2);
    EXPECT_EQ (gL[0], gR[0]);
    EXPECT_NEAR (gL[0], 1.0f, 1e-7f);
    // Hard left and hard right.
    rig.set (0.5f, 1.0f, 1.0f);
    rig.mixer->computeGains (2, gL, gR);
    EXPECT_EQ (gL[0], root2);
    EXPECT_EQ (gR[0], 0.0f);
    EXPECT_EQ (gL[1], 0.0f);
    EXPECT_EQ (gR[1], root2);

    // For every count: positions pan + (i - (N - 1) / 2) c, equal power, the middle voice (odd
    // N) or voices (even N) undamped.
    for (int count = 1; count <= 16; ++count)
    {
        // Narrow enough to stay clear of the clamp: 16 voices reach 0.45 - 7.5 x 0.05 = 0.075 on
        // the left and 0.825 on the right, so an error in the step cannot hide behind it.
        rig.set (0.45f, 0.05f, 0.25f);
        rig.mixer->computeGains (count, gL, gR);
        const float c = count >= 2 ? ((count & 1) != 0 ? 0.025f : 0.05f) : 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const float position = 0.45f + ((float) i - (float) (count - 1) * 0.5f) * c;
            const float e = std::min (1.0f, std::max (0.0f, position));
            const bool middle = (count & 1) != 0 ? i == (count - 1) / 2 : (i == count / 2 - 1 || i == count / 2);
            const float d = count > 2 && ! middle ? 0.25f : 1.0f;
            EXPECT_NEAR (gL[i], gainsAt (e).first * d, 1e-5f) << count << " " << i;
            EXPECT_NEAR (gR[i], gainsAt (e).second * d, 1e-5f) << count << " " << i;
            // Damping acts on amplitude, so it enters the power squared: a voice damped by 0.25
            // has 2 x 0.0625 = 0.125.
            EXPECT_NEAR (gL[i] * gL[i] + gR[i] * gR[i], 2.0f * d * d, 1e-5f);
        }
    }
}

TEST (Mixer, KernelsSumTheVoicesForEveryCount)
{
    MixerRig rig;
    auto& p = rig.e.p;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    float gL[16], gR[16];
    // Once with the wide (AVX2) kernels where the processor has them, once with the plain ones.
    struct WideVectors
    {
        ~WideVectors() { vn::allowWideVectors (true); }
    } restore;
    // 16 voice counts times constant or per-sample volume give the 32 kernels. The lengths include
    // blocks shorter than a vector, whole vectors, and vectors with samples left over.
    for (bool wide : { true, false })
    for (int count = 1; count <= 16; ++count)
        for (int varying = 0; varying < 2; ++varying)
            for (int n : { 1, 3, 16, 17, 45, 512 })
            {
                vn::allowWideVectors (wide);
                rig.set (0.4f, 0.1f, 0.6f);
                // Voices beyond the count are filled with noise as well, so a kernel that adds one
                // too many gives a wrong sum.
                for (int v = 0; v < 16; ++v)
                {
                    p.unisonOutput[0][v].perSample = true;
                    for (int s = 0; s < 512; ++s)
                        p.unisonOutput[0][v].data[s] = u (rng);
                }
                auto& vol = p.oscVolume[0].voiceSignal;
                if (varying != 0)
                {
                    vol.perSample = true;
                    for (int s = 0; s < 512; ++s)
                        vol.data[s] = u (rng);
                }
                else
                {
                    vol.setConstant (0.7f);
                }
                // Fetches the gains for the expected sum. They do not contain the volume, which
                // the loop below applies itself.
                rig.mixer->computeGains (count, gL, gR);
                rig.mixer->mix (n, count);
                ASSERT_TRUE (p.oscMix[0].perSample);
                for (int s = 0; s < n; ++s)
                {
                    float l = 0.0f, r = 0.0f;
                    for (int v = 0; v < count; ++v)
                    {
                        const float x = p.unisonOutput[0][v].data[s];
                        // A constant volume is multiplied into the gains before the sum, while a
                        // per-sample volume multiplies the finished sum. The two round
                        // differently, so each form has to be followed exactly for the bits to
                        // match.
                        const float a = varying != 0 ? gL[v] : gL[v] * 0.7f;
                        const float b = varying != 0 ? gR[v] : gR[v] * 0.7f;
                        // The sum starts from the first product, not from 0: 0 + (-0) is +0, which
                        // would lose the sign of a negative zero.
                        l = v == 0 ? a * x : l + a * x;
                        r = v == 0 ? b * x : r + b * x;
                    }
                    if (varying != 0)
                    {
                        l = vol.data[s] * l;
                        r = vol.data[s] * r;
                    }
                    ASSERT_TRUE (sameBits (p.oscMix[0].channel[0][s], l)) << wide << " " << count << " " << varying << " " << s;
                    ASSERT_TRUE (sameBits (p.oscMix[0].channel[1][s], r)) << count << " " << varying << " " << s;
                }
            }
}

TEST (Mixer, SilentInputsGiveAConstantZeroOutput)
{
    MixerRig rig;
    auto& p = rig.e.p;
    rig.set (0.5f, 0.5f, 1.0f);
    // The voices carry a real signal, so the first two silent results below can come from the
    // volume alone.
    for (auto& v : p.unisonOutput[0])
    {
        v.perSample = true;
        std::fill (v.data, v.data + 512, 0.5f);
    }
    auto& vol = p.oscVolume[0].voiceSignal;

    vol.setConstant (0.0f);
    rig.mixer->mix (64, 4);
    EXPECT_FALSE (p.oscMix[0].perSample);
    EXPECT_EQ (p.oscMix[0].data[0], 0.0f);

    // A per-sample volume that happens to be all zero does not take the shortcut: the output stays
    // per-sample and its samples are 0. The last sample of the right channel is checked.
    vol.perSample = true;
    std::fill (vol.data, vol.data + 512, 0.0f);
    rig.mixer->mix (64, 4);
    EXPECT_TRUE (p.oscMix[0].perSample);
    EXPECT_EQ (p.oscMix[0].channel[1][63], 0.0f);

    // Voices 1 to 3 still hold 0.5, yet the mix is a constant 0: a constant zero in voice 0 stands
    // for the whole oscillator. This fits an oscillator with both cells off, which makes its 16
    // outputs constant 0 together.
    p.unisonOutput[0][0].setConstant (0.0f);
    vol.setConstant (1.0f);
    rig.mixer->mix (64, 4);
    EXPECT_FALSE (p.oscMix[0].perSample);
    EXPECT_EQ (p.oscMix[0].data[0], 0.0f);
}
} // namespace
