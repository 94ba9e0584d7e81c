/*
 * Wraps a copy of an event together with its forward flag and a kind tag, so that different events
 * can be handled through one base type. Each derived class passes its own tag to the base
 * constructor, and the tag tells which type of event the entry holds. The default constructors
 * make entries with a default event and forward false, which can be assigned later.
 */
#pragma once

#include "core/Event.h"

namespace vn
{
// The copy of an event that waits in a queued dispatcher's ring.
class QueuedEvent
{
public:
    enum Kind
    {
        actionKind = 1,
        intKind = 2,
        midiLearnKind = 3,
        stringKind = 4
    };

    QueuedEvent (int kind, bool forwardFlag) noexcept : queueKind (kind), forward (forwardFlag) {}
    virtual ~QueuedEvent() = default;
    QueuedEvent (const QueuedEvent&) = default;
    // Assigning through a base reference copies the tag and the flag but not the event, so assign
    // between objects of the same derived type.
    QueuedEvent& operator= (const QueuedEvent&) = default;

    int queueKind;
    bool forward;  // the forward flag given to the post
};

class QueuedActionEvent : public QueuedEvent
{
public:
    QueuedActionEvent() noexcept : QueuedEvent (actionKind, false) {}
    QueuedActionEvent (const ActionEvent& e, bool f) noexcept : QueuedEvent (actionKind, f), event (e) {}
    ActionEvent event;
};

class QueuedIntEvent : public QueuedEvent
{
public:
    QueuedIntEvent() noexcept : QueuedEvent (intKind, false) {}
    QueuedIntEvent (const IntEvent& e, bool f) noexcept : QueuedEvent (intKind, f), event (e) {}
    IntEvent event;
};

class QueuedMidiLearnEvent : public QueuedEvent
{
public:
    QueuedMidiLearnEvent() noexcept : QueuedEvent (midiLearnKind, false) {}
    QueuedMidiLearnEvent (const MidiLearnEvent& e, bool f) noexcept : QueuedEvent (midiLearnKind, f), event (e) {}
    MidiLearnEvent event;
};

class QueuedStringEvent : public QueuedEvent
{
public:
    QueuedStringEvent() noexcept : QueuedEvent (stringKind, false) {}
    QueuedStringEvent (const StringEvent& e, bool f) noexcept : QueuedEvent (stringKind, f), event (e) {}
    StringEvent event;
};
} // namespace vn
