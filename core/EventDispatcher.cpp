#include "core/EventDispatcher.h"

#include "core/EventIds.h"

namespace vn
{
EventDispatcher::EventDispatcher (int dispatcherMode) : mode (dispatcherMode)
{
    // The shared part of the weak references is made here, so that a delivery on another
    // thread never allocates it.
    const juce::WeakReference<EventDispatcher> made (this);
    if (mode == queued)
        startTimer (tickIntervalMs);
}

EventDispatcher::~EventDispatcher()
{
    stopTimer();
}

void EventDispatcher::setForwardDispatcher (EventDispatcher* other) noexcept
{
    const juce::SpinLock::ScopedLockType lock (forwardLock);
    forwardDispatcher.store (other, std::memory_order_release);
}

void EventDispatcher::addResponder (EventResponder* responder, int type, int id)
{
    if (responder == nullptr)
        return;
    const juce::SpinLock::ScopedLockType lock (registryLock);
    registry[type][id].push_back (responder);
}

void EventDispatcher::postEvent (const Event& event, bool forward)
{
    if (mode == immediate)
    {
        dispatchEvent (event, forward);
        return;
    }
    if (mode != queued)
        return;

    switch (event.type)
    {
        case actionEventType:
            // A rebuilt wave's event says only that some wave's tables are new, and the audio thread
            // may post it for up to 19 waves a block: one waiting copy says it for all, so a flood
            // never pushes the editor's other actions out of the ring.
            if (event.id == eventids::waveTablesUpdated && ! forward)
            {
                if (waveTablesUpdateWaiting.exchange (true, std::memory_order_acq_rel))
                    break;
                if (! actionQueue.push (QueuedActionEvent (static_cast<const ActionEvent&> (event), forward)))
                    waveTablesUpdateWaiting.store (false, std::memory_order_release);
                break;
            }
            actionQueue.push (QueuedActionEvent (static_cast<const ActionEvent&> (event), forward));
            break;
        case intEventType:
            intQueue.push (QueuedIntEvent (static_cast<const IntEvent&> (event), forward));
            break;
        case midiLearnEventType:
            midiLearnQueue.push (QueuedMidiLearnEvent (static_cast<const MidiLearnEvent&> (event), forward));
            break;
        case stringEventType:
            stringQueue.push (QueuedStringEvent (static_cast<const StringEvent&> (event), forward));
            break;
        default:
            break;
    }
}

void EventDispatcher::dispatchEvent (const Event& event, bool forward)
{
    if (forward)
    {
        if (mode == immediate)
        {
            // The target (the editor's queued dispatcher) is read and pushed into under the
            // lock, so clearing it waits for a push in progress. A pushing post runs no handler.
            EventDispatcher* immediateTarget = nullptr;
            {
                const juce::SpinLock::ScopedLockType lock (forwardLock);
                if (auto* target = forwardDispatcher.load (std::memory_order_acquire))
                {
                    if (target->mode == queued)
                        target->postEvent (event, false);
                    else
                        immediateTarget = target;
                }
            }
            if (immediateTarget != nullptr)
                immediateTarget->postEvent (event, false);
        }
        else if (auto* target = forwardDispatcher.load (std::memory_order_acquire))
        {
            target->postEvent (event, false);
        }
    }

    const auto* list = findList (event.type, event.id);
    if (list == nullptr)
        return;

    // Walk to the list's current end, so a responder appended meanwhile is called too.
    const juce::WeakReference<EventDispatcher> alive (this);
    for (size_t i = 0;; ++i)
    {
        auto* responder = responderAt (*list, i);
        if (responder == nullptr)
            break;
        responder->handleEvent (event);
        if (alive == nullptr)
            return;
    }
}

void EventDispatcher::dispatchQueuedEvent (const QueuedEvent& element)
{
    switch (element.queueKind)
    {
        case QueuedEvent::actionKind:
            dispatchEvent (static_cast<const QueuedActionEvent&> (element).event, element.forward);
            break;
        case QueuedEvent::intKind:
            dispatchEvent (static_cast<const QueuedIntEvent&> (element).event, element.forward);
            break;
        case QueuedEvent::midiLearnKind:
            dispatchEvent (static_cast<const QueuedMidiLearnEvent&> (element).event, element.forward);
            break;
        case QueuedEvent::stringKind:
            dispatchEvent (static_cast<const QueuedStringEvent&> (element).event, element.forward);
            break;
        default:
            break;
    }
}

namespace
{
// False when a responder deleted the dispatcher.
template <typename Element, typename Ring, typename Dispatcher>
bool drain (Ring& ring, Dispatcher& dispatcher)
{
    const juce::WeakReference<Dispatcher> alive (&dispatcher);
    Element element;
    while (ring.pop (element))
    {
        dispatcher.dispatchQueuedEvent (element);
        if (alive == nullptr)
            return false;
    }
    return true;
}
} // namespace

void EventDispatcher::timerCallback()
{
    const juce::WeakReference<EventDispatcher> alive (this);
    QueuedActionEvent action;
    while (actionQueue.pop (action))
    {
        // Cleared before delivery: tables rebuilt from now on are told by a new copy.
        if (action.event.id == eventids::waveTablesUpdated && ! action.forward)
            waveTablesUpdateWaiting.store (false, std::memory_order_release);
        dispatchQueuedEvent (action);
        if (alive == nullptr)
            return;
    }
    if (drain<QueuedIntEvent> (intQueue, *this) && drain<QueuedMidiLearnEvent> (midiLearnQueue, *this))
        drain<QueuedStringEvent> (stringQueue, *this);
}

unsigned EventDispatcher::getNumWaiting (int type) const noexcept
{
    switch (type)
    {
        case actionEventType: return actionQueue.size();
        case intEventType: return intQueue.size();
        case midiLearnEventType: return midiLearnQueue.size();
        case stringEventType: return stringQueue.size();
        default: return 0;
    }
}

const std::vector<EventResponder*>* EventDispatcher::findList (int type, int id) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (registryLock);
    const auto byType = registry.find (type);
    if (byType == registry.end())
        return nullptr;
    const auto byId = byType->second.find (id);
    if (byId == byType->second.end())
        return nullptr;
    return &byId->second;  // map nodes never move, and nothing is removed
}

EventResponder* EventDispatcher::responderAt (const std::vector<EventResponder*>& list, size_t index) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (registryLock);
    return index < list.size() ? list[index] : nullptr;
}
} // namespace vn
