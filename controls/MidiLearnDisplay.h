#pragma once

#include "controls/Control.h"

#include <memory>

namespace vn
{
class PanelButton;

/*  The badge beside the control selected in MIDI learn: the number of the controller bound to
    its parameter ("Off" when none) and a button that removes that binding. Controller 0 is a
    controller like any other. Once learn mode ends the badge holds no binding, so a late click
    removes nothing.
*/
class MidiLearnDisplay : public Control
{
public:
    explicit MidiLearnDisplay (ControlEditor* owner);
    ~MidiLearnDisplay() override;

    void paint (juce::Graphics&) override;
    void handleEvent (const Event&) override;
    void buttonClicked();

    juce::String getShownText() const { return ccLabel->getText(); }
    PanelButton& getRemoveButton() const noexcept { return *removeButton; }

private:
    std::unique_ptr<PanelButton> removeButton;
    std::unique_ptr<juce::Label> ccLabel;
    int cc = -1;
    int parameterIndex = -1;
};
} // namespace vn
