/*
 * Checks a real FFT of power-of-two size against references that share no code with it: a direct
 * DFT in double, a synthesis sum, results worked out by hand and signals whose spectra are known.
 * A spectrum of N floats holds the real parts of bins 0 to N/2 first, then the imaginary parts of
 * bins 1 to N/2 - 1, so bin k has its imaginary part at N/2 + k. The inverse is unscaled, and a
 * separate rescale call brings its output back to the input's level. Random input comes from fixed
 * seeds, so a failing size can be run again with the same block.
 */
#include "synth/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// Bin k = sum over n of x[n] e^(+2 pi i k n / N), in double, laid out as the transform lays it out.
std::vector<double> naiveSpectrum (const std::vector<float>& x)
{
    const size_t n = x.size();
    const double pi = 4.0 * std::atan (1.0);
    std::vector<double> cosTable (n), sinTable (n);
    for (size_t i = 0; i < n; ++i)
    {
        cosTable[i] = std::cos (2.0 * pi * (double) i / (double) n);
        sinTable[i] = std::sin (2.0 * pi * (double) i / (double) n);
    }

    std::vector<double> out (n, 0.0);
    // The mask stands in for a modulo and holds only for a power of two. The phase is k * t mod n,
    // kept inside the tables by adding k each step: for n = 8 and k = 3 it runs 0, 3, 6, 1, 4, 7,
    // 2, 5.
    const size_t mask = n - 1;
    for (size_t k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        size_t phase = 0;
        for (size_t t = 0; t < n; ++t)
        {
            re += (double) x[t] * cosTable[phase];
            im += (double) x[t] * sinTable[phase];
            phase = (phase + k) & mask;
        }
        out[k] = re;
        // For real input the sine sums of bins 0 and n/2 vanish, so they get no slot. With n = 8,
        // real parts fill 0 to 4 and imaginary parts 5 to 7, exactly n values.
        if (k > 0 && k < n / 2)
            out[n / 2 + k] = im;
    }
    return out;
}

std::vector<float> randomBlock (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

// The block must not be empty, since the sum is divided by its size.
double rms (const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += (double) v * v;
    return std::sqrt (s / (double) x.size());
}

TEST (RealFft, ForwardMatchesNaiveDftForEverySize)
{
    for (int bits = 2; bits <= 15; ++bits)
    {
        const int n = 1 << bits;
        SCOPED_TRACE (n);
        const auto x = randomBlock ((size_t) n, (unsigned) bits);
        const auto expected = naiveSpectrum (x);

        vn::RealFft fft (n);
        // The fill value makes a slot that the transform never writes show up as a large error.
        std::vector<float> spectrum ((size_t) n, -99.0f);
        const auto input = x;
        fft.forward (spectrum.data(), input.data());
        EXPECT_EQ (input, x) << "the input must stay unmodified";

        // Single-precision passes: the error grows with the number of passes and the bin size.
        const double tolerance = 2.0e-7 * bits * std::sqrt ((double) n) * rms (x);
        double worst = 0.0;
        for (int k = 0; k < n; ++k)
            worst = std::max (worst, std::abs ((double) spectrum[(size_t) k] - expected[(size_t) k]));
        // At n = 1024, uniform noise has an RMS near 0.577, so the limit is about 2e-7 * 10 * 32 *
        // 0.577 = 3.7e-5.
        EXPECT_LT (worst, tolerance);
    }
}

TEST (RealFft, InverseReturnsNTimesTheBlockAndRescaleRestoresIt)
{
    // Sizes 1 and 2 are included here, unlike in the comparison with the direct DFT.
    for (int bits = 0; bits <= 15; ++bits)
    {
        const int n = 1 << bits;
        SCOPED_TRACE (n);
        const auto x = randomBlock ((size_t) n, 100u + (unsigned) bits);
        vn::RealFft fft (n);
        std::vector<float> spectrum ((size_t) n), back ((size_t) n);
        fft.forward (spectrum.data(), x.data());
        const auto spectrumCopy = spectrum;
        fft.inverse (spectrum.data(), back.data());
        EXPECT_EQ (spectrum, spectrumCopy) << "the spectrum must stay unmodified";

        // The bound carries a factor n because the unscaled output does. At n = 1024 it is about
        // 2.3e-3, and after the rescale the same bound without n is 2.2e-6.
        const double tolerance = 2.0e-7 * (bits + 1) * n;
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i], (double) n * x[(size_t) i], tolerance) << i;

        fft.rescale (back.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i], x[(size_t) i], 2.0e-7 * (bits + 1)) << i;
    }
}

