#pragma once

#include "controls/TextDialog.h"
#include "core/EditorInterface.h"

namespace vn
{
/*  The text dialog for saving a new preset: a name of at most 50 name characters and a switch
    in the title band that keeps the preset private. Every showing starts with the switch off.
*/
class UploadDialog : public TextDialog
{
public:
    UploadDialog (ControlEditor* owner, int editorWidth, int editorHeight);
    ~UploadDialog() override;

    UploadResult show (const juce::String& title, const juce::String& prompt, const juce::String& note,
                       const juce::String& defaultText);

    void mouseDown (const juce::MouseEvent&) override;
    void setVisible (bool shouldBeVisible) override;

    juce::ToggleButton& getPrivateSwitch() const noexcept { return *privateSwitch; }

private:
    std::unique_ptr<juce::ToggleButton> privateSwitch;
};
} // namespace vn
