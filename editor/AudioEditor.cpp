#include "editor/AudioEditor.h"

namespace vn
{
AudioEditor::AudioEditor (AudioProcessorBase& processor, WaveProcessor* waves, const WavePortGroup* ports)
    : AudioEditorBase (processor), waveProcessor (waves), wavePorts (ports)
{
    setOpaque (true);
    finishLayout();
}

AudioEditor::~AudioEditor() { detachFromProcessor(); }

void AudioEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
} // namespace vn