TEST (RealFft, InverseOfAnArbitrarySpectrumMatchesTheSynthesisSum)
{
    // x[t] = f0 + f[N/2] (-1)^t + 2 sum (Re_k cos + Im_k sin) (2 pi k t / N): each conjugate pair
    // counted twice, DC and Nyquist once, e^(-2 pi i k t / N) undoing the forward sign.
    const double pi = 4.0 * std::atan (1.0);
    for (int n : { 8, 16, 64, 512 })
    {
        SCOPED_TRACE (n);
        // The packed layout has no redundant slots, so any n floats form a valid spectrum. Feeding
        // noise straight to the inverse also exposes errors that a matching error in the forward
        // transform would cancel in a round trip.
        const auto f = randomBlock ((size_t) n, 7u + (unsigned) n);
        vn::RealFft fft (n);
        std::vector<float> x ((size_t) n);
        fft.inverse (f.data(), x.data());
        for (int t = 0; t < n; ++t)
        {
            double sum = f[0] + f[(size_t) n / 2] * ((t & 1) ? -1.0 : 1.0);
            for (int k = 1; k < n / 2; ++k)
            {
                const double w = 2.0 * pi * k * t / n;
                sum += 2.0 * (f[(size_t) k] * std::cos (w) + f[(size_t) (n / 2 + k)] * std::sin (w));
            }
            ASSERT_NEAR (x[(size_t) t], sum, 1.0e-5 * n) << t;
        }
    }
}

TEST (RealFft, ClosedFormsForOneTwoAndFourPoints)
{
    {
        // One point is its own spectrum and N is 1, so both directions return the value unchanged.
        vn::RealFft fft (1);
        float x = 0.375f, f = 0.0f, y = 0.0f;
        fft.forward (&f, &x);
        fft.inverse (&f, &y);
        EXPECT_EQ (f, 0.375f);
        EXPECT_EQ (y, 0.375f);
    }
    {
        // The two slots are the sum and the difference: 0.75 - 0.25 = 0.5 and 0.75 + 0.25 = 1. The
        // inverse adds and subtracts them again, giving twice the input. Exact comparison works
        // because floats hold all these values exactly.
        vn::RealFft fft (2);
        const float x[2] = { 0.75f, -0.25f };
        float f[2], y[2];
        fft.forward (f, x);
        EXPECT_EQ (f[0], 0.5f);
        EXPECT_EQ (f[1], 1.0f);
        fft.inverse (f, y);
        EXPECT_EQ (y[0], 1.5f);
        EXPECT_EQ (y[1], -0.5f);
    }
    {
        // Slot 3 is the imaginary part of bin 1. The positive exponent makes it x1 - x3 = 2 - 8 =
        // -6; the opposite sign convention would give +6.
        vn::RealFft fft (4);
        const float x[4] = { 1.0f, 2.0f, 4.0f, 8.0f };
        float f[4], y[4];
        fft.forward (f, x);
        EXPECT_EQ (f[0], 15.0f);      // (x0 + x2) + (x1 + x3)
        EXPECT_EQ (f[1], -3.0f);      // x0 - x2
        EXPECT_EQ (f[2], -5.0f);      // (x0 + x2) - (x1 + x3)
        EXPECT_EQ (f[3], -6.0f);      // x1 - x3
        fft.inverse (f, y);
        EXPECT_EQ (y[0], 4.0f);       // 2 f1 + (f0 + f2)
        EXPECT_EQ (y[1], 8.0f);       // 2 f3 + (f0 - f2)
        EXPECT_EQ (y[2], 16.0f);      // (f0 + f2) - 2 f1
        EXPECT_EQ (y[3], 32.0f);      // (f0 - f2) - 2 f3
    }
}

