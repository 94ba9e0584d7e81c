// The wave rebuild as the audio thread runs it: step one (points to drawn wave) and step two
// (tables, display copy, event 72), for one wave and for all 19 (a preset load), in the
// aliasing ("Normal, with Aliasing") and the band-limited ("Normal, Bandlimited") quality.
#include "core/AudioProcessorBase.h"
#include "core/ProcessorParameters.h"
#include "synth/WaveProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace
{

class BenchHost : public vn::AudioProcessorBase
{
public:
    BenchHost()
    {
        vn::ProcessorParameters::registerAll (*this);
        waves = new vn::WaveBandlimitedProcessor (this, wavePorts);
        waves->createWaves (1);
        waves->registerParameters();
        setWaveProcessor (waves);

        writePoints (7);
        waves->advanceRebuilds();
        waves->advanceRebuilds();
    }

    // Waves 0 .. count - 1 with 40 points of random position, level and type 1 to 3.
    void writePoints (unsigned seed, int count = 19)
    {
        std::mt19937 rng (seed);
        for (int w = 0; w < count; ++w)
            for (int p = 0; p < 40; ++p)
            {
                auto& point = ports->waveSlots[w].points[p];
                if (w >= 10 && p == 0)
                    continue;
                point.x.setStepIndex ((int) (rng() % 8192));
                point.y.write ((float) (rng() % 1000) / 999.0f);
                point.type.setStepIndex (1 + (int) (rng() % 3));
            }
    }

    void renderSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int) override {}

    void markAll (int count)
    {
        for (int w = 0; w < count; ++w)
            waves->getWave (w)->markDirty();
    }

    vn::WavePortGroup wavePorts[19];
    vn::WaveBandlimitedProcessor* waves = nullptr;
};

BenchHost& host()
{
    static BenchHost h;
    return h;
}

// range(0): quality step; range(1): waves marked (1 = oscillator wave 1 only, 19 = all);
// range(2): 0 times step one, 1 times step two.
void rebuildStep (benchmark::State& state)
{
    auto& h = host();
    h.ports->quality.setStepIndex ((int) state.range (0));
    const int count = (int) state.range (1);
    const bool stepTwo = state.range (2) == 1;
    unsigned seed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // New points each time: a rebuild of unchanged points leaves most table rows as they are.
        h.writePoints (200 + (seed++ % 8), count);
        h.markAll (count);
        if (stepTwo)
            h.waves->advanceRebuilds();
        state.ResumeTiming();

        h.waves->advanceRebuilds();

        if (! stepTwo)
        {
            state.PauseTiming();
            h.waves->advanceRebuilds();
            state.ResumeTiming();
        }
    }
}
BENCHMARK (rebuildStep)
    ->ArgNames ({ "quality", "waves", "step" })
    ->Args ({ 2, 1, 0 })->Args ({ 2, 1, 1 })->Args ({ 4, 1, 0 })->Args ({ 4, 1, 1 })
    ->Args ({ 2, 19, 0 })->Args ({ 2, 19, 1 })->Args ({ 4, 19, 0 })->Args ({ 4, 19, 1 })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (1.0);

// A preset load as the audio thread sees it: new points for all 19 waves, then the two host
// blocks that rebuild them (block one: every drawn wave; block two: every table). Each iteration
// loads another of eight point sets, so that no table is left as it was; with shared:1 the nine
// envelope shapes keep their points (presets that share them), so their rebuilds find every
// table row as it was. The counters give the
// least, mean and largest time of each block in milliseconds (the largest includes whatever else
// the machine does meanwhile); the iteration time is the heavier block.
void presetLoad (benchmark::State& state)
{
    auto& h = host();
    h.ports->quality.setStepIndex ((int) state.range (0));
    h.markAll (19);
    h.waves->advanceRebuilds();
    h.waves->advanceRebuilds();

    using Clock = std::chrono::steady_clock;
    auto ms = [] (Clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); };
    double sum[2] = { 0.0, 0.0 }, worst[2] = { 0.0, 0.0 }, best[2] = { 1.0e9, 1.0e9 };
    unsigned seed = 0;
    const int changed = state.range (1) == 0 ? 19 : 10;
    for (auto _ : state)
    {
        h.writePoints (100 + (seed++ % 8), changed);
        h.markAll (19);
        double t[2];
        for (int b = 0; b < 2; ++b)
        {
            const auto start = Clock::now();
            h.waves->advanceRebuilds();
            t[b] = ms (Clock::now() - start);
            sum[b] += t[b];
            worst[b] = std::max (worst[b], t[b]);
            best[b] = std::min (best[b], t[b]);
        }
        state.SetIterationTime (std::max (t[0], t[1]) / 1000.0);
    }
    const double n = (double) state.iterations();
    state.counters["block1_min_ms"] = best[0];
    state.counters["block2_min_ms"] = best[1];
    state.counters["block1_mean_ms"] = sum[0] / n;
    state.counters["block1_max_ms"] = worst[0];
    state.counters["block2_mean_ms"] = sum[1] / n;
    state.counters["block2_max_ms"] = worst[1];
}
BENCHMARK (presetLoad)->ArgNames ({ "quality", "shared" })->Args ({ 2, 0 })->Args ({ 4, 0 })->Args ({ 4, 1 })->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);

} // namespace
