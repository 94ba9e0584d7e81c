#include "synth/WaveTables.h"

#include "synth/RealFft.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define VN_WAVE_TABLES_SIMD 1
#endif

namespace vn
{
namespace waveTables
{

namespace
{
    constexpr int32_t cycle = drawnSize;

    void setFlat (int32_t* px, float* py, float level) noexcept
    {
        const int32_t positions[6] = { 0, 0, 0, cycle, cycle, cycle };
        for (int k = 0; k < 6; ++k)
        {
            px[k] = positions[k];
            py[k] = level;
        }
    }
} // namespace

int32_t collectPolygon (const PointValues* points, int32_t* px, float* py) noexcept
{
    int32_t n = 0;

    for (int32_t i = 0; i < numPoints; ++i)
    {
        const int32_t m = points[i].type;
        if (m < 1)
            continue;

        const int32_t x = 4 * points[i].xStep;
        const float y = 2.0f * points[i].y - 1.0f;

        // Stable insertion: entries at an equal position stay in front.
        int32_t j = 0;
        while (j < n && px[j] <= x)
            ++j;

        for (int32_t k = n - 1; k >= j; --k)
        {
            px[k + m] = px[k];
            py[k + m] = py[k];
        }
        for (int32_t k = 0; k < m; ++k)
        {
            px[j + k] = x;
            py[j + k] = y;
        }
        n += m;
    }

    if (n == 0)
    {
        setFlat (px, py, 0.0f);
        return 6;
    }

    if (n == 1 || (n == 2 && px[0] == px[1]) || (n == 3 && px[0] == px[2]))
    {
        setFlat (px, py, py[0]);
        return 6;
    }

    if (n == 2)
    {
        const int32_t a = px[0], b = px[1];
        const float levelA = py[0], levelB = py[1];
        const int32_t positions[8] = { b - 2 * cycle, a - cycle, b - cycle, a, b, a + cycle, b + cycle, a + 2 * cycle };
        for (int k = 0; k < 8; ++k)
        {
            px[k] = positions[k];
            py[k] = (k & 1) == 0 ? levelB : levelA;
        }
        return 8;
    }

    // Periodic extension: the last three entries one cycle to the left in front, the first
    // three one cycle to the right behind.
    for (int32_t k = n - 1; k >= 0; --k)
    {
        px[k + 3] = px[k];
        py[k + 3] = py[k];
    }
    for (int32_t k = 0; k < 3; ++k)
    {
        px[k] = px[n + k] - cycle;
        py[k] = py[n + k];
        px[n + 3 + k] = px[3 + k] + cycle;
        py[n + 3 + k] = py[3 + k];
    }
    return n + 6;
}

void renderSpline (const int32_t* px, const float* py, int32_t count, float* out) noexcept
{
    if (count < 4)
        return;

    int32_t j = 0;

    for (int32_t i = 0; i <= count - 4; ++i)
    {
        const int32_t x0 = px[i], x1 = px[i + 1], x2 = px[i + 2], x3 = px[i + 3];
        const float y0 = py[i], y1 = py[i + 1], y2 = py[i + 2], y3 = py[i + 3];

        if (x3 == x0)
            continue;

        const int32_t h = std::max (x1 - x0, x2 - x1);

        if (h == 0 && y0 == y1 && y1 == y2)
        {
            // Three equal control points: the segment is a straight line toward P3.
            const float t = (float) (x3 - x0) / 6.0f;
            if (j == 0 && t <= -(float) x0)
                continue;

            const float slope = (y3 - y0) / 6.0f;
            float w = 0.0f;
            do
            {
                out[j] = w * slope + y0;
                if (++j == cycle)
                    return;
                w = ((float) j - (float) x0) / t;
            } while (w < 1.0f);
            continue;
        }

        const int32_t v = std::max (h, x3 - x2);
        const float step = 1.0f / (float) v;

        const float c3 = (float) (3 * (x1 - x2) - x0 + x3) / 6.0f;
        const float c2 = (float) (3 * (x0 - 2 * x1 + x2)) / 6.0f;
        const float c1 = (float) (3 * (x2 - x0)) / 6.0f;
        const float c0 = (float) (x0 + 4 * x1 + x2) / 6.0f;

        const float a3 = (3.0f * y1 - y0 - 3.0f * y2 + y3) / 6.0f;
        const float a2 = (3.0f * y0 - 6.0f * y1 + 3.0f * y2) / 6.0f;
        const float a1 = (3.0f * y2 - 3.0f * y0) / 6.0f;
        const float a0 = (4.0f * y1 + y0 + y2) / 6.0f;

        // Without branches on x < j (the pattern is irregular): a step that writes nothing
        // writes its value to a sink instead.
        float sink;
        for (float s = 0.0f; s <= 1.0f; s += step)
        {
            const int32_t x = (int32_t) (((c3 * s + c2) * s + c1) * s + c0);
            const float value = ((a3 * s + a2) * s + a1) * s + a0;
            // The target chosen with a mask, so that the compiler keeps it free of branches.
            const int32_t writes = (int32_t) (x >= j);
            const uintptr_t mask = (uintptr_t) 0 - (uintptr_t) writes;
            *reinterpret_cast<float*> ((reinterpret_cast<uintptr_t> (out + j) & mask)
                                       | (reinterpret_cast<uintptr_t> (&sink) & ~mask)) = value;
            j += writes;
            if (j == cycle)
                return;
        }
    }
}

void buildPyramid (const float* d, float* pyramid) noexcept
{
    for (int32_t k = 0; k < levelSize (0); ++k)
        pyramid[k] = (((d[4 * k] + d[4 * k + 1]) + d[4 * k + 2]) + d[4 * k + 3]) * 0.25f;

    for (int32_t g = 1; g < numLevels; ++g)
    {
        const float* p = pyramid + levelOffset (g - 1);
        float* q = pyramid + levelOffset (g);
        for (int32_t k = 0; k < levelSize (g); ++k)
            q[k] = (p[2 * k] + p[2 * k + 1]) * 0.5f;
    }
}

void buildPhaseTablesReference (const float* pyramid, float* phaseTables) noexcept
{
    for (int32_t g = 0; g < numLevels; ++g)
    {
        const int32_t n = levelSize (g);
        const int32_t mask = n - 1;
        const float* p = pyramid + levelOffset (g);
        float* out = phaseTables + phasesPerSample * levelOffset (g);

        for (int32_t k = 0; k < n; ++k)
        {
            const double p0 = p[(k - 1) & mask];
            const double p1 = p[k];
            const double p2 = p[(k + 1) & mask];
            const double p3 = p[(k + 2) & mask];
            const double a = ((p1 - p2) * 3.0 - p0 + p3) * 0.5;
            const double b = p2 * 2.0 + p0 - (p1 * 5.0 + p3) * 0.5;
            const double c = (p2 - p0) * 0.5;

            for (int32_t i = 0; i < phasesPerSample; ++i)
            {
                const double t = (double) i * 0.03125;
                out[phasesPerSample * k + i] = (float) (((a * t + b) * t + c) * t + p1);
            }
        }
    }
}

#if VN_WAVE_TABLES_SIMD
namespace
{
    // The fast paths compute a level in runs of up to 64 rows (one row = the 32 entries of one
    // pyramid sample). The Catmull-Rom coefficients of a run are computed first, several rows at
    // once, so that the entry loop holds many independent chains; every value takes the same
    // double operations in the same order as the one-value form, so the results are identical.
    constexpr int32_t runRows = 64;

