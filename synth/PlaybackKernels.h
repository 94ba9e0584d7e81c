#pragma once

#include "core/AudioMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(__x86_64__)
 #include <emmintrin.h>
#endif

namespace vn
{
/*  The per-sample wave-table players behind every oscillator, LFO and envelope segment player,
    on plain buffers. The oscillator classes decide the rate, the modulation inputs and the
    quality for a block; planBlock and renderTables then do the rest: level, increment, quality
    fallback, the block-start phase wrap and one of 14 specialised per-sample loops.

    Every float step keeps its precision and order (the build never contracts or reorders), so
    the output is the same on every machine; the tests hold a plain scalar model of the same
    rules and compare bit for bit.

    Table layout (one wave slot): mip pyramid of 12 levels back to back, level g holding
    N_g = 8,192 >> g samples from O_g = 16,384 - (16,384 >> g); the 32-phase table holds the
    same levels at 32 entries per pyramid sample, level g from 32 O_g, entry 32 k + i at sample
    position k + i / 32. Indices are masked into their level, so any phase reads inside.
*/
namespace playback
{
    constexpr int numLevels = 12;
    constexpr int highestLowerLevel = 10;
    constexpr float lowestBandlimitedRate = 5.38330078125f;  // 44,100 / 8,192
    constexpr double lowestBandlimitedRateDouble = 5.38330078125;
    constexpr double wrapOffset = 0.499999985;
    constexpr double roundingConstant = 6755399441055744.0;  // 1.5 x 2^52
    constexpr int reevaluationInterval = 16;
    constexpr double phaseModulationDepth = 2.5;
    constexpr double oneShotEnd = 0.984375;  // 63 / 64

    constexpr std::int32_t levelSize (int g) noexcept { return 8192 >> g; }
    constexpr std::int32_t levelOffset (int g) noexcept { return 16384 - (16384 >> g); }
    constexpr double levelStepFactor (int g) noexcept { return static_cast<double> (8192 >> g) / 44100.0; }

    // The block's level for a rate c (taken in single precision): 0 below the lowest
    // band-limited rate, else min(10, int(ln(c / 5.3833) / ln 2)). A rate that is not a number
    // gives level 0 and +infinity level 10, never an index outside the tables.
    inline int levelForRate (double rate) noexcept
    {
        const float c = static_cast<float> (rate);
        if (! (c >= lowestBandlimitedRate))
            return 0;
        const float l = std::log (c / lowestBandlimitedRate) * inverseLogTwo;
        if (! (l < static_cast<float> (highestLowerLevel)))
            return highestLowerLevel;
        return static_cast<int> (l);
    }

    // Crossfade weights of levels g and g + 1 from the step s = c' x F_g.
    struct Weights
    {
        double w0 = 1.0, w1 = 0.0;
    };

    inline Weights weightsForStep (double s) noexcept
    {
        Weights w;
        if (s <= 2.0)
        {
            const double a = 2.0 - s;
            w.w0 = a < 1.0 ? a : 1.0;
            w.w1 = 1.0 - w.w0;
        }
        else if (s <= 3.0)
        {
            w.w0 = 0.0;
            w.w1 = 3.0 - s;
        }
        else
        {
            w.w0 = 0.0;  // also a step that is not a number
            w.w1 = 0.0;
        }
        return w;
    }

    // Low 32 bits of v + 1.5 x 2^52: the integer nearest to v, ties to even.
    inline std::uint32_t nearestLow32 (double v) noexcept
    {
        const double t = v + roundingConstant;
        std::uint64_t bits;
        std::memcpy (&bits, &t, sizeof (bits));
        return static_cast<std::uint32_t> (bits);
    }

    // v truncated toward zero to 64 bits. Out of range (or not a number) gives the processor's
    // "indefinite" value instead of undefined behaviour; masked, it still reads inside a level.
    inline std::int64_t truncate64 (double v) noexcept
    {
#if defined(__x86_64__)
        return _mm_cvttsd_si64 (_mm_set_sd (v));
#else
        if (! (v > -9.2e18 && v < 9.2e18))
            return 0;
        return static_cast<std::int64_t> (v);
#endif
    }

