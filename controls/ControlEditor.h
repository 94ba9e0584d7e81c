#pragma once

#include "core/EventPoster.h"
#include "core/EventResponder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
class EventDispatcher;

/*  The editor side of the event bus: it owns the editor's queued dispatcher (delivered on the
    message thread at its 50 ms tick) and links it with the processor's immediate one, each the
    other's forward target, for as long as it lives. The editor base derives from it and every
    control of the window posts to and registers with its dispatcher. It is also the drag
    container of the window (macro targets are dragged onto controls).

    Message thread only. The destructor clears the processor side's forward target first (under
    that dispatcher's forward lock, so no forward into the editor side is still running), then
    deletes the editor dispatcher, which ends every editor-side registration: every control must
    be gone by then.
*/
class ControlEditor : public juce::DragAndDropContainer, public EventPoster, public EventResponder
{
public:
    explicit ControlEditor (EventDispatcher* processorDispatcher);
    ~ControlEditor() override;

    ControlEditor (const ControlEditor&) = delete;
    ControlEditor& operator= (const ControlEditor&) = delete;

    EventDispatcher* getEventDispatcher() const noexcept { return editorDispatcher.get(); }
    EventDispatcher* getProcessorDispatcher() const noexcept { return processorDispatcher; }

private:
    std::unique_ptr<EventDispatcher> editorDispatcher;
    EventDispatcher* processorDispatcher;
};
} // namespace vn
