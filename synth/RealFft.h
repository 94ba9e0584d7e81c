#pragma once

#include <cstdint>
#include <memory>

namespace vn
{

// Radix-2 transform of real blocks whose length is a power of two.
//
// Spectrum layout of an N-point transform, N floats: slot k (k = 0 .. N/2) holds the real part of
// bin k, slot N/2 + k (k = 1 .. N/2 - 1) the imaginary part of bin k, where bin k is
// sum over n of x[n] * e^(+2 pi i k n / N). Bins 0 and N/2 are real.
//
// The inverse is unscaled: forward then inverse gives N times the input. All tables and the work
// buffer are made by the constructor; a transform never allocates. One object must not run two
// transforms at once (they share the work buffer).
class RealFft
{
public:
    explicit RealFft (int32_t size);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int32_t getSize() const noexcept { return length; }

    // The code paths; all give the same bits. The vector ones exist on x86-64 only, where
    // bestPath picks AVX2 if the processor has it and SSE2 otherwise.
    enum class Path
    {
        scalar,
        sse2,
        avx2
    };
    static Path bestPath() noexcept;

    // Writes the spectrum of `samples` into `spectrum`; the input is not modified.
    void forward (float* spectrum, const float* samples) noexcept { forward (spectrum, samples, bestPath()); }
    void forward (float* spectrum, const float* samples, Path path) noexcept;

    // Writes N times the block whose spectrum is given; the spectrum is not modified.
    void inverse (const float* spectrum, float* samples) noexcept { inverse (spectrum, samples, bestPath()); }
    void inverse (const float* spectrum, float* samples, Path path) noexcept;

    // Multiplies every value, last to first, by float (1.0 / N).
    void rescale (float* samples) const noexcept;

private:
    const float* cosineRun (int pass) const noexcept { return cosines.get() + (1 << (pass - 1)) - 4; }

    std::unique_ptr<int32_t[]> bitReversal;
    std::unique_ptr<float[]> cosines;
    float sqrtHalf;
    int32_t length;
    int32_t bits;
    std::unique_ptr<float[]> buffer;
};

} // namespace vn
