#pragma once

#include "controls/AudioControl.h"

namespace vn
{
class Menu;

/*  An image menu bound to a stepped parameter (item id i sends (i - 1) / item count) or, with an
    action id, one that posts IntEvent (action id, item id). In MIDI-learn mode the menu is
    disabled, so a click selects the control instead of opening the list.
*/
class MenuControl : public AudioControl, public juce::ComboBox::Listener
{
public:
    // A parameter menu.
    MenuControl (AudioEditorBase* editor, int parameterIndex, const void* png, int pngSize, int frames,
                 const juce::String& helpText, bool midiLearnable);
    // An action menu (no parameter; 2-band image).
    MenuControl (AudioEditorBase* editor, int actionId, const void* png, int pngSize, const juce::String& helpText);
    ~MenuControl() override;

    void setIntValue (int step) override;
    bool isMenuControl() const override { return true; }
    void handleEvent (const Event& event) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    Menu& getMenu() noexcept { return *menu; }
    int getActionId() const noexcept { return actionId; }

private:
    void attachMenu();

    int actionId;
    Menu* menu;
};
} // namespace vn
