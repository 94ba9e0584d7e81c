#pragma once

#include "core/AudioProcessorMixin.h"
#include "core/Port.h"
#include "synth/Wave.h"
#include "synth/WaveData.h"

namespace vn
{
class AudioProcessorBase;

// The ports registered for one wave's points: x ports, then y ports, then type ports (the two
// placeholders of an envelope shape's first point stand in for its x and type).
struct WavePortGroup
{
    PortBase<1, 1>* x[WaveData::numPoints] {};
    PortBase<1, 1>* y[WaveData::numPoints] {};
    PortBase<1, 1>* type[WaveData::numPoints] {};
};

/*  Owns the 19 drawn waves of an instance and the editor's WaveData. It registers the host
    parameters of the wave points (after the processor's own), marks a wave dirty when one of
    its parameters changes, and at the start of every host block advances the two-step rebuild
    of each dirty wave: the spline on one block, the tables and the display copy on the next,
    then event 72 (waveTablesUpdated) for that wave.

    Wave numbering: 0-9 the oscillator waves 1-10; 10-12 the volume envelope's Attack, Decay and
    Loop shapes, 13-15 those of EG 1, 16-18 those of EG 2.

    prepareBlock and all table building run on the audio thread and allocate nothing;
    waveParameterChanged and Wave::markDirty may come from any thread.
*/
class WaveProcessor : public AudioProcessorMixin
{
public:
    static constexpr int numWaves = WaveData::numWaves;

    // portTable, when given, points at the owning processor's 19 groups that registerParameters
    // fills with the registered ports.
    explicit WaveProcessor (AudioProcessorBase* owner, WavePortGroup* portTable = nullptr);
    ~WaveProcessor() override;

    void prepareBlock (juce::AudioBuffer<float>& buffer) override;
    void createWaves (int stepped) override;
    void registerParameters() override;
    void waveParameterChanged (int parameterIndex) override;
    Wave* getWave (int waveIndex) override;
    WaveData* getWaveData() override;
    const float* getDisplayTable (int waveIndex) override;
    int getDisplayTableSize() override;

    // The body of waveParameterChanged: marks the changed wave (and, for an envelope segment
    // that follows another, the one before) dirty and returns it; -1 for an index that is not a
    // registered wave-shape parameter.
    int markChangedWave (int parameterIndex);

    // One rebuild step for every wave that needs one (the body of prepareBlock).
    void advanceRebuilds() noexcept;

protected:
    Wave* waves[numWaves] {};
    WaveData* waveData = nullptr;
    WavePortGroup* wavePorts;
};

// All 19 waves with 32-phase tables.
class WaveCubicProcessor : public WaveProcessor
{
public:
    using WaveProcessor::WaveProcessor;
    void createWaves (int stepped) override;
};

// The system's wave processor: band-limited oscillator waves 0-9 (following "Quality"), cubic
// envelope waves 10-18, and the spectrum tables of the oscillator waves.
class WaveBandlimitedProcessor : public WaveCubicProcessor
{
public:
    using WaveCubicProcessor::WaveCubicProcessor;
    void createWaves (int stepped) override;
    const float* getSpectrumTable (int waveIndex) override;
    int getSpectrumTableSize() override;
};
} // namespace vn
