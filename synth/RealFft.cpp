#include "synth/RealFft.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#define VN_REAL_FFT_AVX2 1
#endif

namespace vn
{
namespace
{
#if VN_REAL_FFT_AVX2
    bool hasAvx2() noexcept
    {
        static const bool supported = __builtin_cpu_supports ("avx2");
        return supported;
    }

    // Eight butterflies at a time; each lane does the operations of one scalar butterfly.
    __attribute__ ((target ("avx2"))) inline __m256 reversed (__m256 v) noexcept
    {
        return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
    }

    // Forward butterflies i = 1 .. count * 8 of one group; returns the next i.
    __attribute__ ((target ("avx2"))) int32_t forwardGroupAvx2 (const float* s1r, const float* s2r, const float* s1i,
                                                               const float* s2i, float* dr, float* di, const float* cs,
                                                               int32_t n, int32_t half) noexcept
    {
        int32_t i = 1;
        for (; i + 8 <= half; i += 8)
        {
            const __m256 co = _mm256_loadu_ps (cs + i);
            const __m256 si = reversed (_mm256_loadu_ps (cs + half - i - 7));
            const __m256 a = _mm256_loadu_ps (s2r + i);
            const __m256 b = _mm256_loadu_ps (s2i + i);
            const __m256 r1 = _mm256_loadu_ps (s1r + i);
            const __m256 i1 = _mm256_loadu_ps (s1i + i);
            const __m256 v = _mm256_sub_ps (_mm256_mul_ps (a, co), _mm256_mul_ps (b, si));
            _mm256_storeu_ps (dr + i, _mm256_add_ps (r1, v));
            _mm256_storeu_ps (di - i - 7, reversed (_mm256_sub_ps (r1, v)));
            const __m256 w = _mm256_add_ps (_mm256_mul_ps (a, si), _mm256_mul_ps (b, co));
            _mm256_storeu_ps (di + i, _mm256_add_ps (w, i1));
            _mm256_storeu_ps (di + n - i - 7, reversed (_mm256_sub_ps (w, i1)));
        }
        return i;
    }

