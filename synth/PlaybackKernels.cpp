#include "synth/PlaybackKernels.h"

#include "synth/VectorUnits.h"

#include <type_traits>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace vn
{
namespace playback
{
BlockPlan planBlockAfresh (const BlockRequest& request, double& phase, int numSamples) noexcept
{
    PlanCache* const cache = request.planCache;
    const BlockPlan plan = makePlan (request, phase, numSamples);
    if (cache != nullptr && PlanCache::keeps (request, numSamples))
        cache->keep (request, plan);
    return plan;
}

namespace
{
    // The level constants of four lanes, filled lane by lane at the block start (and at a
    // re-evaluation), then loaded into vectors.
    struct QuadLevels
    {
        alignas (32) double sizeLow[4] {};
        alignas (32) double sizeHigh[4] {};
        alignas (32) double w0[4] {};
        alignas (32) double w1[4] {};
        alignas (32) std::int64_t maskLow[4] {};
        alignas (32) std::int64_t offsetLow[4] {};
        // Both levels' masks and offsets as 32-bit pairs, in the order pairIndex packs them.
        alignas (32) std::int32_t maskPair[8] {};
        alignas (32) std::int32_t offsetPair[8] {};

        void setNearest (int lane, int g) noexcept
        {
            sizeLow[lane] = static_cast<double> (32 * levelSize (g));
            maskLow[lane] = 32 * levelSize (g) - 1;
            offsetLow[lane] = 32 * levelOffset (g);
        }

        void setCrossfade (int lane, int g, Weights w) noexcept
        {
            sizeLow[lane] = static_cast<double> (32 * levelSize (g));
            sizeHigh[lane] = static_cast<double> (32 * levelSize (g + 1));
            const int low = (lane & 1) + 4 * (lane >> 1);
            maskPair[low] = 32 * levelSize (g) - 1;
            maskPair[low + 2] = 32 * levelSize (g + 1) - 1;
            offsetPair[low] = 32 * levelOffset (g);
            offsetPair[low + 2] = 32 * levelOffset (g + 1);
            w0[lane] = w.w0;
            w1[lane] = w.w1;
        }
    };
} // namespace

#if defined(__x86_64__)
 #pragma GCC push_options
 #pragma GCC target("avx2")

namespace
{
    // Four voices, one per lane of four doubles. Every lane runs the single-voice loop's
    // operations in the same order (IEEE lane-wise arithmetic, no contraction), so each voice's
    // samples and phase are the ones renderTables<2, false> gives it. Four samples per turn,
    // transposed so that every voice's output is stored four samples at a time. With OneCell
    // (mixed only) the loop reads baseA alone and stores its values as the crossfade.
    template <bool RateMod, bool PhaseMod, Read R, bool Mixed, bool OneCell>
    void runQuadLoop (const BlockPlan* plans, const float* baseA, const float* baseB, float* const* outA,
                      float* const* outB, const float* const* pm, double* phases, int numSamples,
                      const CellMix* mix) noexcept
    {
        static_assert (R != Read::truncated, "the truncated read stays on the pair loop");
        static_assert (Mixed || ! OneCell, "one cell alone only for the mixed loop");
        __m256d phase = _mm256_loadu_pd (phases);
        const __m256d f = _mm256_setr_pd (plans[0].increment, plans[1].increment, plans[2].increment, plans[3].increment);
        const __m256d rounding = _mm256_set1_pd (roundingConstant);
        const __m256d depth = _mm256_set1_pd (phaseModulationDepth);
        const float* const m = plans[0].rateModulation;

        QuadLevels levels;
        for (int k = 0; k < 4; ++k)
        {
            if constexpr (R == Read::nearest)
                levels.setNearest (k, plans[k].level);
            else
                levels.setCrossfade (k, plans[k].crossfadeLevel, plans[k].weights);
        }

        __m256d sizeLow, sizeHigh, w0, w1;
        __m256i maskLow, offsetLow, maskPair, offsetPair;
        const auto load = [&]() noexcept {
            sizeLow = _mm256_load_pd (levels.sizeLow);
            sizeHigh = _mm256_load_pd (levels.sizeHigh);
            w0 = _mm256_load_pd (levels.w0);
            w1 = _mm256_load_pd (levels.w1);
            maskLow = _mm256_load_si256 (reinterpret_cast<const __m256i*> (levels.maskLow));
            offsetLow = _mm256_load_si256 (reinterpret_cast<const __m256i*> (levels.offsetLow));
            maskPair = _mm256_load_si256 (reinterpret_cast<const __m256i*> (levels.maskPair));
            offsetPair = _mm256_load_si256 (reinterpret_cast<const __m256i*> (levels.offsetPair));
        };
        load();

        float lastM = 0.0f;
        bool haveLastM = false;
        // Level and weights from the rate at sample i (every 16 samples); the same factor as
        // at the last evaluation gives the same values for every lane, so nothing is redone.
        const auto reevaluate = [&] (int i) noexcept {
            const float mi = m[i];
            if (haveLastM && std::memcmp (&mi, &lastM, sizeof (float)) == 0)
                return;
            lastM = mi;
            haveLastM = true;
            for (int k = 0; k < 4; ++k)
            {
                const double cPrime = plans[k].rate * static_cast<double> (mi);
                const int g = levelForRate (cPrime);
                levels.setCrossfade (k, g, weightsForStep (cPrime * levelStepFactor (g)));
            }
            load();
        };

        // The table index of each lane: the nearest integer to x times the level's length
        // (the low bits of x N + 1.5 x 2^52), masked into the level, plus the level's offset;
        // kept in 64-bit lanes, ready for addressing.
        const auto index = [&] (__m256d x, __m256d size, __m256i mask, __m256i offset) noexcept __attribute__ ((always_inline)) {
            const __m256d t = _mm256_add_pd (_mm256_mul_pd (x, size), rounding);
            return _mm256_add_epi64 (_mm256_and_si256 (_mm256_castpd_si256 (t), mask), offset);
        };

        // Both levels' indices at once: the low 32 bits of each lane's rounded x N (the
        // indices fit), packed as lanes 0 1 of the low level, 0 1 of the high one, then
        // lanes 2 3 of each, so one mask and one offset serve all eight.
        const auto packedIndex = [&] (__m256d x) noexcept __attribute__ ((always_inline)) {
            const __m256d t0 = _mm256_add_pd (_mm256_mul_pd (x, sizeLow), rounding);
            const __m256d t1 = _mm256_add_pd (_mm256_mul_pd (x, sizeHigh), rounding);
            const __m256i packed = _mm256_castps_si256 (_mm256_shuffle_ps (_mm256_castpd_ps (t0), _mm256_castpd_ps (t1), 0x88));
            return _mm256_add_epi32 (_mm256_and_si256 (packed, maskPair), offsetPair);
        };
        const auto advance = [&] (int i) noexcept __attribute__ ((always_inline)) {
            if constexpr (RateMod)
                phase = _mm256_add_pd (phase, _mm256_mul_pd (f, _mm256_set1_pd (static_cast<double> (m[i]))));
            else
                phase = _mm256_add_pd (phase, f);
        };
        const auto phaseAt = [&] (int i) noexcept __attribute__ ((always_inline)) {
            __m256d x = phase;
            if constexpr (PhaseMod)
            {
                const __m128 p = _mm_setr_ps (pm[0][i], pm[1][i], pm[2][i], pm[3][i]);
                x = _mm256_add_pd (phase, _mm256_mul_pd (depth, _mm256_cvtps_pd (p)));
            }
            return x;
        };
        // The two levels' values of four lanes weighted together.
        const auto blend = [&] (__m128 low, __m128 high) noexcept __attribute__ ((always_inline)) {
            return _mm256_cvtpd_ps (_mm256_add_pd (_mm256_mul_pd (w1, _mm256_cvtps_pd (high)), _mm256_mul_pd (w0, _mm256_cvtps_pd (low))));
        };
        // The reads of one sample from a row of packedIndex's lanes.
        const auto readRow = [&] (const std::uint32_t* r, __m128& a, __m128& b) noexcept __attribute__ ((always_inline)) {
            a = blend (_mm_setr_ps (baseA[r[0]], baseA[r[1]], baseA[r[4]], baseA[r[5]]), _mm_setr_ps (baseA[r[2]], baseA[r[3]], baseA[r[6]], baseA[r[7]]));
            if constexpr (! OneCell)
                b = blend (_mm_setr_ps (baseB[r[0]], baseB[r[1]], baseB[r[4]], baseB[r[5]]), _mm_setr_ps (baseB[r[2]], baseB[r[3]], baseB[r[6]], baseB[r[7]]));
        };
        // The four 64-bit pairs of packedIndex's lanes (low 01, high 01, low 23, high 23),
        // moved to scalar registers.
        struct Pairs
        {
            std::uint64_t low01, high01, low23, high23;
        };
        const auto pairIndex = [&] (__m256d x) noexcept __attribute__ ((always_inline)) {
            const __m256i j = packedIndex (x);
            const __m128i lo = _mm256_castsi256_si128 (j);
            const __m128i hi = _mm256_extracti128_si256 (j, 1);
            return Pairs { static_cast<std::uint64_t> (_mm_cvtsi128_si64 (lo)), static_cast<std::uint64_t> (_mm_extract_epi64 (lo, 1)),
                           static_cast<std::uint64_t> (_mm_cvtsi128_si64 (hi)), static_cast<std::uint64_t> (_mm_extract_epi64 (hi, 1)) };
        };
        const auto readPairs = [] (const float* base, std::uint64_t p01, std::uint64_t p23) noexcept __attribute__ ((always_inline)) {
            return _mm_setr_ps (base[static_cast<std::uint32_t> (p01)], base[p01 >> 32], base[static_cast<std::uint32_t> (p23)], base[p23 >> 32]);
        };

        // Four table reads, one per lane (plain loads: faster than a gather instruction on
        // the processors at hand).
        const auto gather = [] (const float* base, __m256i j) noexcept __attribute__ ((always_inline)) {
            alignas (32) std::int64_t k[4];
            _mm256_store_si256 (reinterpret_cast<__m256i*> (k), j);
            return _mm_setr_ps (base[k[0]], base[k[1]], base[k[2]], base[k[3]]);
        };

        const auto sample = [&] (int i, __m128& a, __m128& b) noexcept __attribute__ ((always_inline)) {
            const __m256d x = phaseAt (i);
            if constexpr (R == Read::nearest)
            {
                const __m256i j = index (x, sizeLow, maskLow, offsetLow);
                a = gather (baseA, j);
                if constexpr (! OneCell)
                    b = gather (baseB, j);
            }
            else
            {
                const Pairs j = pairIndex (x);
                a = blend (readPairs (baseA, j.low01, j.low23), readPairs (baseA, j.high01, j.high23));
                if constexpr (! OneCell)
                    b = blend (readPairs (baseB, j.low01, j.low23), readPairs (baseB, j.high01, j.high23));
            }
            advance (i);
        };

        // The crossfade of sample i of the four voices, as the unison bank computes it.
        const float* const xf = Mixed ? mix->crossfade : nullptr;
        const __m128 constantX = _mm_set1_ps (Mixed ? mix->constant : 0.0f);
        const __m128 constantY = _mm_set1_ps (Mixed ? 1.0f - mix->constant : 0.0f);
        // Constant tells at compile time that xf is null (the loops are split on it).
        const auto crossfade = [&] (auto constant, int i, __m128 a, __m128 b) noexcept __attribute__ ((always_inline)) {
            if constexpr (OneCell)
                return a;
            if (decltype (constant)::value || xf == nullptr)
                return _mm_add_ps (_mm_mul_ps (constantY, a), _mm_mul_ps (constantX, b));
            const float raw = xf[i];
            const float x = raw < 0.0f ? 0.0f : (raw > 1.0f ? 1.0f : raw);
            return _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.0f - x), a), _mm_mul_ps (_mm_set1_ps (x), b));
        };

        int i = 0;
        if constexpr (Mixed)
        {
            float* const* const out = mix->output;
            // Each sample crossfaded as soon as it is read: fewer values live across the turn.
            const auto mixed = [&] (auto constant, int n, __m128& a) noexcept __attribute__ ((always_inline)) {
                __m128 b = _mm_setzero_ps();
                sample (n, a, b);
                a = crossfade (constant, n, a, b);
            };
            const auto store = [&] (int n, __m128 v0, __m128 v1, __m128 v2, __m128 v3) noexcept __attribute__ ((always_inline)) {
                _MM_TRANSPOSE4_PS (v0, v1, v2, v3);
                _mm_storeu_ps (out[0] + n, v0);
                _mm_storeu_ps (out[1] + n, v1);
                _mm_storeu_ps (out[2] + n, v2);
                _mm_storeu_ps (out[3] + n, v3);
            };
            const auto quads = [&] (auto constant) noexcept __attribute__ ((always_inline)) {
                // Split into an index pass over 16 samples and their reads, which then wait on
                // no arithmetic and overlap more cache misses (a tenth off the stress sound).
                // The runs are the re-evaluation interval: one set of levels each.
                static_assert (reevaluationInterval == 16);
                if constexpr (R != Read::nearest)
                    for (; i + 16 <= numSamples; i += 16)
                    {
                        if constexpr (R == Read::tracking)
                            reevaluate (i);
                        alignas (32) std::uint32_t rows[16][8];
                        for (int k = 0; k < 16; ++k)
                        {
                            _mm256_store_si256 (reinterpret_cast<__m256i*> (rows[k]), packedIndex (phaseAt (i + k)));
                            advance (i + k);
                        }
                        for (int k = 0; k < 16; k += 4)
                        {
                            __m128 v[4];
                            for (int n = 0; n < 4; ++n)
                            {
                                __m128 b = _mm_setzero_ps();
                                readRow (rows[k + n], v[n], b);
                                v[n] = crossfade (constant, i + k + n, v[n], b);
                            }
                            store (i + k, v[0], v[1], v[2], v[3]);
                        }
                    }
                for (; i + 4 <= numSamples; i += 4)
                {
                    if constexpr (R == Read::tracking)
                        if ((i & (reevaluationInterval - 1)) == 0)
                            reevaluate (i);
                    __m128 a0, a1, a2, a3;
                    mixed (constant, i, a0);
                    mixed (constant, i + 1, a1);
                    mixed (constant, i + 2, a2);
                    mixed (constant, i + 3, a3);
                    store (i, a0, a1, a2, a3);
                }
            };
            if (OneCell || xf == nullptr)
                quads (std::true_type {});
            else
                quads (std::false_type {});
            for (; i < numSamples; ++i)
            {
                if constexpr (R == Read::tracking)
                    if ((i & (reevaluationInterval - 1)) == 0)
                        reevaluate (i);
                __m128 a, b = _mm_setzero_ps();
                sample (i, a, b);
                alignas (16) float v[4];
                _mm_store_ps (v, crossfade (std::false_type {}, i, a, b));
                for (int k = 0; k < 4; ++k)
                    out[k][i] = v[k];
            }
            _mm256_storeu_pd (phases, phase);
            return;
        }
        for (; i + 4 <= numSamples; i += 4)
        {
            if constexpr (R == Read::tracking)
                if ((i & (reevaluationInterval - 1)) == 0)
                    reevaluate (i);
            __m128 a0, a1, a2, a3, b0, b1, b2, b3;
            sample (i, a0, b0);
            sample (i + 1, a1, b1);
            sample (i + 2, a2, b2);
            sample (i + 3, a3, b3);
            _MM_TRANSPOSE4_PS (a0, a1, a2, a3);
            _MM_TRANSPOSE4_PS (b0, b1, b2, b3);
            _mm_storeu_ps (outA[0] + i, a0);
            _mm_storeu_ps (outA[1] + i, a1);
            _mm_storeu_ps (outA[2] + i, a2);
            _mm_storeu_ps (outA[3] + i, a3);
            _mm_storeu_ps (outB[0] + i, b0);
            _mm_storeu_ps (outB[1] + i, b1);
            _mm_storeu_ps (outB[2] + i, b2);
            _mm_storeu_ps (outB[3] + i, b3);
        }
        for (; i < numSamples; ++i)
        {
            if constexpr (R == Read::tracking)
                if ((i & (reevaluationInterval - 1)) == 0)
                    reevaluate (i);
            __m128 a, b;
            sample (i, a, b);
            alignas (16) float va[4], vb[4];
            _mm_store_ps (va, a);
            _mm_store_ps (vb, b);
            for (int k = 0; k < 4; ++k)
            {
                outA[k][i] = va[k];
                outB[k][i] = vb[k];
            }
        }
        _mm256_storeu_pd (phases, phase);
    }

    template <bool RateMod, bool PhaseMod, bool Mixed, bool OneCell>
    void runQuadRead (const BlockPlan* plans, const float* baseA, const float* baseB, float* const* outA,
                      float* const* outB, const float* const* pm, double* phases, int numSamples, const CellMix* mix) noexcept
    {
        switch (plans[0].read)
        {
            case Read::nearest:
                runQuadLoop<RateMod, PhaseMod, Read::nearest, Mixed, OneCell> (plans, baseA, baseB, outA, outB, pm, phases, numSamples, mix);
                break;
            case Read::crossfade:
                runQuadLoop<RateMod, PhaseMod, Read::crossfade, Mixed, OneCell> (plans, baseA, baseB, outA, outB, pm, phases, numSamples, mix);
                break;
            case Read::tracking:
                if constexpr (RateMod)
                    runQuadLoop<RateMod, PhaseMod, Read::tracking, Mixed, OneCell> (plans, baseA, baseB, outA, outB, pm, phases, numSamples, mix);
                break;
            case Read::truncated: break;
        }
    }

    template <bool Mixed, bool OneCell>
    void runQuad (const BlockPlan* plans, const float* baseA, const float* baseB, float* const* outA,
                  float* const* outB, const float* const* pm, double* phases, int numSamples, const CellMix* mix) noexcept
    {
        const bool rm = plans[0].rateModulation != nullptr;
        const bool withPm = plans[0].phaseModulation != nullptr;
        if (rm)
            withPm ? runQuadRead<true, true, Mixed, OneCell> (plans, baseA, baseB, outA, outB, pm, phases, numSamples, mix)
                   : runQuadRead<true, false, Mixed, OneCell> (plans, baseA, baseB, outA, outB, pm, phases, numSamples, mix);
        else
            withPm ? runQuadRead<false, true, Mixed, OneCell> (plans, baseA, baseB, outA, outB, pm, phases, numSamples, mix)
                   : runQuadRead<false, false, Mixed, OneCell> (plans, baseA, baseB, outA, outB, pm, phases, numSamples, mix);
    }
} // namespace

 #pragma GCC pop_options
