// The per-voice nodes of a heavy sound without the voice around them: three oscillators with
// both cells on waves at 16 unison voices, their unison mixers and the filter group with both
// filters at 24 dB in series, one 512-sample block per iteration. The pitch, volume and cutoff
// blocks are written every block as the voice's modulation nodes write them.
//
// Counters: "ns_per_voice_sample" is the time per sample of one voice; "pct_core_32_voices_48k"
// is what 32 such voices cost at 48 kHz, as CPU time over audio time in percent.

#include "core/AudioNode.h"
#include "synth/FilterOscGroup.h"
#include "synth/Mixer.h"
#include "synth/OscWaveMixUnisono.h"
#include "OscillatorFixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
using namespace vn;

constexpr int blockSize = 512;
constexpr int numOscillators = 3;

struct VoiceNodes
{
    std::unique_ptr<AudioNode> root { std::make_unique<AudioNode> (nullptr) };
    AllPorts& p { *root->ports };
    std::unique_ptr<OscWaveMixUnisono> osc[numOscillators];
    std::unique_ptr<Mixer> mixer[numOscillators];
    std::unique_ptr<FilterOscGroup> filters;
    int unison;
    int cutoffBlock;  // 0: a constant, 1: a moving block, 2: a block holding one settled value
    float cutoffPhase = 0.0f;

    VoiceNodes (int quality, int unisonCount, int filterType, int cutoffKind)
        : unison (unisonCount), cutoffBlock (cutoffKind)
    {
        oscillatorTest::fillSlot (p, 1, 1);
        oscillatorTest::fillSlot (p, 2, 2);
        root->math->setSampleRate (48000.0);
        p.quality.setStepIndex (quality);
        p.unisonDetune.write (0.2f);
        p.unisonSpread.write (0.5f);
        p.unisonDamping.write (0.7f);
        for (int o = 0; o < numOscillators; ++o)
        {
            osc[o] = oscillatorTest::makeOscillator (*root, o, 1000 + static_cast<std::uint64_t> (o));
            osc[o]->setWave (0, p.waveSlots[1]);
            osc[o]->setWave (1, p.waveSlots[2]);
            p.cellMode[2 * o].setStepIndex (1);
            p.cellMode[2 * o + 1].setStepIndex (1);
            p.oscPitch[o].control.writeValue (0.5f);
            p.oscDetune[o].write (0.5f);
            p.oscPan[o].write (0.5f);
            p.oscCrossfade[o].voiceSignal.setConstant (0.3f);
            p.oscRouting[o].setStepIndex (FilterOscGroup::filter1Then2);
            for (auto& pm : p.oscPhase[o].unisonSignals)
                pm.setConstant (0.0f);
            osc[o]->noteOn (45 + 7 * o, 100, unison);

            MixerRecord m;
            m.spreadPort = &p.unisonSpread;
            m.dampingPort = &p.unisonDamping;
            for (int i = 0; i < 16; ++i)
                m.voicePorts[i] = &p.unisonOutput[o][i];
            m.volumePort = &p.oscVolume[o].voiceSignal;
            m.panPort = &p.oscPan[o];
            m.outputPort = &p.oscMix[o];
            mixer[o] = std::make_unique<Mixer> (root.get(), m);
        }
        for (auto& f : p.filters)
        {
            f.type.setStepIndex (filterType);
            f.resonance.voiceSignal.setConstant (0.4f);
            f.cutoff.voiceSignal.setConstant (0.6f);
        }
        filters = std::make_unique<FilterOscGroup> (root.get(), FilterOscGroup::PortRecord {
            &p.filters[0].cutoff.voiceSignal, &p.filters[0].resonance.voiceSignal, &p.filters[0].type,
            &p.filters[1].cutoff.voiceSignal, &p.filters[1].resonance.voiceSignal, &p.filters[1].type,
            &p.oscMix[0], &p.oscRouting[0], &p.oscMix[1], &p.oscRouting[1], &p.oscMix[2], &p.oscRouting[2],
            &p.voiceOutput[0] });
    }

    // What the modulation nodes leave in the blocks: the pitch factor (fast 2^0), a volume
    // envelope and, when asked, a moving cutoff.
    void writeModulation()
    {
        writePitchAndVolume();
        writeCutoff();
    }

    void writePitchAndVolume()
    {
        for (int o = 0; o < numOscillators; ++o)
        {
            auto& pitch = p.oscPitch[o].voiceSignal;
            pitch.perSample = true;
            auto& volume = p.oscVolume[o].voiceSignal;
            volume.perSample = true;
            for (int i = 0; i < blockSize; ++i)
            {
                pitch.data[i] = 1.0000052f;
                volume.data[i] = 0.25f;
            }
        }
    }

