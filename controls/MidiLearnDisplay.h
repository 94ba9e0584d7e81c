#pragma once

#include "controls/Control.h"

#include <memory>

namespace vn
{
class ButtonControl;

/*  The badge beside the control selected in MIDI learn: the number of the controller bound to
    its parameter ("Off" when none) and a button that removes that binding. Controller 0 is a
    controller like any other. Once learn mode ends the badge holds no binding, so a late click
    removes nothing.
*/
class MidiLearnDisplay : public Control, public juce::Button::Listener
{
public:
    explicit MidiLearnDisplay (ControlEditor* owner);
    ~MidiLearnDisplay() override;

    void paint (juce::Graphics&) override;
    void handleEvent (const Event&) override;
    void buttonClicked (juce::Button*) override;

    juce::String getShownText() const { return ccLabel->getText(); }
    ButtonControl& getRemoveButton() const noexcept { return *removeButton; }

private:
    std::unique_ptr<ButtonControl> removeButton;
    std::unique_ptr<juce::Label> ccLabel;
    int cc = -1;
    int parameterIndex = -1;
};
} // namespace vn
