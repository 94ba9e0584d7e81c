#pragma once

// A plain scalar model of the wave-table players, written rule by rule with one branch per
// sample and none of the production code's structure. The tests compare the production
// kernels with it bit for bit.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace reference
{
inline int levelSize (int g) { return 8192 >> g; }
inline int levelOffset (int g)
{
    int o = 0;
    for (int k = 0; k < g; ++k)
        o += levelSize (k);
    return o;
}
inline double stepFactor (int g) { return (double) levelSize (g) / 44100.0; }

// int32 nearest to v, ties to even: the low 32 bits of v + 1.5 x 2^52.
inline std::int32_t nearest (double v)
{
    double t = v + 6755399441055744.0;
    std::uint64_t b;
    std::memcpy (&b, &t, 8);
    return (std::int32_t) (std::uint32_t) (b & 0xffffffffu);
}

// Level rule: below 5.3833 Hz (in float) level 0; else min(10, int(ln(c / 5.3833) x 1/ln 2)).
// A rate that is not finite never yields a level outside 0 .. 10.
inline int level (double c)
{
    float cf = (float) c;
    if (std::isnan (cf) || cf < 5.38330078125f)
        return 0;
    float scale = 1.0f / logf (2.0f);
    float l = logf (cf / 5.38330078125f) * scale;
    if (std::isinf (l) || l >= 10.0f)
        return 10;
    int g = (int) l;
    return g < 10 ? g : 10;
}

inline void weights (double s, double& w0, double& w1)
{
    if (s <= 2)
    {
        w0 = 2 - s;
        if (w0 > 1)
            w0 = 1;
        w1 = 1 - w0;
    }
    else if (s <= 3)
    {
        w0 = 0;
        w1 = 3 - s;
    }
    else
    {
        w0 = 0;
        w1 = 0;
    }
}

struct Block
{
    const float* pyramid[2] {};
    const float* phases[2] {};
    float* out[2] {};
    int cells = 1;
    double rate = 0;
    double sampleRate = 44100;
    int quality = 0;
    const float* rm = nullptr;  // present and honoured
    const float* pm = nullptr;  // present
    bool oneShot = false;
};

// Renders one block; returns the samples written (for a one-shot: up to and including the end).
inline int render (const Block& b, double& phase, int n, bool& ended)
{
    ended = false;
    double c = b.rate;
    if (! std::isfinite (c))
    {
        for (int k = 0; k < b.cells; ++k)
            for (int i = 0; i < n; ++i)
                b.out[k][i] = 0;
        return n;
    }
    int g = level (c);
    double f = c / b.sampleRate;
    int q = b.quality;
    if (c < 5.38330078125)
    {
        if (q == 3) q = 1;
        if (q == 4) q = 2;
    }
    if (! std::isfinite (phase))
        phase = 0;
    int k = nearest (phase - 0.499999985);
    phase = phase - k;

    double cp = c;
    int gp = g;
    double w0 = 1, w1 = 0;
    if (q >= 3)
    {
        if (b.rm != nullptr && n > 0)
        {
            cp = c * b.rm[0];
            gp = level (cp);
        }
        weights (cp * stepFactor (gp), w0, w1);
    }

    for (int i = 0; i < n; ++i)
    {
        if (q == 4 && b.rm != nullptr && i % 16 == 0)
        {
            cp = c * b.rm[i];
            gp = level (cp);
            weights (cp * stepFactor (gp), w0, w1);
        }
        double x = phase;
        if (b.pm != nullptr)
            x = phase + 2.5 * b.pm[i];
        for (int cell = 0; cell < b.cells; ++cell)
        {
            float v;
            if (q == 0)
            {
                std::int64_t j = (std::int64_t) std::trunc (x * levelSize (g));
                v = b.pyramid[cell][levelOffset (g) + (j & (levelSize (g) - 1))];
            }
            else if (q == 1 || q == 2)
            {
                std::int32_t j = nearest (x * (32 * levelSize (g)));
                v = b.phases[cell][32 * levelOffset (g) + (j & (32 * levelSize (g) - 1))];
            }
            else
            {
                std::int32_t j0 = nearest (x * (32 * levelSize (gp)));
                std::int32_t j1 = nearest (x * (32 * levelSize (gp + 1)));
                double t1 = b.phases[cell][32 * levelOffset (gp + 1) + (j1 & (32 * levelSize (gp + 1) - 1))];
                double t0 = b.phases[cell][32 * levelOffset (gp) + (j0 & (32 * levelSize (gp) - 1))];
                v = (float) (w1 * t1 + w0 * t0);
            }
            b.out[cell][i] = v;
        }
        if (b.rm != nullptr)
            phase = phase + f * b.rm[i];
        else
            phase = phase + f;
        if (b.oneShot && phase >= 0.984375)
        {
            ended = true;
            return i + 1;
        }
    }
    return n;
}
} // namespace reference
