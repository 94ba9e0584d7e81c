#pragma once

#include "core/AudioProcessorBase.h"
#include "synth/WaveProcessor.h"

namespace vn
{
/*  The processor the host gets. For now it has the whole host interface with all 2,733
    parameters and the state document, and renders silence; the synthesizer's processor chain
    takes its place as it is built.
*/
class AudioProcessor : public AudioProcessorBase
{
public:
    AudioProcessor();
    ~AudioProcessor() override;

    void renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples) override;

    // The ports registered for every wave point, for the editor's wave controls.
    WavePortGroup wavePorts[WaveProcessor::numWaves];
};
} // namespace vn
