/*
 * Joins a combo box to the editor in both directions. The editor's step comes in through
 * setIntValue, and the user's pick goes out through comboBoxChanged, as a posted event when the
 * action id is not 0 and as a parameter value otherwise.
 */
#include "controls/MenuControl.h"

#include "controls/Menu.h"
#include "core/EventIds.h"

namespace vn
{
MenuControl::MenuControl (AudioEditorBase* editorBase, int parameterIndex, const void* png, int pngSize, int frames,
                          const juce::String& helpText, bool midiLearnable)
    : AudioControl (editorBase, parameterIndex, helpText, false, midiLearnable),
      actionId (0),
      menu (new Menu (png, pngSize, frames))
{
    attachMenu();
}

MenuControl::MenuControl (AudioEditorBase* editorBase, int actionIdToPost, const void* png, int pngSize,
                          const juce::String& helpText)
    : AudioControl (editorBase, -1, helpText, false, false),
      actionId (actionIdToPost),
      menu (new Menu (png, pngSize, 2))
{
    attachMenu();
}

MenuControl::~MenuControl()
{
    // The menu is a raw pointer owned as a child component, so the listener has to come off before
    // deleteAllChildren deletes it.
    menu->removeListener (this);
    deleteAllChildren();
}

void MenuControl::attachMenu()
{
    menu->addListener (this);
    // Clicks on the menu and its text reach the MIDI-learn handling.
    menu->addMouseListener (this, true);
    addAndMakeVisible (menu);
    setSize (menu->getWidth(), menu->getHeight());
}

void MenuControl::setIntValue (int step)
{
    // Steps count from 0 and ids from 1. Without a notification, a value from the editor is not
    // sent straight back to it.
    menu->setSelectedId (step + 1, juce::dontSendNotification);
}

void MenuControl::handleEvent (const Event& event)
{
    if (event.type == actionEventType && event.id == eventids::midiLearnModeOn)
        menu->setEnabled (false);
    else if (event.type == actionEventType && event.id == eventids::midiLearnModeOff)
        menu->setEnabled (true);
    AudioControl::handleEvent (event);
}

void MenuControl::comboBoxChanged (juce::ComboBox* box)
{
    const int selected = box->getSelectedId();
    if (actionId != 0)
        postIntEvent (actionId, selected, 0);
    else
        setParameterNotifyingHost (static_cast<float> (selected - 1) / static_cast<float> (box->getNumItems()));
}
} // namespace vn
