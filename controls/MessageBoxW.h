#pragma once

#include "controls/DialogFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
/*  The editor's message box: opens on every string event 4 (the text's first line is the title,
    the rest the message) and closes with its "OK" button, Return, Escape or a focus loss.
    Nothing waits for it. While open it covers the editor and takes every click and key.
*/
class MessageBoxW : public DialogFrame, public juce::Button::Listener
{
public:
    MessageBoxW (ControlEditor* owner, int editorWidth, int editorHeight);
    ~MessageBoxW() override;

    // Splits the text at its first line break into title and message and opens the box.
    void showText (const juce::String& text);

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void handleEvent (const Event&) override;
    void buttonClicked (juce::Button*) override;

    juce::String getTitle() const { return titleLabel->getText(); }
    juce::String getMessage() const { return message; }
    juce::Button& getOkButton() const noexcept { return *okButton; }

private:
    juce::String message;
    std::unique_ptr<juce::Button> okButton;
};
} // namespace vn
