/*
 * Collects message box texts in a ring while the processor's dispatcher has no forward target,
 * then posts them as one combined text on request. A spin lock guards the ring, as handleEvent
 * runs on the posting thread.
 */
#include "core/MessageBoxKeeper.h"

#include "core/EventDispatcher.h"
#include "core/EventIds.h"

namespace vn
{
MessageBoxKeeper::MessageBoxKeeper (EventDispatcher* processorDispatcher)
{
    EventPoster::setDispatcher (processorDispatcher);
    EventResponder::setDispatcher (processorDispatcher);
    registerForEvent (stringEventType, eventids::messageBoxText);
}

void MessageBoxKeeper::handleEvent (const Event& event)
{
    if (event.type != stringEventType || event.id != eventids::messageBoxText)
        return;
    // With an editor linked the post has already been forwarded to it.
    if (responderDispatcher == nullptr || responderDispatcher->getForwardDispatcher() != nullptr)
        return;
    const juce::SpinLock::ScopedLockType sl (lock);
    kept[(size_t) next] = static_cast<const StringEvent&> (event).text;
    next = (next + 1) % capacity;
    numKept = juce::jmin (numKept + 1, capacity);
}

int MessageBoxKeeper::getNumKept() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return numKept;
}

void MessageBoxKeeper::postKept()
{
    juce::StringArray texts;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        // Walks from the oldest text. After five posts next is 1 and numKept 4, so i = 0 reads
        // slot 1, the second text; adding capacity keeps the operand from going negative.
        for (int i = 0; i < numKept; ++i)
            texts.add (kept[(size_t) ((next - numKept + i + capacity) % capacity)]);
        for (auto& text : kept)
            text = {};
        numKept = 0;
        next = 0;
    }
    // Posted after the lock is released: delivery can re-enter handleEvent, which takes the same
    // non-recursive lock.
    if (! texts.isEmpty())
        postStringEvent (eventids::messageBoxText, combine (texts));
}

juce::String MessageBoxKeeper::combine (const juce::StringArray& texts)
{
    if (texts.size() == 1)
        return texts[0];
    // A text without a line break is all title, with an empty message.
    auto titleOf = [] (const juce::String& t) { return t.upToFirstOccurrenceOf ("\n", false, false); };
    auto messageOf = [] (const juce::String& t) { return t.fromFirstOccurrenceOf ("\n", false, false).trimEnd(); };

    const juce::String title = titleOf (texts[0]);
    juce::StringArray parts;
    for (const auto& text : texts)
        parts.add (titleOf (text) == title ? messageOf (text) : titleOf (text) + "\n" + messageOf (text));
    return title + "\n" + parts.joinIntoString ("\n\n");
}
} // namespace vn
