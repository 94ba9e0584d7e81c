/*
 * Asks a modal question and hands the answer back as the return value of the call. runModal picks
 * one pair of buttons, shows the dialog and blocks in a modal loop; the mouse, key and focus
 * callbacks run inside that loop, store an answer in result and end the modal state. runModal then
 * reads result, unless the dialog was deleted meanwhile, when it returns without touching a
 * member.
 */
#include "controls/OkCancelDialog.h"

#include "controls/BuiltInImage.h"

namespace vn
{
OkCancelDialog::OkCancelDialog (ControlEditor* owner, int editorWidth, int editorHeight)
    : DialogFrame (owner, editorWidth, editorHeight)
{
    // The dialog itself holds the focus while open, so it sees every key and a focus loss.
    setWantsKeyboardFocus (true);

    okButton = makeBuiltInButton ("dialog-ok.png", 2, false);
    cancelButton = makeBuiltInButton ("dialog-cancel.png", 2, false);
    yesButton = makeBuiltInButton ("dialog-yes.png", 2, false);
    noButton = makeBuiltInButton ("dialog-no.png", 2, false);
    // Both pairs share the same two places, 220 and 310 pixels from the box's left edge, so only
    // one pair may be visible at a time.
    okButton->setTopLeftPosition (boxX + boxWidth - 180, boxY + boxHeight - 34);
    yesButton->setTopLeftPosition (boxX + boxWidth - 180, boxY + boxHeight - 34);
    cancelButton->setTopLeftPosition (boxX + boxWidth - 90, boxY + boxHeight - 34);
    noButton->setTopLeftPosition (boxX + boxWidth - 90, boxY + boxHeight - 34);
    for (auto* button : { okButton.get(), cancelButton.get(), yesButton.get(), noButton.get() })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        // Presses on a button reach this dialog's mouseDown, with the button as eventComponent.
        button->addMouseListener (this, false);
        addChildComponent (*button);
    }
}

OkCancelDialog::~OkCancelDialog() = default;

int OkCancelDialog::runModal (const juce::String& title, const juce::String& newMessage, bool alternativeButtons)
{
    // Clears the previous answer, so a loop that ends without close() yields 0.
    result = closed;
    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        button->setVisible (! alternativeButtons);
        button->setEnabled (! alternativeButtons);
    }
    for (auto* button : { yesButton.get(), noButton.get() })
    {
        button->setVisible (alternativeButtons);
        button->setEnabled (alternativeButtons);
    }
    titleLabel->setText (title, juce::dontSendNotification);
    message = newMessage;

    // A dialog nobody can see could never be answered: a window not on the screen says 0 at once.
    setVisible (true);
    if (! isShowing())
    {
        setVisible (false);
        return result;
    }
    // An editor closed inside the loop answers 0.
    if (! isCurrentlyModal (true) && ! runModalLoopUnlessDeleted())
        return 0;
    while (isCurrentlyModal (true))
        if (! runModalLoopUnlessDeleted())
            return 0;

    setVisible (false);
    return result;
}

void OkCancelDialog::close (int answer)
{
    // Stored before the modal state ends, because runModal reads result afterwards; the 0 given to
    // exitModalState is not the answer.
    result = answer;
    exitModalState (0);
    setVisible (false);
}

void OkCancelDialog::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == okButton.get() || e.eventComponent == yesButton.get())
        close (accepted);
    else if (e.eventComponent == cancelButton.get() || e.eventComponent == noButton.get())
        close (refused);
}

void OkCancelDialog::paint (juce::Graphics& g)
{
    paintFrame (g);
    drawMessage (g, message);
}

bool OkCancelDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey)
        close (refused);
    // Reports every key as used, so none travels on to a parent component.
    return true;
}

void OkCancelDialog::focusLost (FocusChangeType)
{
    // The click that took the focus answers, if it lands on a button.
    if (isFocusLossFromOwnClick())
        return;
    // Leaves result alone: it is still 0 if nothing was answered, and an answer close() has stored
    // survives.
    exitModalState (0);
    setVisible (false);
}
} // namespace vn
