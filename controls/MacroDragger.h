#pragma once

#include "controls/Control.h"

namespace vn
{
/*  The drag handle of one macro target slot (0 to 31): pressing it tells every control that
    takes macro targets to show itself as a target (action 119), dragging starts the editor's drag
    with the slot number as its description, releasing ends the show (120). The control it is
    dropped on assigns the slot.
*/
class MacroDragger : public Control
{
public:
    MacroDragger (ControlEditor* container, int slot, const juce::String& helpText);

    int getSlot() const noexcept { return slot; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    ControlEditor* container;
    juce::Image image;
    int slot;
};
} // namespace vn
