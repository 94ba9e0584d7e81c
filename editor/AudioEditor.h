#pragma once

#include "controls/AudioEditorBase.h"

namespace vn
{
class PresetManager;
class WaveProcessor;
struct WavePortGroup;

/*  The plug-in window on the editor base, 975 x 728. It keeps what the window is built from: the
    wave processor with its wave data and the ports of every wave point, and the preset manager
    that the processor hands it after it opened. For now the window is an empty frame.

    Message thread. Its destructor leaves the processor first (the base's detach), before any of
    its own parts goes.
*/
class AudioEditor : public AudioEditorBase
{
public:
    // wavePorts: the 19 waves' port groups, as the processor keeps them; either may be null.
    AudioEditor (AudioProcessorBase& processor, WaveProcessor* waveProcessor, const WavePortGroup* wavePorts);
    ~AudioEditor() override;

    void setPresetManager (PresetManager* manager) { presetManager = manager; }
    PresetManager* getPresetManager() const noexcept { return presetManager; }
    WaveProcessor* getWaveProcessor() const noexcept { return waveProcessor; }
    const WavePortGroup* getWavePorts() const noexcept { return wavePorts; }

    void paint (juce::Graphics& g) override;

private:
    WaveProcessor* waveProcessor;
    const WavePortGroup* wavePorts;
    PresetManager* presetManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditor)
};
} // namespace vn
