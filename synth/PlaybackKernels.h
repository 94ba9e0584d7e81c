#pragma once

#include "core/AudioMath.h"
#include "core/Bits.h"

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
    // N_g / 44,100 from a table of the 12 quotients (a division per block was measurable).
    struct LevelStepFactors
    {
        double values[numLevels];
        constexpr LevelStepFactors() noexcept : values()
        {
            for (int g = 0; g < numLevels; ++g)
                values[g] = static_cast<double> (8192 >> g) / 44100.0;
        }
    };
    inline constexpr LevelStepFactors levelStepFactors {};
    constexpr double levelStepFactor (int g) noexcept { return levelStepFactors.values[g]; }

    // The block's level for a rate c (taken in single precision): 0 below the lowest
    // band-limited rate, else min(10, int(ln(c / 5.3833) / ln 2)). A rate that is not a number
    // gives level 0 and +infinity level 10, never an index outside the tables.
    inline int levelForRate (double rate) noexcept
    {
        const float c = static_cast<float> (rate);
        if (! (c >= lowestBandlimitedRate))
            return 0;
        const float q = c / lowestBandlimitedRate;
        // q = m 2^e with 1 <= m < 2, so log2 q lies in [e, e + 1). Unless m is within 4,096
        // units of either end, the few units of rounding in the logarithm below cannot reach
        // an integer: the level is e, without the logarithm.
        std::uint32_t bits;
        std::memcpy (&bits, &q, sizeof (bits));
        const int e = static_cast<int> (bits >> 23) - 127;  // q >= 1: the sign bit is clear
        const std::uint32_t m = bits & 0x7fffffu;
        constexpr std::uint32_t margin = 4096;
        if (m >= margin && m <= 0x7fffffu - margin && e < 128)
            return e < highestLowerLevel ? e : highestLowerLevel;
        const float l = std::log (q) * inverseLogTwo;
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

    struct PlanCache;

    // One block as the oscillator hands it over.
    struct BlockRequest
    {
        double rate = 0.0;        // Hz, from the oscillator's rate logic
        double sampleRate = 44100.0;
        int qualityStep = 0;      // step of the quality port, 0 .. 4
        const float* rateModulation = nullptr;   // present and honoured, else null
        const float* phaseModulation = nullptr;  // present, else null
        // rateModulation holds one value over the block (known to the caller): only [0] is read.
        bool rateModulationHeld = false;
        // The player's memory of its last plan, or null.
        PlanCache* planCache = nullptr;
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

    /*  A player's last plan and what it was made from. The plan is a function of the request's
        rate, sample rate, quality step and modulation inputs, and of the rate factor when that
        holds one value over the block (else the block's values count: not kept). A request
        with the same bits gets the same plan without the level search and the divisions.
    */
    struct PlanCache
    {
        bool valid = false;
        std::uint64_t rateBits = 0, sampleRateBits = 0;
        int qualityStep = 0;
        const float* rateModulation = nullptr;
        const float* phaseModulation = nullptr;
        std::uint32_t factorBits = 0;
        BlockPlan plan;

        static bool keeps (const BlockRequest& r, int numSamples) noexcept
        {
            return numSamples > 0 && std::isfinite (r.rate) && (r.rateModulation == nullptr || r.rateModulationHeld);
        }

        bool matches (const BlockRequest& r) const noexcept
        {
            return valid && rateBits == bitsOf (r.rate) && sampleRateBits == bitsOf (r.sampleRate) && qualityStep == r.qualityStep
                   && rateModulation == r.rateModulation && phaseModulation == r.phaseModulation
                   && (r.rateModulation == nullptr || factorBits == bitsOf (r.rateModulation[0]));
        }

        void keep (const BlockRequest& r, const BlockPlan& p) noexcept
        {
            valid = true;
            rateBits = bitsOf (r.rate);
            sampleRateBits = bitsOf (r.sampleRate);
            qualityStep = r.qualityStep;
            rateModulation = r.rateModulation;
            phaseModulation = r.phaseModulation;
            factorBits = r.rateModulation != nullptr ? bitsOf (r.rateModulation[0]) : 0u;
            plan = p;
        }
    };

    inline BlockPlan makePlan (const BlockRequest& request, double& phase, int numSamples) noexcept;

    // Block preparation after the oscillator's rate: level, increment, quality, the phase wrap
    // and the loop choice. A phase that is not finite (only a non-finite modulation makes one)
    // restarts at 0.
    // planBlock without the kept plan: made afresh, and kept when the request allows.
    BlockPlan planBlockAfresh (const BlockRequest& request, double& phase, int numSamples) noexcept;

    // The kept plan is found inline at every voice's call; only a new plan costs a call.
    inline BlockPlan planBlock (const BlockRequest& request, double& phase, int numSamples) noexcept
    {
        const PlanCache* const cache = request.planCache;
        if (cache != nullptr && PlanCache::keeps (request, numSamples) && cache->matches (request))
        {
            // What makePlan does to the phase of a rate that is finite.
            if (! std::isfinite (phase))
                phase = 0.0;
            phase = wrapPhase (phase);
            return cache->plan;
        }
        return planBlockAfresh (request, phase, numSamples);
    }

    inline BlockPlan makePlan (const BlockRequest& request, double& phase, int numSamples) noexcept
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

        // A rate factor that holds one value (bit for bit) over the block gives every sample the
        // increment f m[0], and the tracking read the level and weights of its first sample at
        // every re-evaluation: the unmodulated loop with that increment and the fixed crossfade
        // from c m[0] write the same samples and end on the same phase.
        const float* const m = plan.rateModulation;
        if (m != nullptr && numSamples > 0 && (request.rateModulationHeld || holdsOneValue (m, numSamples)))
        {
            const double factor = static_cast<double> (m[0]);
            if (plan.read == Read::tracking)
            {
                const double cPrime = c * factor;
                plan.crossfadeLevel = levelForRate (cPrime);
                plan.weights = weightsForStep (cPrime * levelStepFactor (plan.crossfadeLevel));
                plan.read = Read::crossfade;
            }
            plan.increment = plan.increment * factor;
            plan.rateModulation = nullptr;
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

    // renderTables after its planBlock: the block of a plan already made.
    template <int Cells, bool OneShot>
    int renderPlanned (const BlockPlan& plan, const Cell* cells, double& phase, int numSamples, bool& ended) noexcept
    {
        ended = false;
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

    /*  Plans and renders one block from the cells' tables into their outputs. Returns the
        samples written: numSamples, or for a one-shot that reached its end the count up to and
        including that sample (ended is then set; the caller continues with the end ramp).
        A silent plan writes zeros and leaves the phase.
    */
    template <int Cells, bool OneShot>
    int renderTables (const BlockRequest& request, const Cell* cells, double& phase, int numSamples, bool& ended) noexcept
    {
        const BlockPlan plan = planBlock (request, phase, numSamples);
        return renderPlanned<Cells, OneShot> (plan, cells, phase, numSamples, ended);
    }

    //==============================================================================
    // Two single-cell players (a voice's two LFOs) in one loop: each keeps its own phase chain
    // and does runLoop's operations in its order, so the chains overlap and every sample and
    // phase is the one its own loop gives.
    struct SingleLane
    {
        const float* table = nullptr;  // the level (or the crossfade's lower level) read
        const float* upper = nullptr;  // the crossfade's upper level
        double size = 0.0, upperSize = 0.0;
        std::uint32_t mask = 0, upperMask = 0;
        Weights w;
        double increment = 0.0;
        float* out = nullptr;

        SingleLane (const BlockPlan& plan, const Cell& cell) noexcept : increment (plan.increment), out (cell.output)
        {
            const int g = plan.read == Read::crossfade ? plan.crossfadeLevel : plan.level;
            const bool truncated = plan.read == Read::truncated;
            table = truncated ? cell.pyramid + levelOffset (g) : cell.phaseTable + 32 * levelOffset (g);
            size = static_cast<double> ((truncated ? 1 : 32) * levelSize (g));
            mask = static_cast<std::uint32_t> ((truncated ? 1 : 32) * levelSize (g) - 1);
            if (plan.read != Read::crossfade)
                return;
            upper = cell.phaseTable + 32 * levelOffset (g + 1);
            upperSize = static_cast<double> (32 * levelSize (g + 1));
            upperMask = static_cast<std::uint32_t> (32 * levelSize (g + 1) - 1);
            w = plan.weights;
        }

        template <Read R>
        float read (double x) const noexcept
        {
            if constexpr (R == Read::truncated)
                return table[truncate64 (x * size) & static_cast<std::int64_t> (mask)];
            else if constexpr (R == Read::nearest)
                return table[nearestLow32 (x * size) & mask];
            else
                return static_cast<float> (w.w1 * static_cast<double> (upper[nearestLow32 (x * upperSize) & upperMask])
                                           + w.w0 * static_cast<double> (table[nearestLow32 (x * size) & mask]));
        }
    };

    template <Read R>
    void runSinglePair (const SingleLane& a, const SingleLane& b, double* phases, int numSamples) noexcept
    {
        double pa = phases[0], pb = phases[1];
        for (int i = 0; i < numSamples; ++i)
        {
            a.out[i] = a.read<R> (pa);
            b.out[i] = b.read<R> (pb);
            pa = pa + a.increment;
            pb = pb + b.increment;
        }
        phases[0] = pa;
        phases[1] = pb;
    }

    /*  Two cycling single-cell blocks of plans already made, as two renderPlanned<1, false>
        calls would write them. Returns false (and touches nothing) unless both are unmodulated
        and read alike; the caller then renders them one by one.
    */
    inline bool renderSinglePair (const BlockPlan* plans, const Cell* cells, double* phases, int numSamples) noexcept
    {
        for (int v = 0; v < 2; ++v)
            if (plans[v].silent || plans[v].rateModulation != nullptr || plans[v].phaseModulation != nullptr
                || plans[v].read == Read::tracking || plans[v].read != plans[0].read)
                return false;
        const SingleLane a (plans[0], cells[0]), b (plans[1], cells[1]);
        switch (plans[0].read)
        {
            case Read::truncated: runSinglePair<Read::truncated> (a, b, phases, numSamples); break;
            case Read::nearest: runSinglePair<Read::nearest> (a, b, phases, numSamples); break;
            case Read::crossfade: runSinglePair<Read::crossfade> (a, b, phases, numSamples); break;
            case Read::tracking: break;
        }
        return true;
    }

    //==============================================================================
    // Two unison voices of a two-cell oscillator at once: each lane of a pair of doubles keeps
    // its own voice's phase chain, so every value is the one the single-voice loop computes
    // (lane-wise IEEE operations, same order), while the phase and index arithmetic of two
    // voices costs one instruction. Cycling kernel only.

    // The parts of a lane's level that the loop reads.
    struct LaneLevel
    {
        double size32 = 0.0;
        std::uint32_t mask32 = 0;
        const float* tableA = nullptr;
        const float* tableB = nullptr;
    };

    inline LaneLevel laneLevel (const Tables& t, int g) noexcept
    {
        LaneLevel l;
        l.size32 = static_cast<double> (32 * levelSize (g));
        l.mask32 = static_cast<std::uint32_t> (32 * levelSize (g) - 1);
        l.tableA = t.phaseTable[0] + 32 * levelOffset (g);
        l.tableB = t.phaseTable[1] + 32 * levelOffset (g);
        return l;
    }

    // The crossfade state of one lane.
    struct LaneCrossfade
    {
        LaneLevel low, high;
        Weights w;
        float lastM = 0.0f;
        bool haveLastM = false;

        void set (const Tables& t, int g, Weights weights) noexcept
        {
            low = laneLevel (t, g);
            high = laneLevel (t, g + 1);
            w = weights;
        }
    };

#if defined(__x86_64__)
    template <bool RateMod, bool PhaseMod, Read R>
    void runPairLoop (const BlockPlan* plans, const Tables* t, double* phases, int numSamples) noexcept
    {
        __m128d phase = _mm_set_pd (phases[1], phases[0]);
        const __m128d f = _mm_set_pd (plans[1].increment, plans[0].increment);
        const __m128d depth = _mm_set1_pd (phaseModulationDepth);
        const __m128d rounding = _mm_set1_pd (roundingConstant);
        const float* const m = plans[0].rateModulation;
        const float* const pm0 = plans[0].phaseModulation;
        const float* const pm1 = plans[1].phaseModulation;
        float* const outA0 = t[0].output[0];
        float* const outB0 = t[0].output[1];
        float* const outA1 = t[1].output[0];
        float* const outB1 = t[1].output[1];

        // Truncated reads (q 0).
        const int g0 = plans[0].level, g1 = plans[1].level;
        const double size0 = static_cast<double> (levelSize (g0)), size1 = static_cast<double> (levelSize (g1));
        const std::int64_t mask0 = levelSize (g0) - 1, mask1 = levelSize (g1) - 1;
        const float* const pyrA0 = t[0].pyramid[0] + levelOffset (g0);
        const float* const pyrB0 = t[0].pyramid[1] + levelOffset (g0);
        const float* const pyrA1 = t[1].pyramid[0] + levelOffset (g1);
        const float* const pyrB1 = t[1].pyramid[1] + levelOffset (g1);
        const __m128d sizes = _mm_set_pd (size1, size0);

        // Nearest reads (q 1, 2).
        const LaneLevel n0 = laneLevel (t[0], g0), n1 = laneLevel (t[1], g1);
        const __m128d sizes32 = _mm_set_pd (n1.size32, n0.size32);
        const __m128i masks32 = _mm_set_epi32 (0, static_cast<int> (n1.mask32), 0, static_cast<int> (n0.mask32));

        // Crossfade reads (q 3, 4).
        LaneCrossfade x[2];
        for (int k = 0; k < 2; ++k)
            x[k].set (t[k], plans[k].crossfadeLevel, plans[k].weights);

        alignas (16) double xs[2];
        alignas (16) std::uint32_t js[4];

        for (int i = 0; i < numSamples; ++i)
        {
            if constexpr (R == Read::tracking)
            {
                if ((i & (reevaluationInterval - 1)) == 0)
                {
                    const float mi = m[i];
                    for (int k = 0; k < 2; ++k)
                    {
                        if (x[k].haveLastM && std::memcmp (&mi, &x[k].lastM, sizeof (float)) == 0)
                            continue;
                        x[k].lastM = mi;
                        x[k].haveLastM = true;
                        const double cPrime = plans[k].rate * static_cast<double> (mi);
                        const int g = levelForRate (cPrime);
                        x[k].set (t[k], g, weightsForStep (cPrime * levelStepFactor (g)));
                    }
                }
            }

            __m128d xv = phase;
            if constexpr (PhaseMod)
            {
                const __m128d pmv = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (pm0 + i), _mm_load_ss (pm1 + i)));
                xv = _mm_add_pd (phase, _mm_mul_pd (depth, pmv));
            }

            if constexpr (R == Read::truncated)
            {
                _mm_store_pd (xs, _mm_mul_pd (xv, sizes));
                const std::int64_t j0 = truncate64 (xs[0]) & mask0;
                const std::int64_t j1 = truncate64 (xs[1]) & mask1;
                outA0[i] = pyrA0[j0];
                outB0[i] = pyrB0[j0];
                outA1[i] = pyrA1[j1];
                outB1[i] = pyrB1[j1];
            }
            else if constexpr (R == Read::nearest)
            {
                const __m128i j = _mm_and_si128 (_mm_castpd_si128 (_mm_add_pd (_mm_mul_pd (xv, sizes32), rounding)), masks32);
                _mm_store_si128 (reinterpret_cast<__m128i*> (js), j);
                outA0[i] = n0.tableA[js[0]];
                outB0[i] = n0.tableB[js[0]];
                outA1[i] = n1.tableA[js[2]];
                outB1[i] = n1.tableB[js[2]];
            }
            else
            {
                _mm_store_pd (xs, xv);
                float va[2], vb[2];
                for (int k = 0; k < 2; ++k)
                {
                    const LaneCrossfade& c = x[k];
                    const std::uint32_t j0 = nearestLow32 (xs[k] * c.low.size32) & c.low.mask32;
                    const std::uint32_t j1 = nearestLow32 (xs[k] * c.high.size32) & c.high.mask32;
                    va[k] = static_cast<float> (c.w.w1 * static_cast<double> (c.high.tableA[j1]) + c.w.w0 * static_cast<double> (c.low.tableA[j0]));
                    vb[k] = static_cast<float> (c.w.w1 * static_cast<double> (c.high.tableB[j1]) + c.w.w0 * static_cast<double> (c.low.tableB[j0]));
                }
                outA0[i] = va[0];
                outB0[i] = vb[0];
                outA1[i] = va[1];
                outB1[i] = vb[1];
            }

            if constexpr (RateMod)
                phase = _mm_add_pd (phase, _mm_mul_pd (f, _mm_set1_pd (static_cast<double> (m[i]))));
            else
                phase = _mm_add_pd (phase, f);
        }
        _mm_storel_pd (phases, phase);
        _mm_storeh_pd (phases + 1, phase);
    }

    template <bool RateMod, bool PhaseMod>
    void runPairRead (const BlockPlan* plans, const Tables* t, double* phases, int numSamples) noexcept
    {
        switch (plans[0].read)
        {
            case Read::truncated: runPairLoop<RateMod, PhaseMod, Read::truncated> (plans, t, phases, numSamples); break;
            case Read::nearest: runPairLoop<RateMod, PhaseMod, Read::nearest> (plans, t, phases, numSamples); break;
            case Read::crossfade: runPairLoop<RateMod, PhaseMod, Read::crossfade> (plans, t, phases, numSamples); break;
            case Read::tracking:
                if constexpr (RateMod)
                    runPairLoop<RateMod, PhaseMod, Read::tracking> (plans, t, phases, numSamples);
                break;
        }
    }
#endif

    /*  Two voices' cycling two-cell blocks at once, exactly as two renderTables<2, false> calls
        would render them. Returns false (and touches nothing) when the two cannot share a loop:
        a rate that is not finite, different inputs or different read kinds; the caller then
        renders them one by one.
    */
    inline bool renderPairTables (const BlockRequest* requests, const Cell* const* cells, double* phases, int numSamples) noexcept
    {
#if defined(__x86_64__)
        const BlockRequest& a = requests[0];
        const BlockRequest& b = requests[1];
        if (! std::isfinite (a.rate) || ! std::isfinite (b.rate))
            return false;
        if (a.rateModulation != b.rateModulation || (a.phaseModulation == nullptr) != (b.phaseModulation == nullptr))
            return false;
        if (qualityForRate (a.qualityStep, a.rate) != qualityForRate (b.qualityStep, b.rate))
            return false;
        BlockPlan plans[2] = { planBlock (a, phases[0], numSamples), planBlock (b, phases[1], numSamples) };
        Tables t[2] {};
        for (int v = 0; v < 2; ++v)
            for (int k = 0; k < 2; ++k)
            {
                t[v].pyramid[k] = cells[v][k].pyramid;
                t[v].phaseTable[k] = cells[v][k].phaseTable;
                t[v].output[k] = cells[v][k].output;
            }
        const bool rm = plans[0].rateModulation != nullptr;
        const bool pm = plans[0].phaseModulation != nullptr;
        if (rm)
            pm ? runPairRead<true, true> (plans, t, phases, numSamples) : runPairRead<true, false> (plans, t, phases, numSamples);
        else
            pm ? runPairRead<false, true> (plans, t, phases, numSamples) : runPairRead<false, false> (plans, t, phases, numSamples);
        return true;
#else
        (void) requests;
        (void) cells;
        (void) phases;
        (void) numSamples;
        return false;
#endif
    }

    /*  Four voices' cycling two-cell blocks at once, one voice per lane of an AVX2 vector,
        exactly as four renderTables<2, false> calls would render them. Only on processors with
        AVX2 (checked once at start-up; elsewhere this always declines) and only for the
        32-phase reads (q 1 to 4) with one table per cell for all four. Returns false (and
        touches nothing) when the four cannot share a loop; the caller then uses the pairs.
    */
    bool renderQuadTables (const BlockRequest* requests, const Cell* const* cells, double* phases, int numSamples) noexcept;

    // Whether a block holds a -0 (the one value whose crossfade with a silent cell's zero
    // weight can differ from it).
    inline bool hasNegativeZero (const float* data, int numSamples) noexcept
    {
        int i = 0;
        std::uint32_t found = 0;
#if defined(__SSE2__) || defined(__x86_64__)
        const __m128i negativeZero = _mm_set1_epi32 (static_cast<int> (0x80000000u));
        __m128i any = _mm_setzero_si128();
        for (; i + 4 <= numSamples; i += 4)
            any = _mm_or_si128 (any, _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + i)), negativeZero));
        found = static_cast<std::uint32_t> (_mm_movemask_epi8 (any));
#endif
        for (; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, data + i, sizeof (bits));
            found |= bits == 0x80000000u ? 1u : 0u;
        }
        return found != 0;
    }

    // The A/B crossfade of a unison voice, taken straight from the two cells' values: out[s] =
    // (1 - x) A[s] + x B[s] with x = clamp(crossfade[s], 0, 1), or with the clamped constant
    // when crossfade is null; the cell outputs are then not written.
    struct CellMix
    {
        const float* crossfade = nullptr;
        float constant = 0.0f;
        float* output[4] {};
    };

    // renderQuadTables with the four voices' cells crossfaded into mix.output.
    bool renderQuadTablesMixed (const BlockRequest* requests, const Cell* const* cells, double* phases, int numSamples,
                                const CellMix& mix) noexcept;
} // namespace playback
} // namespace vn