    struct RowCoefficients
    {
        alignas (32) double a[runRows];
        alignas (32) double b[runRows];
        alignas (32) double c[runRows];
        alignas (32) double d[runRows];
    };

    // The run's neighbourhood: e[r] = p[(k0 - 1 + r) mod n] for r = 0 .. rows + 2.
    void gatherRun (const float* p, int32_t mask, int32_t k0, int32_t rows, float* e) noexcept
    {
        if (k0 >= 1 && k0 + rows + 1 <= mask)
            std::memcpy (e, p + k0 - 1, sizeof (float) * (size_t) (rows + 3));
        else
            for (int32_t r = 0; r < rows + 3; ++r)
                e[r] = p[(k0 - 1 + r) & mask];
    }

    // Whether a run's rows depend on a sample that differs (bit for bit) between the two
    // pyramid levels: rows k0 .. k0 + rows - 1 read samples k0 - 1 .. k0 + rows + 1 (wrapped).
    bool runChanged (const float* p, const float* old, int32_t mask, int32_t k0, int32_t rows) noexcept
    {
        if (old == nullptr)
            return true;
        if (k0 >= 1 && k0 + rows + 1 <= mask)
            return std::memcmp (p + k0 - 1, old + k0 - 1, sizeof (float) * (size_t) (rows + 3)) != 0;
        for (int32_t r = 0; r < rows + 3; ++r)
        {
            const int32_t k = (k0 - 1 + r) & mask;
            if (std::memcmp (p + k, old + k, sizeof (float)) != 0)
                return true;
        }
        return false;
    }