TEST (RealFft, ConstantAlternatingAndSineBlocks)
{
    const double pi = 4.0 * std::atan (1.0);
    for (int bits = 2; bits <= 15; ++bits)
    {
        const int n = 1 << bits;
        SCOPED_TRACE (n);
        vn::RealFft fft (n);
        std::vector<float> x ((size_t) n), f ((size_t) n);

        std::fill (x.begin(), x.end(), 0.5f);
        fft.forward (f.data(), x.data());
        // Equality is exact here: 0.5 * n has no rounding error, and the other bins must cancel to
        // zero, not merely come close.
        EXPECT_EQ (f[0], 0.5f * n);
        for (int k = 1; k < n; ++k)
            ASSERT_EQ (f[(size_t) k], 0.0f) << k;

        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (i & 1) ? -1.0f : 1.0f;
        // Alternating signs are the Nyquist frequency, so the whole sum n lands in slot n/2.
        fft.forward (f.data(), x.data());
        for (int k = 0; k < n; ++k)
            ASSERT_EQ (f[(size_t) k], k == n / 2 ? (float) n : 0.0f) << k;

        // The sign convention: sin (2 pi t / N) puts +N/2 into the imaginary slot of bin 1.
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) std::sin (2.0 * pi * i / n);
        fft.forward (f.data(), x.data());
        // For n = 4 the samples are about 0, 1, 0, -1, and slot 3 gets 1 - (-1) = 2 = n/2. The
        // sine is rounded to float, hence a tolerance instead of equality.
        EXPECT_NEAR (f[(size_t) n / 2 + 1], n / 2.0, 1.0e-5 * n);
        EXPECT_NEAR (f[1], 0.0, 1.0e-5 * n);
    }
}

TEST (RealFft, EveryCodePathGivesTheSameBits)
{
    // The vector paths change the order of the work, never the operations of a value; a padded
    // buffer shows writes outside the block.
    using Path = vn::RealFft::Path;
    const Path paths[] = { Path::scalar, Path::sse2, Path::avx2 };
    for (int bits = 0; bits <= 15; ++bits)
    {
        SCOPED_TRACE (bits);
        const size_t n = (size_t) 1 << bits;
        vn::RealFft fft ((int32_t) n);
        const auto x = randomBlock (n, 500 + (unsigned) bits);
        std::vector<float> spectrum[3], samples[3];
        for (int p = 0; p < 3; ++p)
        {
            // Eight guard floats lie on each side of the block, and any that no longer holds 7
            // reveals a stray write.
            std::vector<float> out (n + 16, 7.0f);
            fft.forward (out.data() + 8, x.data(), paths[p]);
            spectrum[p].assign (out.begin() + 8, out.end() - 8);
            for (int k = 0; k < 8; ++k)
                ASSERT_TRUE (out[(size_t) k] == 7.0f && out[n + 8 + (size_t) k] == 7.0f) << "path " << p;

            std::vector<float> back (n + 16, 7.0f);
            // Every path inverts the spectrum from path 0, so a difference in the forward results
            // cannot carry over into the inverse comparison.
            fft.inverse (spectrum[0].data(), back.data() + 8, paths[p]);
            samples[p].assign (back.begin() + 8, back.end() - 8);
            for (int k = 0; k < 8; ++k)
                ASSERT_TRUE (back[(size_t) k] == 7.0f && back[n + 8 + (size_t) k] == 7.0f) << "path " << p;
        }
        for (int p = 1; p < 3; ++p)
        {
            // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as numbers
            // but fail here.
            ASSERT_EQ (0, std::memcmp (spectrum[0].data(), spectrum[p].data(), sizeof (float) * n)) << "path " << p;
            ASSERT_EQ (0, std::memcmp (samples[0].data(), samples[p].data(), sizeof (float) * n)) << "path " << p;
        }
    }
}

} // namespace
