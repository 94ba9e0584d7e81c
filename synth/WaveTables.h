#pragma once

#include <cstdint>

namespace vn
{

class RealFft;

// The table building of a drawn wave on plain buffers: points to control polygon, the periodic
// cubic B-spline, the mip pyramid, the 32-phase tables and the band-limited pyramid. The wave
// classes run these on their wave slot's ports; every float step keeps the order given here, so
// that the tables are the same on every machine.
//
// Table layout (shared with the wave-table players):
//   drawn wave   32,768 samples, sample j at cycle position j / 32,768
//   mip pyramid  12 levels back to back; level g holds N_g = 8,192 >> g samples from
//                O_g = 16,384 - (16,384 >> g); 16,380 floats in all
//   phase tables the 12 levels again at 32 entries per pyramid sample: level g from 32 O_g, entry
//                32 k + i holds the level's wave at sample position k + i / 32 (Catmull-Rom),
//                indices wrapping within the level; 524,160 floats in all
namespace waveTables
{
    constexpr int32_t numPoints = 40;
    constexpr int32_t drawnSize = 32768;
    constexpr int32_t numLevels = 12;
    constexpr int32_t pyramidSize = 16380;
    constexpr int32_t phasesPerSample = 32;
    constexpr int32_t phaseTableSize = pyramidSize * phasesPerSample;
    constexpr int32_t displaySize = 8192;
    constexpr int32_t spectrumSize = 256;
    constexpr int32_t spectrumLevel = 5;
    constexpr int32_t polygonCapacity = 129;  // 3 x 40 points, 6 entries of periodic extension, 3 spare
    constexpr int32_t numTransforms = 13;

    constexpr int32_t levelSize (int32_t g) noexcept { return 8192 >> g; }
    constexpr int32_t levelOffset (int32_t g) noexcept { return 16384 - (16384 >> g); }

    // One point as the wave reads it: the step of x (0 .. 8191), the value of y (0 .. 1) and the
    // step of type (0 = off, 1 .. 3 = how many times it enters the control polygon).
    struct PointValues
    {
        int32_t xStep = 0;
        float y = 0.0f;
        int32_t type = 0;
    };

    // Builds the control polygon from 40 points; returns the number of entries (at most 129).
    int32_t collectPolygon (const PointValues* points, int32_t* polygonX, float* polygonY) noexcept;

    // Evaluates the B-spline of the polygon into out (32,768 samples). Samples the spline does not
    // reach keep their values.
    void renderSpline (const int32_t* polygonX, const float* polygonY, int32_t count, float* out) noexcept;

    // Drawn wave (32,768) to mip pyramid (16,380).
    void buildPyramid (const float* drawnWave, float* pyramid) noexcept;

    // Mip pyramid (16,380) to phase tables (524,160). With `previous` (a pyramid whose phase
    // tables phaseTables already holds), only the rows whose four samples differ from it are
    // written: the others would come out the same.
    void buildPhaseTables (const float* pyramid, float* phaseTables, const float* previous = nullptr) noexcept;

    // The same as buildPhaseTables, one value at a time; the reference the fast paths must match.
    void buildPhaseTablesReference (const float* pyramid, float* phaseTables) noexcept;

    // buildPhaseTables by a chosen code path, for tests and benchmarks. buildPhaseTables takes
    // avx (AVX with FMA); a path the machine lacks falls back to sse2, and both to reference
    // elsewhere than x86-64.
    enum class PhaseTablePath
    {
        reference,
        sse2,
        avx
    };
    void buildPhaseTablesWith (PhaseTablePath path, const float* pyramid, float* phaseTables,
                               const float* previous = nullptr) noexcept;

    // Buffers of the FFT band-limiting. The transforms are 32,768, 8,192, 4,096, ... 4 points;
    // levelSpectra[g] holds N_g floats and must be zero where the copies below never write.
    struct BandlimitBuffers
    {
        RealFft* const* transforms;
        float* waveSpectrum;        // 32,768
        float* const* levelSpectra; // 12 buffers
        float* workBuffer;          // 8,192
    };

    // FFT band-limited mip pyramid of the drawn wave: each level keeps the lowest N_g / 4 bins
    // of its spectrum (and the slot N_g / 2 the copy carries down). Phase tables are not built.
    void buildBandlimitedPyramid (const BandlimitBuffers& buffers, const float* drawnWave, float* pyramid) noexcept;

    // 256-point forward transform of pyramid level 5 into spectrum, slots 64 .. 127 and
    // 192 .. 255 cleared; transform256 must be a 256-point transform.
    void buildSpectrumTable (RealFft& transform256, const float* pyramid, float* spectrum) noexcept;
} // namespace waveTables

} // namespace vn
