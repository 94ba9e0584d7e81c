#pragma once

#include "controls/Control.h"

namespace vn
{
class Button;

/*  An image button that posts its action when released over it (an IntEvent carrying intValue
    when that is not -1; with shift, the shift action where there is one), then the on or off
    event of its new toggle state. It follows two action events with its toggle state.
*/
class ButtonControl : public Control
{
public:
    ButtonControl (ControlEditor* owner, const void* png, int pngSize, int actionId, int shiftActionId,
                   const juce::String& helpText, int frames, bool toggles, int offEventId, int onEventId, int intValue);
    ~ButtonControl() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void handleEvent (const Event& event) override;

    int getActionId() const noexcept { return actionId; }
    Button& getButton() noexcept { return *button; }
    bool getToggleState() const;
    void setToggleState (bool on);  // without notification
    void addButtonListener (juce::Button::Listener* listener);

private:
    int actionId;
    int shiftActionId;
    int offEventId;
    int onEventId;
    Button* button;
    int intValue;
};
} // namespace vn
