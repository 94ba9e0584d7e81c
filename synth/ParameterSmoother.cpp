/*
 * Smooths a control value in place, one block at a time. begin() takes up a pending reset, decides
 * whether there is anything to filter and prepares the samples and coefficients; run() filters
 * only after it returns true. processPair() does the same for two smoothers. The states carry
 * over, so blocks must come in order.
 */
#include "synth/ParameterSmoother.h"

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
namespace
{
    // With zero input the first stage levels off near 1e-14 / complement instead of decaying into
    // denormals, and its output holds up the two stages after it.
    constexpr double antiDenormal = static_cast<double> (1e-14f);
} // namespace

ParameterSmoother::ParameterSmoother (AudioNode* parentNode, PortBase<1, 512>* smoothedPort, float factor)
    : AudioNode (parentNode), port (smoothedPort), timeFactor (factor), threshold (1.0 / std::pow (2.0, 14.0))
{
}

double ParameterSmoother::computeCoefficient() const noexcept
{
    return std::exp (-2.0 * std::exp (static_cast<double> (timeFactor) * cutoffRangeLog) * math->filterOmegaFactor);
}

bool ParameterSmoother::begin (int n) noexcept
{
    // Comes ahead of the reset test, so a pending reset survives an empty block.
    if (n <= 0)
        return false;
    if (resetState == 1)
    {
        // With all three stages at x, a step gives x * k + x * c = x, so the output starts level.
        state1 = state2 = state3 = static_cast<double> (port->data[0]);
        resetState = 2;
    }

    float* values = port->data;
    if (! port->perSample)
    {
        const double target = static_cast<double> (values[0]);
        if (std::abs (target - state3) <= threshold)
            return false;
        // A constant port keeps its value in slot 0, but run() reads every slot, so the others are
        // filled first.
        for (int i = 1; i < n; ++i)
            values[i] = values[0];
        port->perSample = true;
    }

    // The pole depends on the sample rate alone: computed again only when that changes.
    const double omega = math->filterOmegaFactor;
    if (! coefficientValid || std::memcmp (&omega, &coefficientOmega, sizeof omega) != 0)
    {
        coefficient = computeCoefficient();
        complement = 1.0 - coefficient;
        coefficientOmega = omega;
        coefficientValid = true;
    }
    return true;
}

void ParameterSmoother::run (int n) noexcept
{
    float* values = port->data;
    const double c = coefficient;
    const double k = complement;
    double s1 = state1, s2 = state2, s3 = state3;
    const auto step = [&] (int i) noexcept __attribute__ ((always_inline)) {
        const double x = static_cast<double> (values[i]);
        // Each stage takes what the one before has just produced for this sample, so the order
        // matters. From zero states with k = 0.1 and x = 1: s1 = 0.1, s2 = 0.01, s3 = 0.001.
        s1 = x * k + s1 * c + antiDenormal;
        s2 = s1 * k + s2 * c;
        s3 = s2 * k + s3 * c;
        values[i] = static_cast<float> (s3);
    };
    // Runs of 16 samples; the last step of each is checked for a fixed point of the cascade
    // (the state unchanged by it): from there the same input bits give the same state and
    // output again, for as long as they last. A check on every sample would slow the chain.
    constexpr int run = 16;
    int i = 0;
    const FixedPoint& f = fixedPoint;
    // A reset that moves the state, or a new sample rate, changes these bits, so an outdated
    // record fails to match and needs no clearing.
    if (f.valid && bitsOf (s1) == f.s1 && bitsOf (s2) == f.s2 && bitsOf (s3) == f.s3 && bitsOf (c) == f.c && bitsOf (k) == f.k)
    {
        const float y = static_cast<float> (s3);
        while (i < n && bitsOf (values[i]) == f.input)
            values[i++] = y;
    }
    while (i < n)
    {
        // For n = 40 and no fixed point, the checked samples are 15, 31 and 39.
        const int last = (n - i > run ? i + run : n) - 1;
        for (; i < last; ++i)
            step (i);
        // Saved first because step() overwrites the sample with its output.
        const float input = values[i];
        const double p1 = s1, p2 = s2, p3 = s3;
        step (i);
        ++i;
        if (bitsOf (p1) == bitsOf (s1) && bitsOf (p2) == bitsOf (s2) && bitsOf (p3) == bitsOf (s3))
        {
            fixedPoint = { true, bitsOf (s1), bitsOf (s2), bitsOf (s3), bitsOf (c), bitsOf (k), bitsOf (input) };
            const float y = values[i - 1];
            while (i < n && bitsOf (values[i]) == bitsOf (input))
                values[i++] = y;
        }
    }
    state1 = s1;
    state2 = s2;
    state3 = s3;
}

void ParameterSmoother::process (int n) noexcept
{
    if (begin (n))
        run (n);
}

void ParameterSmoother::processPair (ParameterSmoother& a, ParameterSmoother& b, int n) noexcept
{
    // On a shared port the second smoother must filter the first one's output, so they run one
    // after the other.
    if (a.port == b.port)
    {
        a.process (n);
        b.process (n);
        return;
    }
    const bool runA = a.begin (n);
    const bool runB = b.begin (n);
#if defined(__SSE2__) || defined(__x86_64__)
    if (runA && runB)
    {
        // One smoother per lane: the same operations in the same order as run(), while the two
        // recurrences overlap.
        float* va = a.port->data;
        float* vb = b.port->data;
        const __m128d c = _mm_set_pd (b.coefficient, a.coefficient);
        const __m128d k = _mm_set_pd (b.complement, a.complement);
        const __m128d d = _mm_set1_pd (antiDenormal);
        __m128d s1 = _mm_set_pd (b.state1, a.state1);
        __m128d s2 = _mm_set_pd (b.state2, a.state2);
        __m128d s3 = _mm_set_pd (b.state3, a.state3);
        for (int i = 0; i < n; ++i)
        {
            const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (va + i), _mm_load_ss (vb + i)));
            s1 = _mm_add_pd (_mm_add_pd (_mm_mul_pd (x, k), _mm_mul_pd (s1, c)), d);
            s2 = _mm_add_pd (_mm_mul_pd (s1, k), _mm_mul_pd (s2, c));
            s3 = _mm_add_pd (_mm_mul_pd (s2, k), _mm_mul_pd (s3, c));
            const __m128 y = _mm_cvtpd_ps (s3);
            _mm_store_ss (va + i, y);
            _mm_store_ss (vb + i, _mm_shuffle_ps (y, y, 1));
        }
        const auto keep = [] (__m128d lanes, double& low, double& high) noexcept {
            _mm_storel_pd (&low, lanes);
            _mm_storeh_pd (&high, lanes);
        };
        // fixedPoint is not updated on this path; an older record does no harm, since run()
        // compares the state bits before using it.
        keep (s1, a.state1, b.state1);
        keep (s2, a.state2, b.state2);
        keep (s3, a.state3, b.state3);
        return;
    }
#endif
    if (runA)
        a.run (n);
    if (runB)
        b.run (n);
}
} // namespace vn
