/*
 * Keeps an on/off state per action id, flips it when that action arrives and shows it inverted on
 * the button, if there is one. Buttons and groups may be added in either order, as both go through
 * entryFor, which creates the entry and registers for its action once. Switching one id on
 * switches off the rest of its group.
 */
#include "controls/ButtonStates.h"

#include "controls/ButtonControl.h"

namespace vn
{
ButtonStates::ButtonStates (EventDispatcher* processorDispatcher)
{
    EventPoster::setDispatcher (processorDispatcher);
    EventResponder::setDispatcher (processorDispatcher);
}

ButtonStates::~ButtonStates() = default;

ButtonStates::Entry& ButtonStates::entryFor (int actionId)
{
    auto& entry = entries[actionId];
    // An entry made by a group before its button came still has to follow the button's action.
    if (! entry.listening)
    {
        entry.listening = true;
        registerForEvent (actionEventType, actionId);
    }
    return entry;
}

void ButtonStates::registerButton (ButtonControl* button, bool keepState)
{
    const int id = button->getActionId();
    // Must be read before entryFor, which inserts a missing id and would make every one seem
    // known.
    const bool known = entries.count (id) != 0;
    auto& entry = entryFor (id);
    if (known && ! keepState)
        entry.on = false;
    entry.button = button;
    if (entry.on)
        button->setToggleState (false);
}

void ButtonStates::addExclusiveGroup (std::vector<int> ids)
{
    for (int id : ids)
    {
        auto& entry = entryFor (id);
        if (! entry.exclusiveIds.empty())
            continue;
        for (int other : ids)
            if (other != id)
                entry.exclusiveIds.push_back (other);
    }
}

void ButtonStates::handleEvent (const Event& event)
{
    const auto found = entries.find (event.id);
    if (event.type != actionEventType || found == entries.end())
        return;
    auto& entry = found->second;
    // The old state goes to the button before the flip: from off, the button gets false and the
    // entry becomes on, which keeps the two opposite.
    if (entry.button != nullptr)
        entry.button->setToggleState (entry.on);
    entry.on = ! entry.on;
    if (! entry.on)
        return;
    for (int other : entry.exclusiveIds)
    {
        auto& otherEntry = entries[other];
        if (! otherEntry.on)
            continue;
        // Changed directly with no event posted, so the other id's own group is not run.
        otherEntry.on = false;
        if (otherEntry.button != nullptr)
            otherEntry.button->setToggleState (true);
    }
}

bool ButtonStates::isOn (int actionId) const
{
    const auto found = entries.find (actionId);
    return found != entries.end() && found->second.on;
}
} // namespace vn
