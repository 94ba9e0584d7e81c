/*
 * Sums one oscillator's mono unison voices into a stereo block with a loop specialised for the
 * voice count and for a constant or varying volume. mix limits the voice count, takes left and
 * right gains per voice from a one-entry cache keyed on the port values, and hands them to a
 * kernel picked from a compile-time table. On x86-64 a second kernel set handles eight samples at
 * a time when wideVectorsAvailable() allows it, leaving the remainder to the plain loop. The
 * cached gains are what one block passes on to the next.
 */
#include "synth/Mixer.h"

#include "synth/VectorUnits.h"

#include "core/Bits.h"

#include <cmath>

#if defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace vn
{
namespace
{
    // L[s] = vol[s] x (gL0 v0[s] + ... ), the voice sum left to right, for s from .. to - 1;
    // a constant volume is folded into the gains.
    template <int N, bool Varying>
    inline void mixRange (const float* const* v, const float* gL, const float* gR, const float* vol, float* left,
                          float* right, int from, int to) noexcept
    {
        for (int s = from; s < to; ++s)
        {
            float l = gL[0] * v[0][s];
            float r = gR[0] * v[0][s];
            // N is a template argument, so the trip count is known at compile time and the loop
            // can be unrolled.
            for (int k = 1; k < N; ++k)
            {
                l = l + gL[k] * v[k][s];
                r = r + gR[k] * v[k][s];
            }
            if constexpr (Varying)
            {
                l = vol[s] * l;
                r = vol[s] * r;
            }
            left[s] = l;
            right[s] = r;
        }
    }

    template <int N, bool Varying>
    void mixPlain (const float* const* v, const float* gL, const float* gR, const float* vol, float* left, float* right,
                   int numSamples) noexcept
    {
        mixRange<N, Varying> (v, gL, gR, vol, left, right, 0, numSamples);
    }

    using Kernel = void (*) (const float* const*, const float*, const float*, const float*, float*, float*, int);

    // Entry n - 1 holds the kernel for n voices. mix indexes without a check, so the list of Ns
    // must run from 1 to numVoices without gaps.
    template <int... Ns>
    struct KernelTables
    {
        static constexpr Kernel varying[] = { &mixPlain<Ns, true>... };
        static constexpr Kernel constant[] = { &mixPlain<Ns, false>... };
    };

    using Kernels = KernelTables<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>;

} // namespace

#if defined(__x86_64__)
 #pragma GCC push_options
 #pragma GCC target("avx2")
namespace
{
    // The block's voice pointers and gains, local so that the stores cannot alias them.
    template <int N>
    struct WideMix
    {
        const float* v[N];
        float gL[N], gR[N];

        WideMix (const float* const* voices, const float* left, const float* right) noexcept
        {
            for (int k = 0; k < N; ++k)
            {
                v[k] = voices[k];
                gL[k] = left[k];
                gR[k] = right[k];
            }
        }

        // G groups of eight samples from s, side by side voice by voice: each voice's gains are
        // broadcast once for all of them, and the 2 G sums are chains the adders can overlap.
        template <bool Varying, int G>
        void groups (const float* vol, float* left, float* right, int s) const noexcept
        {
            __m256 l[G], r[G];
            for (int k = 0; k < N; ++k)
            {
                const __m256 wl = _mm256_set1_ps (gL[k]);
                const __m256 wr = _mm256_set1_ps (gR[k]);
                for (int g = 0; g < G; ++g)
                {
                    const __m256 x = _mm256_loadu_ps (v[k] + s + 8 * g);
                    // The first voice sets the sum, as l and r start uninitialised. Multiply and
                    // add remain two rounded steps, as in mixRange; a fused multiply-add would
                    // round once and could differ from the plain kernels.
                    l[g] = k == 0 ? _mm256_mul_ps (wl, x) : _mm256_add_ps (l[g], _mm256_mul_ps (wl, x));
                    r[g] = k == 0 ? _mm256_mul_ps (wr, x) : _mm256_add_ps (r[g], _mm256_mul_ps (wr, x));
                }
            }
            for (int g = 0; g < G; ++g)
            {
                if constexpr (Varying)
                {
                    const __m256 volume = _mm256_loadu_ps (vol + s + 8 * g);
                    l[g] = _mm256_mul_ps (volume, l[g]);
                    r[g] = _mm256_mul_ps (volume, r[g]);
                }
                _mm256_storeu_ps (left + s + 8 * g, l[g]);
                _mm256_storeu_ps (right + s + 8 * g, r[g]);
            }
        }
    };

    // The same kernels eight samples per lane group on processors with AVX2: every sample's sum
    // is formed in the same order as above (one lane per sample), so the results are the same.
    template <int N, bool Varying>
    void mixWide (const float* const* voices, const float* gainsLeft, const float* gainsRight, const float* vol,
                  float* left, float* right, int numSamples) noexcept
    {
        const WideMix<N> m (voices, gainsLeft, gainsRight);
        // Up to eight voices the gains stay in registers across one group; more of them need
        // loading anyway, then four groups share each load.
        constexpr int groups = N > 8 ? 4 : 1;
        // With 9 voices and 77 samples, two rounds of 32 reach 64, one group of 8 reaches 72, and
        // mixRange does the last 5, so nothing is read or written past numSamples.
        int s = 0;
        for (; s + 8 * groups <= numSamples; s += 8 * groups)
            m.template groups<Varying, groups> (vol, left, right, s);
        for (; s + 8 <= numSamples; s += 8)
            m.template groups<Varying, 1> (vol, left, right, s);
        mixRange<N, Varying> (m.v, m.gL, m.gR, vol, left, right, s, numSamples);
    }

    template <int... Ns>
    struct WideKernelTables
    {
        static constexpr Kernel varying[] = { &mixWide<Ns, true>... };
        static constexpr Kernel constant[] = { &mixWide<Ns, false>... };
    };

    using WideKernels = WideKernelTables<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>;
} // namespace
 #pragma GCC pop_options
#endif

// Only the pointers are copied, so the ports must outlive the mixer; mix uses them without null
// checks.
Mixer::Mixer (AudioNode* parentNode, const MixerRecord& record)
    : AudioNode (parentNode),
      spreadPort (record.spreadPort),
      dampingPort (record.dampingPort),
      volumePort (record.volumePort),
      panPort (record.panPort),
      outputPort (record.outputPort)
{
    for (int i = 0; i < numVoices; ++i)
        voicePorts[i] = record.voicePorts[i];
}

// Reads the ports afresh and leaves the cache alone. Both arrays need room for n values, and n is
// not limited here.
void Mixer::computeGains (int n, float* gL, float* gR) const noexcept
{
    computeGains (n, panPort->read(), n >= 2 ? spreadPort->read() : 0.0f, dampingPort->read(), gL, gR);
}

void Mixer::computeGains (int n, float pan, float spread, float damping, float* gL, float* gR) noexcept
{
    float p = pan;
    float c = 0.0f;
    if (n >= 2)
    {
        // Neighbouring voices sit c apart, centred on pan. With pan 0.5 and spread 1, two voices
        // land at 0 and 1; three use c = 0.5 and land at 0, 0.5 and 1.
        c = spread;
        if ((n & 1) != 0)
            c = c * 0.5f;
        p = p - static_cast<float> (n - 1) * c * 0.5f;
    }
    // The undamped middle is one voice for an odd count and two for an even one: index 2 of 5,
    // indices 1 and 2 of 4.
    const int middleLow = (n & 1) != 0 ? (n - 1) / 2 : n / 2 - 1;
    const int middleHigh = (n & 1) != 0 ? (n - 1) / 2 : n / 2;
    float pi = p;
    for (int i = 0; i < n; ++i)
    {
        // Only the copy e is limited, so pi keeps its even steps: four voices at pan 0.5 and
        // spread 1 step through -1, 0, 1, 2 and sound at 0, 0, 1, 1.
        const float e = pi < 0.0f ? 0.0f : (pi > 1.0f ? 1.0f : pi);
        // At e = 0.5 both gains are 1; at e = 0 the left is about 1.414 and the right 0. The
        // squares add up to 2 at every position.
        gL[i] = std::sqrt (1.0f - e) * sqrtTwo;
        gR[i] = std::sqrt (e) * sqrtTwo;
        if (n > 2 && i != middleLow && i != middleHigh)
        {
            gL[i] = gL[i] * damping;
            gR[i] = gR[i] * damping;
        }
        pi = pi + c;
    }
}

const Mixer::Gains& Mixer::currentGains (int n) noexcept
{
    // Each input read once: the gains are made from the very values the cache is keyed on.
    const float pan = panPort->read();
    const float spread = n >= 2 ? spreadPort->read() : 0.0f;
    const float damping = dampingPort->read();
    // Comparing bits lets a NaN input match itself, which == would not. A single voice is keyed
    // with spread 0, so moving the spread does not remake its gains.
    if (! gains.valid || gains.count != n || gains.panBits != bitsOf (pan) || gains.spreadBits != bitsOf (spread)
        || gains.dampingBits != bitsOf (damping))
    {
        computeGains (n, pan, spread, damping, gains.left, gains.right);
        gains.valid = true;
        gains.count = n;
        gains.panBits = bitsOf (pan);
        gains.spreadBits = bitsOf (spread);
        gains.dampingBits = bitsOf (damping);
    }
    return gains;
}

void Mixer::mix (int numSamples, int unisonCount) noexcept
{
    const int n = unisonCount < 1 ? 1 : (unisonCount > numVoices ? numVoices : unisonCount);
    // Voice 0's flag decides for the whole block: if it is constant the output is silent,
    // otherwise the kernels read per-sample data from all n voices.
    if (! voicePorts[0]->perSample)
    {
        outputPort->setConstant (0.0f);
        return;
    }
    const Gains& g = currentGains (n);

    outputPort->perSample = true;
    const float* v[numVoices];
    for (int i = 0; i < n; ++i)
        v[i] = voicePorts[i]->data;
    float* left = outputPort->channel[0];
    float* right = outputPort->channel[1];

    // A varying volume must be applied sample by sample, after the voices are summed.
    if (volumePort->perSample)
    {
#if defined(__x86_64__)
        if (wideVectorsAvailable())
        {
            WideKernels::varying[n - 1](v, g.left, g.right, volumePort->data, left, right, numSamples);
            return;
        }
#endif
        Kernels::varying[n - 1](v, g.left, g.right, volumePort->data, left, right, numSamples);
        return;
    }
    const float vol = volumePort->data[0];
    if (vol == 0.0f)
    {
        outputPort->setConstant (0.0f);
        return;
    }
    // The volume goes into local copies, so the cached gains stay free of it and a volume change
    // does not invalidate them. The constant kernels never read vol, hence the nullptr below.
    float gL[numVoices], gR[numVoices];
    for (int i = 0; i < n; ++i)
    {
        gL[i] = g.left[i] * vol;
        gR[i] = g.right[i] * vol;
    }
#if defined(__x86_64__)
    if (wideVectorsAvailable())
    {
        WideKernels::constant[n - 1](v, gL, gR, nullptr, left, right, numSamples);
        return;
    }
#endif
    Kernels::constant[n - 1](v, gL, gR, nullptr, left, right, numSamples);
}
} // namespace vn