    // The block-start wrap: phase - k with k the 32-bit integer nearest to phase - 0.499999985.
    inline double wrapPhase (double phase) noexcept
    {
        const auto k = static_cast<std::int32_t> (nearestLow32 (phase - wrapOffset));
        return phase - static_cast<double> (k);
    }

    // What the per-sample loop reads.
    enum class Read
    {
        truncated,  // q 0: mip pyramid, truncated index
        nearest,    // q 1 and 2: 32-phase table, nearest entry
        crossfade,  // q 3 (and q 4 at a constant rate): levels g', g' + 1, weights fixed for the block
        tracking    // q 4 with rate modulation: level and weights every 16 samples
    };

    // The tables of one wave cell and the block it writes.
    struct Cell
    {
        const float* pyramid = nullptr;
        const float* phaseTable = nullptr;
        float* output = nullptr;
    };

    // One block as the oscillator hands it over.
    struct BlockRequest
    {
        double rate = 0.0;        // Hz, from the oscillator's rate logic
        double sampleRate = 44100.0;
        int qualityStep = 0;      // step of the quality port, 0 .. 4
        const float* rateModulation = nullptr;   // present and honoured, else null
        const float* phaseModulation = nullptr;  // present, else null
    };

    // Everything fixed for the block.
    struct BlockPlan
    {
        bool silent = false;   // the rate is not finite: zeros, the phase stays
        double rate = 0.0;
        double increment = 0.0;
        int level = 0;
        int quality = 0;       // after the fallback below the lowest band-limited rate
        Read read = Read::truncated;
        const float* rateModulation = nullptr;
        const float* phaseModulation = nullptr;
        int crossfadeLevel = 0;  // g' of the fixed crossfade
        Weights weights;
    };

    // The quality mode for a block: the step, with 3 read as 1 and 4 as 2 below the lowest
    // band-limited rate.
    inline int qualityForRate (int step, double rate) noexcept
    {
        if (rate < lowestBandlimitedRateDouble)
        {
            if (step == 3)
                return 1;
            if (step == 4)
                return 2;
        }
        return step;
    }

    // Block preparation after the oscillator's rate: level, increment, quality, the phase wrap
    // and the loop choice. A phase that is not finite (only a non-finite modulation makes one)
    // restarts at 0.
    inline BlockPlan planBlock (const BlockRequest& request, double& phase, int numSamples) noexcept
    {
        BlockPlan plan;
        const double c = request.rate;
        plan.rate = c;
        if (! std::isfinite (c))
        {
            plan.silent = true;
            return plan;
        }
        plan.level = levelForRate (c);
        plan.increment = c / request.sampleRate;
        plan.quality = qualityForRate (request.qualityStep, c);

        if (! std::isfinite (phase))
            phase = 0.0;
        phase = wrapPhase (phase);

        plan.rateModulation = request.rateModulation;
        plan.phaseModulation = request.phaseModulation;

        switch (plan.quality)
        {
            case 0: plan.read = Read::truncated; break;
            case 1:
            case 2: plan.read = Read::nearest; break;
            default: plan.read = plan.quality == 4 && plan.rateModulation != nullptr ? Read::tracking : Read::crossfade; break;
        }

        if (plan.read == Read::crossfade)
        {
            double cPrime = c;
            int gPrime = plan.level;
            if (plan.rateModulation != nullptr)
            {
                // q 3 with rate modulation: from the first sample's rate, once per block.
                cPrime = numSamples > 0 ? c * static_cast<double> (plan.rateModulation[0]) : c;
                gPrime = levelForRate (cPrime);
            }
            plan.crossfadeLevel = gPrime;
            plan.weights = weightsForStep (cPrime * levelStepFactor (gPrime));
        }
        return plan;
    }

