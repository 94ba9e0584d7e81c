/*
 * Gives each hook a neutral body, so a derived helper overrides just those it needs; an override
 * with a mismatched signature silently ends up here unless marked override.
 */
#include "core/AudioProcessorMixin.h"

namespace vn
{
void AudioProcessorMixin::prepareBlock (juce::AudioBuffer<float>&) {}
void AudioProcessorMixin::steppedParameterChanged (int, int) {}
void AudioProcessorMixin::continuousParameterChanged (int, float) {}
void AudioProcessorMixin::createWaves (int) {}
void AudioProcessorMixin::registerParameters() {}
void AudioProcessorMixin::waveParameterChanged (int) {}
Wave* AudioProcessorMixin::getWave (int) { return nullptr; }
WaveData* AudioProcessorMixin::getWaveData() { return nullptr; }
// Null here pairs with the size of 0 below; override both together, since a size alone promises
// samples that don't exist.
const float* AudioProcessorMixin::getDisplayTable (int) { return nullptr; }
int AudioProcessorMixin::getDisplayTableSize() { return 0; }
const float* AudioProcessorMixin::getSpectrumTable (int) { return nullptr; }
int AudioProcessorMixin::getSpectrumTableSize() { return 0; }
void AudioProcessorMixin::resetProgram() {}
// Leaves the record's bytes untouched, so earlier contents stay in it.
void AudioProcessorMixin::storeToProgram (char*) {}
void AudioProcessorMixin::loadFromProgram (const char*) {}
void AudioProcessorMixin::parameterValueChanged (int, float) {}
void AudioProcessorMixin::setModWheel (float, int) {}
void AudioProcessorMixin::setChannelPressure (float, int) {}
} // namespace vn
