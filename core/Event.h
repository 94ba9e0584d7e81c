#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
class AudioControl;

// Type codes of the bus events (4 and 5 are not used).
enum EventType
{
    actionEventType = 1,
    intEventType = 2,
    midiLearnEventType = 3,
    stringEventType = 6
};

// A small value message on the event bus. Built by the poster (usually as a temporary); a
// dispatcher never keeps it: it delivers it before the post returns or copies it into a ring.
class Event
{
public:
    Event (int eventType, int eventId) noexcept : type (eventType), id (eventId) {}
    virtual ~Event() = default;
    Event (const Event&) = default;
    Event& operator= (const Event&) = default;

    int type;
    int id;
};

// The id alone is the message.
class ActionEvent : public Event
{
public:
    explicit ActionEvent (int eventId = 0) noexcept : Event (actionEventType, eventId) {}
};

class IntEvent : public Event
{
public:
    IntEvent (int eventId = 0, int v = 0, int v2 = 0) noexcept
        : Event (intEventType, eventId), value (v), value2 (v2) {}

    int value;
    int value2;
};

// source is the control that posted it (null when the processor posts); the processor side must
// never dereference it.
class MidiLearnEvent : public Event
{
public:
    MidiLearnEvent (int eventId = 0, AudioControl* sourceControl = nullptr, int controller = -1,
                    int controllerValue = -1, int parameter = -1, bool cellGroup = false) noexcept
        : Event (midiLearnEventType, eventId),
          source (sourceControl),
          cc (controller),
          ccValue (controllerValue),
          parameterIndex (parameter),
          isCellGroup (cellGroup) {}

    AudioControl* source;
    int cc;              // MIDI controller number
    int ccValue;         // controller value, -1 where none
    int parameterIndex;  // host parameter index, -1 where none
    bool isCellGroup;
};

// The text is reference-counted: copies share it, so queuing one allocates nothing.
class StringEvent : public Event
{
public:
    StringEvent (int eventId = 0, const juce::String& t = {}) noexcept
        : Event (stringEventType, eventId), text (t) {}

    juce::String text;
};
} // namespace vn