    struct Tables
    {
        const float* pyramid[2];
        const float* phaseTable[2];
        float* output[2];
    };

    // One specialised loop. Returns the samples written: numSamples, or for a one-shot the
    // sample count up to and including the one that reached the end (ended is then set).
    template <int Cells, bool OneShot, bool RateMod, bool PhaseMod, Read R>
    int runLoop (const BlockPlan& plan, const Tables& t, double& phaseRef, int numSamples, bool& ended) noexcept
    {
        double phase = phaseRef;
        const double f = plan.increment;
        const double c = plan.rate;
        const float* const m = plan.rateModulation;
        const float* const pm = plan.phaseModulation;
        float* const outA = t.output[0];
        float* const outB = t.output[1];

        // Level constants (the tracking loop changes them every 16 samples).
        const int g = plan.level;
        const double size = static_cast<double> (levelSize (g));
        const std::int64_t mask = levelSize (g) - 1;
        const float* const pyrA = t.pyramid[0] + levelOffset (g);
        const float* const pyrB = Cells == 2 ? t.pyramid[1] + levelOffset (g) : nullptr;
        const double size32 = static_cast<double> (32 * levelSize (g));
        const std::uint32_t mask32 = static_cast<std::uint32_t> (32 * levelSize (g) - 1);
        const float* const tabA = t.phaseTable[0] + 32 * levelOffset (g);
        const float* const tabB = Cells == 2 ? t.phaseTable[1] + 32 * levelOffset (g) : nullptr;

        int gx = plan.crossfadeLevel;
        Weights w = plan.weights;
        double x0Size = static_cast<double> (32 * levelSize (gx));
        double x1Size = static_cast<double> (32 * levelSize (gx + 1));
        std::uint32_t x0Mask = static_cast<std::uint32_t> (32 * levelSize (gx) - 1);
        std::uint32_t x1Mask = static_cast<std::uint32_t> (32 * levelSize (gx + 1) - 1);
        const float* x0A = t.phaseTable[0] + 32 * levelOffset (gx);
        const float* x1A = t.phaseTable[0] + 32 * levelOffset (gx + 1);
        const float* x0B = Cells == 2 ? t.phaseTable[1] + 32 * levelOffset (gx) : nullptr;
        const float* x1B = Cells == 2 ? t.phaseTable[1] + 32 * levelOffset (gx + 1) : nullptr;
        float lastM = 0.0f;
        bool haveLastM = false;

        for (int i = 0; i < numSamples; ++i)
        {
            if constexpr (R == Read::tracking)
            {
                if ((i & (reevaluationInterval - 1)) == 0)
                {
                    // The same factor as at the last evaluation gives the same level and
                    // weights; the logarithm is skipped then.
                    const float mi = m[i];
                    if (! haveLastM || std::memcmp (&mi, &lastM, sizeof (float)) != 0)
                    {
                        lastM = mi;
                        haveLastM = true;
                        const double cPrime = c * static_cast<double> (mi);
                        gx = levelForRate (cPrime);
                        w = weightsForStep (cPrime * levelStepFactor (gx));
                        x0Size = static_cast<double> (32 * levelSize (gx));
                        x1Size = static_cast<double> (32 * levelSize (gx + 1));
                        x0Mask = static_cast<std::uint32_t> (32 * levelSize (gx) - 1);
                        x1Mask = static_cast<std::uint32_t> (32 * levelSize (gx + 1) - 1);
                        x0A = t.phaseTable[0] + 32 * levelOffset (gx);
                        x1A = t.phaseTable[0] + 32 * levelOffset (gx + 1);
                        if constexpr (Cells == 2)
                        {
                            x0B = t.phaseTable[1] + 32 * levelOffset (gx);
                            x1B = t.phaseTable[1] + 32 * levelOffset (gx + 1);
                        }
                    }
                }
            }

            double x = phase;
            if constexpr (PhaseMod)
                x = phase + phaseModulationDepth * static_cast<double> (pm[i]);

            if constexpr (R == Read::truncated)
            {
                const std::int64_t j = truncate64 (x * size) & mask;
                outA[i] = pyrA[j];
                if constexpr (Cells == 2)
                    outB[i] = pyrB[j];
            }
            else if constexpr (R == Read::nearest)
            {
                const std::uint32_t j = nearestLow32 (x * size32) & mask32;
                outA[i] = tabA[j];
                if constexpr (Cells == 2)
                    outB[i] = tabB[j];
            }
            else
            {
                const std::uint32_t j0 = nearestLow32 (x * x0Size) & x0Mask;
                const std::uint32_t j1 = nearestLow32 (x * x1Size) & x1Mask;
                outA[i] = static_cast<float> (w.w1 * static_cast<double> (x1A[j1]) + w.w0 * static_cast<double> (x0A[j0]));
                if constexpr (Cells == 2)
                    outB[i] = static_cast<float> (w.w1 * static_cast<double> (x1B[j1]) + w.w0 * static_cast<double> (x0B[j0]));
            }

            if constexpr (RateMod)
                phase = phase + f * static_cast<double> (m[i]);
            else
                phase = phase + f;

            if constexpr (OneShot)
            {
                if (phase >= oneShotEnd)
                {
                    phaseRef = phase;
                    ended = true;
                    return i + 1;
                }
            }
        }
        phaseRef = phase;
        return numSamples;
    }

