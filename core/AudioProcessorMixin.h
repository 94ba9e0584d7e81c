#pragma once

#include "core/AudioNode.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vn
{
class AudioProcessorBase;
class Wave;
class WaveData;

/*  The hooks through which the processor drives its attached helpers (the wave processor and
    the macros processor). A mixin is a child node of the processor's node, so it shares the
    processor's dispatcher, ports and DSP context. Every hook's default does nothing (or returns
    null / 0); the processor calls each hook only on the attachment that uses it.
*/
class AudioProcessorMixin : public AudioNode
{
public:
    // P is vn::AudioProcessorBase (or a class derived from it), which is an AudioNode.
    template <typename P>
    explicit AudioProcessorMixin (P* owner) : AudioNode (owner), processor (owner) {}

    ~AudioProcessorMixin() override = default;

    // Once per host block, after the MIDI and before the first sub-block.
    virtual void prepareBlock (juce::AudioBuffer<float>& buffer);
    virtual void steppedParameterChanged (int parameterIndex, int step);
    virtual void continuousParameterChanged (int parameterIndex, float value);
    virtual void createWaves (int variant);
    virtual void registerParameters();
    virtual void waveParameterChanged (int parameterIndex);
    virtual Wave* getWave (int waveIndex);
    virtual WaveData* getWaveData();
    virtual const float* getDisplayTable (int waveIndex);
    virtual int getDisplayTableSize();
    virtual const float* getSpectrumTable (int waveIndex);
    virtual int getSpectrumTableSize();
    // Program hooks; record is the start of an 11,180-byte program record.
    virtual void resetProgram();
    virtual void storeToProgram (char* record);
    virtual void loadFromProgram (const char* record);
    virtual void parameterValueChanged (int parameterIndex, float value);
    virtual void setModWheel (float value, int samplePosition);
    virtual void setChannelPressure (float value, int samplePosition);

    AudioProcessorBase* processor;
};
} // namespace vn
