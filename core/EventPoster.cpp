/*
 * Wraps the arguments of each post in the matching event class and hands it to the dispatcher that
 * was set. The convenience calls all end in postEvent, the one place that checks for a dispatcher,
 * so a post made before setDispatcher is silently lost.
 */
#include "core/EventPoster.h"

#include "core/EventDispatcher.h"
#include "core/EventIds.h"

namespace vn
{
void EventPoster::postEvent (const Event& event)
{
    if (posterDispatcher != nullptr)
        posterDispatcher->postEvent (event, true);
}

// The event is a temporary that ends with this call, so a dispatcher that delivers later must work
// on its own copy.
void EventPoster::postActionEvent (int id) { postEvent (ActionEvent (id)); }

void EventPoster::postIntEvent (int id, int value, int value2) { postEvent (IntEvent (id, value, value2)); }

void EventPoster::postMidiLearnEvent (int id, AudioControl* source, int cc, int ccValue, int parameterIndex, bool isCellGroup)
{
    postEvent (MidiLearnEvent (id, source, cc, ccValue, parameterIndex, isCellGroup));
}

void EventPoster::postStringEvent (int id, const juce::String& text) { postEvent (StringEvent (id, text)); }

void EventPoster::postStatusText (const juce::String& text) { postStringEvent (eventids::statusText, text); }

void EventPoster::postInfoText (const juce::String& text) { postStringEvent (eventids::infoText, text); }
} // namespace vn
