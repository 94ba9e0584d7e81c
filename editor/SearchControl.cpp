/*
 * Couples a text field and a clear button so that each text change leaves by one route. Typing,
 * setText and the clear button all alter the editor, whose change callback, textEditorTextChanged,
 * posts the whole text under eventId. No other method posts, which keeps the field and its
 * listeners in step.
 */
#include "editor/SearchControl.h"

#include "controls/BuiltInImage.h"
#include "controls/DialogFrame.h"
#include "controls/Font.h"
#include "controls/ModalTextEditor.h"
#include "controls/Palette.h"

namespace vn
{
SearchControl::SearchControl (ControlEditor* owner, juce::Component* focusOwner, int id, const juce::String& placeholder)
    : Control (owner, {}), textEditor (new ModalTextEditor (focusOwner, true)), clearButton (nullptr), eventId (id)
{
    textEditor->setFont (Font (1, 0));
    textEditor->setTextToShowWhenEmpty (placeholder, disabledTextColour);
    textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    textEditor->setColour (juce::TextEditor::textColourId, textColour);
    textEditor->setColour (juce::TextEditor::highlightColourId, accentColour);
    textEditor->setColour (juce::CaretComponent::caretColourId, accentColour);
    // At most 50 characters, taken from the set that names may use.
    textEditor->setInputRestrictions (50, allowedNameCharacters);
    textEditor->addListener (this);
    addAndMakeVisible (textEditor);

    // The raw pointer takes over ownership from the smart pointer; deleteAllChildren in the
    // destructor frees the button together with the editor.
    clearButton = makeBuiltInButton ("cross-button.png", 2, false).release();
    clearButton->addListener (this);
    addAndMakeVisible (clearButton);
}

SearchControl::~SearchControl()
{
    deleteAllChildren();
}

void SearchControl::place (int y)
{
    setBounds (5, y, 192, 22);
    textEditor->setBounds (0, 0, 176, 16);
    // The editor ends at x 176, which leaves one pixel before the button.
    clearButton->setTopLeftPosition (177, 3);
}

void SearchControl::setText (const juce::String& text)
{
    textEditor->setText (text, true);
}

juce::String SearchControl::getText() const
{
    // The qualified name calls JUCE's own getText, even if ModalTextEditor declares one too.
    return textEditor->juce::TextEditor::getText();
}

void SearchControl::textEditorTextChanged (juce::TextEditor&)
{
    postStringEvent (eventId, getText());
}

void SearchControl::buttonClicked (juce::Button*)
{
    textEditor->setText ({}, true);
}
} // namespace vn
