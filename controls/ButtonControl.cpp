/*
 * Wraps an image button and turns mouse releases on it into events. The control listens to its
 * child button, so mouseUp sees the click, posts the action and then the event for the resulting
 * toggle state. Incoming on and off events go the other way and set the button without notifying
 * its listeners.
 */
#include "controls/ButtonControl.h"

#include "controls/Button.h"

namespace vn
{
ButtonControl::ButtonControl (ControlEditor* owner, const void* png, int pngSize, int actionIdToPost, int shiftAction,
                              const juce::String& helpText, int frames, bool toggles, int offEvent, int onEvent,
                              int intValueToPost)
    : Control (owner, helpText),
      actionId (actionIdToPost),
      shiftActionId (shiftAction),
      offEventId (offEvent),
      onEventId (onEvent),
      button (new Button (png, pngSize, frames, toggles)),
      intValue (intValueToPost)
{
    addAndMakeVisible (button);
    // Events heard this way carry the button's coordinates, which is why mouseUp converts them
    // first.
    button->addMouseListener (this, false);
    setSize (button->getWidth(), button->getHeight());
    if (offEventId != 0)
        registerForEvent (actionEventType, offEventId);
    if (onEventId != 0)
        registerForEvent (actionEventType, onEventId);
}

ButtonControl::~ButtonControl()
{
    // The button is held by a raw pointer and is deleted here as a child.
    deleteAllChildren();
}

void ButtonControl::mouseUp (const juce::MouseEvent& event)
{
    if (! getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        return;

    if (event.mods.isShiftDown() && shiftActionId != 0)
    {
        // -1 marks the absence of a value, so 0 is still sent as an int event.
        if (intValue == -1)
            postActionEvent (shiftActionId);
        else
            postIntEvent (shiftActionId, intValue, 0);
    }
    else if (intValue != -1)
        postIntEvent (actionId, intValue, 0);
    else if (actionId != 0)
        postActionEvent (actionId);

    // A toggling button has flipped already: JUCE runs its own mouseUp before its listeners'.
    const int followId = button->getToggleState() ? onEventId : offEventId;
    if (followId != 0)
        postActionEvent (followId);
}

void ButtonControl::handleEvent (const Event& event)
{
    // Only the off id clears the button; the on id, the other one registered for, sets it.
    button->setToggleState (event.id != offEventId, juce::dontSendNotification);
}

bool ButtonControl::getToggleState() const
{
    return button->getToggleState();
}

void ButtonControl::setToggleState (bool on)
{
    button->setToggleState (on, juce::dontSendNotification);
}

void ButtonControl::addButtonListener (juce::Button::Listener* listener)
{
    button->addListener (listener);
}
} // namespace vn