    // SSE2 is part of every x86-64, so it serves as the fallback of the AVX path.
    __attribute__ ((target ("sse2"))) inline __m128d twoWide (const float* e) noexcept
    {
        // A 64-bit load through the may-alias vector type (e is a float array).
        return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (e))));
    }

    __attribute__ ((target ("sse2"))) void runCoefficientsSse2 (const float* e, int32_t rows, RowCoefficients& rc) noexcept
    {
        const __m128d three = _mm_set1_pd (3.0), half = _mm_set1_pd (0.5), two = _mm_set1_pd (2.0), five = _mm_set1_pd (5.0);
        for (int32_t r = 0; r < rows; r += 2)
        {
            const __m128d p0 = twoWide (e + r);
            const __m128d p1 = twoWide (e + r + 1);
            const __m128d p2 = twoWide (e + r + 2);
            const __m128d p3 = twoWide (e + r + 3);
            // a = ((p1 - p2) * 3 - p0 + p3) * 0.5
            _mm_store_pd (rc.a + r, _mm_mul_pd (_mm_add_pd (_mm_sub_pd (_mm_mul_pd (_mm_sub_pd (p1, p2), three), p0), p3), half));
            // b = p2 * 2 + p0 - (p1 * 5 + p3) * 0.5
            _mm_store_pd (rc.b + r, _mm_sub_pd (_mm_add_pd (_mm_mul_pd (p2, two), p0), _mm_mul_pd (_mm_add_pd (_mm_mul_pd (p1, five), p3), half)));
            // c = (p2 - p0) * 0.5
            _mm_store_pd (rc.c + r, _mm_mul_pd (_mm_sub_pd (p2, p0), half));
            _mm_store_pd (rc.d + r, p1);
        }
    }

    __attribute__ ((target ("sse2"))) void buildPhaseTablesSse2 (const float* pyramid, float* phaseTables, const float* previous) noexcept
    {
        __m128d t[16];
        for (int q = 0; q < 16; ++q)
            t[q] = _mm_set_pd ((2 * q + 1) * 0.03125, (2 * q) * 0.03125);

        RowCoefficients rc;
        float e[runRows + 4];
        for (int32_t g = 0; g < numLevels; ++g)
        {
            const int32_t n = levelSize (g);
            const int32_t rows = std::min (n, runRows);
            const float* p = pyramid + levelOffset (g);
            float* out = phaseTables + phasesPerSample * levelOffset (g);

            const float* old = previous != nullptr ? previous + levelOffset (g) : nullptr;

            for (int32_t k0 = 0; k0 < n; k0 += rows)
            {
                if (! runChanged (p, old, n - 1, k0, rows))
                    continue;
                gatherRun (p, n - 1, k0, rows, e);
                runCoefficientsSse2 (e, rows, rc);
                for (int32_t r = 0; r < rows; ++r)
                {
                    const __m128d a = _mm_set1_pd (rc.a[r]);
                    const __m128d b = _mm_set1_pd (rc.b[r]);
                    const __m128d c = _mm_set1_pd (rc.c[r]);
                    const __m128d d = _mm_set1_pd (rc.d[r]);
                    float* row = out + phasesPerSample * (k0 + r);
#pragma GCC unroll 8
                    for (int q = 0; q < 16; q += 2)
                    {
                        __m128d lo = _mm_add_pd (_mm_mul_pd (a, t[q]), b);
                        __m128d hi = _mm_add_pd (_mm_mul_pd (a, t[q + 1]), b);
                        lo = _mm_add_pd (_mm_mul_pd (lo, t[q]), c);
                        hi = _mm_add_pd (_mm_mul_pd (hi, t[q + 1]), c);
                        lo = _mm_add_pd (_mm_mul_pd (lo, t[q]), d);
                        hi = _mm_add_pd (_mm_mul_pd (hi, t[q + 1]), d);
                        _mm_storeu_ps (row + 2 * q, _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi)));
                    }
                }
            }
        }
    }

    __attribute__ ((target ("avx"))) void runCoefficientsAvx (const float* e, int32_t rows, RowCoefficients& rc) noexcept
    {
        const __m256d three = _mm256_set1_pd (3.0), half = _mm256_set1_pd (0.5), two = _mm256_set1_pd (2.0), five = _mm256_set1_pd (5.0);
        for (int32_t r = 0; r < rows; r += 4)
        {
            const __m256d p0 = _mm256_cvtps_pd (_mm_loadu_ps (e + r));
            const __m256d p1 = _mm256_cvtps_pd (_mm_loadu_ps (e + r + 1));
            const __m256d p2 = _mm256_cvtps_pd (_mm_loadu_ps (e + r + 2));
            const __m256d p3 = _mm256_cvtps_pd (_mm_loadu_ps (e + r + 3));
            _mm256_store_pd (rc.a + r, _mm256_mul_pd (_mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (_mm256_sub_pd (p1, p2), three), p0), p3), half));
            _mm256_store_pd (rc.b + r, _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (p2, two), p0),
                                                      _mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (p1, five), p3), half)));
            _mm256_store_pd (rc.c + r, _mm256_mul_pd (_mm256_sub_pd (p2, p0), half));
            _mm256_store_pd (rc.d + r, p1);
        }
    }

    inline float phaseEntry (double a, double b, double c, double d, int32_t i) noexcept
    {
        const double t = (double) i * 0.03125;
        return (float) (((a * t + b) * t + c) * t + d);
    }

    // The entries go out with non-temporal 16-byte stores: a preset load writes 40 MB of tables,
    // which would otherwise evict everything else from the cache and read every line before
    // writing it. SH is the first entry on a 16-byte boundary (rows are 128 bytes, so it is the
    // same in every row); each store covers entries SH + 4q .. SH + 4q + 3 of a row, and one store
    // per row joins the last 4 - SH entries of the previous row with the first SH of this one.
    template <int SH>
    __attribute__ ((target ("avx,fma"))) void buildPhaseTablesAvx (const float* pyramid, float* phaseTables, const float* previous) noexcept
    {
        constexpr int pureStores = SH == 0 ? 8 : 7;
        constexpr int fromThisRow = SH == 1 ? 0x8 : (SH == 2 ? 0xC : 0xE);  // lanes 4 - SH .. 3
        __m256d t[8];
        for (int q = 0; q < 8; ++q)
        {
            const int i0 = SH + 4 * q;
            t[q] = _mm256_set_pd ((i0 + 3) * 0.03125, (i0 + 2) * 0.03125, (i0 + 1) * 0.03125, i0 * 0.03125);
        }
        double joined[4];
        for (int l = 0; l < 4; ++l)
            joined[l] = (l < 4 - SH ? SH + 28 + l : l - 4 + SH) * 0.03125;
        const __m256d tJoined = _mm256_loadu_pd (joined);

        RowCoefficients rc;
        float e[runRows + 4];
        // The previous row, when it was just written: its last 4 - SH entries are still due.
        __m256d pa = _mm256_setzero_pd(), pb = pa, pc = pa, pd = pa;
        float* pendingRow = nullptr;
        double pending[4] = { 0.0, 0.0, 0.0, 0.0 };
        auto finishPendingRow = [&]() noexcept
        {
            if (SH == 0 || pendingRow == nullptr)
                return;
            for (int32_t i = SH + 28; i < phasesPerSample; ++i)
                pendingRow[i] = phaseEntry (pending[0], pending[1], pending[2], pending[3], i);
            pendingRow = nullptr;
        };
        for (int32_t g = 0; g < numLevels; ++g)
        {
            const int32_t n = levelSize (g);
            const int32_t rows = std::min (n, runRows);
            const float* p = pyramid + levelOffset (g);
            float* out = phaseTables + phasesPerSample * levelOffset (g);

            const float* old = previous != nullptr ? previous + levelOffset (g) : nullptr;

            for (int32_t k0 = 0; k0 < n; k0 += rows)
            {
                if (! runChanged (p, old, n - 1, k0, rows))
                {
                    finishPendingRow();
                    continue;
                }
                gatherRun (p, n - 1, k0, rows, e);
                runCoefficientsAvx (e, rows, rc);
                for (int32_t r = 0; r < rows; ++r)
                {
                    const __m256d a = _mm256_broadcast_sd (rc.a + r);
                    const __m256d b = _mm256_broadcast_sd (rc.b + r);
                    const __m256d c = _mm256_broadcast_sd (rc.c + r);
                    const __m256d d = _mm256_broadcast_sd (rc.d + r);
                    float* row = out + phasesPerSample * (k0 + r);
                    if (SH != 0)
                    {
                        if (pendingRow == nullptr)
                        {
                            for (int32_t i = 0; i < SH; ++i)
                                row[i] = phaseEntry (rc.a[r], rc.b[r], rc.c[r], rc.d[r], i);
                        }
                        else
                        {
                            const __m256d ja = _mm256_blend_pd (pa, a, fromThisRow);
                            const __m256d jb = _mm256_blend_pd (pb, b, fromThisRow);
                            const __m256d jc = _mm256_blend_pd (pc, c, fromThisRow);
                            const __m256d jd = _mm256_blend_pd (pd, d, fromThisRow);
                            __m256d v = _mm256_add_pd (_mm256_mul_pd (ja, tJoined), jb);
                            v = _mm256_add_pd (_mm256_mul_pd (v, tJoined), jc);
                            v = _mm256_add_pd (_mm256_mul_pd (v, tJoined), jd);
                            _mm_stream_ps (row - 4 + SH, _mm256_cvtpd_ps (v));
                        }
                        pa = a;
                        pb = b;
                        pc = c;
                        pd = d;
                        pendingRow = row;
                        pending[0] = rc.a[r];
                        pending[1] = rc.b[r];
                        pending[2] = rc.c[r];
                        pending[3] = rc.d[r];
                    }
                    // When a has at most 48 significant bits, a t (t = i / 32, i < 32) is exact,
                    // so a t + b rounded once, a fused multiply-add, is the same value as the
                    // product and the sum rounded one after the other. It moves work from the
                    // adders (which also convert) to the multipliers. a is a short sum of floats,
                    // so this holds for nearly every row.
                    uint64_t aBits;
                    std::memcpy (&aBits, rc.a + r, sizeof aBits);
                    if ((aBits & 0x1f) == 0)
                    {
#pragma GCC unroll 8
                        for (int q = 0; q < pureStores; ++q)
                        {
                            __m256d v = _mm256_fmadd_pd (a, t[q], b);
                            v = _mm256_add_pd (_mm256_mul_pd (v, t[q]), c);
                            v = _mm256_add_pd (_mm256_mul_pd (v, t[q]), d);
                            _mm_stream_ps (row + SH + 4 * q, _mm256_cvtpd_ps (v));
                        }
                    }
                    else
                    {
#pragma GCC unroll 8
                        for (int q = 0; q < pureStores; ++q)
                        {
                            __m256d v = _mm256_add_pd (_mm256_mul_pd (a, t[q]), b);
                            v = _mm256_add_pd (_mm256_mul_pd (v, t[q]), c);
                            v = _mm256_add_pd (_mm256_mul_pd (v, t[q]), d);
                            _mm_stream_ps (row + SH + 4 * q, _mm256_cvtpd_ps (v));
                        }
                    }
                }
            }
        }
        finishPendingRow();
        _mm_sfence();
    }

    bool hasAvxAndFma() noexcept
    {
        static const bool supported = __builtin_cpu_supports ("avx") && __builtin_cpu_supports ("fma");
        return supported;
    }
} // namespace

