#pragma once

#include "controls/AudioEditorBase.h"

#include <memory>

namespace vn
{
class PresetManager;
class ShapeToolbar;
class WaveControl;
class WaveEgControl;
class WaveProcessor;
struct WavePortGroup;

/*  The plug-in window on the editor base, 975 x 728. It keeps what the window is built from: the
    wave processor with its wave data and the ports of every wave point, and the preset manager
    that the processor hands it after it opened. For now the window holds the wave and envelope
    editors with their toolbars, one pair shown as "Visible Wave" picks, and nothing else.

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

    WaveControl* getWaveControl() const noexcept { return waveControl.get(); }
    WaveEgControl* getWaveEgControl() const noexcept { return waveEgControl.get(); }
    ShapeToolbar* getWaveToolbar() const noexcept { return waveToolbar.get(); }
    ShapeToolbar* getEnvelopeToolbar() const noexcept { return envelopeToolbar.get(); }

    // "Visible Wave": pages 0-9 show the wave editor and its toolbar, 10-12 the envelope ones.
    void parameterIntChanged (int parameterIndex, int step) override;

private:
    void createShapeEditors();
    // Registers the control under the parameter and hands it the parameter's current value.
    void bindToCurrentValue (AudioControl* control, int parameterIndex);

    WaveProcessor* waveProcessor;
    const WavePortGroup* wavePorts;
    PresetManager* presetManager = nullptr;
    std::unique_ptr<WaveControl> waveControl;
    std::unique_ptr<WaveEgControl> waveEgControl;
    std::unique_ptr<ShapeToolbar> waveToolbar;
    std::unique_ptr<ShapeToolbar> envelopeToolbar;
    int pageParameter = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditor)
};
} // namespace vn