    void writeCutoff()
    {
        if (cutoffBlock == 0)
            return;
        for (int f = 0; f < 2; ++f)
        {
            auto& cutoff = p.filters[f].cutoff.voiceSignal;
            cutoff.perSample = true;
            for (int i = 0; i < blockSize; ++i)
                cutoff.data[i] = cutoffBlock == 2 ? 0.6f : 0.5f + 0.3f * std::sin (cutoffPhase + 0.001f * static_cast<float> (i + 300 * f));
        }
        cutoffPhase += 0.512f;
        if (cutoffPhase > 6.28f)
            cutoffPhase -= 6.28f;
    }

    void render()
    {
        writeModulation();
        for (int o = 0; o < numOscillators; ++o)
        {
            osc[o]->render (blockSize, unison);
            mixer[o]->mix (blockSize, unison);
        }
        filters->process (blockSize);
    }
};

void setCounters (benchmark::State& state)
{
    state.counters["ns_per_voice_sample"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * blockSize * 1.0e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of CPU per block x 32 voices over the block's 512 / 48,000 s, in percent.
    state.counters["pct_core_32_voices_48k"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * (blockSize / 48000.0) / 32.0 / 100.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Args: quality step, unison count, filter type of both slots, per-sample cutoff.
void voiceNodes (benchmark::State& state)
{
    VoiceNodes v (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)),
                  static_cast<int> (state.range (2)), static_cast<int> (state.range (3)));
    for (auto _ : state)
    {
        v.render();
        benchmark::DoNotOptimize (v.p.voiceOutput[0].data[511]);
    }
    setCounters (state);
}

// The stress sound: "Normal, Bandlimited", 16 unison voices, low-pass 24 dB in both slots,
// with a constant and with a moving cutoff; then the oscillators alone at "Eco, Bandlimited".
BENCHMARK (voiceNodes)
    ->ArgNames ({ "quality", "unison", "filter", "cutoffBlock" })
    ->Args ({ 4, 16, FilterWrapper::lowPass24, 0 })
    ->Args ({ 4, 16, FilterWrapper::lowPass24, 1 })
    ->Args ({ 3, 16, FilterWrapper::lowPass24, 1 })
    ->Args ({ 4, 16, FilterWrapper::off, 0 })
    ->Args ({ 4, 1, FilterWrapper::lowPass24, 1 });

// The two filters alone (oscillator mixes left as the constructor made them: a fixed block).
void filtersOnly (benchmark::State& state)
{
    VoiceNodes v (4, 16, static_cast<int> (state.range (0)), static_cast<int> (state.range (1)));
    v.writeModulation();
    for (int o = 0; o < numOscillators; ++o)
    {
        v.osc[o]->render (blockSize, 16);
        v.mixer[o]->mix (blockSize, 16);
    }
    for (auto _ : state)
    {
        v.writeCutoff();
        v.filters->process (blockSize);
        benchmark::DoNotOptimize (v.p.voiceOutput[0].data[511]);
    }
    setCounters (state);
}

BENCHMARK (filtersOnly)
    ->ArgNames ({ "filter", "cutoffBlock" })
    ->Args ({ FilterWrapper::lowPass24, 0 })
    ->Args ({ FilterWrapper::lowPass24, 1 })
    ->Args ({ FilterWrapper::lowPass24, 2 })
    ->Args ({ FilterWrapper::lowPass12, 1 });

// The three unison mixers alone on the oscillators' last blocks, with the volume a constant or
// a block (volume envelope) as the volume modulation leaves it.
void mixersOnly (benchmark::State& state)
{
    const int unison = static_cast<int> (state.range (0));
    VoiceNodes v (4, unison, FilterWrapper::off, 0);
    v.writeModulation();
    for (int o = 0; o < numOscillators; ++o)
    {
        v.osc[o]->render (blockSize, unison);
        if (state.range (1) == 0)
            v.p.oscVolume[o].voiceSignal.setConstant (0.25f);
    }
    for (auto _ : state)
    {
        for (int o = 0; o < numOscillators; ++o)
            v.mixer[o]->mix (blockSize, unison);
        benchmark::DoNotOptimize (v.p.oscMix[2].data[511]);
    }
    setCounters (state);
}

BENCHMARK (mixersOnly)
    ->ArgNames ({ "unison", "volumeBlock" })
    ->Args ({ 16, 0 })
    ->Args ({ 16, 1 })
    ->Args ({ 5, 0 });
} // namespace
