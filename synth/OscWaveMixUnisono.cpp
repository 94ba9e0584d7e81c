/*
 * Renders one oscillator's unison voices by choosing, from the two cells' mode steps, which of
 * three voice banks plays the block. All three banks write into the same shared cell blocks, so
 * each render takes its cell outputs from one kind of bank only, and those are then copied or
 * crossfaded into the oscillator's own unison outputs. Wave changes and note-ons go to all the
 * banks whatever the modes, so a bank already has its wave and note when a mode change selects it.
 * Outputs past the voice count are brought back to constant 0 at the end of the block.
 */
#include "synth/OscWaveMixUnisono.h"

#include "synth/VectorUnits.h"

#include "core/Bits.h"

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace vn
{
OscWaveMixUnisono::OscWaveMixUnisono (AudioNode* parentNode, const OscillatorBankRecord& record,
                                      const OscillatorRecord& oscillator, const SyncRecord& sync, std::uint64_t randomSeed)
    : AudioNode (parentNode),
      modePortA (record.modePortA),
      modePortB (record.modePortB),
      detunePort (record.detunePort),
      noiseTablePort (record.noiseTablePort),
      crossfadePort (record.crossfadePort),
      unisonDetunePort (record.unisonDetunePort),
      outputsInUse (record.outputsInUse),
      random (randomSeed)
{
    for (int i = 0; i < numVoices; ++i)
        unisonPorts[i] = record.unisonPorts[i];

    // Both cell banks take the phase-modulation inputs, the detune ports and the one random
    // generator in common; they differ in their mode port and in the cell blocks they write.
    for (int cell = 0; cell < 2; ++cell)
    {
        CellBankRecord bank;
        bank.modePort = cell == 0 ? modePortA : modePortB;
        bank.detunePort = detunePort;
        bank.unisonDetunePort = unisonDetunePort;
        for (int i = 0; i < numVoices; ++i)
            bank.unisonPorts[i] = { unisonPorts[i].phaseModulationPort,
                                    cell == 0 ? &ports->cellOutputA[i] : &ports->cellOutputB[i] };
        cellBanks[cell] = std::make_unique<OscNoiseUnisono> (this, bank, NoiseCellRecord { bank.modePort, noiseTablePort },
                                                             oscillator, sync, random);
    }

    TwoCellRecord two;
    two.detunePort = detunePort;
    two.unisonDetunePort = unisonDetunePort;
    for (int i = 0; i < numVoices; ++i)
        two.unisonPorts[i] = { unisonPorts[i].phaseModulationPort, &ports->cellOutputA[i], &ports->cellOutputB[i] };
    // The cell B record may stay empty here: its table ports are replaced by wave slot 0's at
    // construction, and the voices' output blocks come in through the triples above.
    twoCellBank = std::make_unique<Osc2Unisono> (this, two, CellBRecord {}, oscillator, sync, random);
}

OscWaveMixUnisono::~OscWaveMixUnisono() = default;

void OscWaveMixUnisono::setWave (int cell, WaveSlotPorts& slot) noexcept
{
    cellBanks[cell == 0 ? 0 : 1]->setWave (slot);
    twoCellBank->setWave (cell, slot);
}

void OscWaveMixUnisono::noteOn (int note, int velocity, int unisonCount) noexcept
{
    // The three calls draw their random start phases from one generator in turn, so changing their
    // order changes the phases each bank gets for a given seed.
    cellBanks[0]->noteOn (note, velocity, unisonCount);
    cellBanks[1]->noteOn (note, velocity, unisonCount);
    twoCellBank->noteOn (note, velocity, unisonCount);
}

void OscWaveMixUnisono::render (int numSamples, int unisonCount) noexcept
{
    // Bounds the count to the 16 voices of the port arrays: 20 gives 16, and -3 gives 0.
    int n = unisonCount < 0 ? 0 : (unisonCount > numVoices ? numVoices : unisonCount);
    const int a = modePortA->getStepIndex();
    const int b = modePortB->getStepIndex();

    if (a == 0 && b == 0)
    {
        // With no voice left to play, the loop at the end silences the outputs, and the count
        // recorded there is 0.
        n = 0;
    }
    else if (a == 0 || b == 0)
    {
        // One cell alone plays at full level, whatever the crossfade says.
        OscNoiseUnisono& bank = *cellBanks[a != 0 ? 0 : 1];
        // The bank writes the shared cell blocks, which the next oscillator to render may
        // overwrite, hence the copy into this oscillator's outputs.
        bank.render (numSamples, n);
        for (int i = 0; i < n; ++i)
            unisonPorts[i].outputPort->copyFrom (*bank.unisonPorts[i].outputPort);
    }
    else
    {
        PortBase<1, 512>* cellA[numVoices];
        PortBase<1, 512>* cellB[numVoices];
        std::uint32_t skip = 0;
        // The two-cell bank plays waves only, so noise in one cell sends both cells through their
        // single-cell banks.
        if (a == 2 || b == 2)
        {
            cellBanks[0]->render (numSamples, n);
            cellBanks[1]->render (numSamples, n);
            for (int i = 0; i < n; ++i)
            {
                cellA[i] = cellBanks[0]->unisonPorts[i].outputPort;
                cellB[i] = cellBanks[1]->unisonPorts[i].outputPort;
            }
        }
        else
        {
            // Voices whose crossfade the four-voice loop wrote need none here.
            PortBase<1, 512>* outputs[numVoices];
            for (int i = 0; i < numVoices; ++i)
                outputs[i] = unisonPorts[i].outputPort;
            const float x = crossfadePort->data[0];
            // A set bit marks a finished voice. With six voices and skip = 0b1111, voices 0 to 3
            // are done and only 4 and 5 are crossfaded below.
            skip = twoCellBank->renderMixed (numSamples, n, crossfadePort->perSample ? crossfadePort->data : nullptr,
                                             x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x), outputs);
            for (int i = 0; i < n; ++i)
            {
                cellA[i] = twoCellBank->unisonPorts[i].outputPortA;
                cellB[i] = twoCellBank->unisonPorts[i].outputPortB;
            }
        }
        crossfade (cellA, cellB, numSamples, n, skip);
    }

    // Unused voices hold the constant 0; the ports are shared scratch, so mostly they hold it
    // already and are only read, not written again. Beyond the outputs the banks sharing them
    // have used, none is even read.
    const int inUse = outputsInUse != nullptr ? *outputsInUse : numVoices;
    // If 8 outputs were in use and this block plays 2, outputs 2 to 7 are checked.
    for (int i = n; i < inUse; ++i)
    {
        PortBase<1, 512>& out = *unisonPorts[i].outputPort;
        // Comparing bits rather than values also catches -0, which equals 0 as a float, and
        // rewrites it as +0.
        if (out.perSample || bitsOf (out.data[0]) != 0u)
            out.setConstant (0.0f);
    }
    // Stored only after the loop has used the old bound; from here on, the outputs from n upward
    // hold constant 0.
    if (outputsInUse != nullptr)
        *outputsInUse = n;
}

