// The wave rebuild as the audio thread runs it: step one (points to drawn wave) and step two
// (tables, display copy, event 72), for one wave and for all 19 (a preset load), in the
// aliasing ("Normal, with Aliasing") and the band-limited ("Normal, Bandlimited") quality.
#include "core/AudioProcessorBase.h"
#include "core/ProcessorParameters.h"
#include "synth/WaveProcessor.h"

#include <benchmark/benchmark.h>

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

        // Every wave with 40 points of random position, level and type 1 to 3.
        std::mt19937 rng (7);
        for (int w = 0; w < 19; ++w)
            for (int p = 0; p < 40; ++p)
            {
                auto& point = ports->waveSlots[w].points[p];
                if (w >= 10 && p == 0)
                    continue;
                point.x.setStepIndex ((int) (rng() % 8192));
                point.y.write ((float) (rng() % 1000) / 999.0f);
                point.type.setStepIndex (1 + (int) (rng() % 3));
            }
        waves->advanceRebuilds();
        waves->advanceRebuilds();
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
    for (auto _ : state)
    {
        state.PauseTiming();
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

} // namespace
