#pragma once

#include "controls/ShapeEditorControl.h"

#include <memory>

namespace vn
{
/*  The oscillator wave editor: one 930 x 187 shape editor showing the wave that "Visible Wave"
    picks, and the wave toolbar's actions. The editor registers it under every point parameter of
    the ten oscillator waves and under "Visible Wave"; host values go straight to the shape
    editor. Toolbar events arrive by id only, also while the control is hidden.
*/
class WaveControl : public ShapeEditorControl
{
public:
    static constexpr int left = 30;
    static constexpr int top = 46;

    WaveControl (AudioEditorBase* editor, WaveData* waveData, int parameterIndex, float readoutMin, float readoutMax,
                 juce::Colour lineColour, const juce::String& helpText);
    ~WaveControl() override;

    void parameterIntChanged (int parameterIndex, int step) override;
    void parameterValueChanged (int parameterIndex, float value) override;
    void handleEvent (const Event& event) override;

    WaveComponent& getWaveComponent() const noexcept { return *waveComponent; }

    // The action events the control answers, in the order it registers for them.
    static const int subscribedActions[];
    static const int numSubscribedActions;

private:
    std::unique_ptr<WaveComponent> waveComponent;
};
} // namespace vn
