#pragma once

#include "controls/DialogFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
/*  The modal dialog that asks for one line of text. The editor keeps one, hidden, as large as
    itself; show lifts it onto the desktop (so it takes the keys) and runs a modal loop until the
    user answers. Return keeps the text; Escape, Cancel, a click outside or a switch to another
    window give the empty text; OK gives the text. A focus loss in the middle of a click into the
    plug-in's own windows is no answer (the click is). Message thread only.
*/
class TextDialog : public DialogFrame, public juce::TextEditor::Listener
{
public:
    TextDialog (ControlEditor* owner, int editorWidth, int editorHeight);
    ~TextDialog() override;

    // The entered text, untrimmed; empty when cancelled. maxLength < 1: no limit; an empty
    // allowedCharacters allows every character. The default text is shown unfiltered.
    juce::String show (const juce::String& title, const juce::String& prompt, const juce::String& note,
                       const juce::String& defaultText, int maxLength, const juce::String& allowedCharacters);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::TextEditor& getTextField() const noexcept { return *textField; }
    juce::Button& getOkButton() const noexcept { return *okButton; }
    juce::Button& getCancelButton() const noexcept { return *cancelButton; }

protected:
    void emptyField();

    class Field;

    juce::Component::SafePointer<juce::Component> savedParent;
    juce::Rectangle<int> savedBounds;
    juce::String prompt;
    juce::String note;
    std::unique_ptr<juce::TextEditor> textField;
    std::unique_ptr<juce::Button> okButton;
    std::unique_ptr<juce::Button> cancelButton;
    bool okPressed = false;
    bool buttonPressed = false;         // a press on OK or Cancel came in this showing
    bool fieldLostToOwnClick = false;   // the field's last focus loss was a click into the plug-in's windows
    int promptHeight = 0;
};
} // namespace vn