void buildPhaseTablesWith (PhaseTablePath path, const float* pyramid, float* phaseTables, const float* previous) noexcept
{
    switch (path)
    {
        case PhaseTablePath::avx:
            if (hasAvxAndFma())
            {
                switch ((16 - (reinterpret_cast<uintptr_t> (phaseTables) & 15)) & 15)
                {
                    case 0: buildPhaseTablesAvx<0> (pyramid, phaseTables, previous); return;
                    case 4: buildPhaseTablesAvx<1> (pyramid, phaseTables, previous); return;
                    case 8: buildPhaseTablesAvx<2> (pyramid, phaseTables, previous); return;
                    case 12: buildPhaseTablesAvx<3> (pyramid, phaseTables, previous); return;
                    default: break;  // not even float-aligned: the plain form
                }
                break;
            }
            [[fallthrough]];
        case PhaseTablePath::sse2:
            buildPhaseTablesSse2 (pyramid, phaseTables, previous);
            return;
        case PhaseTablePath::reference:
            break;
    }
    buildPhaseTablesReference (pyramid, phaseTables);
}
#else
void buildPhaseTablesWith (PhaseTablePath, const float* pyramid, float* phaseTables, const float*) noexcept
{
    buildPhaseTablesReference (pyramid, phaseTables);
}
#endif

