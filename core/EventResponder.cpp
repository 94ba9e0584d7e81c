/*
 * Passes registrations on to the dispatcher; one made before setDispatcher is silently lost.
 */
#include "core/EventResponder.h"

#include "core/EventDispatcher.h"

namespace vn
{
void EventResponder::registerForEvent (int type, int id)
{
    if (responderDispatcher != nullptr)
        responderDispatcher->addResponder (this, type, id);
}

void EventResponder::handleEvent (const Event&) {}
} // namespace vn
