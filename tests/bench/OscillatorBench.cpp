// One oscillator of a voice with both cells on waves (the two-cell kernels and the crossfade),
// at 1 and 16 unison voices in each quality mode, with the pitch block as per-sample rate
// modulation as in a playing voice, with and without phase modulation. The counter
// "ns_per_voice_sample" is the time per unison-voice sample.

#include "core/AudioNode.h"
#include "synth/OscWaveMixUnisono.h"
#include "OscillatorFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
using namespace vn;

struct Rig
{
    std::unique_ptr<AudioNode> root { std::make_unique<AudioNode> (nullptr) };
    AllPorts& p { *root->ports };
    std::unique_ptr<OscWaveMixUnisono> osc;

    Rig (int quality, bool phaseModulation, float crossfade = 0.3f)
    {
        oscillatorTest::fillSlot (p, 1, 1);
        oscillatorTest::fillSlot (p, 2, 2);
        osc = oscillatorTest::makeFirstOscillator (*root);
        osc->setWave (0, p.waveSlots[1]);
        osc->setWave (1, p.waveSlots[2]);
        p.cellMode[0].setStepIndex (1);
        p.cellMode[1].setStepIndex (1);
        p.quality.setStepIndex (quality);
        p.oscPitch[0].control.writeValue (0.5f);
        p.oscDetune[0].write (0.5f);
        p.unisonDetune.write (0.2f);
        p.oscCrossfade[0].voiceSignal.setConstant (crossfade);
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (auto& pm : p.oscPhase[0].unisonSignals)
        {
            if (! phaseModulation)
            {
                pm.setConstant (0.0f);
                continue;
            }
            pm.perSample = true;
            for (int i = 0; i < 512; ++i)
                pm.data[i] = 0.1f * u (rng);
        }
        osc->noteOn (57, 100, 16);
    }

    // The pitch node writes its block every segment (1.0000052 = fast 2^0: no pitch modulation).
    void fillPitch()
    {
        auto& pitch = p.oscPitch[0].voiceSignal;
        pitch.perSample = true;
        for (int i = 0; i < 512; ++i)
            pitch.data[i] = 1.0000052f;
    }
};

// Times 512-sample blocks of the rig's oscillator and reports the cost per voice and sample.
void renderBlocks (benchmark::State& state, Rig& rig, int voices)
{
    for (auto _ : state)
    {
        rig.fillPitch();
        rig.osc->render (512, voices);
        benchmark::DoNotOptimize (rig.p.unisonOutput[0][0].data[511]);
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * 512.0 * voices * 1.0e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void oscillatorBlock (benchmark::State& state)
{
    const int quality = static_cast<int> (state.range (0));
    const int voices = static_cast<int> (state.range (1));
    const bool phaseModulation = state.range (2) != 0;
    Rig rig (quality, phaseModulation);
    renderBlocks (state, rig, voices);
}

BENCHMARK (oscillatorBlock)
    ->ArgNames ({ "quality", "voices", "fm" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 16 }, { 0, 1 } });

// "Normal, Bandlimited" at a constant crossfade in percent: 30 mixes both cells, 0 and 100 leave
// one alone (as the default sound's oscillators do), at 5 unison voices (a group of four and
// one more) and at 16.
void oscillatorCrossfade (benchmark::State& state)
{
    const int voices = static_cast<int> (state.range (1));
    Rig rig (4, false, static_cast<float> (state.range (0)) / 100.0f);
    renderBlocks (state, rig, voices);
}

BENCHMARK (oscillatorCrossfade)
    ->ArgNames ({ "crossfade", "voices" })
    ->ArgsProduct ({ { 30, 0, 100 }, { 5, 16 } });
} // namespace
