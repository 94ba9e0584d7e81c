/*
 * Opens through showText, called directly or from a text event, and closes through focusLost
 * whatever the cause. Closing only hides the box, so the same object shows the next text.
 */
#include "controls/MessageBoxW.h"

#include "controls/BuiltInImage.h"
#include "core/EventIds.h"

namespace vn
{
MessageBoxW::MessageBoxW (ControlEditor* owner, int editorWidth, int editorHeight)
    : DialogFrame (owner, editorWidth, editorHeight)
{
    // Takes the focus when it opens, so Return and Escape reach it.
    setWantsKeyboardFocus (true);

    okButton = makeBuiltInButton ("dialog-ok.png", 2, false);
    okButton->setTopLeftPosition (boxX + 310, boxY + 246);
    okButton->addListener (this);
    addAndMakeVisible (*okButton);

    // With no dispatcher there is nothing to register with, and only a direct showText opens the
    // box.
    if (getResponderDispatcher() != nullptr)
        registerForEvent (stringEventType, eventids::messageBoxText);
}

MessageBoxW::~MessageBoxW()
{
    okButton->removeListener (this);
}

void MessageBoxW::showText (const juce::String& text)
{
    // "Error\nDisk\nfull" gives the title "Error" and the message "Disk\nfull". Without a line
    // break the message becomes empty, which also clears the one shown before.
    const int lineBreak = text.indexOfChar ('\n');
    titleLabel->setText (lineBreak < 0 ? text : text.substring (0, lineBreak), juce::dontSendNotification);
    message = lineBreak < 0 ? juce::String() : text.substring (lineBreak + 1);
    setVisible (true);
    repaint();
    // JUCE gives the focus only to a component that is on the screen.
    if (isShowing())
        grabKeyboardFocus();
}

void MessageBoxW::handleEvent (const Event& event)
{
    if (event.type == stringEventType && event.id == eventids::messageBoxText)
        showText (static_cast<const StringEvent&> (event).text);
}

void MessageBoxW::paint (juce::Graphics& g)
{
    paintFrame (g);
    drawMessage (g, message);
}

bool MessageBoxW::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::escapeKey)
        focusLost (focusChangedDirectly);
    // Reports every key as used, so none travels on to the parent components.
    return true;
}

void MessageBoxW::focusLost (FocusChangeType)
{
    setVisible (false);
}

void MessageBoxW::buttonClicked (juce::Button*)
{
    focusLost (focusChangedDirectly);
}
} // namespace vn
