#pragma once

#include "controls/DialogFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
/*  The modal question of the editor: "OK"/"Cancel", or "Yes"/"No". runModal answers 1 for OK or
    Yes, 2 for Cancel, No, Return or Escape, and 0 when the dialog lost the keyboard focus before
    any answer, or at once when it cannot be seen (its window is not on the screen); a focus loss in
    the middle of a click into the plug-in's own windows is no answer (the click is). It takes every
    key while open. Message thread only.
*/
class OkCancelDialog : public DialogFrame
{
public:
    enum Result
    {
        closed = 0,
        accepted = 1,
        refused = 2
    };

    OkCancelDialog (ControlEditor* owner, int editorWidth, int editorHeight);
    ~OkCancelDialog() override;

    int runModal (const juce::String& title, const juce::String& message, bool alternativeButtons);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;

    juce::Button& getOkButton() const noexcept { return *okButton; }
    juce::Button& getCancelButton() const noexcept { return *cancelButton; }
    juce::Button& getYesButton() const noexcept { return *yesButton; }
    juce::Button& getNoButton() const noexcept { return *noButton; }

private:
    void close (int answer);

    std::unique_ptr<juce::Button> okButton;
    std::unique_ptr<juce::Button> cancelButton;
    std::unique_ptr<juce::Button> yesButton;
    std::unique_ptr<juce::Button> noButton;
    juce::String message;
    int result = closed;
};
} // namespace vn