void buildPhaseTables (const float* pyramid, float* phaseTables, const float* previous) noexcept
{
    buildPhaseTablesWith (PhaseTablePath::avx, pyramid, phaseTables, previous);
}

void buildBandlimitedPyramid (const BandlimitBuffers& buffers, const float* drawnWave, float* pyramid) noexcept
{
    buffers.transforms[0]->forward (buffers.waveSpectrum, drawnWave);

    const float* previous = nullptr;
    for (int32_t g = 0; g < numLevels; ++g)
    {
        const int32_t n = levelSize (g);
        float* spectrum = buffers.levelSpectra[g];

        if (g == 0)
        {
            const float* w = buffers.waveSpectrum;
            for (int32_t k = 0; k < 2048; ++k)
            {
                spectrum[k] = w[k] * 0.25f;
                spectrum[4096 + k] = w[16384 + k] * 0.25f;
            }
        }
        else
        {
            for (int32_t k = 0; k < n / 4; ++k)
            {
                spectrum[k] = previous[k] * 0.5f;
                spectrum[n / 2 + k] = previous[n + k] * 0.5f;
            }
        }

        float* work = buffers.workBuffer;
        buffers.transforms[g + 1]->inverse (spectrum, work);
        const float factor = (float) (1.0 / (double) n);
        float* level = pyramid + levelOffset (g);
        for (int32_t k = 0; k < n; ++k)
            level[k] = work[k] * factor;

        previous = spectrum;
    }
}

void buildSpectrumTable (RealFft& transform256, const float* pyramid, float* spectrum) noexcept
{
    transform256.forward (spectrum, pyramid + levelOffset (spectrumLevel));
    std::fill (spectrum + 64, spectrum + 128, 0.0f);
    std::fill (spectrum + 192, spectrum + 256, 0.0f);
}

} // namespace waveTables
} // namespace vn
