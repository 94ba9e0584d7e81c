#pragma once

#include "core/AudioProcessorBase.h"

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

private:
    // Until the wave processor exists, the wave-point parameters (453-2732) are registered as
    // standalone ports in their place, so hosts see the full list.
    void registerWaveParametersStandIn();
};
} // namespace vn
