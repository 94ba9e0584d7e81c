#pragma once

#include "core/CircularFifo.h"
#include "core/Event.h"
#include "core/EventResponder.h"
#include "core/QueuedEvent.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <vector>

namespace vn
{
/*  Delivers bus events to the responders registered for their (type, id).

    Mode 0 (immediate, the processor side): a post is delivered at once on the posting thread.
    Mode 1 (queued, the editor side): a post is copied into one of four rings of 500 and
    delivered on the message thread by a 50 ms timer, which drains the action, int, MIDI-learn
    and string rings in that order, each until empty. Any other mode makes every post a no-op.
    Of the wave-tables event (72) forwarded from the processor side at most one copy waits.

    While an editor exists the two dispatchers are each other's forward target: a post with
    forward true is first posted to the target with forward false, then delivered locally, so it
    crosses to the other side exactly once.

    Threads: any thread may post to either dispatcher and register with the processor-side one
    while another delivers. Registration and the lookup of each responder take a short spin lock;
    no lock is held while a handler runs, so handlers may post and register freely. A responder
    appended to a list during a walk over it is still called in that walk. The processor-side
    forward target is read and pushed into under a lock that setForwardDispatcher also takes, so
    once the target is cleared no push into it is still running.
*/
class EventDispatcher : public juce::Timer
{
public:
    enum Mode
    {
        immediate = 0,
        queued = 1
    };

    static constexpr unsigned ringCapacity = 500;
    static constexpr int tickIntervalMs = 50;

    explicit EventDispatcher (int mode);
    ~EventDispatcher() override;

    EventDispatcher (const EventDispatcher&) = delete;
    EventDispatcher& operator= (const EventDispatcher&) = delete;

    int getMode() const noexcept { return mode; }

    // Sets or clears (null) the other side's dispatcher.
    void setForwardDispatcher (EventDispatcher* other) noexcept;
    EventDispatcher* getForwardDispatcher() const noexcept { return forwardDispatcher.load (std::memory_order_acquire); }

    // Appends the responder to the list of (type, id). No duplicate check: a responder added
    // twice is called twice per event. Nothing removes a registration.
    void addResponder (EventResponder* responder, int type, int id);

    // Mode 0: dispatchEvent at once. Mode 1: queue a copy (types 1, 2, 3 and 6 only; dropped when
    // its ring is full). Other modes: nothing.
    void postEvent (const Event& event, bool forward);

    // Forwards (when forward is true and a target is set), then calls the registered responders
    // in registration order.
    void dispatchEvent (const Event& event, bool forward);

    // Delivers the event embedded in a queued element (kinds 1 to 4; others are skipped).
    void dispatchQueuedEvent (const QueuedEvent& element);

    // The 50 ms tick of a queued dispatcher: drains the action, int, MIDI-learn and string rings
    // in that order, each until empty (testing emptiness anew before every element, so events
    // posted meanwhile into a ring not yet passed arrive in the same tick). Message thread only.
    void timerCallback() override;

    // Number of events waiting in a queued dispatcher's rings (by event type code).
    unsigned getNumWaiting (int type) const noexcept;

private:
    const std::vector<EventResponder*>* findList (int type, int id) const noexcept;
    EventResponder* responderAt (const std::vector<EventResponder*>& list, size_t index) const noexcept;

    std::map<int, std::map<int, std::vector<EventResponder*>>> registry;
    mutable juce::SpinLock registryLock;

    std::atomic<EventDispatcher*> forwardDispatcher { nullptr };
    juce::SpinLock forwardLock;

    int mode;

    CircularFifo<QueuedActionEvent, ringCapacity> actionQueue;
    std::atomic<bool> waveTablesUpdateWaiting { false };
    CircularFifo<QueuedIntEvent, ringCapacity> intQueue;
    CircularFifo<QueuedMidiLearnEvent, ringCapacity> midiLearnQueue;
    CircularFifo<QueuedStringEvent, ringCapacity> stringQueue;

    // A responder may delete the dispatcher (a handler whose dialog outlived the window): the
    // delivery loops stop as soon as it is gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (EventDispatcher)
};
} // namespace vn
