#pragma once

#include "controls/Control.h"

namespace vn
{
class Label;

/*  The current program's name at the top of a page (202 x 13), marked with "*" once the user
    changes the sound (action event 7); a new program name (string event 5) clears the mark.
*/
class PresetNameDisplay : public Control
{
public:
    PresetNameDisplay (ControlEditor* owner, const juce::String& helpText);
    ~PresetNameDisplay() override;

    void handleEvent (const Event& event) override;
    juce::String getText() const;

private:
    Label* label;
};
} // namespace vn
