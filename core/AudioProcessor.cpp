#include "core/AudioProcessor.h"

#include "core/HostParameterList.h"
#include "core/ProcessorParameters.h"

namespace vn
{
AudioProcessor::AudioProcessor()
{
    ProcessorParameters::registerAll (*this);
    registerWaveParametersStandIn();
    applyProgram (0, true);
    documentModified = false;
}

AudioProcessor::~AudioProcessor() = default;

void AudioProcessor::registerWaveParametersStandIn()
{
    for (int i = HostParameterList::firstWaveParameter; i < HostParameterList::numParameters; ++i)
    {
        const auto* entry = HostParameterList::find (i);
        if (entry->kind == HostParameterList::reserved)
            addReservedParameters (1);
        else
            createParameter (juce::String (juce::CharPointer_UTF8 (entry->name.c_str())), entry->steps, entry->kind);
    }
}

void AudioProcessor::renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int startSample, int numSamples)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, startSample, numSamples);
}
} // namespace vn
