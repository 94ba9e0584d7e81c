#pragma once

#include "core/EventPoster.h"
#include "core/EventResponder.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vn
{
/*  Keeps the message boxes (string event 4) posted on the processor side while no editor is
    linked to it (the dispatcher has no forward target), for example the library's errors at
    start-up; an editor that opens then shows them. The last `capacity` texts are kept; they
    are shown together in one box, oldest first. Posts may come from any thread.
*/
class MessageBoxKeeper : public EventPoster, public EventResponder
{
public:
    static constexpr int capacity = 4;

    explicit MessageBoxKeeper (EventDispatcher* processorDispatcher);

    void handleEvent (const Event&) override;

    // Posts the kept texts as one message box (forwarded to the editor now linked) and forgets
    // them; nothing when none is kept.
    void postKept();

    int getNumKept() const;

    // Several texts as one: the first one's title, then each message, under its own title where
    // that differs, separated by blank lines.
    static juce::String combine (const juce::StringArray& texts);

private:
    mutable juce::SpinLock lock;
    std::array<juce::String, capacity> kept;
    int numKept = 0;
    int next = 0;
};
} // namespace vn
