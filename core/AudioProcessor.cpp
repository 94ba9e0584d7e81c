#include "core/AudioProcessor.h"

namespace vn
{
AudioProcessor::AudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

AudioProcessor::~AudioProcessor() = default;

const juce::String AudioProcessor::getName() const { return "Polyra2"; }

void AudioProcessor::prepareToPlay (double, int) {}

void AudioProcessor::releaseResources() {}

bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    for (int start = 0; start < n; start += maxSubBlock)
        renderSubBlock (buffer, start, std::min (maxSubBlock, n - start));
}

void AudioProcessor::renderSubBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, startSample, numSamples);
}

void AudioProcessor::getStateInformation (juce::MemoryBlock& destData) { destData.reset(); }

void AudioProcessor::setStateInformation (const void*, int) {}
} // namespace vn