    template <int Cells, bool OneShot, bool RateMod, bool PhaseMod>
    int runRead (const BlockPlan& plan, const Tables& t, double& phase, int numSamples, bool& ended) noexcept
    {
        switch (plan.read)
        {
            case Read::truncated: return runLoop<Cells, OneShot, RateMod, PhaseMod, Read::truncated> (plan, t, phase, numSamples, ended);
            case Read::nearest: return runLoop<Cells, OneShot, RateMod, PhaseMod, Read::nearest> (plan, t, phase, numSamples, ended);
            case Read::crossfade: return runLoop<Cells, OneShot, RateMod, PhaseMod, Read::crossfade> (plan, t, phase, numSamples, ended);
            case Read::tracking:
                if constexpr (RateMod)
                    return runLoop<Cells, OneShot, RateMod, PhaseMod, Read::tracking> (plan, t, phase, numSamples, ended);
                else
                    return runLoop<Cells, OneShot, RateMod, PhaseMod, Read::crossfade> (plan, t, phase, numSamples, ended);
        }
        return 0;
    }

    /*  Plans and renders one block from the cells' tables into their outputs. Returns the
        samples written: numSamples, or for a one-shot that reached its end the count up to and
        including that sample (ended is then set; the caller continues with the end ramp).
        A silent plan writes zeros and leaves the phase.
    */
    template <int Cells, bool OneShot>
    int renderTables (const BlockRequest& request, const Cell* cells, double& phase, int numSamples, bool& ended) noexcept
    {
        ended = false;
        const BlockPlan plan = planBlock (request, phase, numSamples);
        Tables t {};
        for (int k = 0; k < Cells; ++k)
        {
            t.pyramid[k] = cells[k].pyramid;
            t.phaseTable[k] = cells[k].phaseTable;
            t.output[k] = cells[k].output;
        }
        if (plan.silent)
        {
            for (int k = 0; k < Cells; ++k)
                for (int i = 0; i < numSamples; ++i)
                    t.output[k][i] = 0.0f;
            return numSamples;
        }
        const bool rm = plan.rateModulation != nullptr;
        const bool pm = plan.phaseModulation != nullptr;
        if (rm)
            return pm ? runRead<Cells, OneShot, true, true> (plan, t, phase, numSamples, ended)
                      : runRead<Cells, OneShot, true, false> (plan, t, phase, numSamples, ended);
        return pm ? runRead<Cells, OneShot, false, true> (plan, t, phase, numSamples, ended)
                  : runRead<Cells, OneShot, false, false> (plan, t, phase, numSamples, ended);
    }
} // namespace playback
} // namespace vn
