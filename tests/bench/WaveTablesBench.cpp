// Costs of the table-building steps of one drawn wave, on plain buffers.
#include "synth/RealFft.h"
#include "synth/WaveTables.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace wt = vn::waveTables;

namespace
{

// The generator is seeded by the caller, so a given seed yields the same points on every run and
// timings stay comparable. Positions fall in 0 to 8191 in no sorted order, levels in 0 to 1 with
// both ends possible (999 / 999 = 1), and types in 1 to 3.
std::array<wt::PointValues, wt::numPoints> randomPoints (unsigned seed)
{
    std::mt19937 rng (seed);
    std::array<wt::PointValues, wt::numPoints> points {};
    // A braced list is evaluated left to right, so each point takes its three draws in the order
    // position, level, type. Reordering them would change every benchmark's input.
    for (auto& p : points)
        p = { (int32_t) (rng() % 8192), (float) (rng() % 1000) / 999.0f, (int32_t) (1 + rng() % 3) };
    return points;
}

// Times collecting the vertices and drawing the curve together, with every point holding a type of
// 1 to 3. The points and the buffers are made before the loop and stay out of the time.
void splineFortyPoints (benchmark::State& state)
{
    const auto points = randomPoints (1);
    std::array<int32_t, wt::polygonCapacity> px;
    std::array<float, wt::polygonCapacity> py;
    std::vector<float> drawn ((size_t) wt::drawnSize);
    for (auto _ : state)
    {
        // The returned count tells renderSpline how many entries of px and py are filled; both
        // arrays are sized for the largest polygon.
        const int32_t n = wt::collectPolygon (points.data(), px.data(), py.data());
        wt::renderSpline (px.data(), py.data(), n, drawn.data());
        // Makes the result count as used, so that the compiler cannot drop the work whose output
        // is never read.
        benchmark::DoNotOptimize (drawn.data());
    }
}
BENCHMARK (splineFortyPoints)->Unit (benchmark::kMicrosecond);

// The counterpart of splineFortyPoints with a nearly empty point list: the level goes from 1 at
// position 0 to 0 at 4096, half of the 8192 positions randomPoints draws from, and the other
// entries stay all zero.
void splineTwoPoints (benchmark::State& state)
{
    std::array<wt::PointValues, wt::numPoints> points {};
    points[0] = { 0, 1.0f, 1 };
    points[1] = { 4096, 0.0f, 1 };
    std::array<int32_t, wt::polygonCapacity> px;
    std::array<float, wt::polygonCapacity> py;
    std::vector<float> drawn ((size_t) wt::drawnSize);
    for (auto _ : state)
    {
        const int32_t n = wt::collectPolygon (points.data(), px.data(), py.data());
        wt::renderSpline (px.data(), py.data(), n, drawn.data());
        benchmark::DoNotOptimize (drawn.data());
    }
}
BENCHMARK (splineTwoPoints)->Unit (benchmark::kMicrosecond);

// The common input of the pyramid and table benchmarks. Its seed is fixed, so each of them works
// on the same curve and their times can be set against each other.
std::vector<float> drawnWave()
{
    const auto points = randomPoints (2);
    std::array<int32_t, wt::polygonCapacity> px;
    std::array<float, wt::polygonCapacity> py;
    std::vector<float> drawn ((size_t) wt::drawnSize);
    const int32_t n = wt::collectPolygon (points.data(), px.data(), py.data());
    wt::renderSpline (px.data(), py.data(), n, drawn.data());
    return drawn;
}

void pyramid (benchmark::State& state)
{
    const auto drawn = drawnWave();
    std::vector<float> pyr ((size_t) wt::pyramidSize);
    for (auto _ : state)
    {
        wt::buildPyramid (drawn.data(), pyr.data());
        benchmark::DoNotOptimize (pyr.data());
    }
}
BENCHMARK (pyramid)->Unit (benchmark::kMicrosecond);

// The pyramid is built once before the loop, so the time covers buildPhaseTables alone, reading
// one source and writing to a different table each iteration.
void phaseTables (benchmark::State& state)
{
    const auto drawn = drawnWave();
    std::vector<float> pyr ((size_t) wt::pyramidSize);
    wt::buildPyramid (drawn.data(), pyr.data());
    // 19 separate tables, as in the port store, so that the writes do not stay in the cache.
    std::vector<std::vector<float>> tables (19, std::vector<float> ((size_t) wt::phaseTableSize));
    size_t next = 0;
    for (auto _ : state)
    {
        wt::buildPhaseTables (pyr.data(), tables[next].data());
        benchmark::DoNotOptimize (tables[next].data());
        // Steps through the tables in turn: 0, 1, up to 18, then (18 + 1) % 19 = 0 again.
        next = (next + 1) % tables.size();
    }
}
BENCHMARK (phaseTables)->Unit (benchmark::kMicrosecond);

// Set up exactly like phaseTables apart from the function called, so the two results compare
// directly. A change to the input or table count of one belongs in the other too.
void phaseTablesReference (benchmark::State& state)
{
    const auto drawn = drawnWave();
    std::vector<float> pyr ((size_t) wt::pyramidSize);
    wt::buildPyramid (drawn.data(), pyr.data());
    std::vector<std::vector<float>> tables (19, std::vector<float> ((size_t) wt::phaseTableSize));
    size_t next = 0;
    for (auto _ : state)
    {
        wt::buildPhaseTablesReference (pyr.data(), tables[next].data());
        benchmark::DoNotOptimize (tables[next].data());
        next = (next + 1) % tables.size();
    }
}
BENCHMARK (phaseTablesReference)->Unit (benchmark::kMicrosecond);

// The first argument is the transform length, the second the direction: 0 runs forward, 1 runs
// inverse. Creating the transform is not timed.
void fft (benchmark::State& state)
{
    const int n = (int) state.range (0);
    vn::RealFft transform (n);
    // An inverse run makes no forward call first, so there f still holds the zeros it starts with.
    std::vector<float> x ((size_t) n, 0.25f), f ((size_t) n);
    for (auto _ : state)
    {
        if (state.range (1) == 0)
            transform.forward (f.data(), x.data());
        else
            transform.inverse (x.data(), f.data());
        benchmark::DoNotOptimize (f.data());
    }
}
// Length 2048 is run in both directions, which allows a direct comparison; 32768 is the length of
// the first transform in the band-limited benchmarks below.
BENCHMARK (fft)->Args ({ 32768, 0 })->Args ({ 2048, 0 })->Args ({ 8192, 1 })->Args ({ 2048, 1 })->Args ({ 256, 0 })->Unit (benchmark::kMicrosecond);

// Times only the build: the transforms, spectra and work buffers are made once and reused by each
// iteration.
void bandlimitedPyramid (benchmark::State& state)
{
    const auto drawn = drawnWave();
    std::vector<std::unique_ptr<vn::RealFft>> transforms;
    std::vector<vn::RealFft*> transformPointers;
    std::vector<std::vector<float>> spectra;
    std::vector<float*> spectrumPointers;
    transforms.emplace_back (new vn::RealFft (32768));
    // The transform list starts with the one for the whole wave, so level g uses transforms[g + 1]
    // but spectra[g]. Both lists depend on this order.
    for (int g = 0; g < wt::numLevels; ++g)
    {
        transforms.emplace_back (new vn::RealFft (wt::levelSize (g)));
        spectra.emplace_back ((size_t) wt::levelSize (g), 0.0f);
    }
    for (auto& t : transforms)
        transformPointers.push_back (t.get());
    for (auto& s : spectra)
        spectrumPointers.push_back (s.data());
    std::vector<float> waveSpectrum (32768), work (8192), pyr ((size_t) wt::pyramidSize);
    // Holds bare pointers into the vectors above, so it is filled only after they have reached
    // their final size, and they must outlive the loop without growing.
    const wt::BandlimitBuffers buffers { transformPointers.data(), waveSpectrum.data(), spectrumPointers.data(), work.data() };
    for (auto _ : state)
    {
        wt::buildBandlimitedPyramid (buffers, drawn.data(), pyr.data());
        benchmark::DoNotOptimize (pyr.data());
    }
}
BENCHMARK (bandlimitedPyramid)->Unit (benchmark::kMicrosecond);

} // namespace