#endif

namespace
{
    bool renderQuad (const BlockRequest* requests, const Cell* const* cells, double* phases, int numSamples,
                     const CellMix* mix) noexcept
    {
#if defined(__x86_64__)
        if (! wideVectorsAvailable())
            return false;
        const int quality = qualityForRate (requests[0].qualityStep, requests[0].rate);
        if (quality == 0)
            return false;
        for (int v = 0; v < 4; ++v)
        {
            const BlockRequest& r = requests[v];
            if (! std::isfinite (r.rate) || qualityForRate (r.qualityStep, r.rate) != quality)
                return false;
            if (r.rateModulation != requests[0].rateModulation
                || (r.phaseModulation == nullptr) != (requests[0].phaseModulation == nullptr))
                return false;
            // One table per cell for all four lanes (the unison voices of a bank share their waves).
            if (cells[v][0].phaseTable != cells[0][0].phaseTable || cells[v][1].phaseTable != cells[0][1].phaseTable)
                return false;
        }
        // Built in place: a default-filled array first was a measurable cost at small blocks.
        BlockPlan plans[4] = { planBlock (requests[0], phases[0], numSamples), planBlock (requests[1], phases[1], numSamples),
                               planBlock (requests[2], phases[2], numSamples), planBlock (requests[3], phases[3], numSamples) };
        float* outA[4];
        float* outB[4];
        const float* pm[4];
        for (int v = 0; v < 4; ++v)
        {
            outA[v] = cells[v][0].output;
            outB[v] = cells[v][1].output;
            pm[v] = plans[v].phaseModulation;
        }
        if (mix != nullptr && mix->crossfade == nullptr && (mix->constant == 0.0f || mix->constant == 1.0f))
        {
            // A constant crossfade of exactly 0 or 1: (1 - x) A + x B is the heard cell's value
            // plus a zero, which is that value itself unless it is -0 (then the zero's sign
            // decides). So the heard cell alone, and in the rare block with a -0 the loop again
            // with both cells from the same start. The phases advance as with both cells.
            const float* const heard = mix->constant == 0.0f ? cells[0][0].phaseTable : cells[0][1].phaseTable;
            const double start[4] = { phases[0], phases[1], phases[2], phases[3] };
            runQuad<true, true> (plans, heard, heard, outA, outB, pm, phases, numSamples, mix);
            bool negativeZero = false;
            for (int v = 0; v < 4; ++v)
                negativeZero = negativeZero || hasNegativeZero (mix->output[v], numSamples);
            if (! negativeZero)
                return true;
            for (int v = 0; v < 4; ++v)
                phases[v] = start[v];
        }
        if (mix != nullptr)
            runQuad<true, false> (plans, cells[0][0].phaseTable, cells[0][1].phaseTable, outA, outB, pm, phases, numSamples, mix);
        else
            runQuad<false, false> (plans, cells[0][0].phaseTable, cells[0][1].phaseTable, outA, outB, pm, phases, numSamples, nullptr);
        return true;
#else
        (void) requests;
        (void) cells;
        (void) phases;
        (void) numSamples;
        (void) mix;
        return false;
#endif
    }
} // namespace

bool renderQuadTables (const BlockRequest* requests, const Cell* const* cells, double* phases, int numSamples) noexcept
{
    return renderQuad (requests, cells, phases, numSamples, nullptr);
}

bool renderQuadTablesMixed (const BlockRequest* requests, const Cell* const* cells, double* phases, int numSamples,
                            const CellMix& mix) noexcept
{
    return renderQuad (requests, cells, phases, numSamples, &mix);
}
} // namespace playback
} // namespace vn