    __attribute__ ((target ("avx2"))) int32_t inverseGroupAvx2 (const float* sr, const float* si, float* d1r, float* d1i,
                                                               float* d2r, float* d2i, const float* cs, int32_t n,
                                                               int32_t half) noexcept
    {
        int32_t i = 1;
        for (; i + 8 <= half; i += 8)
        {
            const __m256 r = _mm256_loadu_ps (sr + i);
            const __m256 mirrorR = reversed (_mm256_loadu_ps (si - i - 7));
            const __m256 im = _mm256_loadu_ps (si + i);
            const __m256 mirrorI = reversed (_mm256_loadu_ps (si + n - i - 7));
            _mm256_storeu_ps (d1r + i, _mm256_add_ps (r, mirrorR));
            _mm256_storeu_ps (d1i + i, _mm256_sub_ps (im, mirrorI));
            const __m256 co = _mm256_loadu_ps (cs + i);
            const __m256 sn = reversed (_mm256_loadu_ps (cs + half - i - 7));
            const __m256 vr = _mm256_sub_ps (r, mirrorR);
            const __m256 vi = _mm256_add_ps (im, mirrorI);
            _mm256_storeu_ps (d2r + i, _mm256_add_ps (_mm256_mul_ps (vr, co), _mm256_mul_ps (vi, sn)));
            _mm256_storeu_ps (d2i + i, _mm256_sub_ps (_mm256_mul_ps (vi, co), _mm256_mul_ps (vr, sn)));
        }
        return i;
    }
#endif
} // namespace

RealFft::RealFft (int32_t size)
    : sqrtHalf ((float) (std::sqrt (2.0) * 0.5)),
      length (size),
      bits ((int32_t) std::floor (std::log ((double) size) / std::log (2.0) + 0.5))
{
    bitReversal.reset (new int32_t[(size_t) length]);
    bitReversal[0] = 0;
    int32_t r = 0;
    for (int32_t i = 1; i < length; ++i)
    {
        int32_t d = length >> 1;
        r ^= d;
        while ((r & d) == 0 && d > 0)
        {
            d >>= 1;
            r ^= d;
        }
        bitReversal[(size_t) i] = r;
    }

    if (bits > 3)
    {
        const double pi = 4.0 * std::atan (1.0);
        cosines.reset (new float[(size_t) ((1 << (bits - 1)) - 4)]);
        for (int pass = 3; pass < bits; ++pass)
        {
            const int32_t runLength = 1 << (pass - 1);
            float* run = cosines.get() + runLength - 4;
            for (int32_t i = 0; i < runLength; ++i)
                run[i] = (float) std::cos ((double) i * pi / (double) (2 * runLength));
        }
    }

    if (bits > 2)
        buffer.reset (new float[(size_t) length]);
}

RealFft::~RealFft()
{
    buffer.reset();
    cosines.reset();
    bitReversal.reset();
}

void RealFft::forward (float* f, const float* x) noexcept
{
#if VN_REAL_FFT_AVX2
    const bool wide = hasAvx2();
#endif
    if (bits > 2)
    {
        float* sf;
        float* df;
        // The last pass has to land in the output.
        if ((bits & 1) != 0)
        {
            df = buffer.get();
            sf = f;
        }
        else
        {
            df = f;
            sf = buffer.get();
        }

        // First and second pass at once. Group c reads x at r = bitReversal[c] and at r + N/2,
        // r + N/4, r + 3N/4; walking r in order keeps the reads sequential (only the writes of
        // whole groups are scattered), which matters for the large transforms.
        const int32_t* rev = bitReversal.get();
        const int32_t quarter = length >> 2;
        for (int32_t r = 0; r < quarter; ++r)
        {
            const float x0 = x[r];
            const float x1 = x[r + 2 * quarter];
            const float x2 = x[r + quarter];
            const float x3 = x[r + 3 * quarter];
            float* d = df + rev[r];
            d[1] = x0 - x1;
            d[3] = x2 - x3;
            const float s0 = x0 + x1;
            const float s2 = x2 + x3;
            d[0] = s0 + s2;
            d[2] = s0 - s2;
        }

        // Third pass.
        for (int32_t c = 0; c < length; c += 8)
        {
            const float* d = df + c;
            float* s = sf + c;
            s[0] = d[0] + d[4];
            s[4] = d[0] - d[4];
            s[2] = d[2];
            s[6] = d[6];
            float v = (d[5] - d[7]) * sqrtHalf;
            s[1] = d[1] + v;
            s[3] = d[1] - v;
            v = (d[5] + d[7]) * sqrtHalf;
            s[5] = v + d[3];
            s[7] = v - d[3];
        }

        // Remaining passes, each combining pairs of half-size spectra.
        for (int pass = 3; pass < bits; ++pass)
        {
            const int32_t n = 1 << pass;
            const int32_t half = n >> 1;
            const float* cs = cosineRun (pass);

            for (int32_t c = 0; c < length; c += 2 * n)
            {
                const float* s1r = sf + c;
                const float* s2r = s1r + n;
                const float* s1i = s1r + half;
                const float* s2i = s1i + n;
                float* dr = df + c;
                float* di = dr + n;

                dr[0] = s1r[0] + s2r[0];
                di[0] = s1r[0] - s2r[0];
                dr[half] = s1r[half];
                di[half] = s2r[half];

                int32_t i = 1;
#if VN_REAL_FFT_AVX2
                if (wide)
                    i = forwardGroupAvx2 (s1r, s2r, s1i, s2i, dr, di, cs, n, half);
#endif
                for (; i < half; ++i)
                {
                    const float co = cs[i];
                    const float si = cs[half - i];
                    float v = s2r[i] * co - s2i[i] * si;
                    dr[i] = s1r[i] + v;
                    di[-i] = s1r[i] - v;
                    v = s2r[i] * si + s2i[i] * co;
                    di[i] = v + s1i[i];
                    di[n - i] = v - s1i[i];
                }
            }

            float* t = df;
            df = sf;
            sf = t;
        }
    }
    else if (bits == 2)
    {
        const float s0 = x[0] + x[2];
        const float s1 = x[1] + x[3];
        f[1] = x[0] - x[2];
        f[3] = x[1] - x[3];
        f[2] = s0 - s1;
        f[0] = s0 + s1;
    }
    else if (bits == 1)
    {
        const float x0 = x[0];
        const float x1 = x[1];
        f[0] = x0 + x1;
        f[1] = x0 - x1;
    }
    else
    {
        f[0] = x[0];
    }
}

void RealFft::inverse (const float* f, float* x) noexcept
{
#if VN_REAL_FFT_AVX2
    const bool wide = hasAvx2();
#endif
    if (bits > 2)
    {
        // Every pass after the first alternates between the work buffer and the output, so that
        // the pass before the final scatter lands in the work buffer.
        const float* sf = f;
        float* df;
        float* dfNext;
        if ((bits & 1) != 0)
        {
            df = buffer.get();
            dfNext = x;
        }
        else
        {
            df = x;
            dfNext = buffer.get();
        }

        for (int pass = bits - 1; pass >= 3; --pass)
        {
            const int32_t n = 1 << pass;
            const int32_t half = n >> 1;
            const float* cs = cosineRun (pass);

            for (int32_t c = 0; c < length; c += 2 * n)
            {
                const float* sr = sf + c;
                const float* si = sr + n;
                float* d1r = df + c;
                float* d2r = d1r + n;

                d1r[0] = sr[0] + si[0];
                d2r[0] = sr[0] - si[0];
                d1r[half] = sr[half] * 2.0f;
                d2r[half] = si[half] * 2.0f;

                float* d1i = d1r + half;
                float* d2i = d1i + n;
                int32_t i = 1;
#if VN_REAL_FFT_AVX2
                if (wide)
                    i = inverseGroupAvx2 (sr, si, d1r, d1i, d2r, d2i, cs, n, half);
#endif
                for (; i < half; ++i)
                {
                    d1r[i] = sr[i] + si[-i];
                    d1i[i] = si[i] - si[n - i];
                    const float co = cs[i];
                    const float sn = cs[half - i];
                    const float vr = sr[i] - si[-i];
                    const float vi = si[i] + si[n - i];
                    d2r[i] = vr * co + vi * sn;
                    d2i[i] = vi * co - vr * sn;
                }
            }

            if (pass < bits - 1)
            {
                float* t = df;
                df = const_cast<float*> (sf);
                sf = t;
            }
            else
            {
                sf = df;
                df = dfNext;
            }
        }

        // Third pass backwards.
        for (int32_t c = 0; c < length; c += 8)
        {
            const float* s = sf + c;
            float* d = df + c;
            d[0] = s[0] + s[4];
            d[4] = s[0] - s[4];
            d[2] = s[2] * 2.0f;
            d[6] = s[6] * 2.0f;
            d[1] = s[1] + s[3];
            d[3] = s[5] - s[7];
            const float vr = s[1] - s[3];
            const float vi = s[5] + s[7];
            d[5] = (vr + vi) * sqrtHalf;
            d[7] = (vi - vr) * sqrtHalf;
        }

        // Second and first pass at once, scattered through the bit-reversal table: group c
        // lands at r = bitReversal[c] and r + N/2, r + N/4, r + 3N/4 (written in order of r).
        const int32_t* rev = bitReversal.get();
        const int32_t quarter = length >> 2;
        const float* s = df;
        for (int32_t r = 0; r < quarter; ++r)
        {
            const float* g = s + rev[r];
            const float b0 = g[0] + g[2];
            const float b2 = g[0] - g[2];
            const float b1 = g[1] * 2.0f;
            const float b3 = g[3] * 2.0f;
            x[r] = b0 + b1;
            x[r + 2 * quarter] = b0 - b1;
            x[r + quarter] = b2 + b3;
            x[r + 3 * quarter] = b2 - b3;
        }
    }
    else if (bits == 2)
    {
        const float b0 = f[0] + f[2];
        const float b2 = f[0] - f[2];
        const float f1 = f[1];
        const float f3 = f[3];
        x[0] = f1 * 2.0f + b0;
        x[2] = b0 - f1 * 2.0f;
        x[1] = f3 * 2.0f + b2;
        x[3] = b2 - f3 * 2.0f;
    }
    else if (bits == 1)
    {
        const float f0 = f[0];
        const float f1 = f[1];
        x[0] = f0 + f1;
        x[1] = f0 - f1;
    }
    else
    {
        x[0] = f[0];
    }
}

void RealFft::rescale (float* samples) const noexcept
{
    const float factor = (float) (1.0 / (double) length);
    for (int32_t i = length - 1; i >= 0; --i)
        samples[i] *= factor;
}

} // namespace vn
