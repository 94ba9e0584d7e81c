#include "synth/WaveTables.h"

#include "synth/RealFft.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define VN_WAVE_TABLES_AVX 1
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

        for (float s = 0.0f; s <= 1.0f; s += step)
        {
            const int32_t x = (int32_t) (((c3 * s + c2) * s + c1) * s + c0);
            if (x < j)
                continue;

            out[j] = ((a3 * s + a2) * s + a1) * s + a0;
            if (++j == cycle)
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

#if VN_WAVE_TABLES_AVX
namespace
{
    // Four entries at a time in double precision: the same operations in the same order as the
    // one-value form, so the results are identical.
    __attribute__ ((target ("avx"))) void buildPhaseTablesAvx (const float* pyramid, float* phaseTables, bool stream) noexcept
    {
        __m256d t[8];
        for (int q = 0; q < 8; ++q)
            t[q] = _mm256_set_pd ((4 * q + 3) * 0.03125, (4 * q + 2) * 0.03125, (4 * q + 1) * 0.03125, (4 * q) * 0.03125);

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
                const __m256d a = _mm256_set1_pd (((p1 - p2) * 3.0 - p0 + p3) * 0.5);
                const __m256d b = _mm256_set1_pd (p2 * 2.0 + p0 - (p1 * 5.0 + p3) * 0.5);
                const __m256d c = _mm256_set1_pd ((p2 - p0) * 0.5);
                const __m256d d = _mm256_set1_pd (p1);
                float* row = out + phasesPerSample * k;

                for (int q = 0; q < 8; q += 2)
                {
                    __m256d lo = _mm256_add_pd (_mm256_mul_pd (a, t[q]), b);
                    __m256d hi = _mm256_add_pd (_mm256_mul_pd (a, t[q + 1]), b);
                    lo = _mm256_add_pd (_mm256_mul_pd (lo, t[q]), c);
                    hi = _mm256_add_pd (_mm256_mul_pd (hi, t[q + 1]), c);
                    lo = _mm256_add_pd (_mm256_mul_pd (lo, t[q]), d);
                    hi = _mm256_add_pd (_mm256_mul_pd (hi, t[q + 1]), d);
                    const __m256 v = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (lo)), _mm256_cvtpd_ps (hi), 1);
                    if (stream)
                        _mm256_stream_ps (row + 4 * q, v);
                    else
                        _mm256_storeu_ps (row + 4 * q, v);
                }
            }
        }
        if (stream)
            _mm_sfence();
    }

    bool hasAvx() noexcept
    {
        static const bool supported = __builtin_cpu_supports ("avx");
        return supported;
    }
} // namespace
#endif

void buildPhaseTables (const float* pyramid, float* phaseTables) noexcept
{
#if VN_WAVE_TABLES_AVX
    if (hasAvx())
    {
        // Level offsets are multiples of 32 entries, so an aligned table stays aligned throughout.
        const bool aligned = (reinterpret_cast<uintptr_t> (phaseTables) & 31) == 0;
        buildPhaseTablesAvx (pyramid, phaseTables, aligned);
        return;
    }
#endif
    buildPhaseTablesReference (pyramid, phaseTables);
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
