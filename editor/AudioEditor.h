#pragma once

#include "controls/AudioEditorBase.h"

#include <array>

namespace vn
{
class ButtonControl;
class KnobUnit;
class MacrosControl;
class Splash;
class PresetManager;
class ShapeToolbar;
class WaveControl;
class WaveEgControl;
class WaveProcessor;
struct WavePortGroup;

/*  The plug-in window on the editor base, 975 x 728: the synth page with every sound control,
    bound to its host parameter by name, the modulation matrix, the wave and envelope editors with
    their toolbars, the macro knobs and panel, the info area and the splash. It keeps what the window is built from: the
    wave processor with its wave data and the ports of every wave point, and the preset manager
    that the processor hands it after it opened.

    The parameter hook holds the rules that enable, disable, show and hide controls as stepped
    parameters change; the event handler opens the shape editor's pages and names the macros.

    Message thread. Its destructor leaves the processor first (the base's detach), before any of
    its own parts goes. Every control is a child of its page and goes with it.
*/
class AudioEditor : public AudioEditorBase
{
public:
    static const char* const updateAddress;

    // wavePorts: the 19 waves' port groups, as the processor keeps them; either may be null.
    AudioEditor (AudioProcessorBase& processor, WaveProcessor* waveProcessor, const WavePortGroup* wavePorts);
    ~AudioEditor() override;

    void setPresetManager (PresetManager* manager) { presetManager = manager; }
    PresetManager* getPresetManager() const noexcept { return presetManager; }
    WaveProcessor* getWaveProcessor() const noexcept { return waveProcessor; }
    const WavePortGroup* getWavePorts() const noexcept { return wavePorts; }

    void paint (juce::Graphics& g) override;

    WaveControl* getWaveControl() const noexcept { return waveControl; }
    WaveEgControl* getWaveEgControl() const noexcept { return waveEgControl; }
    ShapeToolbar* getWaveToolbar() const noexcept { return waveToolbar; }
    ShapeToolbar* getEnvelopeToolbar() const noexcept { return envelopeToolbar; }
    // The show button of action 82 to 94, null for any other id.
    ButtonControl* getShowButton (int actionId) const noexcept;
    KnobUnit* getSynthMacroKnob (int macro) const noexcept;
    MacrosControl* getMacroPanel() const noexcept { return macroPanel; }
    Splash* getSplash() const noexcept { return splash; }

    // The dependent-control rules of the stepped parameters.
    void parameterIntChanged (int parameterIndex, int step) override;
    void handleEvent (const Event& event) override;

    // Pages 0-9 the ten waves, 10-12 the three envelopes; set through the host.
    void setWaveEditorPage (int page);
    void setMacroName (int macro, const juce::String& name);

private:
    struct RuleIndices;

    void createGlobalSettings();
    void createVoiceSettings();
    void createOscillators();
    void createEnvelopes();
    void createLfos();
    void createFilters();
    void createModulation();
    void createShapeEditors();
    void createInfoArea();
    void createMacros();
    void createSplash();
    void subscribe();

    // Registers the control under the parameter and hands it the parameter's current value.
    void bindToCurrentValue (AudioControl* control, int parameterIndex);
    int currentStep (int parameterIndex) const;
    void applyOscillatorRule (int oscillator);
    void applyLfoRule (int lfo);
    void applyEnvelopeGroupRule (int envelope);
    void showWavePage (int actionId);

    WaveProcessor* waveProcessor;
    const WavePortGroup* wavePorts;
    PresetManager* presetManager = nullptr;
    std::unique_ptr<RuleIndices> rules;

    std::array<KnobUnit*, 4> volumeKnobs {};
    std::array<KnobUnit*, 8> envelopeKnobs {};  // attack, decay, loop, release; EG 1 then EG 2 in each
    std::array<ButtonControl*, 13> showButtons {};
    ShapeToolbar* waveToolbar = nullptr;
    ShapeToolbar* envelopeToolbar = nullptr;
    WaveControl* waveControl = nullptr;
    WaveEgControl* waveEgControl = nullptr;
    std::array<KnobUnit*, 4> synthMacroKnobs {};
    std::array<KnobUnit*, 4> browserMacroKnobs {};
    MacrosControl* macroPanel = nullptr;
    Splash* splash = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditor)
};
} // namespace vn
