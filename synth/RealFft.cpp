#include "synth/RealFft.h"

#include <cmath>

namespace vn
{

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

        // First and second pass at once.
        const int32_t* rev = bitReversal.get();
        for (int32_t c = 0; c < length; c += 4)
        {
            const float x0 = x[rev[c]];
            const float x1 = x[rev[c + 1]];
            const float x2 = x[rev[c + 2]];
            const float x3 = x[rev[c + 3]];
            float* d = df + c;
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

                for (int32_t i = 1; i < half; ++i)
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
                for (int32_t i = 1; i < half; ++i)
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

        // Second and first pass at once, scattered through the bit-reversal table.
        const int32_t* rev = bitReversal.get();
        const float* s = df;
        for (int32_t c = 0; c < length; c += 4)
        {
            const float b0 = s[c] + s[c + 2];
            const float b2 = s[c] - s[c + 2];
            const float b1 = s[c + 1] * 2.0f;
            const float b3 = s[c + 3] * 2.0f;
            x[rev[c]] = b0 + b1;
            x[rev[c + 1]] = b0 - b1;
            x[rev[c + 2]] = b2 + b3;
            x[rev[c + 3]] = b2 - b3;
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