namespace
{
#if defined(__x86_64__)
 #pragma GCC push_options
 #pragma GCC target("avx2")
    // The crossfade eight samples per turn (the same operations per sample as the plain loops
    // in OscWaveMixUnisono::crossfade, so the same results); returns the samples done.
    int crossfadeWide (const float* a, const float* b, const float* xf, float x, float* o, int numSamples) noexcept
    {
        // Callers must check wideVectorsAvailable() first, since this function is built with AVX2
        // instructions whatever the rest of the file targets.
        const __m256 zero = _mm256_setzero_ps();
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 xc = _mm256_set1_ps (x);
        const __m256 yc = _mm256_set1_ps (1.0f - x);
        int s = 0;
        // Only whole groups of eight are done: 100 samples return 96, and the caller's plain loop
        // finishes the last 4.
        for (; s + 8 <= numSamples; s += 8)
        {
            const __m256 av = _mm256_loadu_ps (a + s);
            const __m256 bv = _mm256_loadu_ps (b + s);
            if (xf != nullptr)
            {
                // x < 0 gives 0, otherwise x > 1 gives 1 (a NaN passes, as in the plain loop).
                const __m256 raw = _mm256_loadu_ps (xf + s);
                __m256 xv = _mm256_blendv_ps (raw, zero, _mm256_cmp_ps (raw, zero, _CMP_LT_OQ));
                xv = _mm256_blendv_ps (xv, one, _mm256_cmp_ps (raw, one, _CMP_GT_OQ));
                const __m256 yv = _mm256_sub_ps (one, xv);
                // Multiply and add stay separate steps, because a fused one rounds once and could
                // differ in the last bit.
                _mm256_storeu_ps (o + s, _mm256_add_ps (_mm256_mul_ps (yv, av), _mm256_mul_ps (xv, bv)));
            }
            else
            {
                _mm256_storeu_ps (o + s, _mm256_add_ps (_mm256_mul_ps (yc, av), _mm256_mul_ps (xc, bv)));
            }
        }
        return s;
    }
 #pragma GCC pop_options
#endif
} // namespace

void OscWaveMixUnisono::crossfade (PortBase<1, 512>* const* a, PortBase<1, 512>* const* b, int numSamples,
                                   int unisonCount, std::uint32_t skip) noexcept
{
    // Without the clamp, a crossfade of 1.3 would give cell A the weight -0.3 and mix it in
    // inverted.
    const auto clampUnit = [] (float x) noexcept { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
    for (int v = 0; v < unisonCount; ++v)
    {
        // For these voices the cell blocks were not filled, so mixing them here would replace a
        // finished output with stale samples.
        if ((skip >> v) & 1u)
            continue;
        PortBase<1, 512>& out = *unisonPorts[v].outputPort;
        const PortBase<1, 512>& pa = *a[v];
        const PortBase<1, 512>& pb = *b[v];
        out.perSample = true;
        float* o = out.data;
        // The direct array loops need a full block from both cells; a constant cell carries its
        // value in data[0] and goes through sample() below.
        if (pa.perSample && pb.perSample)
        {
            const float* av = pa.data;
            const float* bv = pb.data;
            // Stays 0 where the wide loop can't run, so the plain loops then cover the whole
            // block.
            int done = 0;
#if defined(__x86_64__)
            if (wideVectorsAvailable())
                done = crossfadeWide (av, bv, crossfadePort->perSample ? crossfadePort->data : nullptr,
                                      clampUnit (crossfadePort->data[0]), o, numSamples);
#endif
            if (crossfadePort->perSample)
            {
                const float* xf = crossfadePort->data;
                for (int s = done; s < numSamples; ++s)
                {
                    const float x = clampUnit (xf[s]);
                    // A linear crossfade: x = 0.25 with A = 0.8 and B = 0.4 gives 0.75 * 0.8 +
                    // 0.25 * 0.4 = 0.7.
                    o[s] = (1.0f - x) * av[s] + x * bv[s];
                }
            }
            else
            {
                const float x = clampUnit (crossfadePort->data[0]);
                const float y = 1.0f - x;
                for (int s = done; s < numSamples; ++s)
                    o[s] = y * av[s] + x * bv[s];
            }
        }
        else
        {
            for (int s = 0; s < numSamples; ++s)
            {
                const float x = clampUnit (crossfadePort->sample (s));
                o[s] = (1.0f - x) * pa.sample (s) + x * pb.sample (s);
            }
        }
    }
}
} // namespace vn
