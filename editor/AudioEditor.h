#pragma once

#include "controls/AudioEditorBase.h"
#include "presets/Preset.h"
#include "presets/PresetListener.h"

#include <array>
#include <vector>

namespace vn
{
class ButtonControl;
class ImagePanel;
class InfoLabel;
class KnobUnit;
class Label;
class MacrosControl;
class PresetDetails;
class PresetFilter;
class PresetLine;
class PresetNameDisplay;
class ProfileDialog;
class ProgressPanel;
class Splash;
class PresetManager;
class ShapeToolbar;
class WaveControl;
class WaveEgControl;
class WaveProcessor;
struct WavePortGroup;

/*  The plug-in window on the editor base, 975 x 728: the synth page with every sound control,
    bound to its host parameter by name, the modulation matrix, the wave and envelope editors with
    their toolbars, the macro knobs and panel, the info area and the splash; above it the browser
    page of the preset library (26 rows, filter bar, details, paging, sync progress, its own info
    line and macro knobs), and on both pages a top bar with the program name between the
    previous and next buttons. It keeps what the window is built from: the wave processor with its
    wave data and the ports of every wave point, and the preset manager that the processor hands
    it after it opened.

    The parameter hook holds the rules that enable, disable, show and hide controls as stepped
    parameters change; the event handler switches pages, opens the shape editor's pages, names
    the macros and carries out the browser's commands. As preset listener it loads, saves and
    steps through presets and fills the list; the five sync operations only store their values
    (under a small lock, from any thread) for the timer to show.

    Message thread. Its destructor leaves the preset manager, then the processor (the base's
    detach), before any of its own parts goes. Every control is a child of its page and goes
    with it.
*/
class AudioEditor : public AudioEditorBase, public PresetListener
{
public:
    static const char* const updateAddress;

    // wavePorts: the 19 waves' port groups, as the processor keeps them; either may be null.
    AudioEditor (AudioProcessorBase& processor, WaveProcessor* waveProcessor, const WavePortGroup* wavePorts);
    ~AudioEditor() override;

    static constexpr int numPresetRows = 26;

    // Fills the filter bar from the manager's filters and the list, with the rows' moderator
    // mode off; no preset details yet.
    void setPresetManager (PresetManager* manager);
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
    KnobUnit* getBrowserMacroKnob (int macro) const noexcept;

    ImagePanel* getBrowserPage() const noexcept { return browserPage; }
    InfoLabel* getBrowserInfoLabel() const noexcept { return browserInfoLabel; }
    PresetFilter* getPresetFilter() const noexcept { return presetFilter; }
    PresetDetails* getPresetDetails() const noexcept { return presetDetails; }
    PresetLine* getPresetRow (int row) const noexcept;
    Label* getMorePresetsLabel() const noexcept { return morePresetsLabel; }
    Label* getPageLabel() const noexcept { return pageLabel; }
    ProgressPanel* getProgressPanel() const noexcept { return progressPanel; }
    ProfileDialog* getProfileDialog() const noexcept { return profileDialog; }
    ButtonControl* getSyncButton() const noexcept { return syncButton; }
    // The top-bar, paging and name-line buttons by their action id (the name-line arrows of
    // the synth page, or of the browser page with onBrowserPage); null for an unknown id.
    ButtonControl* getTopButton (int actionId, bool onBrowserPage = false) const noexcept;
    PresetNameDisplay* getNameDisplay (bool onBrowserPage) const noexcept;

    // The dependent-control rules of the stepped parameters.
    void parameterIntChanged (int parameterIndex, int step) override;
    void handleEvent (const Event& event) override;
    void timerCallback() override;

    //==============================================================================
    // PresetListener
    void loadPreset (const juce::String& hash, const juce::String& name) override;
    void setPresetTag (const juce::String& hash, int tag) override;
    void setPresetRating (const juce::String& hash, int rating) override;
    void setPresetPublic (const juce::String& hash, bool isPrivate) override;
    void renameLocalPreset (const juce::String& hash, const juce::String& name) override;
    void showFamilyTree (const juce::String& hash) override;
    void showPresetDetails (const Preset* preset) override;
    void setPresetVerified (const juce::String& hash, bool verified) override;
    void renamePreset (const juce::String& hash, const juce::String& name) override;
    void changePresetAuthor (const juce::String& hash, const juce::String& author) override;
    void deletePreset (const juce::String& hash) override;
    void refreshPresetList (bool jumpToSelected) override;
    void syncStarted() override;
    void syncFinished() override;
    void setCancelButtonVisible (bool visible) override;
    void setProgress (float progress) override;
    void setStatusText (const juce::String& text) override;

    //==============================================================================
    // The browser's and the top bar's commands.
    void saveCurrentPreset();
    void loadAdjacentPreset (bool next);
    void showProfileDialog();
    void showPresetBrowser();
    void showSynthPage();
    void showFirstPage();
    void showPreviousPage();
    void showNextPage();
    void showLastPage();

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
    void createDialogs();
    void subscribe();

    // The top bars, the browser page with everything on it, both name lines and the program name.
    void createTopBars();
    void createBrowserPage();
    void createNameLine (juce::Component* page, int side);
    void postProgramName();
    bool handleBrowserEvent (const Event& event);
    void goToPage (int page);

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

    ImagePanel* browserPage = nullptr;
    InfoLabel* browserInfoLabel = nullptr;
    PresetFilter* presetFilter = nullptr;
    PresetDetails* presetDetails = nullptr;
    std::array<PresetLine*, numPresetRows> presetRows {};
    Label* morePresetsLabel = nullptr;
    Label* pageLabel = nullptr;
    ProgressPanel* progressPanel = nullptr;
    ButtonControl* syncButton = nullptr;
    ProfileDialog* profileDialog = nullptr;
    std::vector<ButtonControl*> topButtons;          // both top bars and the paging buttons
    std::array<ButtonControl*, 4> nameLineButtons {};  // previous, next: synth page, then browser page
    std::array<PresetNameDisplay*, 2> nameDisplays {};
    // The rows' records: a copy of the manager's page, which the rows write their changes into.
    std::vector<Preset> pageRecords;
    bool adjacentLoadActive = false;

    // The sync hand-over, written by the five sync operations, read and cleared by the timer.
    juce::SpinLock syncHandOverLock;
    bool syncStartedPending = false;
    bool syncFinishedPending = false;
    bool progressPending = false;
    float progressValue = 0.0f;
    bool statusPending = false;
    juce::String statusTextValue;
    bool cancelButtonPending = false;
    bool cancelButtonVisibleValue = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditor)
};
} // namespace vn
