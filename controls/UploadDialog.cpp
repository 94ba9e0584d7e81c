/*
 * Adds a private switch to the text dialog and returns its state together with the entered name.
 * The switch sits inside the dialog but has to stay out of its focus and click handling, so it
 * takes no focus and its clicks are filtered out before the base class sees them. show waits in
 * the base's modal loop and reads the switch afterwards; setVisible clears the switch when the
 * dialog appears.
 */
#include "controls/UploadDialog.h"

#include "controls/DialogFrame.h"
#include "controls/Palette.h"

namespace vn
{
UploadDialog::UploadDialog (ControlEditor* owner, int editorWidth, int editorHeight)
    : TextDialog (owner, editorWidth, editorHeight)
{
    privateSwitch = std::make_unique<juce::ToggleButton> ("Keep private (do not share)");
    privateSwitch->setBounds (boxX + 191, boxY + 15, 200, 17);
    privateSwitch->setColour (juce::ToggleButton::textColourId, textColour);
    // Clicking it must not take the focus from the field, which would end the dialog.
    privateSwitch->setWantsKeyboardFocus (false);
    privateSwitch->setMouseClickGrabsKeyboardFocus (false);
    privateSwitch->addMouseListener (this, false);
    addAndMakeVisible (*privateSwitch);
}

UploadDialog::~UploadDialog()
{
    privateSwitch->removeMouseListener (this);
}

UploadResult UploadDialog::show (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                 const juce::String& defaultText)
{
    const juce::Component::SafePointer<UploadDialog> alive (this);
    UploadResult result;
    result.name = TextDialog::show (title, prompt, note, defaultText, maxNameLength, allowedNameCharacters);
    // Closed with the editor inside the loop.
    if (alive == nullptr)
        return {};
    // Hiding leaves the switch as it was, so it can still be read here. A cancelled dialog gives
    // an empty name with whatever state the switch had.
    result.isPrivate = privateSwitch->getToggleState();
    return result;
}

void UploadDialog::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != privateSwitch.get())
        TextDialog::mouseDown (e);
}

void UploadDialog::setVisible (bool shouldBeVisible)
{
    juce::Component::setVisible (shouldBeVisible);
    if (shouldBeVisible && privateSwitch != nullptr)
        privateSwitch->setToggleState (false, juce::dontSendNotification);
}
} // namespace vn
