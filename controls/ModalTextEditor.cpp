/*
 * Editing runs between focusGained and focusLost. Gaining the focus saves the text, parent and
 * bounds and moves the field into its own window; losing it checks the text and undoes the move.
 * Return and Escape call focusLost themselves before passing the focus on, so the field is back in
 * its parent by then.
 */
#include "controls/ModalTextEditor.h"

namespace vn
{
// A password character of 0 makes JUCE show the text as typed.
ModalTextEditorBase::ModalTextEditorBase (bool emptyAllowed)
    : juce::TextEditor ("ModalTextEditor", (juce::juce_wchar) 0), allowEmpty (emptyAllowed)
{
}

ModalTextEditorBase::~ModalTextEditorBase() = default;

juce::String ModalTextEditorBase::getText() const
{
    return juce::TextEditor::getText().trim();
}

std::unique_ptr<juce::ComponentTraverser> ModalTextEditorBase::createKeyboardFocusTraverser()
{
    return std::make_unique<EmptyKeyboardFocusTraverser>();
}

void ModalTextEditorBase::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
    savedText = getText();
}

void ModalTextEditorBase::focusLost (FocusChangeType cause)
{
    // The trimmed text is tested, so a field holding only spaces counts as empty. The old text
    // returns before JUCE handles the loss, so an owner committing on focus loss reads that text.
    if (! allowEmpty && getText().isEmpty())
        setText (savedText, true);
    juce::TextEditor::focusLost (cause);
}

void ModalTextEditorBase::passFocusOn()
{
    moveKeyboardFocusToSibling (true);
    setHighlightedRegion ({});
}

void ModalTextEditorBase::textEditorReturnKeyPressed (juce::TextEditor&)
{
    passFocusOn();
}

void ModalTextEditorBase::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    setText (savedText, true);
    passFocusOn();
}

void ModalTextEditorBase::textEditorFocusLost (juce::TextEditor&)
{
    setHighlightedRegion ({});
}

ModalTextEditor::ModalTextEditor (juce::Component* owner, bool emptyAllowed) : ModalTextEditorBase (emptyAllowed)
{
    // A click on the owner takes the focus and so ends the editing.
    if (owner != nullptr)
    {
        owner->setWantsKeyboardFocus (true);
        owner->setMouseClickGrabsKeyboardFocus (true);
    }
    setOpaque (false);
    addListener (this);
    setPopupMenuEnabled (false);

    stayInPlace = hostKeepsFieldsInPlace (
        juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName());

    // Called on juce::Component because the two members already hold these colours.
    juce::Component::setColour (juce::TextEditor::textColourId, normalTextColour);
    juce::Component::setColour (juce::TextEditor::highlightColourId, editingTextColour);
}

ModalTextEditor::~ModalTextEditor()
{
    removeListener (this);
}

bool ModalTextEditor::hostKeepsFieldsInPlace (const juce::String& executableName)
{
    return executableName.containsIgnoreCase ("SONAR") || executableName.containsIgnoreCase ("BitBridge");
}

void ModalTextEditor::setColour (int colourId, juce::Colour colour)
{
    // The switches between normal and editing colour bypass this method; through it, the editing
    // colour would be remembered as the normal one.
    juce::Component::setColour (colourId, colour);
    if (colourId == juce::TextEditor::textColourId)
        normalTextColour = colour;
    else if (colourId == juce::TextEditor::highlightColourId)
        editingTextColour = colour;
}

void ModalTextEditor::focusGained (FocusChangeType cause)
{
    ModalTextEditorBase::focusGained (cause);
    if (stayInPlace)
    {
        grabKeyboardFocus();
        return;
    }
    // A further focus gain while the field has its own window must not overwrite the saved parent,
    // which would then be null.
    if (! isOnDesktop())
    {
        // Both are read before addToDesktop, which detaches the field from its parent and gives it
        // screen coordinates.
        savedParent = getParentComponent();
        savedBounds = getBounds();
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        juce::Component::setColour (juce::TextEditor::textColourId, editingTextColour);
        // A new text colour does not reach characters already in the field; applying the font
        // again recolours them.
        applyFontToAllText (getFont());
        // The new window must hold the focus.
        grabKeyboardFocus();
    }
    repaint();
}

void ModalTextEditor::returnToParent()
{
    // The safe pointer turns null if the parent was deleted during editing, and then there is
    // nowhere to return to.
    if (stayInPlace || ! isOnDesktop() || savedParent == nullptr)
        return;
    savedParent->addChildComponent (this);
    juce::Component::setColour (juce::TextEditor::textColourId, normalTextColour);
    applyFontToAllText (getFont());
    setBounds (savedBounds);
    setHighlightedRegion ({});
    setCaretPosition (0);
}

void ModalTextEditor::focusLost (FocusChangeType cause)
{
    ModalTextEditorBase::focusLost (cause);
    if (! stayInPlace)
    {
        returnToParent();
        repaint();
    }
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void ModalTextEditor::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // The return to the parent comes first, because JUCE passes the focus on through the parent
    // component, and a field on the desktop has none.
    focusLost (focusChangedDirectly);
    ModalTextEditorBase::textEditorReturnKeyPressed (editor);
}

void ModalTextEditor::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    focusLost (focusChangedDirectly);
    ModalTextEditorBase::textEditorEscapeKeyPressed (editor);
}
} // namespace vn
