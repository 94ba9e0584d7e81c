/*
 * Joins a queued dispatcher of its own to the processor's, each forwarding to the other, and
 * undoes the link before deleting its own.
 */
#include "controls/ControlEditor.h"

#include "core/EventDispatcher.h"

namespace vn
{
ControlEditor::ControlEditor (EventDispatcher* processorSide)
    : editorDispatcher (std::make_unique<EventDispatcher> (EventDispatcher::queued)),
      processorDispatcher (processorSide)
{
    EventPoster::setDispatcher (editorDispatcher.get());
    EventResponder::setDispatcher (editorDispatcher.get());
    editorDispatcher->setForwardDispatcher (processorDispatcher);
    // A null processor side is allowed for; the editor dispatcher then has no forward target.
    if (processorDispatcher != nullptr)
        processorDispatcher->setForwardDispatcher (editorDispatcher.get());
}

ControlEditor::~ControlEditor()
{
    if (processorDispatcher != nullptr)
        processorDispatcher->setForwardDispatcher (nullptr);
    editorDispatcher.reset();
}
} // namespace vn
