#include "core/AudioProcessor.h"

#include "core/HostParameterList.h"
#include "core/ProcessorParameters.h"

namespace vn
{
AudioProcessor::AudioProcessor()
{
    auto* waves = new WaveBandlimitedProcessor (this, wavePorts);
    setWaveProcessor (waves);
    waves->createWaves (1);
    ProcessorParameters::registerAll (*this);
    waves->registerParameters();
    applyProgram (0, true);
    documentModified = false;
}

AudioProcessor::~AudioProcessor() = default;

void AudioProcessor::renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int startSample, int numSamples)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, startSample, numSamples);
}
} // namespace vn