namespace
{
// Like phaseTables, but with each table starting on a 64-byte boundary. An argument of 1 rewrites
// the same table each time, since (0 + 1) % 1 = 0, while 19 goes round separate tables.
void phaseTablesAligned (benchmark::State& state)
{
    const auto drawn = drawnWave();
    std::vector<float> pyr ((size_t) wt::pyramidSize);
    wt::buildPyramid (drawn.data(), pyr.data());
    const size_t count = (size_t) state.range (0);
    std::vector<float*> tables;
    for (size_t i = 0; i < count; ++i)
        tables.push_back (static_cast<float*> (std::aligned_alloc (64, sizeof (float) * wt::phaseTableSize)));
    size_t next = 0;
    for (auto _ : state)
    {
        wt::buildPhaseTables (pyr.data(), tables[next]);
        benchmark::DoNotOptimize (tables[next]);
        next = (next + 1) % tables.size();
    }
    // The tables are raw memory from aligned_alloc, so they are released with free rather than
    // delete.
    for (auto* t : tables)
        std::free (t);
}
BENCHMARK (phaseTablesAligned)->Arg (1)->Arg (19)->Unit (benchmark::kMicrosecond);
}

namespace
{
// The band-limited pyramids of ten waves in turn, each with its own transforms and buffers (as the
// ten oscillator waves hold them), so that one wave's tables and buffers leave the cache before
// its next turn.
void bandlimitedPyramidTenWaves (benchmark::State& state)
{
    // Everything one wave needs. The buffers member points into the storage of the other members,
    // so those vectors must keep their size once it is set.
    struct One
    {
        std::vector<std::unique_ptr<vn::RealFft>> transforms;
        std::vector<vn::RealFft*> transformPointers;
        std::vector<std::vector<float>> spectra;
        std::vector<float*> spectrumPointers;
        std::vector<float> waveSpectrum = std::vector<float> (32768), work = std::vector<float> (8192),
                           pyr = std::vector<float> ((size_t) wt::pyramidSize), drawn;
        wt::BandlimitBuffers buffers {};
    };
    std::vector<std::unique_ptr<One>> waves;
    for (int w = 0; w < 10; ++w)
    {
        auto o = std::make_unique<One>();
        o->transforms.emplace_back (new vn::RealFft (32768));
        for (int g = 0; g < wt::numLevels; ++g)
        {
            o->transforms.emplace_back (new vn::RealFft (wt::levelSize (g)));
            o->spectra.emplace_back ((size_t) wt::levelSize (g), 0.0f);
        }
        for (auto& t : o->transforms)
            o->transformPointers.push_back (t.get());
        for (auto& s : o->spectra)
            o->spectrumPointers.push_back (s.data());
        // All ten waves have the same curve, but each in storage of its own, so the work is equal
        // while the memory touched differs.
        o->drawn = drawnWave();
        o->buffers = { o->transformPointers.data(), o->waveSpectrum.data(), o->spectrumPointers.data(), o->work.data() };
        waves.push_back (std::move (o));
    }
    // 40 MB of other writes between the rounds, as the phase tables of a preset load make.
    std::vector<float> other ((size_t) 10 << 20);
    for (auto _ : state)
    {
        // The fill is kept out of the time, but its effect on the cache carries over into the
        // timed part. One iteration covers ten pyramids, so the reported time is for all ten
        // together.
        state.PauseTiming();
        std::fill (other.begin(), other.end(), 1.0f);
        state.ResumeTiming();
        for (auto& o : waves)
            wt::buildBandlimitedPyramid (o->buffers, o->drawn.data(), o->pyr.data());
        benchmark::DoNotOptimize (waves.back()->pyr.data());
    }
}
BENCHMARK (bandlimitedPyramidTenWaves)->Unit (benchmark::kMicrosecond);
} // namespace
