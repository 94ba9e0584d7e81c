#pragma once

#include "controls/Control.h"

namespace vn
{
class Button;
class ModalTextEditor;

/*  One search field of the filter bar with a clear button (192 x 22). Every change of its text,
    typed, cleared or set, posts the whole text as string event eventId.
*/
class SearchControl : public Control, public juce::TextEditor::Listener, public juce::Button::Listener
{
public:
    SearchControl (ControlEditor* owner, juce::Component* focusOwner, int eventId, const juce::String& placeholder);
    ~SearchControl() override;

    void place (int y);
    // With change notification: the event is posted.
    void setText (const juce::String& text);
    juce::String getText() const;

    ModalTextEditor& getTextEditor() const noexcept { return *textEditor; }
    Button& getClearButton() const noexcept { return *clearButton; }

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}

private:
    ModalTextEditor* textEditor;
    Button* clearButton;
    int eventId;
};
} // namespace vn
