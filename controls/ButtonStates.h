#pragma once

#include "core/EventPoster.h"
#include "core/EventResponder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

namespace vn
{
class ButtonControl;
class EventDispatcher;

/*  The toggle states of chosen editor buttons, kept by the processor so that they survive the
    editor, and groups of them that switch each other off. It listens on the processor's
    dispatcher to each button's action. A kept state "on" shows as the button's toggle state off
    (a new button starts toggled on, which matches "off").

    Buttons are held by safe pointers: once an editor has closed, its buttons are never touched
    again; the kept states stay. Message thread only (the actions reach it through the editor's
    tick).
*/
class ButtonStates : public EventPoster, public EventResponder
{
public:
    explicit ButtonStates (EventDispatcher* processorDispatcher);
    ~ButtonStates() override;

    ButtonStates (const ButtonStates&) = delete;
    ButtonStates& operator= (const ButtonStates&) = delete;

    // Takes the button for its action id; a button that does not keep its state resets it to off.
    void registerButton (ButtonControl* button, bool keepState);
    // For every id of the list without a group yet: the other ids of the list.
    void addExclusiveGroup (std::vector<int> ids);

    void handleEvent (const Event& event) override;

    // The kept state of an action id (false for an unknown id).
    bool isOn (int actionId) const;

private:
    struct Entry
    {
        juce::Component::SafePointer<ButtonControl> button;
        bool on = false;
        bool listening = false;
        std::vector<int> exclusiveIds;
    };

    Entry& entryFor (int actionId);

    std::map<int, Entry> entries;
};
} // namespace vn
