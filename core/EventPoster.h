#pragma once

#include "core/Event.h"

namespace vn
{
class EventDispatcher;

// Mix-in of every object that posts on the event bus. Every post made here carries forward
// true: it is passed once to the other side's dispatcher before it is delivered locally.
class EventPoster
{
public:
    EventPoster() = default;
    virtual ~EventPoster() = default;

    void setDispatcher (EventDispatcher* d) noexcept { posterDispatcher = d; }
    EventDispatcher* getPosterDispatcher() const noexcept { return posterDispatcher; }

    // Each does nothing while no dispatcher is set.
    void postActionEvent (int id);
    void postIntEvent (int id, int value, int value2 = 0);
    void postMidiLearnEvent (int id, AudioControl* source, int cc, int ccValue, int parameterIndex, bool isCellGroup);
    void postStringEvent (int id, const juce::String& text);
    void postStatusText (const juce::String& text);  // id 1
    void postInfoText (const juce::String& text);    // id 2
    void postEvent (const Event& event);

protected:
    EventDispatcher* posterDispatcher = nullptr;
};
} // namespace vn
