#include "controls/TextDialog.h"

#include "controls/BuiltInImage.h"
#include "controls/Font.h"

namespace vn
{
// The field tells the dialog, as it loses the focus, whether a click into the plug-in's own
// windows took it (its listener hears of the loss only later, when the click may be over).
class TextDialog::Field : public juce::TextEditor
{
public:
    explicit Field (TextDialog& d) : juce::TextEditor (juce::String(), (juce::juce_wchar) 0), dialog (d) {}

    void focusLost (FocusChangeType cause) override
    {
        dialog.fieldLostToOwnClick = dialog.isFocusLossFromOwnClick();
        juce::TextEditor::focusLost (cause);
    }

private:
    TextDialog& dialog;
};

TextDialog::TextDialog (ControlEditor* owner, int editorWidth, int editorHeight)
    : DialogFrame (owner, editorWidth, editorHeight)
{
    textField = std::make_unique<Field> (*this);
    // The editor's own face, with the line raised to the top of the 18-pixel field: at JUCE's
    // default indent the 2-pixel outline of the focused field covers the ends of g, j, p, q and y.
    textField->setFont (Font (2, 0));
    textField->setIndents (4, 1);
    textField->setBounds (boxX + 25, boxY + 110, 200, 18);
    textField->addListener (this);
    addAndMakeVisible (*textField);

    okButton = makeBuiltInButton ("dialog-ok.png", 2, false);
    okButton->setTopLeftPosition (boxX + boxWidth - 180, boxY + 140);
    cancelButton = makeBuiltInButton ("dialog-cancel.png", 2, false);
    cancelButton->setTopLeftPosition (boxX + boxWidth - 90, boxY + 140);
    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        button->addMouseListener (this, false);
        addAndMakeVisible (*button);
    }
}

TextDialog::~TextDialog()
{
    textField->removeListener (this);
}

juce::String TextDialog::show (const juce::String& title, const juce::String& newPrompt, const juce::String& newNote,
                               const juce::String& defaultText, int maxLength, const juce::String& allowedCharacters)
{
    titleLabel->setText (title, juce::dontSendNotification);
    prompt = newPrompt;
    note = newNote;
    textField->setInputRestrictions (juce::jmax (0, maxLength), allowedCharacters);
    textField->setText (defaultText, true);

    savedParent = getParentComponent();
    savedBounds = getBounds();
    addToDesktop (juce::ComponentPeer::windowIsTemporary);

    okPressed = false;
    buttonPressed = false;
    fieldLostToOwnClick = false;
    textField->focusGained (juce::Component::focusChangedDirectly);
    if (! runModalLoopUnlessDeleted())
        return {};

    const juce::String result = textField->getText();
    setVisible (false);
    removeFromDesktop();
    setBounds (savedBounds);
    if (savedParent != nullptr)
        savedParent->addChildComponent (this);
    return result;
}

void TextDialog::mouseDown (const juce::MouseEvent& e)
{
    okPressed = e.eventComponent == okButton.get();
    buttonPressed = true;
}

void TextDialog::paint (juce::Graphics& g)
{
    paintFrame (g);

    const int h = drawMessage (g, prompt);
    if (h != promptHeight)
    {
        promptHeight = h;
        textField->setTopLeftPosition (boxX + 25, boxY + h + 64);
        okButton->setTopLeftPosition (boxX + 25, boxY + h + 94);
        cancelButton->setTopLeftPosition (boxX + 120, boxY + h + 94);
    }

    g.setColour (juce::Colour (0xff181818));
    g.setFont (Font (2, 0));
    g.drawMultiLineText (note, boxX + 20, boxY + h + 139, 360);
}

// TextEditor::clear leaves the editor's text value behind, and a pending update of that value
// would bring the old text back; setText keeps both in step.
void TextDialog::emptyField()
{
    textField->setText ({}, false);
}

void TextDialog::focusLost (FocusChangeType)
{
    // The click that took the focus answers, if it lands on a button.
    if (isFocusLossFromOwnClick())
        return;
    emptyField();
    exitModalState (0);
}

void TextDialog::textEditorReturnKeyPressed (juce::TextEditor&)
{
    exitModalState (0);
}

void TextDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    emptyField();
    exitModalState (0);
}

// Reported after the event that moved the focus, so a press on OK has set okPressed by then.
// A report that arrives while the field has the focus again is a late one from an earlier
// showing (the field loses the focus when the dialog leaves the desktop): it must not end this one.
void TextDialog::textEditorFocusLost (juce::TextEditor&)
{
    if (textField->hasKeyboardFocus (false))
        return;
    // Lost to a click into the plug-in's windows that pressed no button (yet): the field takes
    // the focus back, so that a press on a button ends the dialog as usual.
    if (fieldLostToOwnClick && ! buttonPressed)
    {
        if (isCurrentlyModal())
            textField->grabKeyboardFocus();
        return;
    }
    if (! okPressed)
        emptyField();
    exitModalState (0);
}
} // namespace vn
